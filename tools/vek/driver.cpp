// Runs an image operation: reads the input, gives the library its images
// (untiled, or tiled through the tile host), writes the output.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "command.h"
#include "imagefile.h"
#include "images.h"
#include "outfile.h"
#include "report.h"
#include "store.h"

namespace {

const std::vector<OptionRule> kCommonOptions = {
    {"depth", "8u|16u|32f",
     "convert the input to this depth before the operation (and back for "
     "8/16-bit output)"},
    {"planar", nullptr, "run the operation on planar images"},
    {"tile", "WxH",
     "run through the tile callback with tiles of WxH pixels (multiples of "
     "8); PNM, PFM and TIFF files are then read and written in place"},
    {"tile-cache", "BYTES",
     "bound of the tile cache, such as 256k or 64M (default 64M)"},
    {"format", "NAME",
     "output format: png, jpeg, tiff, pgm, ppm, pnm or pfm (needed for - "
     "as OUTPUT; else from its extension)"},
    {"quality", "1..100", "JPEG quality (default 95)"},
    {"gray", nullptr, "write a colour result as gray"},
    {"help", nullptr, "show this help"},
};

void runOnStores(const Operation &operation, const Settings &settings,
                 PixelStore &in, PixelStore &out) {
  const SampleType type = settings.hasDepth ? settings.depth : in.type();
  const VekLayout inLayout{in.width(), in.height(), in.channels(), type,
                           settings.planar};
  const VekLayout outLayout{out.width(), out.height(), out.channels(), type,
                            settings.planar};
  if (!settings.tiled) {
    UntiledImage src(inLayout);
    UntiledImage dst(outLayout);
    checkLibrary();
    src.load(in);
    operation.run(src.image(), dst.image());
    checkLibrary();
    dst.save(out);
    return;
  }
  const size_t cache = settings.tileCacheBytes / 2;
  TileHost src(in, inLayout, settings.tileWidth, settings.tileHeight, cache,
               false);
  TileHost dst(out, outLayout, settings.tileWidth, settings.tileHeight, cache,
               true);
  checkLibrary();
  dst.showProgress(isatty(STDERR_FILENO) == 1);
  operation.run(src.image(), dst.image());
  // A file that failed under a tile explains a refusal of the library.
  src.finish();
  dst.finish();
  checkLibrary();
}

WriteOptions readWriteOptions(const Options &options) {
  WriteOptions output;
  if (options.has("format")) {
    output.hasFormat = true;
    output.format = parseFormatName(options.value("format"));
  }
  if (options.has("quality")) {
    output.hasQuality = true;
    output.quality = parseInt("quality", options.value("quality"));
    if (output.quality < 1 || output.quality > 100)
      throw ToolError("--quality: expected a number from 1 to 100, got '" +
                      options.value("quality") + "'");
  }
  output.gray = options.has("gray");
  return output;
}

}  // namespace

const std::vector<OptionRule> &commonOptions() { return kCommonOptions; }

Settings readSettings(const Options &options) {
  Settings settings;
  if (options.has("depth")) {
    settings.hasDepth = true;
    settings.depth = parseSampleType(options.value("depth"));
  }
  settings.planar = options.has("planar");
  if (options.has("tile")) {
    const Size size = parseSize("tile", options.value("tile"));
    if (size.width <= 0 || size.height <= 0 || size.width % 8 != 0 ||
        size.height % 8 != 0)
      throw ToolError("--tile: sizes must be positive multiples of 8, got '" +
                      options.value("tile") + "'");
    settings.tiled = true;
    settings.tileWidth = size.width;
    settings.tileHeight = size.height;
  }
  if (options.has("tile-cache"))
    settings.tileCacheBytes =
        parseBytes("tile-cache", options.value("tile-cache"));
  settings.output = readWriteOptions(options);
  return settings;
}

Options parseCommandOptions(const Command &command,
                            const std::vector<std::string> &args) {
  std::vector<const OptionRule *> allowed;
  for (const OptionRule &rule : command.options) allowed.push_back(&rule);
  for (const OptionRule &rule : kCommonOptions) allowed.push_back(&rule);
  return parseOptions(command.name, args, allowed);
}

Operation prepareOperation(const Command &command, const Options &options) {
  Operation operation = command.prepare(options);
  checkLibrary();
  return operation;
}

void runOnFiles(const Operation &operation, const Settings &settings,
                const std::string &input, const std::string &output) {
  const InputFile inFile(input);
  std::unique_ptr<PixelStore> in;
  if (settings.tiled) in = openStore(inFile, settings.tileHeight);
  Raster inRaster;
  if (in == nullptr) {
    inRaster = readImage(inFile);
    in = std::make_unique<RasterStore>(inRaster);
  }
  const Shape shape =
      operation.outputShape({in->width(), in->height(), in->channels()});
  const OutputPlan plan =
      planOutput(output, settings.output, shape.channels, in->type());
  if (settings.tiled && writesInPlace(plan.format)) {
    if (shape.width <= 0 || shape.height <= 0)
      throw ToolError("output of " + std::to_string(shape.width) + " x " +
                      std::to_string(shape.height) + " pixels holds nothing");
    OutputFile file(output);
    std::unique_ptr<PixelStore> out =
        createStore(file, plan, shape.width, shape.height, settings.tileWidth,
                    settings.tileHeight);
    runOnStores(operation, settings, *in,
                *mapChannels(*out, shape.channels, plan));
    out->finish();
    file.commit();
    return;
  }
  Raster outRaster;
  shapeRaster(outRaster, shape.width, shape.height, plan.channels, plan.type);
  RasterStore out(outRaster);
  runOnStores(operation, settings, *in,
              *mapChannels(out, shape.channels, plan));
  writeImage(output, outRaster, settings.output);
}

Raster runInMemory(const Operation &operation, const Settings &settings,
                   const Raster &input) {
  Raster copy = input;
  RasterStore in(copy);
  const Shape shape =
      operation.outputShape({input.width, input.height, input.channels});
  Raster result;
  shapeRaster(result, shape.width, shape.height, shape.channels, input.type);
  RasterStore out(result);
  runOnStores(operation, settings, in, out);
  return result;
}

namespace {

void printOptionList(const std::vector<OptionRule> &options) {
  for (const OptionRule &rule : options) {
    std::string left = std::string("--") + rule.name;
    if (rule.valueName != nullptr) left += std::string(" ") + rule.valueName;
    std::printf("  %-24s %s\n", left.c_str(), rule.help);
  }
}

}  // namespace

void printCommandHelp(const Command &command) {
  if (command.main) {
    std::printf("Usage: vek %s %s\n%s\n\nOptions:\n", command.name,
                command.usage, command.summary);
    printOptionList(command.options);
    std::printf("\nExample:\n  %s\n", command.example);
    return;
  }
  std::printf("Usage: vek %s [options] INPUT OUTPUT\n%s\n", command.name,
              command.summary);
  std::printf("\nOptions:\n");
  printOptionList(command.options);
  printOptionList(kCommonOptions);
  std::printf(
      "\nFiles: .png, .jpg/.jpeg, .tif/.tiff (8, 16 bits or float), "
      ".pgm/.ppm/.pnm (8 or 16 bits), .pfm (float); the input's kind is "
      "read from its first bytes, - is standard input or output.\n\n"
      "Example:\n  %s\n",
      command.example);
}
