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
  const std::vector<Piece> pieces = planPieces(
      operation.split, gridOf(dst.layout(), settings), settings.threads);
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
  const std::vector<Piece> pieces = planPieces(
      operation.split, gridOf(dst.layout(), settings), settings.threads);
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
     "8); PNM/PFM files are then read and written in place"},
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

bool isPnmFormat(FileFormat format) {
  return format == FileFormat::Pnm || format == FileFormat::Pfm;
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
// on a terminal. Tiles hold less
// when the files are read and written in place (PNM, PFM); other pictures
// are in memory either way.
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
  const FileFormat inFormat = formatOfPath(input);
  const FileFormat outFormat = formatOfPath(output);
  // PNM and PFM files are read and written in place; other pictures are
  // held in memory.
  std::unique_ptr<PixelStore> in;
  Raster inRaster;
  if (isPnmFormat(inFormat)) {
    in = std::make_unique<FileStore>(PnmFile::openRead(input));
  } else {
    inRaster = readImage(input);
    in = std::make_unique<RasterStore>(inRaster);
  }
  const Shape shape = checkedOutputShape(operation, settings, *in);
  const SampleType outType = storedType(outFormat, in->type());
  if (!settings.tiled) {
    // Untiled, two of the input in memory, the source, the destination and
    // the output in memory at a time; tiled, the pictures in memory and the
    // tile cache.
    const size_t inBytes = inRaster.data.size();
    const size_t outBytes =
        isPnmFormat(outFormat) ? 0 : rasterBytes(shape, outType);
    const VekLayout inLayout = inputLayout(operation, settings, *in);
    const size_t srcBytes = layoutBytes(inLayout);
    const size_t dstBytes =
        layoutBytes(outputLayout(settings, inLayout, shape));
    settings = withinBudget(
        settings,
        std::max(
            {inBytes + srcBytes, srcBytes + dstBytes, dstBytes + outBytes}),
        inBytes + outBytes +
            std::min(settings.tileCacheBytes, settings.memoryBytes));
  }
  const auto dropInput = [&] {
    in.reset();
    inRaster = Raster();
  };
  if (isPnmFormat(outFormat)) {
    if (shape.width <= 0 || shape.height <= 0)
      throw ToolError("output of " + std::to_string(shape.width) + " x " +
                      std::to_string(shape.height) + " pixels holds nothing");
    OutputFile file(output);
    FileStore out(PnmFile::create(file, shape.width, shape.height,
                                  shape.channels, outType));
    const int pieces = runOnStores(operation, settings, *in, dropInput, shape,
                                   [&]() -> PixelStore & { return out; });
    file.commit();
    return {settings, pieces};
  }
  Raster outRaster;
  std::unique_ptr<RasterStore> out;
  const int pieces = runOnStores(
      operation, settings, *in, dropInput, shape, [&]() -> PixelStore & {
        shapeRaster(outRaster, shape.width, shape.height, shape.channels,
                    outType);
        out = std::make_unique<RasterStore>(outRaster);
        return *out;
      });
  writeImage(output, outRaster);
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
  std::printf(
      "\nFiles: .png, .jpg/.jpeg, .pgm/.ppm/.pnm (8 or 16 bits), .pfm "
      "(float).\n\nExample:\n  %s\n",
      command.example);
}
