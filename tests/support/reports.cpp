/*
 * Records the library's error reports in a list kept per thread and compares that list with what a
 * test expects. SetUp installs the recorder and keeps the handler it displaced, which TearDown
 * puts back, so the two must run as a pair.
 */
#include "support/reports.h"

#include "frame/ownframe.h"

namespace {

thread_local std::vector<Report> tlsReports;

int recordReport(int status, const char *funcName, const char *context,
                 const char *file, int line) {
  tlsReports.push_back({status, funcName, context, file, line});
  return 0;
}

}  // namespace

void ReportsTest::SetUp() {
  previous_ = vekRedirectError(recordReport);
  reset();
}

void ReportsTest::TearDown() {
  vekRedirectError(previous_);
  ownSetStatus(VEK_STS_OK);
}

const std::vector<Report> &ReportsTest::reports() { return tlsReports; }

void ReportsTest::clearReports() { tlsReports.clear(); }

void ReportsTest::reset() {
  ownSetStatus(VEK_STS_OK);
  tlsReports.clear();
}

void expectReports(const std::vector<Report> &actual,
                   const std::vector<ExpectedReport> &expected) {
  // A wrong count ends this function, though not the calling test, so the loop below never indexes
  // past the end of actual.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("report " + std::to_string(i));
    // The recorded line number is not compared, so moving code within a source file breaks no
    // expectation.
    EXPECT_EQ(actual[i].status, expected[i].status);
    EXPECT_EQ(actual[i].funcName, expected[i].funcName);
    EXPECT_EQ(actual[i].file, expected[i].file);
    EXPECT_EQ(actual[i].context, expected[i].context);
  }
}

void expectReports(const std::vector<Report> &actual, const char *funcName,
                   const char *file,
                   const std::vector<ExpectedFault> &expected) {
  std::vector<ExpectedReport> sited;
  for (const ExpectedFault &e : expected) {
    sited.push_back({e.status, funcName, file, e.context});
  }
  expectReports(actual, sited);
}

std::string describeRoi(const VekROI &roi) {
  return "roi(coi " + std::to_string(roi.coi) + " at " +
         std::to_string(roi.xOffset) + "," + std::to_string(roi.yOffset) +
         " size " + std::to_string(roi.width) + "x" +
         std::to_string(roi.height) + ")";
}
