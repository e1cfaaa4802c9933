/*
 * Starts the command-line tool as a child process for the tests, collects its exit status and
 * output, and makes and compares the pictures they feed it. A run goes from startTool through
 * spawnTool to finishTool; runTool does both halves in one go, while interruptUnderWay sends a
 * signal in between. Each fixture works in a temporary folder of its own, which also receives the
 * captured output.
 */
#include "toolrun.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

namespace {

// A file that cannot be opened gives the same empty string as an empty file, so callers that care
// must check existence separately.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Appends the change of folder to the caller's actions, which must already be initialised and stay
// the caller's to destroy. Gives -1 when the spawn fails.
pid_t spawnTool(const std::vector<std::string> &args, const std::string &dir,
                posix_spawn_file_actions_t *actions) {
  std::vector<std::string> words = {VEK_TOOL_PATH};
  words.insert(words.end(), args.begin(), args.end());
  // These pointers lead into the strings of words, so words must not change until the spawn has
  // returned.
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The child runs in the test's folder so that relative names land there.
  posix_spawn_file_actions_addchdir_np(actions, dir.c_str());
  pid_t pid;
  if (posix_spawn(&pid, VEK_TOOL_PATH, actions, nullptr, argv.data(),
                  environ) != 0)
    return -1;
  return pid;
}

// The capture files have fixed names, so only one run at a time may be under way in a folder.
// Their opens are queued before spawnTool adds the change of folder, so a relative dir still
// resolves against the parent's folder.
StartedTool startTool(const std::vector<std::string> &args,
                      const std::string &dir) {
  StartedTool tool{-1, dir + "/.stdout", dir + "/.stderr"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, tool.outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, tool.errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  tool.pid = spawnTool(args, dir, &actions);
  posix_spawn_file_actions_destroy(&actions);
  return tool;
}

RunResult finishTool(const StartedTool &tool) {
  if (tool.pid < 0) return {-1, "", "spawn failed"};
  int status = 0;
  // Waiting comes before reading, so the captured output is complete.
  waitpid(tool.pid, &status, 0);
  // A child killed by a signal gives plain 128, without the signal's number; 128 plus a number can
  // only come from the tool's own exit.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  RunResult result{code, slurp(tool.outPath), slurp(tool.errPath)};
  unlink(tool.outPath.c_str());
  unlink(tool.errPath.c_str());
  return result;
}

RunResult runTool(const std::vector<std::string> &args,
                  const std::string &dir) {
  return finishTool(startTool(args, dir));
}

Raster makePicture(int width, int height, int channels, SampleType type,
                   unsigned seed, bool smooth) {
  Raster raster;
  shapeRaster(raster, width, height, channels, type);
  // The noise depends on the seed alone, so equal arguments give equal pictures; unsigned
  // wraparound is part of the generator.
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        state = state * 1664525u + 1013904223u;
        double v = (state >> 8) / double(1 << 24);  // 0..1
        // Replaces the noise with a ramp that ignores the seed: x=10, y=3, c=1 gives (20 + 6) %
        // 256 = 26, so 26/255.
        if (smooth) v = (x * (c + 1) + y * 2) % 256 / 255.0;
        // Samples are interleaved: at width 4 with 3 channels, x=2, y=1, c=1 is sample (4 + 2) * 3
        // + 1 = 19.
        const size_t i = (size_t(y) * width + x) * channels + c;
        if (type == SampleType::U8)
          raster.data[i] = (unsigned char)(v * 255.0);
        else if (type == SampleType::U16)
          reinterpret_cast<uint16_t *>(raster.data.data())[i] =
              uint16_t(v * 65535.0);
        else
          reinterpret_cast<float *>(raster.data.data())[i] = float(v);
      }
  return raster;
}

::testing::AssertionResult sameRaster(const Raster &a, const Raster &b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels ||
      a.type != b.type)
    return ::testing::AssertionFailure()
           << "shapes differ: " << a.width << "x" << a.height << "x"
           << a.channels << " " << sampleTypeName(a.type) << " against "
           << b.width << "x" << b.height << "x" << b.channels << " "
           << sampleTypeName(b.type);
  for (size_t i = 0; i < a.data.size(); ++i)
    if (a.data[i] != b.data[i])
      return ::testing::AssertionFailure()
             << "bytes differ first at " << i << " (row " << i / a.rowBytes()
             << ")";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult nearRaster(const Raster &a, const Raster &b,
                                      float tolerance) {
  if (a.type != SampleType::F32 || a.data.size() != b.data.size())
    return sameRaster(a, b);
  const float *x = reinterpret_cast<const float *>(a.data.data());
  const float *y = reinterpret_cast<const float *>(b.data.data());
  for (size_t i = 0; i < a.data.size() / 4; ++i)
    if (!(std::fabs(x[i] - y[i]) <= tolerance))
      return ::testing::AssertionFailure()
             << "samples " << i << " differ: " << x[i] << " against " << y[i];
  return ::testing::AssertionSuccess();
}

void ToolTest::SetUp() {
  const char *base = std::getenv("TMPDIR");
  // mkdtemp overwrites the six X characters in place, so pattern holds the real folder name
  // afterwards.
  std::string pattern = std::string(base ? base : "/tmp") + "/vektool-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

// Removes plain files only; rmdir fails on a folder that still has a subfolder in it.
void ToolTest::TearDown() {
  if (DIR *folder = opendir(dir_.c_str())) {
    while (dirent *entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlink(path(name).c_str());
    }
    closedir(folder);
  }
  rmdir(dir_.c_str());
}

void ToolTest::writeBytes(const std::string &name,
                          const std::string &bytes) const {
  // The temporary stream closes at the end of the statement, so the bytes are written out before a
  // tool run reads them.
  std::ofstream(path(name), std::ios::binary) << bytes;
}

std::string ToolTest::readBytes(const std::string &name) const {
  return slurp(path(name));
}

bool ToolTest::exists(const std::string &name) const {
  struct stat info;
  return stat(path(name).c_str(), &info) == 0;
}

std::vector<std::string> ToolTest::leftovers() const {
  std::vector<std::string> names;
  if (DIR *folder = opendir(dir_.c_str())) {
    while (dirent *entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.find(".vek-") != std::string::npos) names.push_back(name);
    }
    closedir(folder);
  }
  return names;
}

void ToolTest::interruptUnderWay(const std::vector<std::string> &args,
                                 int signal, const std::string &output) const {
  const StartedTool tool = startTool(args, dir_);
  ASSERT_GE(tool.pid, 0);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls for the temporary file, since a signal sent earlier would not test its removal. A run
  // that ends too soon or never creates one fails the count below.
  while (leftovers().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(leftovers().size(), 1u);
  // Under way: some tiles written.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(tool.pid, signal);
  const RunResult result = finishTool(tool);
  // Holds only if the tool exits by itself after the signal, such as 130 for SIGINT (2).
  EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
  EXPECT_TRUE(leftovers().empty());
  EXPECT_FALSE(exists(output));
}
