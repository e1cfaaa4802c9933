// Runs an image operation: reads the input, gives the library its images
// (untiled, or tiled through the tile host), writes the output.
#include <unistd.h>

#include <algorithm>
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

Split splitOf(const Operation &operation, const VekLayout &layout) {
  return operation.floatInOneCall && layout.type == SampleType::F32
             ? Split::Whole
             : operation.split;
}

PieceGrid gridOf(const VekLayout &layout, const Settings &settings) {
  return {{layout.width, layout.height, layout.channels},
          sampleBytes(layout.type),
          layout.planar,
          settings.tiled ? settings.tileWidth : 0,
          settings.tiled ? settings.tileHeight : 0};
}

}  // namespace

int runOnImages(const Operation &operation, const Settings &settings,
                UntiledImage &src, UntiledImage &dst) {
  const std::vector<Piece> pieces =
      planPieces(splitOf(operation, dst.layout()),
                 gridOf(dst.layout(), settings), settings.threads);
  if (pieces.empty()) {
    operation.run(src.image(), dst.image(), nullptr);
    return 0;
  }
  const bool views = operation.split == Split::Views;
  runPieces(threadsAtOnce(settings.threads), int(pieces.size()), [&](int i) {
    const Piece *band = views ? &pieces[i] : nullptr;
    UntiledViews s(src, band), d(dst, band);
    operation.run(s.image(), d.image(), views ? nullptr : &pieces[i]);
  });
  return int(pieces.size());
}

int runOnImages(const Operation &operation, const Settings &given,
                TileHost &src, TileHost &dst) {
  // Each thread holds a few tiles of either image beyond the cache's
  // bound: no more threads than the cache has room for.
  Settings settings = given;
  const size_t perThread = 8 * (src.tileBytes() + dst.tileBytes());
  settings.threads = int(std::clamp<size_t>(settings.tileCacheBytes / perThread,
                                            1, size_t(given.threads)));
  const std::vector<Piece> pieces =
      planPieces(splitOf(operation, dst.layout()),
                 gridOf(dst.layout(), settings), settings.threads);
  if (pieces.empty()) {
    operation.run(src.image(), dst.image(), nullptr);
    return 0;
  }
  runPieces(threadsAtOnce(settings.threads), int(pieces.size()), [&](int i) {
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
  return int(pieces.size());
}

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
    {"memory", "BYTES",
     "memory an untiled run may hold, such as 512M or 4G (default half the "
     "machine's); a run that needs more goes through tiles"},
    {"stats", nullptr,
     "tell on stderr how the run went: tiles, threads, pieces, peak memory"},
    {"threads", "N",
     "run on N threads, at most 64 (default: the cores the process may use); "
     "the result is the same for every N"},
    {"format", "NAME",
     "output format: png, jpeg, tiff, pgm, ppm, pnm or pfm (needed for - "
     "as OUTPUT; else from its extension)"},
    {"quality", "1..100", "JPEG quality (default 95)"},
    {"gray", nullptr, "write a colour result as gray"},
    {"help", nullptr, "show this help"},
};

// Where the result goes, made when the run needs it: an untiled run makes
// it once the source's pixels are gone.
using OutputMaker = std::function<PixelStore &()>;

// Holds the source and the destination, one after the other, beside the
// pictures outside the library: the input goes (dropInput) once the source
// holds it, the source goes before the output is made.
int runUntiled(const Operation &operation, const Settings &settings,
               PixelStore &in, const std::function<void()> &dropInput,
               const OutputMaker &output, const VekLayout &inLayout,
               const VekLayout &outLayout) {
  auto src = std::make_unique<UntiledImage>(inLayout);
  checkLibrary();
  src->load(in);
  dropInput();
  UntiledImage dst(outLayout);
  checkLibrary();
  const int pieces = runOnImages(operation, settings, *src, dst);
  checkLibrary();
  src.reset();
  dst.save(output());
  return pieces;
}

int runTiled(const Operation &operation, const Settings &settings,
             PixelStore &in, PixelStore &out, const VekLayout &inLayout,
             const VekLayout &outLayout) {
  const size_t cache = settings.tileCacheBytes / 2;
  TileHost src(in, inLayout, settings.tileWidth, settings.tileHeight, cache,
               false);
  TileHost dst(out, outLayout, settings.tileWidth, settings.tileHeight, cache,
               true);
  checkLibrary();
  dst.showProgress(isatty(STDERR_FILENO) == 1);
  const int pieces = runOnImages(operation, settings, src, dst);
  // A file that failed under a tile explains a refusal of the library.
  src.finish();
  dst.finish();
  checkLibrary();
  return pieces;
}

VekLayout inputLayout(const Operation &operation, const Settings &settings,
                      const PixelStore &in) {
  return {in.width(),      in.height(),
          in.channels(),   settings.hasDepth ? settings.depth : in.type(),
          settings.planar, operation.chromaSource};
}

VekLayout outputLayout(const Settings &settings, const VekLayout &in,
                       const Shape &shape) {
  return {shape.width, shape.height, shape.channels, in.type, settings.planar};
}

// Runs the operation; the number of pieces it took (0 for one call).
int runOnStores(const Operation &operation, const Settings &settings,
                PixelStore &in, const std::function<void()> &dropInput,
                const Shape &shape, const OutputMaker &output) {
  const VekLayout inLayout = inputLayout(operation, settings, in);
  const VekLayout outLayout = outputLayout(settings, inLayout, shape);
  if (settings.tiled)
    return runTiled(operation, settings, in, output(), inLayout, outLayout);
  return runUntiled(operation, settings, in, dropInput, output, inLayout,
                    outLayout);
}

}  // namespace

const std::vector<OptionRule> &commonOptions() { return kCommonOptions; }

namespace {

size_t physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageBytes = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageBytes <= 0) return SIZE_MAX;
  return size_t(pages) * size_t(pageBytes);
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
  settings.memoryBytes = options.has("memory")
                             ? parseBytes("memory", options.value("memory"))
                             : physicalMemory() / 2;
  settings.threads = availableCores();
  if (options.has("threads")) {
    settings.threads = parseInt("threads", options.value("threads"));
    if (settings.threads < 1)
      throw ToolError("--threads: give at least 1, got '" +
                      options.value("threads") + "'");
  }
  return settings;
}

// Collects pointers to the command's own rules and then the common ones. The first rule with a
// matching name is used, so a command's rule would win over a common one of the same name.
Options parseCommandOptions(const Command &command,
                            const std::vector<std::string> &args) {
  std::vector<const OptionRule *> allowed;
  for (const OptionRule &rule : command.options) allowed.push_back(&rule);
  for (const OptionRule &rule : kCommonOptions) allowed.push_back(&rule);
  return parseOptions(command.name, args, allowed);
}

// Checks the library right after prepare, so that a refusal there ends the command before
// runOnFiles opens the input or output.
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

// PNM and PFM files are written in place; a TIFF only through tiles, since
// one written whole is compressed in strips.
bool writtenInPlace(FileFormat format, bool tiled) {
  return writesInPlace(format) && (tiled || format != FileFormat::Tiff);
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

size_t layoutBytes(const VekLayout &layout) {
  return layout.rowBytes(layout.width) * size_t(layout.height) *
         (layout.planar ? layout.channels : 1);
}

size_t rasterBytes(const Shape &shape, SampleType type) {
  return size_t(shape.width) * shape.height * shape.channels *
         sampleBytes(type);
}

// "1.4 MiB", "2.0 GiB", "256 kiB".
std::string bytesText(size_t bytes) {
  char text[32];
  if (bytes >= (size_t(1) << 30))
    std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / (1u << 30));
  else if (bytes >= (size_t(1) << 20))
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / (1u << 20));
  else
    std::snprintf(text, sizeof text, "%.0f kiB", double(bytes) / (1u << 10));
  return text;
}

// A run that would hold more than the memory budget untiled goes through
// tiles, with a cache within the budget, when they hold less, and says so
// on a terminal. Tiles hold less when the files are read and written in
// place (PNM, PFM, TIFF read a band of strips or tiles at a time); other
// pictures are in memory either way.
Settings withinBudget(Settings settings, size_t untiledBytes,
                      size_t tiledBytes) {
  if (untiledBytes <= settings.memoryBytes || tiledBytes >= untiledBytes)
    return settings;
  settings.tiled = true;
  settings.tileWidth = kDefaultTile;
  settings.tileHeight = kDefaultTile;
  settings.tileCacheBytes =
      std::min(settings.tileCacheBytes, settings.memoryBytes);
  if (isatty(STDERR_FILENO) == 1)
    std::fprintf(stderr,
                 "vek: the run would hold %s untiled, more than the %s of "
                 "--memory: it goes through tiles of %dx%d pixels\n",
                 bytesText(untiledBytes).c_str(),
                 bytesText(settings.memoryBytes).c_str(), kDefaultTile,
                 kDefaultTile);
  return settings;
}

}  // namespace

RunStats runOnFiles(const Operation &operation, const Settings &given,
                    const std::string &input, const std::string &output) {
  Settings settings = settingsFor(operation, given);
  const InputFile inFile(input);
  // PNM, PFM and TIFF files are read in place, a TIFF's strips or tiles
  // cached for bands of the run's tiles (or of those it takes past the
  // memory budget); other pictures are held in memory.
  std::unique_ptr<PixelStore> in =
      openStore(inFile, settings.tiled ? settings.tileHeight : kDefaultTile);
  Raster inRaster;
  if (in == nullptr) {
    inRaster = readImage(inFile);
    in = std::make_unique<RasterStore>(inRaster);
  }
  const Shape shape = checkedOutputShape(operation, settings, *in);
  const OutputPlan plan =
      planOutput(output, settings.output, shape.channels, in->type());
  if (!settings.tiled) {
    // Untiled, two of the input in memory, the source, the destination and
    // the output in memory at a time; tiled, the pictures in memory and the
    // tile cache.
    const size_t inBytes = inRaster.data.size() + in->heldBytes();
    const size_t outBytes =
        rasterBytes({shape.width, shape.height, plan.channels}, plan.type);
    const VekLayout inLayout = inputLayout(operation, settings, *in);
    const size_t srcBytes = layoutBytes(inLayout);
    const size_t dstBytes =
        layoutBytes(outputLayout(settings, inLayout, shape));
    settings = withinBudget(
        settings,
        std::max(
            {inBytes + srcBytes, srcBytes + dstBytes,
             dstBytes + (writtenInPlace(plan.format, false) ? 0 : outBytes)}),
        inBytes + (writtenInPlace(plan.format, true) ? 0 : outBytes) +
            std::min(settings.tileCacheBytes, settings.memoryBytes));
  }
  const auto dropInput = [&] {
    in.reset();
    inRaster = Raster();
  };
  if (writtenInPlace(plan.format, settings.tiled)) {
    if (shape.width <= 0 || shape.height <= 0)
      throw ToolError("output of " + std::to_string(shape.width) + " x " +
                      std::to_string(shape.height) + " pixels holds nothing");
    OutputFile file(output);
    const std::unique_ptr<PixelStore> out =
        createStore(file, plan, shape.width, shape.height, settings.tileWidth,
                    settings.tileHeight);
    const std::unique_ptr<PixelStore> result =
        mapChannels(*out, shape.channels, plan);
    const int pieces = runOnStores(operation, settings, *in, dropInput, shape,
                                   [&]() -> PixelStore & { return *result; });
    out->finish();
    file.commit();
    return {settings, pieces};
  }
  Raster outRaster;
  std::unique_ptr<RasterStore> out;
  std::unique_ptr<PixelStore> result;
  const int pieces = runOnStores(
      operation, settings, *in, dropInput, shape, [&]() -> PixelStore & {
        shapeRaster(outRaster, shape.width, shape.height, plan.channels,
                    plan.type);
        out = std::make_unique<RasterStore>(outRaster);
        result = mapChannels(*out, shape.channels, plan);
        return *result;
      });
  writeImage(output, outRaster, settings.output);
  return {settings, pieces};
}

namespace {

const char *splitName(Split split) {
  switch (split) {
    case Split::Whole:
      break;
    case Split::Regions:
      return "regions";
    case Split::Views:
      return "views";
    case Split::Channels:
      return "channels";
  }
  return "one call";
}

// The peak of the memory the process has held since it started (its own
// image, not its parent's before exec).
double peakMebibytes() {
  std::FILE *status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kilobytes = 0;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) break;
  std::fclose(status);
  return kilobytes / 1024.0;
}

}  // namespace

std::string statsLine(const Operation &operation, const RunStats &stats) {
  const Settings &s = stats.settings;
  const std::string tiles =
      s.tiled ? sizeText(s.tileWidth, s.tileHeight) + " tiles" : "untiled";
  char work[96] = "one call";
  if (stats.pieces > 0) {
    const int threads = std::min(threadsAtOnce(s.threads), stats.pieces);
    std::snprintf(work, sizeof work, "%d thread%s, %d pieces by %s", threads,
                  threads == 1 ? "" : "s", stats.pieces,
                  splitName(operation.split));
  }
  char line[256];
  std::snprintf(line, sizeof line, "%s, %s, peak memory %.1f MiB",
                tiles.c_str(), work, peakMebibytes());
  return line;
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
  runOnStores(
      operation, settings, in, [] {}, shape,
      [&]() -> PixelStore & { return out; });
  return result;
}

namespace {

constexpr size_t kHelpColumn = 27;  // where the help of an option starts
constexpr size_t kLineWidth = 79;

// Words of text in lines that start at column and end by kLineWidth; the
// first line goes after head, or on a line of its own below a head that
// reaches the column.
void printWrapped(const std::string &head, const std::string &text,
                  size_t column = kHelpColumn) {
  std::string line = head;
  if (!line.empty() && line.size() + 1 > column) {
    std::printf("%s\n", line.c_str());
    line.clear();
  }
  line.resize(column, ' ');
  size_t start = 0;
  bool empty = true;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    if (!empty && line.size() + 1 + word.size() > kLineWidth) {
      std::printf("%s\n", line.c_str());
      line.assign(column, ' ');
      empty = true;
    }
    if (!empty) line += ' ';
    line += word;
    empty = false;
  }
  std::printf("%s\n", line.c_str());
}

void printOptionList(const std::vector<OptionRule> &options) {
  for (const OptionRule &rule : options) {
    std::string left = std::string("  --") + rule.name;
    if (rule.valueName != nullptr) left += std::string(" ") + rule.valueName;
    printWrapped(left, rule.help);
  }
}

}  // namespace

void printCommandHelp(const Command &command) {
  if (command.main) {
    std::printf("Usage: vek %s %s\n", command.name, command.usage);
    printWrapped("", command.summary, 0);
    std::printf("\nOptions:\n");
    printOptionList(command.options);
    std::printf("\nExample:\n  %s\n", command.example);
    return;
  }
  std::printf("Usage: vek %s [options] INPUT OUTPUT\n", command.name);
  printWrapped("", command.summary, 0);
  std::printf("\nOptions:\n");
  printOptionList(command.options);
  printOptionList(kCommonOptions);
  std::printf("\n");
  printWrapped("",
               "Files: .png, .jpg/.jpeg, .tif/.tiff (8, 16 bits or float), "
               ".pgm/.ppm/.pnm (8 or 16 bits), .pfm (float); the input's "
               "kind is read from its first bytes, - is standard input or "
               "output.",
               0);
  std::printf("\nExample:\n  %s\n", command.example);
}
