// Test support: a host error handler that records every report of the
// calling thread, installed for the duration of a test.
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

#endif
