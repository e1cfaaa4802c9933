// vek bench: nanoseconds per pixel of every operation on this machine.
#include <chrono>
#include <cstdio>

#include "command.h"
#include "images.h"
#include "report.h"
#include "store.h"

namespace {

constexpr double kMinSeconds = 0.25;
constexpr int kMinRuns = 3;

// A busy 8-bit RGB picture: every sample differs from its neighbours.
Raster benchPicture(int width, int height) {
  Raster picture;
  shapeRaster(picture, width, height, 3, SampleType::U8);
  uint32_t state = 12345;
  for (unsigned char &sample : picture.data) {
    state = state * 1664525u + 1013904223u;
    sample = (unsigned char)(state >> 24);
  }
  return picture;
}

// The mean time of one call, over enough calls to last kMinSeconds.
double secondsPerRun(const Operation &operation, VekImage *src, VekImage *dst) {
  using Clock = std::chrono::steady_clock;
  int runs = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  while (runs < kMinRuns || elapsed < kMinSeconds) {
    operation.run(src, dst, nullptr);
    ++runs;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return elapsed / runs;
}

// Times one case and prints its nanoseconds per destination pixel.
void benchCase(const Command &command, const std::vector<std::string> &args,
               RasterStore &store, const Size &size) {
  const Options benchOptions = parseCommandOptions(command, args);
  const Operation operation = prepareOperation(command, benchOptions);
  const Shape shape = operation.outputShape({size.width, size.height, 3});
  UntiledImage src({size.width, size.height, 3, SampleType::U8, false});
  UntiledImage dst(
      {shape.width, shape.height, shape.channels, SampleType::U8, false});
  checkLibrary();
  src.load(store);
  const double seconds = secondsPerRun(operation, src.image(), dst.image());
  checkLibrary();
  std::string label = command.name;
  for (const std::string &arg : args) label += " " + arg;
  std::printf("%-48s %8.3f ns/pixel\n", label.c_str(),
              seconds * 1e9 / (double(shape.width) * shape.height));
}

}  // namespace

int benchMain(const std::vector<std::string> &args) {
  const Command &self = *findCommand("bench");
  std::vector<const OptionRule *> allowed;
  for (const OptionRule &rule : self.options) allowed.push_back(&rule);
  const Options options = parseOptions("bench", args, allowed);
  if (options.has("help")) {
    printCommandHelp(self);
    return kExitOk;
  }
  if (!options.operands.empty())
    throw ToolError("bench: unexpected operand '" + options.operands[0] + "'");
  Size size{1024, 768};
  if (options.has("size")) size = parseSize("size", options.value("size"));
  Raster picture = benchPicture(size.width, size.height);
  RasterStore store(picture);
  std::printf("%d x %d pixels, 8-bit RGB\n", size.width, size.height);
  for (const Command &command : commandTable()) {
    if (command.main) continue;
    benchCase(command, command.benchArgs, store, size);
    for (const std::vector<std::string> &args : command.moreBenchArgs)
      benchCase(command, args, store, size);
  }
  return kExitOk;
}
