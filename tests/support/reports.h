// Test support: a host error handler that records every report of the
// calling thread, installed for the duration of a test, and the checks of
// the reports a call made.
#ifndef VEK_TESTS_REPORTS_H
#define VEK_TESTS_REPORTS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vek.h"

struct Report {
  int status;
  std::string funcName;
  std::string context;
  std::string file;
  int line;
};

// Installs the recording handler and clears the stored status; gives the
// previous handler back at the end.
class ReportsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Reports seen since the test began (or since the last clearReports).
  static const std::vector<Report> &reports();
  static void clearReports();
  // Clears the stored status and the record, so that a case starts afresh.
  static void reset();

 private:
  VekErrorCallBack previous_ = nullptr;
};

// A report a test expects, with its function and file.
struct ExpectedReport {
  int status;
  const char *funcName;
  const char *file;
  const char *context;
};

// A report a test expects from the operation under test.
struct ExpectedFault {
  int status;
  const char *context;
};

// actual holds the expected reports, in their order.
void expectReports(const std::vector<Report> &actual,
                   const std::vector<ExpectedReport> &expected);
// The same for reports all made under funcName from file.
void expectReports(const std::vector<Report> &actual, const char *funcName,
                   const char *file,
                   const std::vector<ExpectedFault> &expected);

// A region for a case's description: "roi(coi c at x,y size w x h)".
std::string describeRoi(const VekROI &roi);

#endif
