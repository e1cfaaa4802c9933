// How a run goes: interrupted, on several threads, within a memory budget.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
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
    const StartedTool tool =
        startTool({"resize", "--factor", "3", "--inter", "cubic", "--tile",
                   "8x8", "in.ppm", "out.ppm"},
                  dir_);
    ASSERT_GE(tool.pid, 0);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (leftovers().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(leftovers().size(), 1u);
    // Under way: some tiles written.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(tool.pid, signal);
    const RunResult result = finishTool(tool);
    EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
    EXPECT_TRUE(leftovers().empty());
    EXPECT_FALSE(exists("out.ppm"));
  }
}

}  // namespace
