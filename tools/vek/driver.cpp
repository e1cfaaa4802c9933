// Runs an image operation: reads the input, gives the library its images
// (untiled, or tiled through the tile host), writes the output.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "checks.h"
#include "command.h"
#include "imagefile.h"
#include "images.h"
#include "outfile.h"
#include "pieces.h"
#include "report.h"
#include "runner.h"
#include "store.h"
#include "threads.h"

namespace {

// Headers of one thread's own over the images of an untiled run: the whole
// images, or the band of rows of a piece shown as an image of its own.
class UntiledViews {
 public:
  UntiledViews(const UntiledImage &image, const Piece *band)
      : header_(*image.image()) {
    if (band == nullptr) return;
    VekLayout rows = image.layout();
    rows.height = band->height;
    view_ = createHeader(
        rows,
        image.image()->imageData + size_t(band->y) * image.image()->widthStep,
        nullptr);
  }
  ~UntiledViews() {
    if (view_ != nullptr) vekDeallocate(view_, VEK_IMAGE_HEADER);
  }
  UntiledViews(const UntiledViews &) = delete;
  UntiledViews &operator=(const UntiledViews &) = delete;
  VekImage *image() { return view_ != nullptr ? view_ : &header_; }

 private:
  VekImage header_;  // a copy, so that each thread sets regions of its own
  VekImage *view_ = nullptr;
};

PieceGrid gridOf(const VekLayout &layout, const Settings &settings) {
  return {{layout.width, layout.height, layout.channels},
          sampleBytes(layout.type),
          layout.planar,
          settings.tiled ? settings.tileWidth : 0,
          settings.tiled ? settings.tileHeight : 0};
}

}  // namespace

void runOnImages(const Operation &operation, const Settings &settings,
                 UntiledImage &src, UntiledImage &dst) {
  const std::vector<Piece> pieces = planPieces(
      operation.split, gridOf(dst.layout(), settings), settings.threads);
  if (pieces.empty()) return operation.run(src.image(), dst.image(), nullptr);
  const bool views = operation.split == Split::Views;
  runPieces(settings.threads, int(pieces.size()), [&](int i) {
    const Piece *band = views ? &pieces[i] : nullptr;
    UntiledViews s(src, band), d(dst, band);
    operation.run(s.image(), d.image(), views ? nullptr : &pieces[i]);
  });
}

void runOnImages(const Operation &operation, const Settings &settings,
                 TileHost &src, TileHost &dst) {
  const std::vector<Piece> pieces = planPieces(
      operation.split, gridOf(dst.layout(), settings), settings.threads);
  if (pieces.empty()) return operation.run(src.image(), dst.image(), nullptr);
  runPieces(settings.threads, int(pieces.size()), [&](int i) {
    const Piece &p = pieces[i];
    if (operation.split != Split::Views) {
      TileView s(src), d(dst);
      return operation.run(s.image(), d.image(), &p);
    }
    const int column = p.x / settings.tileWidth;
    const int row = p.y / settings.tileHeight;
    TileView s(src, column, row, p.width, p.height);
    TileView d(dst, column, row, p.width, p.height);
    operation.run(s.image(), d.image(), nullptr);
  });
}

namespace {

const std::vector<OptionRule> kCommonOptions = {
    {"depth", "8u|16u|32f",
     "convert the input to this depth before the operation (and back for "
     "8/16-bit output)"},
    {"planar", nullptr, "run the operation on planar images"},
    {"tile", "WxH",
     "run through the tile callback with tiles of WxH pixels (multiples of "
     "8); PNM/PFM files are then read and written in place"},
    {"tile-cache", "BYTES",
     "bound of the tile cache, such as 256k or 64M (default 64M)"},
    {"threads", "N",
     "run on N threads (default: the cores the process may use); the result "
     "is the same for every N"},
    {"help", nullptr, "show this help"},
};

void runUntiled(const Operation &operation, const Settings &settings,
                PixelStore &in, PixelStore &out, const VekLayout &inLayout,
                const VekLayout &outLayout) {
  UntiledImage src(inLayout);
  UntiledImage dst(outLayout);
  checkLibrary();
  src.load(in);
  runOnImages(operation, settings, src, dst);
  checkLibrary();
  dst.save(out);
}

void runTiled(const Operation &operation, const Settings &settings,
              PixelStore &in, PixelStore &out, const VekLayout &inLayout,
              const VekLayout &outLayout) {
  const size_t cache = settings.tileCacheBytes / 2;
  TileHost src(in, inLayout, settings.tileWidth, settings.tileHeight, cache,
               false);
  TileHost dst(out, outLayout, settings.tileWidth, settings.tileHeight, cache,
               true);
  checkLibrary();
  dst.showProgress(isatty(STDERR_FILENO) == 1);
  runOnImages(operation, settings, src, dst);
  // A file that failed under a tile explains a refusal of the library.
  src.finish();
  dst.finish();
  checkLibrary();
}

void runOnStores(const Operation &operation, const Settings &settings,
                 PixelStore &in, PixelStore &out) {
  const SampleType type = settings.hasDepth ? settings.depth : in.type();
  const VekLayout inLayout{in.width(), in.height(),     in.channels(),
                           type,       settings.planar, operation.chromaSource};
  const VekLayout outLayout{out.width(), out.height(), out.channels(), type,
                            settings.planar};
  if (settings.tiled)
    runTiled(operation, settings, in, out, inLayout, outLayout);
  else
    runUntiled(operation, settings, in, out, inLayout, outLayout);
}

bool isPnmFormat(FileFormat format) {
  return format == FileFormat::Pnm || format == FileFormat::Pfm;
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
  settings.threads = availableCores();
  if (options.has("threads")) {
    settings.threads = parseInt("threads", options.value("threads"));
    if (settings.threads < 1)
      throw ToolError("--threads: give at least 1, got '" +
                      options.value("threads") + "'");
  }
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

namespace {

// The operation's checks against the input, and the result's shape.
Shape checkedOutputShape(const Operation &operation, const Settings &settings,
                         const PixelStore &in) {
  const Shape inShape{in.width(), in.height(), in.channels()};
  const SampleType type = settings.hasDepth ? settings.depth : in.type();
  operation.check(inShape, type);
  checkImageBytes("the picture", inShape, type);
  const Shape shape = operation.outputShape(inShape);
  checkImageBytes(operation.sizeSource, shape, type);
  return shape;
}

// Tiles of this size when an option needs a tiled run and none were given.
constexpr int kDefaultTile = 256;

Settings settingsFor(const Operation &operation, Settings settings) {
  if (operation.needsTiles && !settings.tiled) {
    settings.tiled = true;
    settings.tileWidth = kDefaultTile;
    settings.tileHeight = kDefaultTile;
  }
  return settings;
}

}  // namespace

void runOnFiles(const Operation &operation, const Settings &given,
                const std::string &input, const std::string &output) {
  const Settings settings = settingsFor(operation, given);
  const FileFormat inFormat = formatOfPath(input);
  const FileFormat outFormat = formatOfPath(output);
  std::unique_ptr<PixelStore> in;
  Raster inRaster;
  if (settings.tiled && isPnmFormat(inFormat)) {
    in = std::make_unique<FileStore>(PnmFile::openRead(input));
  } else {
    inRaster = readImage(input);
    in = std::make_unique<RasterStore>(inRaster);
  }
  const Shape shape = checkedOutputShape(operation, settings, *in);
  const SampleType outType = storedType(outFormat, in->type());
  if (settings.tiled && isPnmFormat(outFormat)) {
    if (shape.width <= 0 || shape.height <= 0)
      throw ToolError("output of " + std::to_string(shape.width) + " x " +
                      std::to_string(shape.height) + " pixels holds nothing");
    OutputFile file(output);
    FileStore out(PnmFile::create(file, shape.width, shape.height,
                                  shape.channels, outType));
    runOnStores(operation, settings, *in, out);
    file.commit();
    return;
  }
  Raster outRaster;
  shapeRaster(outRaster, shape.width, shape.height, shape.channels, outType);
  RasterStore out(outRaster);
  runOnStores(operation, settings, *in, out);
  writeImage(output, outRaster);
}

Raster runInMemory(const Operation &operation, const Settings &given,
                   const Raster &input) {
  const Settings settings = settingsFor(operation, given);
  Raster copy = input;
  RasterStore in(copy);
  const Shape shape = checkedOutputShape(operation, settings, in);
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
      "\nFiles: .png, .jpg/.jpeg, .pgm/.ppm/.pnm (8 or 16 bits), .pfm "
      "(float).\n\nExample:\n  %s\n",
      command.example);
}
