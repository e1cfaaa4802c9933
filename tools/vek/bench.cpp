// vek bench: nanoseconds per pixel of every operation on this machine.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "checks.h"
#include "command.h"
#include "images.h"
#include "report.h"
#include "runner.h"
#include "store.h"

namespace {

// A case repeats until both limits hold. A go of 200 ms stops after 3 goes at 0.6 s, while a go of
// 1 ms needs about 250 goes to fill the quarter second.
constexpr double kMinSeconds = 0.25;
constexpr int kMinRuns = 3;

// A busy 8-bit RGB picture: every sample differs from its neighbours.
Raster benchPicture(int width, int height) {
  Raster picture;
  shapeRaster(picture, width, height, 3, SampleType::U8);
  // The fixed start value gives the same picture on every run, so timings from different runs rest
  // on equal input.
  uint32_t state = 12345;
  for (unsigned char &sample : picture.data) {
    // Unsigned arithmetic wraps modulo 2^32, which is well defined and is what keeps the sequence
    // going.
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    sample = (unsigned char)(state >> 24);
  }
  return picture;
}

// The mean time of one go, over enough goes to last kMinSeconds.
double secondsPerRun(const std::function<void()> &go) {
  using Clock = std::chrono::steady_clock;
  int runs = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  // At least kMinRuns goes are made even when the first outlasts the time limit, so the division
  // below never sees zero runs.
  while (runs < kMinRuns || elapsed < kMinSeconds) {
    go();
    ++runs;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return elapsed / runs;
}

// Times one case and prints its nanoseconds per destination pixel: untiled
// the operation between images in memory, tiled also the tiles' way from
// and to the pictures in memory.
void benchCase(const Command &command, const std::vector<std::string> &args,
               RasterStore &store, const Size &size, const Settings &settings) {
  const Options benchOptions = parseCommandOptions(command, args);
  const Operation operation = prepareOperation(command, benchOptions);
  const Shape shape = operation.outputShape({size.width, size.height, 3});
  const VekLayout inLayout{
      size.width,     size.height,     3,
      SampleType::U8, settings.planar, operation.chromaSource};
  const VekLayout outLayout{shape.width, shape.height, shape.channels,
                            SampleType::U8, settings.planar};
  double seconds = 0;
  if (settings.tiled) {
    Raster result;
    shapeRaster(result, shape.width, shape.height, shape.channels,
                SampleType::U8);
    RasterStore out(result);
    // The source and the destination host each get half of the tile cache, so together they stay
    // within the configured size.
    const size_t cache = settings.tileCacheBytes / 2;
    // The hosts are built inside the timed function, so each go starts with new ones and its time
    // includes their set-up and both finish calls.
    seconds = secondsPerRun([&] {
      TileHost src(store, inLayout, settings.tileWidth, settings.tileHeight,
                   cache, false);
      TileHost dst(out, outLayout, settings.tileWidth, settings.tileHeight,
                   cache, true);
      runOnImages(operation, settings, src, dst);
      src.finish();
      dst.finish();
    });
  } else {
    // Here the images are made and loaded once, outside the timed function, so only the operation
    // itself counts.
    UntiledImage src(inLayout);
    UntiledImage dst(outLayout);
    checkLibrary();
    src.load(store);
    seconds =
        secondsPerRun([&] { runOnImages(operation, settings, src, dst); });
  }
  checkLibrary();
  std::string label = command.name;
  for (const std::string &arg : args) label += " " + arg;
  // The divisor is the destination's pixel count, not the source's. A 2 ms go that writes 1024x768
  // pixels gives 2e6 / 786432 = 2.543 ns/pixel; the same time for a 512x384 result gives 10.173.
  // Widening the width to double first keeps the product out of int range limits.
  std::printf("%-48s %8.3f ns/pixel %9.2f ms\n", label.c_str(),
              seconds * 1e9 / (double(shape.width) * shape.height),
              seconds * 1e3);
}

}  // namespace

int benchMain(const std::vector<std::string> &args) {
  // The result is dereferenced at once, so the command table must keep an entry named "bench".
  const Command &self = *findCommand("bench");
  std::vector<const OptionRule *> allowed;
  for (const OptionRule &rule : self.options) allowed.push_back(&rule);
  const Options options = parseOptions("bench", args, allowed);
  // Help is answered before operands and sizes are checked, so it is printed even beside a bad
  // --size.
  if (options.has("help")) {
    printCommandHelp(self);
    return kExitOk;
  }
  if (!options.operands.empty())
    throw ToolError("bench: unexpected operand '" + options.operands[0] + "'");
  Size size{1024, 768};
  if (options.has("size")) size = parseSize("size", options.value("size"));
  checkExtents("size", size, 1);
  const Settings settings = readSettings(options);
  const std::string only = options.has("only") ? options.value("only") : "";
  Raster picture = benchPicture(size.width, size.height);
  RasterStore store(picture);
  std::printf("%d x %d pixels, 8-bit RGB%s, %d threads, %s\n", size.width,
              size.height, settings.planar ? " planar" : "", settings.threads,
              settings.tiled ? ("tiles of " + sizeText(settings.tileWidth,
                                                       settings.tileHeight))
                                   .c_str()
                             : "untiled");
  for (const Command &command : commandTable()) {
    if (command.main || (!only.empty() && only != command.name)) continue;
    // The first case runs even when benchArgs is empty, as for copy, which then copies the whole
    // picture. Resize yields four cases this way: one from benchArgs and three from moreBenchArgs.
    benchCase(command, command.benchArgs, store, size, settings);
    for (const std::vector<std::string> &args : command.moreBenchArgs)
      benchCase(command, args, store, size, settings);
  }
  return kExitOk;
}
