// The command table. To add an operation: write cmd_NAME.cpp with a
// function that fills its Command (name, summary, example, options, prepare,
// demoArgs, benchArgs, and demoInput when its panel needs another input than
// the test picture, moreDemoArgs for further panels, demoPanels for panels of
// several runs side by side, moreBenchArgs for further bench cases), declare
// it in command.h, list it below and in CMakeLists.txt, and give it rows in
// the tests (the command-line table of tool_cli_test.cpp, kOperations of
// tool_results_test.cpp). The demo sheet and the bench pick it up from the
// table.
#include "command.h"

namespace {

Command demoCommand() {
  Command command;
  command.name = "demo";
  command.summary =
      "Draw a test picture, run every operation on it and write one PNG per "
      "panel and the labelled contact sheet demo.png into OUTDIR "
      "(default: demo).";
  command.usage = "[OUTDIR]";
  command.example = "vek demo build/demo";
  command.options = {{"help", nullptr, "show this help"}};
  command.main = demoMain;
  return command;
}

Command benchCommand() {
  Command command;
  command.name = "bench";
  command.summary =
      "Time every operation on a synthetic 8-bit RGB picture and print "
      "nanoseconds per pixel.";
  command.usage = "[options]";
  command.example = "vek bench --size 1920x1080 --threads 4";
  command.options = {
      {"size", "WxH", "size of the picture (default 1024x768)"},
      {"threads", "N",
       "run on N threads (default: the cores the process may "
       "use)"},
      {"tile", "WxH", "run through tiles of WxH pixels"},
      {"planar", nullptr, "run on planar images"},
      {"tile-cache", "BYTES", "bound of the tile cache (default 64M)"},
      {"only", "COMMAND", "time the cases of this command only"},
      {"help", nullptr, "show this help"}};
  command.main = benchMain;
  return command;
}

}  // namespace

const std::vector<Command> &commandTable() {
  static const std::vector<Command> table = {
      copyCommand(),         blurCommand(),     yuv2rgbCommand(),
      warpCommand(),         decimateCommand(), resizeCommand(),
      decimateBlurCommand(), demoCommand(),     benchCommand(),
  };
  return table;
}

const Command *findCommand(const std::string &name) {
  for (const Command &command : commandTable())
    if (name == command.name) return &command;
  return nullptr;
}
