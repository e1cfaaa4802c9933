// Running the vek tool from tests, in a temporary folder of the test's own.
#ifndef VEK_TOOL_TESTS_TOOLRUN_H
#define VEK_TOOL_TESTS_TOOLRUN_H

#include <gtest/gtest.h>
#include <spawn.h>

#include <string>
#include <vector>

#include "raster.h"

// Whether the tool runs under AddressSanitizer, whose shadow memory makes
// the tool's own memory figures and limits meaningless.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the tool with args, from the folder dir.
RunResult runTool(const std::vector<std::string> &args, const std::string &dir);

// The same in two steps, for tests that act on the running tool.
struct StartedTool {
  int pid;  // -1 when it could not be started
  std::string outPath;
  std::string errPath;
};
StartedTool startTool(const std::vector<std::string> &args,
                      const std::string &dir);
RunResult finishTool(const StartedTool &tool);
// Starts the tool with args in the folder dir, its streams as actions set
// them; the process id, or -1 when it could not be started.
pid_t spawnTool(const std::vector<std::string> &args, const std::string &dir,
                posix_spawn_file_actions_t *actions);

// A deterministic picture: smooth enough for JPEG when smooth is set.
Raster makePicture(int width, int height, int channels, SampleType type,
                   unsigned seed, bool smooth = false);
// Equal size, channels, type and samples.
::testing::AssertionResult sameRaster(const Raster &a, const Raster &b);
// Equal shapes and float samples within tolerance of each other.
::testing::AssertionResult nearRaster(const Raster &a, const Raster &b,
                                      float tolerance);

// A fixture with a temporary folder, removed afterwards.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  RunResult run(const std::vector<std::string> &args) const {
    return runTool(args, dir_);
  }
  void writeBytes(const std::string &name, const std::string &bytes) const;
  std::string readBytes(const std::string &name) const;
  bool exists(const std::string &name) const;
  // Names in the folder that look like left-over temporary outputs.
  std::vector<std::string> leftovers() const;
  // Starts the tool with args, sends it signal once its temporary output
  // exists and some of it is written, and checks that the status tells the
  // signal and that neither the temporary file nor output is left.
  void interruptUnderWay(const std::vector<std::string> &args, int signal,
                         const std::string &output) const;

  std::string dir_;
};

#endif
