// How a run goes: interrupted, on several threads, within a memory budget.
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imagefile.h"
#include "toolrun.h"

namespace {

class RunTest : public ToolTest {};

// Signals sent to a tiled job once its temporary output exists: it is gone
// afterwards, and the status tells the signal.
TEST_F(RunTest, InterruptRemovesTheTemporaryOutput) {
  writeImage(path("in.ppm"), makePicture(1000, 800, 3, SampleType::U8, 1));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signal);
    ASSERT_NO_FATAL_FAILURE(
        interruptUnderWay({"resize", "--factor", "3", "--inter", "cubic",
                           "--tile", "8x8", "in.ppm", "out.ppm"},
                          signal, "out.ppm"));
  }
}

// Every command with options of each kind of split, each run on one thread
// (one call) and on several, untiled and through tiles of two sizes: the
// bytes are those of the one call.
TEST_F(RunTest, ThreadsGiveTheBytesOfOneCall) {
  writeImage(path("in.ppm"), makePicture(97, 71, 3, SampleType::U8, 21));
  writeImage(path("in16.png"), makePicture(97, 71, 3, SampleType::U16, 22));
  writeImage(path("in.pfm"), makePicture(97, 71, 3, SampleType::F32, 25));
  Raster mask = makePicture(97, 71, 1, SampleType::U8, 23);
  for (unsigned char &v : mask.data) v = v > 100 ? 255 : 0;
  writeImage(path("mask.pgm"), mask);
  Raster wideMask = makePicture(145, 106, 1, SampleType::U8, 24);
  for (unsigned char &v : wideMask.data) v = v > 150 ? 255 : 0;
  writeImage(path("mask145.pgm"), wideMask);
  const std::vector<std::vector<std::string>> kRuns = {
      {"blur", "--box", "5x5", "in.ppm"},
      {"blur", "--box", "4x7", "--anchor", "0,6", "--border",
       "top=reflect,left=const:9,bottom=wrap,right=replicate", "--planar",
       "in.ppm"},
      {"blur", "--box", "3x3", "--depth", "32f", "in.ppm"},
      {"blur", "--box", "5x3", "--anchor", "1,2", "--border", "all=reflect",
       "in.pfm"},
      {"copy", "--roi", "5,3,80,60", "--coi", "2", "in.ppm"},
      {"copy", "--mask", "mask.pgm", "--planar", "in16.png"},
      {"yuv2rgb", "in.ppm"},
      {"yuv2rgb", "--planar", "--depth", "32f", "in16.png"},
      {"warp", "--matrix", "0.91,-0.23,9.37,0.19,0.88,-4.61,2.1e-3,1.3e-3,1.02",
       "in.ppm"},
      {"warp", "--matrix", "0.91,-0.23,9.37,0.19,0.88,-4.61,2.1e-3,1.3e-3,1.02",
       "--inter", "cubic", "--smooth", "--depth", "16u", "in.ppm"},
      {"warp", "--quad", "3.6,2.3,87.4,6.7,82.2,60.6,1.8,56.4", "--direction",
       "inverse", "--size", "60x50", "--planar", "in.ppm"},
      {"decimate", "--factor", "1/2", "in.ppm"},
      {"decimate", "--factor", "1/2,1/3", "--inter", "nn", "in.ppm"},
      {"decimate", "--factor", "1/3", "--inter", "linear", "--roi", "3,2,90,65",
       "in.ppm"},
      {"decimate", "--factor", "2/4", "--inter", "cubic", "--depth", "32f",
       "in16.png"},
      {"decimate", "--factor", "1/4,1/2", "--inter", "super", "--planar",
       "in16.png"},
      {"decimate", "--roi", "5,3,80,60", "--factor", "2/3,3/5", "--inter",
       "cubic", "--depth", "32f", "in.ppm"},
      {"resize", "--factor", "1/2", "--inter", "cubic", "in.ppm"},
      {"resize", "--factor", "3/2", "--mask", "mask.pgm", "--dst-mask",
       "mask145.pgm", "--planar", "in16.png"},
      {"resize", "--size", "50x40", "--inter", "super", "in.ppm"},
      {"resize", "--factor", "1/3,1/2", "--inter", "super", "--roi",
       "1,2,90,60", "in16.png"},
      {"resize", "--factor", "1/2", "--inter", "nn", "in.ppm"},
      {"resize", "--factor", "1/4,1/3", "--inter", "nn", "--roi", "3,1,90,64",
       "--depth", "32f", "in16.png"},
      {"resize", "--factor", "1/2", "--inter", "nn", "--mask", "mask.pgm",
       "--planar", "in.ppm"},
      {"decimate-blur", "--factor", "1/3,1/2", "--inter", "linear", "in.ppm"},
      {"decimate-blur", "--factor", "2/3", "--border", "all=reflect",
       "in16.png"},
  };
  for (const std::vector<std::string> &runArgs : kRuns)
    for (const char *tile : {"", "--tile=16x16", "--tile=8x24"}) {
      std::string line;
      for (const std::string &arg : runArgs) line += arg + " ";
      SCOPED_TRACE(line + tile);
      std::vector<std::string> args = runArgs;
      if (*tile != 0) args.insert(args.begin() + 1, tile);
      args.push_back("out.ppm");
      args.insert(args.begin() + 1, "--threads=1");
      const RunResult one = run(args);
      ASSERT_EQ(one.exitCode, 0) << one.err;
      const std::string expected = readBytes("out.ppm");
      for (const char *threads :
           {"--threads=2", "--threads=3", "--threads=8"}) {
        SCOPED_TRACE(threads);
        args[1] = threads;
        const RunResult several = run(args);
        ASSERT_EQ(several.exitCode, 0) << several.err;
        EXPECT_TRUE(readBytes("out.ppm") == expected);
      }
    }
}

// What --stats tells of a run: "vek: untiled, 8 threads, 32 pieces by
// regions, peak memory 23.1 MiB".
struct Stats {
  std::string way;  // "untiled" or "WxH tiles"
  int pieces = 0;   // 0 for one call
  double peakMebibytes = 0;
};

Stats statsOf(const std::string &err) {
  Stats stats;
  const size_t start = err.rfind("vek: ");
  EXPECT_NE(start, std::string::npos) << err;
  if (start == std::string::npos) return stats;
  const std::string line = err.substr(start + 5);
  stats.way = line.substr(0, line.find(','));
  int threads = 0;
  std::sscanf(line.c_str() + line.find(',') + 2, "%d threads, %d pieces",
              &threads, &stats.pieces);
  std::sscanf(line.c_str() + line.find("peak memory"), "peak memory %lf",
              &stats.peakMebibytes);
  return stats;
}

// An untiled run holds the input and the output picture and little more:
// pieces of the destination keep the library's scratch within 16 MiB, and
// a thread takes a little of its own. Measured against the same run on a
// tiny picture.
TEST_F(RunTest, UntiledRunsHoldTwoPictures) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizer's shadow memory changes the peak";

  const Raster picture = makePicture(3000, 2000, 3, SampleType::U8, 5, true);
  const double pictureMebibytes = picture.data.size() / 1048576.0;
  writeImage(path("big.png"), picture);
  writeImage(path("big.ppm"), picture);
  writeImage(path("tiny.png"), makePicture(8, 8, 3, SampleType::U8, 6));
  for (const char *input : {"big.png", "big.ppm"})
    for (const char *output : {"out.png", "out.ppm"})
      for (const int threads : {1, 8}) {
        const std::string threadOption = "--threads=" + std::to_string(threads);
        SCOPED_TRACE(std::string(input) + " " + output + " " + threadOption);
        const RunResult tiny =
            run({"blur", "--stats", threadOption, "tiny.png", output});
        ASSERT_EQ(tiny.exitCode, 0) << tiny.err;
        const RunResult big = run(
            {"blur", "--stats", "--box", "5x5", threadOption, input, output});
        ASSERT_EQ(big.exitCode, 0) << big.err;
        EXPECT_EQ(statsOf(big.err).way, "untiled");
        EXPECT_LE(
            statsOf(big.err).peakMebibytes - statsOf(tiny.err).peakMebibytes,
            2 * pictureMebibytes + 16 + 2 + threads);
      }
}

// Past the memory budget a run goes through tiles on its own: less memory,
// the same bytes, and no word about it when stderr is not a terminal.
TEST_F(RunTest, RunsPastTheBudgetGoThroughTiles) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizer's shadow memory changes the peak";

  writeImage(path("big.ppm"), makePicture(2000, 1500, 3, SampleType::U8, 7));
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{
           {"blur", "--box", "5x5"},
           {"resize", "--factor", "1/2", "--inter", "cubic"}}) {
    SCOPED_TRACE(args.front());
    std::vector<std::string> plain = args, budget = args;
    plain.insert(plain.end(), {"--stats", "big.ppm", "plain.ppm"});
    budget.insert(budget.end(),
                  {"--memory", "4M", "--stats", "big.ppm", "budget.ppm"});
    const RunResult untiled = run(plain);
    ASSERT_EQ(untiled.exitCode, 0) << untiled.err;
    const RunResult tiled = run(budget);
    ASSERT_EQ(tiled.exitCode, 0) << tiled.err;
    EXPECT_EQ(tiled.err.find('\n'), tiled.err.size() - 1) << tiled.err;
    EXPECT_EQ(statsOf(untiled.err).way, "untiled");
    EXPECT_EQ(statsOf(tiled.err).way, "256x256 tiles");
    EXPECT_TRUE(readBytes("plain.ppm") == readBytes("budget.ppm"));
    // Within about the budget of the untiled run's constant part.
    EXPECT_LT(statsOf(tiled.err).peakMebibytes,
              statsOf(untiled.err).peakMebibytes - 4);
  }
}

// Runs the tool with its standard error on a terminal, and gives what it
// showed there.
std::string shownOnTerminal(const std::vector<std::string> &args,
                            const std::string &dir) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  const pid_t pid = spawnTool(args, dir, &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  std::string shown;
  if (pid >= 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(master, buffer, sizeof buffer)) > 0)
      shown.append(buffer, size_t(got));
    waitpid(pid, nullptr, 0);
  }
  close(master);
  return shown;
}

// On a terminal a run that goes through tiles past the budget says so, and
// a tiled run shows its progress.
TEST_F(RunTest, TerminalHearsOfTilesAndProgress) {
  writeImage(path("big.ppm"), makePicture(600, 400, 3, SampleType::U8, 8));
  const std::string budget =
      shownOnTerminal({"blur", "--memory", "256k", "big.ppm", "out.ppm"}, dir_);
  EXPECT_NE(budget.find("vek: the run would hold 1.4 MiB untiled, more than "
                        "the 256 kiB of --memory: it goes through tiles of "
                        "256x256 pixels"),
            std::string::npos)
      << budget;
  EXPECT_NE(budget.find("100% done, 0 s left"), std::string::npos) << budget;
}

TEST_F(RunTest, ThreadsMustBeAtLeastOne) {
  writeImage(path("in.ppm"), makePicture(9, 7, 3, SampleType::U8, 1));
  const RunResult result = run({"blur", "--threads", "0", "in.ppm", "o.ppm"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vek: --threads: give at least 1, got '0'\n");
}

}  // namespace
