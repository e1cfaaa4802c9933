// The commands of the tool. An image operation is one entry of the command
// table: its options, a function that turns parsed options into an
// Operation, the arguments of its panel on the demo sheet and of its bench
// case. The driver does the rest (files, depth and order, tiles, errors).
#ifndef VEK_TOOL_COMMAND_H
#define VEK_TOOL_COMMAND_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imagefile.h"
#include "options.h"
#include "raster.h"
#include "vek.h"

// Size and channel count of an image, as an operation sees it.
struct Shape {
  int width;
  int height;
  int channels;
};

// A rectangle of the destination that one call writes, and the channel
// that it writes (1-based; 0 for all).
struct Piece {
  int x;
  int y;
  int width;
  int height;
  int channel;
};

// How an operation's destination may be cut into pieces that calls on
// several threads write apart, each giving the bytes of one whole call.
enum class Split {
  Whole,     // one call: the positions it samples depend on the regions
  Regions,   // rectangles, by regions of the destination and the source
  Views,     // rectangles, shown to the library as images of their own
  Channels,  // one channel per call, by channels of interest
};

// What one run of an operation does, once its options are read.
struct Operation {
  // The destination's shape from the source's (the same by default).
  std::function<Shape(const Shape &)> outputShape = [](const Shape &s) {
    return s;
  };
  // Checks the options against the input's shape and the working depth
  // before the library is called; throws ToolError.
  std::function<void(const Shape &, SampleType)> check = [](const Shape &,
                                                            SampleType) {};
  // What sets the result's size, named when it is too large.
  std::string sizeSource = "the result";
  // Set when an option has its effect only on a tiled run: the run then
  // goes through tiles.
  bool needsTiles = false;
  // Set when the source's channels 1 and 2 hold U and V: a change of depth
  // then keeps their centre.
  bool chromaSource = false;
  Split split = Split::Whole;
  // Set when pieces of float samples give other bytes than one call (sums
  // rounded from where each piece starts): float runs take one call.
  bool floatInOneCall = false;
  // Sets regions, borders and masks on the two images and calls the library
  // for the piece of the destination (the whole of it when null).
  std::function<void(VekImage *src, VekImage *dst, const Piece *piece)> run;
  // Keeps whatever run refers to (region records, mask images) alive.
  std::vector<std::shared_ptr<void>> keep;
};

// A panel of the demo sheet with the results of several runs of one command
// on the test picture, two to a row, each captioned with the options that
// it adds to those all runs share.
struct DemoPanel {
  const char *file;  // written as FILE.png
  std::vector<std::vector<std::string>> runs;
};

struct Command {
  const char *name;
  const char *summary;
  const char *example;          // shown by --help
  const char *usage = nullptr;  // operands, for commands with their own main
  std::vector<OptionRule> options;
  // Builds the operation; throws ToolError for a bad option value.
  std::function<Operation(const Options &)> prepare;
  std::vector<std::string> demoArgs;  // options of the demo panel
  // Options of further panels, written as NAME-2.png, NAME-3.png, ...
  std::vector<std::vector<std::string>> moreDemoArgs;
  // Makes the demo panel's input from the 8-bit RGB test picture (the
  // picture itself when unset), and says so in the panel's label.
  std::function<Raster(const Raster &)> demoInput;
  const char *demoNote = nullptr;
  std::vector<std::string> benchArgs;  // options of the bench case
  // Panels of the demo sheet, when there are several or they show several
  // runs side by side (instead of demoArgs).
  std::vector<DemoPanel> demoPanels;
  std::vector<std::vector<std::string>> moreBenchArgs;  // further bench cases
  // Set for commands that are not image operations (demo, bench); they take
  // their operands and options themselves.
  std::function<int(const std::vector<std::string> &)> main;
};

const std::vector<Command> &commandTable();
const Command *findCommand(const std::string &name);

// Options every image operation takes.
const std::vector<OptionRule> &commonOptions();

// How an image operation runs, from the common options.
struct Settings {
  bool hasDepth = false;
  SampleType depth = SampleType::U8;  // working depth when hasDepth
  bool planar = false;
  bool tiled = false;
  int tileWidth = 0;
  int tileHeight = 0;
  size_t tileCacheBytes = size_t(64) << 20;
  WriteOptions output;
  int threads = 1;
  // An untiled run that would hold more goes through tiles.
  size_t memoryBytes = SIZE_MAX;
};
Settings readSettings(const Options &options);

// Parses args for an image operation (the operands excluded) and prepares it.
Operation prepareOperation(const Command &command, const Options &options);
Options parseCommandOptions(const Command &command,
                            const std::vector<std::string> &args);

// How a run went: its settings (tiled on its own past the memory budget)
// and the pieces it took (0 for one call).
struct RunStats {
  Settings settings;
  int pieces;
};

// Runs an operation from file to file ("-" for standard input or output);
// throws ToolError or LibraryRefusal.
RunStats runOnFiles(const Operation &operation, const Settings &settings,
                    const std::string &input, const std::string &output);
// "vek: 256x256 tiles, 8 threads, 32 pieces by regions, peak memory 24.1
// MiB", for --stats.
std::string statsLine(const Operation &operation, const RunStats &stats);
// Runs an operation on pixels in memory; the result has the input's type.
Raster runInMemory(const Operation &operation, const Settings &settings,
                   const Raster &input);

void printCommandHelp(const Command &command);
int demoMain(const std::vector<std::string> &args);
int benchMain(const std::vector<std::string> &args);

// The operations' entries, one function per command.
Command copyCommand();
Command blurCommand();
Command decimateBlurCommand();
Command yuv2rgbCommand();
Command warpCommand();
Command decimateCommand();
Command resizeCommand();

// The 8-bit YUV picture that the library's 8-bit conversion turns back into
// rgb (an 8-bit RGB raster), as far as the samples' range allows.
Raster yuvFromRgb8u(const Raster &rgb);

#endif
