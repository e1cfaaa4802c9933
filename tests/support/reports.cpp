/*
 * Appends each error report to a list private to the thread that raised it, with the handler
 * installed in SetUp and the previous one restored in TearDown, so a test sees only its own
 * thread's reports.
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
