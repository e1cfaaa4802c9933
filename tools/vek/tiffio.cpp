/*
 * Reads and writes TIFF pictures through libtiff, either whole or as runs of pixels out of strips
 * and tiles. A read turns a run into chunk numbers, looks each up in a least-recently-used cache
 * and decodes only on a miss; what the file declares is first held against the bytes it has.
 * Run-wise writing gathers tiles in memory, encodes each when it is full, and needs finish() for
 * the tiles left over and the directory. Each libtiff handle keeps the first error reported on it,
 * and that text ends up in the ToolError thrown.
 */
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "imagefile.h"
#include "outfile.h"
#include "report.h"
#include "tifffile.h"

namespace {

// The most a strip or tile of each compression can expand (deflate 1032,
// LZW 4096 bytes from a 9-bit code, PackBits 128 from 2), and a bound for
// the rest.
uint64_t expansionOf(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return 1;
    case COMPRESSION_PACKBITS:
      return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return 1032;
    case COMPRESSION_LZW:
      return 4096;
    default:
      return uint64_t(1) << 16;
  }
}
// Passed to decodedBound for a single chunk, and multiplied by the number of chunks when the whole
// file is judged.
constexpr uint64_t kChunkSlack = 64;

// The first error libtiff reports on one file, on one line; warnings are
// left out.
int keepFirstError(TIFF *, void *user, const char *, const char *format,
                   va_list args) {
  // user is the message_ of the TiffHandle that registered this handler. Once it holds text, later
  // errors are dropped, so the cause is not overwritten by what follows from it.
  auto *message = static_cast<std::string *>(user);
  if (message->empty()) {
    // Longer messages are cut to 399 characters and the closing zero.
    char text[400];
    std::vsnprintf(text, sizeof text, format, args);
    *message = text;
    std::replace(message->begin(), message->end(), '\n', ' ');
  }
  // Returning 1 tells libtiff that the report is dealt with and need not go on to the process-wide
  // handler.
  return 1;
}

int ignoreWarning(TIFF *, void *, const char *, const char *, va_list) {
  return 1;
}

// One libtiff handle over a duplicate of a descriptor, with its messages.
class TiffHandle {
 public:
  // Does not throw when opening fails: get() is then null and message() tells why, so whoever
  // builds a handle has to test get() before using it.
  TiffHandle(int fd, const std::string &name, const char *mode) {
    // Reports outside a handle would otherwise go to stderr.
    static const bool silenced = [] {
      // These two handlers are global to the process; the static initializer sets them once, even
      // when several threads open their first file together.
      TIFFSetErrorHandler(nullptr);
      TIFFSetWarningHandler(nullptr);
      return true;
    }();
    (void)silenced;
    // TIFFClose closes the descriptor it was given. Working on a duplicate leaves the caller's fd
    // open for what comes after, such as reading tiles back.
    const int copy = dup(fd);
    if (copy < 0) {
      message_ = std::strerror(errno);
      return;
    }
    // libtiff starts at the descriptor's offset, which duplicates share.
    lseek(copy, 0, SEEK_SET);
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, &message_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
    tif_ = TIFFFdOpenExt(copy, name.c_str(), mode, options);
    TIFFOpenOptionsFree(options);
    // When opening fails the duplicate still belongs to this code, so it is closed here; after
    // success TIFFClose does that.
    if (tif_ == nullptr) {
      ::close(copy);
      if (message_.empty()) message_ = "not a TIFF file";
    }
  }
  ~TiffHandle() {
    if (tif_ != nullptr) TIFFClose(tif_);
  }
  // libtiff holds the address of message_ and a copy would close tif_ a second time, so a handle
  // stays where it was built.
  TiffHandle(const TiffHandle &) = delete;
  TiffHandle &operator=(const TiffHandle &) = delete;

  TIFF *get() const { return tif_; }
  const std::string &message() const { return message_; }
  // Writes the directory and closes; false after any failure.
  bool close() {
    // TIFFClose returns no status, so the flush is made separately to get one, and message_ is
    // looked at after closing to catch errors reported during it. tif_ becomes null so that the
    // destructor does not close again; call this only on an open handle.
    const bool flushed = TIFFFlush(tif_) == 1;
    TIFFClose(tif_);
    tif_ = nullptr;
    return flushed && message_.empty();
  }

 private:
  TIFF *tif_ = nullptr;
  std::string message_;
};

// How a file lays out its picture: size and samples, and the strips or
// tiles (chunks) that hold them.
struct TiffLayout {
  int width = 0;
  int height = 0;
  int channels = 0;
  SampleType type = SampleType::U8;
  bool tiled = false;
  bool separate = false;  // one plane per channel
  // For strips this is the full picture width, so that strips and tiles go through the same
  // arithmetic.
  uint32_t chunkWidth = 0;
  uint32_t chunkHeight = 0;
  uint16_t compression = COMPRESSION_NONE;

  int planes() const { return separate ? channels : 1; }
  size_t pixelBytes() const { return channels * sampleBytes(type); }
  // Bytes of one pixel inside a chunk.
  size_t chunkPixelBytes() const {
    // For 16-bit RGB this is 2 bytes with separate planes and 6 with interleaved samples.
    return separate ? sampleBytes(type) : pixelBytes();
  }
  uint32_t chunksAcross() const {
    // Rounded up: a width of 1000 with chunks of 256 gives 4, the last one partly outside the
    // picture.
    return (uint32_t(width) + chunkWidth - 1) / chunkWidth;
  }
};

// libtiff writes the value through an untyped variable argument, so T has to be exactly the type
// it uses for that tag; a wrong width would overwrite the stack or leave part of value unset.
template <class T>
T fieldOr(TIFF *tif, uint32_t tag, T otherwise) {
  T value;
  return TIFFGetField(tif, tag, &value) == 1 ? value : otherwise;
}

// For an absent tag libtiff fills in the standard's default, such as 1 bit per sample; where it
// has none, the 0 set here stays. T must match the tag's type as in fieldOr.
template <class T>
T defaultedField(TIFF *tif, uint32_t tag) {
  T value = 0;
  TIFFGetFieldDefaulted(tif, tag, &value);
  return value;
}

// Decodes the first picture of a TIFF file, strip or tile at a time, with a
// cache that holds the chunks of bands of bandRows rows across the picture.
class TiffReader {
 public:
  TiffReader(const InputFile &input, int bandRows);

  const TiffLayout &layout() const { return layout_; }
  // Throws when the file cannot hold the pixels that it declares.
  void checkDeclaredSize() const;
  void readRun(int x, int y, int pixels, void *samples);
  // The most bytes its cache of decoded strips or tiles holds.
  size_t cacheBytes() const;

 private:
  [[noreturn]] void fail(const std::string &why) const {
    throw ToolError(input_.name() + ": " + why);
  }
  [[noreturn]] void failTiff() const {
    fail("not a readable TIFF file: " + (handle_.message().empty()
                                             ? std::string("unknown fault")
                                             : handle_.message()));
  }
  void readLayout();
  uint32_t chunkIndex(int x, int y, int plane) const;
  uint64_t encodedBytes(uint32_t index) const;
  const unsigned char *chunk(uint32_t index);

  // use is the chunk's place in order_, which lets a hit be moved without searching the list.
  struct Decoded {
    std::vector<unsigned char> pixels;
    std::list<uint32_t>::iterator use;
  };

  // Only a reference is kept, so the input must outlive the reader.
  const InputFile &input_;
  TiffHandle handle_;
  TiffLayout layout_;
  size_t chunkBytes_ = 0;
  size_t cacheChunks_ = 1;
  // decoded_ and order_ hold the same chunk numbers at all times; whatever adds to or removes from
  // one must do so to the other. No lock guards them, so calls on one reader must not overlap.
  std::map<uint32_t, Decoded> decoded_;
  std::list<uint32_t> order_;  // least recently used first
};

// The m in the mode keeps libtiff from mapping the file into memory. The cache size needs the
// layout, so it is worked out after readLayout().
TiffReader::TiffReader(const InputFile &input, int bandRows)
    : input_(input), handle_(input.fd(), input.name(), "rm") {
  if (handle_.get() == nullptr) failTiff();
  readLayout();
  // One band more, for bands that straddle chunk rows.
  const size_t bands =
      (size_t(bandRows) + layout_.chunkHeight - 1) / layout_.chunkHeight + 1;
  // For bands of 256 rows and chunks 100 high, bands is 3 + 1 = 4: a band starting at row 99 ends
  // at row 354 and touches chunk rows 0 to 3. With 4 chunks across and one plane, 16 chunks are
  // kept; separate planes multiply that.
  cacheChunks_ = bands * layout_.chunksAcross() * layout_.planes();
}

// A file with fewer chunks than the cache has room for can never fill it, so the smaller of the
// two counts is used.
size_t TiffReader::cacheBytes() const {
  const size_t chunks = TIFFIsTiled(handle_.get()) != 0
                            ? TIFFNumberOfTiles(handle_.get())
                            : TIFFNumberOfStrips(handle_.get());
  return std::min(cacheChunks_, chunks) * chunkBytes_;
}

void TiffReader::readLayout() {
  TIFF *tif = handle_.get();
  const uint32_t width = fieldOr<uint32_t>(tif, TIFFTAG_IMAGEWIDTH, 0);
  const uint32_t height = fieldOr<uint32_t>(tif, TIFFTAG_IMAGELENGTH, 0);
  if (width == 0 || height == 0)
    fail("image of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels holds nothing");
  // Coordinates are int from here on, while the file's fields are unsigned 32-bit.
  if (width > INT32_MAX || height > INT32_MAX) fail("image is too large");
  layout_.width = int(width);
  layout_.height = int(height);
  const auto bits = defaultedField<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE);
  const auto format = defaultedField<uint16_t>(tif, TIFFTAG_SAMPLEFORMAT);
  const auto samples = defaultedField<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL);
  // The stand-by value 0xFFFF matches neither gray nor RGB, so a file without this tag is refused
  // below.
  const auto photometric =
      fieldOr<uint16_t>(tif, TIFFTAG_PHOTOMETRIC, uint16_t(0xFFFF));
  // Samples marked as untyped are taken as unsigned integers.
  const bool integer =
      format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID;
  if (bits == 8 && integer)
    layout_.type = SampleType::U8;
  else if (bits == 16 && integer)
    layout_.type = SampleType::U16;
  else if (bits == 32 && format == SAMPLEFORMAT_IEEEFP)
    layout_.type = SampleType::F32;
  else
    fail("TIFF of " + std::to_string(bits) + "-bit " +
         (format == SAMPLEFORMAT_IEEEFP ? "float"
          : integer                     ? "unsigned"
                                        : "signed") +
         " samples is not read (8 and 16-bit unsigned and 32-bit float are)");
  // The second sample of gray and the fourth of RGB pass as alpha. Palette and white-is-zero files
  // are refused, so readRun can copy samples without converting them.
  const bool gray =
      photometric == PHOTOMETRIC_MINISBLACK && (samples == 1 || samples == 2);
  const bool rgb =
      photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4);
  if (!gray && !rgb)
    fail("TIFF of photometric interpretation " + std::to_string(photometric) +
         " with " + std::to_string(samples) +
         " samples per pixel is not read (gray and RGB, with or without "
         "alpha, are)");
  layout_.channels = samples;
  layout_.separate = defaultedField<uint16_t>(tif, TIFFTAG_PLANARCONFIG) ==
                     PLANARCONFIG_SEPARATE;
  layout_.compression = defaultedField<uint16_t>(tif, TIFFTAG_COMPRESSION);
  layout_.tiled = TIFFIsTiled(tif) != 0;
  if (layout_.tiled) {
    layout_.chunkWidth = fieldOr<uint32_t>(tif, TIFFTAG_TILEWIDTH, 0);
    layout_.chunkHeight = fieldOr<uint32_t>(tif, TIFFTAG_TILELENGTH, 0);
    chunkBytes_ = size_t(TIFFTileSize(tif));
  } else {
    layout_.chunkWidth = width;
    // An absent rows-per-strip tag defaults to a huge number meaning one strip, hence the cap at
    // the height; a 0 is raised to 1 because later code divides by it.
    layout_.chunkHeight = std::min(
        height,
        std::max(1u, defaultedField<uint32_t>(tif, TIFFTAG_ROWSPERSTRIP)));
    chunkBytes_ = size_t(TIFFStripSize(tif));
  }
  if (layout_.chunkWidth == 0 || layout_.chunkHeight == 0 || chunkBytes_ == 0)
    failTiff();
  // readRun computes offsets from the chunk's width, height and pixel size and does not check them
  // against the buffer, so the buffer must be at least that large. A 256 x 256 tile of interleaved
  // 8-bit RGB needs 196608 bytes.
  if (chunkBytes_ <
      layout_.chunkPixelBytes() * layout_.chunkWidth * layout_.chunkHeight)
    fail(
        "not a readable TIFF file: strips or tiles are smaller than "
        "their size says");
}

// With separate planes the chunks of plane 1 are numbered after all those of plane 0. Strips span
// the width, so x plays no part for them.
uint32_t TiffReader::chunkIndex(int x, int y, int plane) const {
  return layout_.tiled
             ? TIFFComputeTile(handle_.get(), uint32_t(x), uint32_t(y), 0,
                               uint16_t(plane))
             : TIFFComputeStrip(handle_.get(), uint32_t(y), uint16_t(plane));
}

// The decoded bytes that a chunk's encoded data has to give: tiles are
// whole, the last strip holds only the rows left.
uint64_t TiffReader::encodedBytes(uint32_t index) const {
  if (layout_.tiled) return chunkBytes_;
  const uint32_t strips = (uint32_t(layout_.height) + layout_.chunkHeight - 1) /
                          layout_.chunkHeight;
  // The remainder drops the plane from the index. With height 1000 and strips of 300 rows there
  // are 4 strips a plane; index 7 is strip 3 of plane 1, starts at row 900 and has 100 rows.
  const uint32_t first = index % strips * layout_.chunkHeight;
  const uint32_t rows =
      std::min(layout_.chunkHeight, uint32_t(layout_.height) - first);
  return uint64_t(chunkBytes_) / layout_.chunkHeight * rows;
}

void TiffReader::checkDeclaredSize() const {
  TIFF *tif = handle_.get();
  const uint32_t chunks =
      layout_.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  uint64_t stored = 0;
  // The byte counts come from the file and may claim anything, so their sum is capped at the
  // file's size. Adding further once that is reached could not change the bound.
  for (uint32_t i = 0; i < chunks && stored < input_.size(); ++i)
    stored += TIFFGetStrileByteCount(tif, i);
  const uint64_t bound =
      decodedBound(std::min(stored, input_.size()),
                   expansionOf(layout_.compression), kChunkSlack * chunks);
  ::checkDeclaredSize(
      input_, uint64_t(layout_.width), uint64_t(layout_.height),
      uint64_t(layout_.width) * layout_.height * layout_.pixelBytes(), bound);
}

// Returns the chunk's decoded bytes, from the cache if possible. The pointer is good only until a
// later call evicts the chunk, so readRun copies from it before asking for the next.
const unsigned char *TiffReader::chunk(uint32_t index) {
  auto found = decoded_.find(index);
  if (found != decoded_.end()) {
    // Splicing moves the list node itself, so the stored iterator stays valid.
    order_.splice(order_.end(), order_, found->second.use);
    return found->second.pixels.data();
  }
  TIFF *tif = handle_.get();
  const uint64_t stored =
      std::min(TIFFGetStrileByteCount(tif, index), input_.size());
  const uint64_t needed = encodedBytes(index);
  // Tested before anything is evicted or allocated, so a refused chunk leaves the cache as it was.
  if (needed >
      decodedBound(stored, expansionOf(layout_.compression), kChunkSlack))
    fail("not a readable TIFF file: " +
         std::string(layout_.tiled ? "tile " : "strip ") +
         std::to_string(index) + " declares more than the file holds");
  // Room is made before the new chunk is added, so the count never passes cacheChunks_, which is
  // at least 1.
  while (decoded_.size() >= cacheChunks_) {
    decoded_.erase(order_.front());
    order_.pop_front();
  }
  Decoded &entry = decoded_[index];
  entry.use = order_.insert(order_.end(), index);
  std::vector<unsigned char> &pixels = entry.pixels;
  // The buffer has the full chunk size even for a short last strip; the rows that the strip lacks
  // stay zero.
  pixels.assign(chunkBytes_, 0);
  const tmsize_t got = layout_.tiled
                           ? TIFFReadEncodedTile(tif, index, pixels.data(),
                                                 tmsize_t(chunkBytes_))
                           : TIFFReadEncodedStrip(tif, index, pixels.data(),
                                                  tmsize_t(chunkBytes_));
  // The new entry leaves both containers before the throw; otherwise the next request would find
  // it and return half-decoded pixels. Its number was just added at the end of order_, so pop_back
  // removes the right one.
  if (got < 0 || uint64_t(got) < needed) {
    decoded_.erase(index);
    order_.pop_back();
    failTiff();
  }
  return pixels.data();
}

// Splits the run at chunk edges: with chunks 256 wide, x 200 and 100 pixels, it copies 56 pixels
// from column 200 of the first chunk and 44 from column 0 of the next. The run must lie inside the
// picture; it is not checked here.
void TiffReader::readRun(int x, int y, int pixels, void *samples) {
  auto *out = static_cast<unsigned char *>(samples);
  const size_t pixelBytes = layout_.pixelBytes();
  const size_t inChunk = layout_.chunkPixelBytes();
  const size_t row = y % layout_.chunkHeight;
  for (int done = 0; done < pixels;) {
    const uint32_t column = uint32_t(x + done) % layout_.chunkWidth;
    const int n = int(std::min<uint32_t>(uint32_t(pixels - done),
                                         layout_.chunkWidth - column));
    const size_t start = (row * layout_.chunkWidth + column) * inChunk;
    for (int plane = 0; plane < layout_.planes(); ++plane) {
      const unsigned char *from = chunk(chunkIndex(x + done, y, plane)) + start;
      // The output is always interleaved, so each plane starts one sample further on: plane 2 of
      // 16-bit RGB goes to byte 4 of each 6-byte pixel.
      unsigned char *to = out + done * pixelBytes + plane * inChunk;
      if (!layout_.separate) {
        std::memcpy(to, from, n * pixelBytes);
        continue;
      }
      for (int i = 0; i < n; ++i)
        std::memcpy(to + i * pixelBytes, from + i * inChunk, inChunk);
    }
    done += n;
  }
}

class TiffReadStore : public PixelStore {
 public:
  TiffReadStore(const InputFile &input, int tileHeight)
      : reader_(input, tileHeight), name_(input.name()) {
    // Done on construction, so an oversized declaration is refused before any run is read.
    reader_.checkDeclaredSize();
  }
  int width() const override { return reader_.layout().width; }
  int height() const override { return reader_.layout().height; }
  int channels() const override { return reader_.layout().channels; }
  SampleType type() const override { return reader_.layout().type; }
  void readRun(int x, int y, int pixels, void *samples) override {
    reader_.readRun(x, y, pixels, samples);
  }
  void writeRun(int, int, int, const void *) override {
    throw ToolError(name_ + ": opened for reading");
  }
  size_t heldBytes() const override { return reader_.cacheBytes(); }

 private:
  TiffReader reader_;
  std::string name_;
};

// The tags every written TIFF carries.
void describe(TIFF *tif, int width, int height, int channels, SampleType type) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8 * sampleBytes(type)));
  TIFFSetField(
      tif, TIFFTAG_SAMPLEFORMAT,
      type == SampleType::F32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The extra sample is declared as unassociated alpha, meaning that the colours are not
  // multiplied by it.
  if (channels == 2 || channels == 4) {
    const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &alpha);
  }
}

const char *writeMode(uint64_t pixelBytes) {
  // The 8 makes libtiff write BigTIFF, with 64-bit offsets.
  return needsBigTiff(pixelBytes) ? "w8" : "w";
}

[[noreturn]] void failWrite(const OutputFile &out, const TiffHandle &handle) {
  throw ToolError("cannot write " + out.path() + ": " +
                  (handle.message().empty() ? std::string("TIFF fault")
                                            : handle.message()));
}

// An uncompressed tiled TIFF written tile by tile. Runs go into pending
// tiles, each encoded once all its pixels inside the picture are written; a
// tile written again starts from what the file holds, read back in place.
// Tiles take their places in the file in index order, a tile that comes
// before the ones ahead of it held by zeros that it overwrites later, so
// that the file's bytes do not depend on the order the tiles come in.
class TiffWriteStore : public PixelStore {
 public:
  TiffWriteStore(OutputFile &out, int width, int height, int channels,
                 SampleType type, int tileWidth, int tileHeight);
  int width() const override { return width_; }
  int height() const override { return height_; }
  int channels() const override { return channels_; }
  SampleType type() const override { return type_; }
  void readRun(int x, int y, int pixels, void *samples) override;
  void writeRun(int x, int y, int pixels, const void *samples) override;
  void finish() override;

 private:
  struct Pending {
    std::vector<unsigned char> pixels;
    // Pixels received since the tile became pending; one written twice counts twice. If that gets
    // a tile encoded before its last pixels arrive, they reopen it through pendingTile, which
    // reads the stored part back.
    uint64_t written = 0;
  };
  // Tiles are numbered row by row, as libtiff numbers them. With tiles of 256 and 4 across, x 300
  // and y 600 give 2 * 4 + 1 = 9.
  uint32_t tileIndex(int x, int y) const {
    return uint32_t(y / tileHeight_) * across_ + uint32_t(x / tileWidth_);
  }
  uint64_t pixelsInside(uint32_t index) const;
  Pending &pendingTile(uint32_t index);
  void encode(uint32_t index, const unsigned char *pixels);
  void placeUpTo(uint32_t index);
  void readBack(uint32_t index, size_t offset, size_t bytes, void *to);

  OutputFile &out_;
  int width_, height_, channels_;
  SampleType type_;
  int tileWidth_, tileHeight_;
  uint32_t across_;
  size_t pixelBytes_;
  size_t tileBytes_;
  TiffHandle handle_;
  std::map<uint32_t, Pending> pending_;
  // Set when a tile's own pixels go into the file, not when zeros merely hold its place.
  std::vector<bool> encoded_;
  uint32_t placed_ = 0;  // tiles before it have their place in the file
};

// TIFF requires tile sides that are multiples of 16: 16 stays 16 and 17 becomes 32.
int roundUpTo16(int n) { return (n + 15) / 16 * 16; }

TiffWriteStore::TiffWriteStore(OutputFile &out, int width, int height,
                               int channels, SampleType type, int tileWidth,
                               int tileHeight)
    : out_(out),
      width_(width),
      height_(height),
      channels_(channels),
      type_(type),
      tileWidth_(roundUpTo16(tileWidth)),
      tileHeight_(roundUpTo16(tileHeight)),
      across_(uint32_t((width + tileWidth_ - 1) / tileWidth_)),
      pixelBytes_(channels * sampleBytes(type)),
      tileBytes_(size_t(tileWidth_) * tileHeight_ * pixelBytes_),
      handle_(out.fd(), out.path(),
              writeMode(uint64_t(tileBytes_) * across_ *
                        ((height + tileHeight_ - 1) / tileHeight_))),
      encoded_(size_t(across_) * ((height + tileHeight_ - 1) / tileHeight_)) {
  // The initializers above build on one another (tileWidth_, across_, pixelBytes_, tileBytes_,
  // then handle_), so the order in which the members are declared matters. The tags have to be set
  // before the first tile is written, because libtiff fixes the layout then.
  TIFF *tif = handle_.get();
  if (tif == nullptr) failWrite(out_, handle_);
  describe(tif, width, height, channels, type);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(tileWidth_));
  TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(tileHeight_));
}

// Tiles at the right and bottom edges count only what the picture covers: for width 1000 and tiles
// of 256, tile 3 starts at 768 and is 232 pixels wide. Padding is never written by a run, so
// counting it would keep such tiles pending.
uint64_t TiffWriteStore::pixelsInside(uint32_t index) const {
  const int x0 = int(index % across_) * tileWidth_;
  const int y0 = int(index / across_) * tileHeight_;
  return uint64_t(std::min(tileWidth_, width_ - x0)) *
         std::min(tileHeight_, height_ - y0);
}

void TiffWriteStore::readBack(uint32_t index, size_t offset, size_t bytes,
                              void *to) {
  // Adding offset is enough because tiles are uncompressed: a byte's place in the tile is its
  // place after the tile's start in the file.
  const uint64_t start = TIFFGetStrileOffset(handle_.get(), index) + offset;
  // pread does not move the file offset, which out_'s descriptor shares with libtiff's duplicate.
  if (pread(out_.fd(), to, bytes, off_t(start)) != ssize_t(bytes))
    throw ToolError("cannot read back " + out_.path() + ": " +
                    std::strerror(errno));
}

// Finds or opens the tile for writing. A reopened tile starts counting from 0 again, so a small
// change to it stays in memory until finish() or until a tile's worth of pixels has come. The
// reference stays valid until the entry is erased, as map nodes do not move.
TiffWriteStore::Pending &TiffWriteStore::pendingTile(uint32_t index) {
  auto found = pending_.find(index);
  if (found != pending_.end()) return found->second;
  Pending &tile = pending_[index];
  tile.pixels.assign(tileBytes_, 0);
  if (encoded_[index]) readBack(index, 0, tileBytes_, tile.pixels.data());
  return tile;
}

// Tiles rewritten in place keep their offsets: libtiff puts a tile of the
// same size where it was.
void TiffWriteStore::placeUpTo(uint32_t index) {
  // Tiles that come in order return here without allocating the zeros. If tile 5 comes first,
  // tiles 0 to 4 are written as zeros and placed_ becomes 5.
  if (placed_ >= index) return;
  std::vector<unsigned char> zeros(tileBytes_, 0);
  for (; placed_ < index; ++placed_)
    if (TIFFWriteEncodedTile(handle_.get(), placed_, zeros.data(),
                             tmsize_t(tileBytes_)) != tmsize_t(tileBytes_))
      failWrite(out_, handle_);
}

void TiffWriteStore::encode(uint32_t index, const unsigned char *pixels) {
  placeUpTo(index);
  // The maximum keeps placed_ from going back when an earlier tile is filled in or rewritten;
  // going back would let placeUpTo write zeros over finished tiles.
  placed_ = std::max(placed_, index + 1);
  if (TIFFWriteEncodedTile(handle_.get(), index,
                           const_cast<unsigned char *>(pixels),
                           tmsize_t(tileBytes_)) != tmsize_t(tileBytes_))
    failWrite(out_, handle_);
  encoded_[index] = true;
}

void TiffWriteStore::writeRun(int x, int y, int pixels, const void *samples) {
  const auto *in = static_cast<const unsigned char *>(samples);
  for (int done = 0; done < pixels;) {
    const int column = (x + done) % tileWidth_;
    const int n = std::min(pixels - done, tileWidth_ - column);
    const uint32_t index = tileIndex(x + done, y);
    Pending &tile = pendingTile(index);
    const size_t start =
        (size_t(y % tileHeight_) * tileWidth_ + column) * pixelBytes_;
    std::memcpy(tile.pixels.data() + start, in + done * pixelBytes_,
                n * pixelBytes_);
    tile.written += uint64_t(n);
    if (tile.written >= pixelsInside(index)) {
      // The pixels belong to the map entry, so encoding comes before erasing; tile must not be
      // used after that.
      encode(index, tile.pixels.data());
      pending_.erase(index);
    }
    done += n;
  }
}

void TiffWriteStore::readRun(int x, int y, int pixels, void *samples) {
  auto *out = static_cast<unsigned char *>(samples);
  for (int done = 0; done < pixels;) {
    const int column = (x + done) % tileWidth_;
    const int n = std::min(pixels - done, tileWidth_ - column);
    const uint32_t index = tileIndex(x + done, y);
    const size_t start =
        (size_t(y % tileHeight_) * tileWidth_ + column) * pixelBytes_;
    unsigned char *to = out + done * pixelBytes_;
    // Pending comes first because a reopened tile is newer in memory than in the file. Tiles that
    // never got a pixel read as zeros, which is also what finish() stores for them.
    auto found = pending_.find(index);
    if (found != pending_.end())
      std::memcpy(to, found->second.pixels.data() + start, n * pixelBytes_);
    else if (encoded_[index])
      readBack(index, start, n * pixelBytes_, to);
    else
      std::memset(to, 0, n * pixelBytes_);
    done += n;
  }
}

void TiffWriteStore::finish() {
  // Tiles still pending are stored as they are, zero where nothing was written. Then placeUpTo
  // gives each remaining tile zeros, and closing writes the directory. The handle is gone
  // afterwards, so the store takes no more runs; committing out_ is not done here.
  for (const auto &[index, tile] : pending_) encode(index, tile.pixels.data());
  pending_.clear();
  placeUpTo(uint32_t(encoded_.size()));
  if (!handle_.close()) failWrite(out_, handle_);
}

}  // namespace

bool needsBigTiff(uint64_t pixelBytes) {
  // Room for deflate's worst case, the offsets and the tags.
  const uint64_t most = pixelBytes + pixelBytes / 256 + (uint64_t(64) << 20);
  // 4,200,000,000 bytes come to 4,283,515,114 with the allowance and stay classic; 4,220,000,000
  // come to 4,303,593,239 and go to BigTIFF.
  return most > UINT32_MAX;
}

std::unique_ptr<PixelStore> openTiffStore(const InputFile &input,
                                          int tileHeight) {
  // The store refers to input for as long as it lives.
  return std::make_unique<TiffReadStore>(input, tileHeight);
}

std::unique_ptr<PixelStore> createTiffStore(OutputFile &out, int width,
                                            int height, int channels,
                                            SampleType type, int tileWidth,
                                            int tileHeight) {
  // The store keeps a reference to out, which must outlive it.
  return std::make_unique<TiffWriteStore>(out, width, height, channels, type,
                                          tileWidth, tileHeight);
}

Raster readTiff(const InputFile &input) {
  // A band of 1 row gives a cache of two rows of chunks, whatever their height, so reading row by
  // row decodes each chunk once.
  TiffReader reader(input, 1);
  reader.checkDeclaredSize();
  return readWholeRaster(reader);
}

void writeTiff(const std::string &path, const Raster &raster) {
  if (raster.channels < 1 || raster.channels > 4)
    throw ToolError(path + ": TIFF holds 1 to 4 channels here, not " +
                    std::to_string(raster.channels));
  OutputFile out(path);
  TiffHandle handle(out.fd(), out.path(), writeMode(raster.data.size()));
  TIFF *tif = handle.get();
  if (tif == nullptr) failWrite(out, handle);
  describe(tif, raster.width, raster.height, raster.channels, raster.type);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // The predictor stores differences between neighbouring samples, which deflate packs better in
  // smooth pictures; floats have a variant of their own.
  TIFFSetField(tif, TIFFTAG_PREDICTOR,
               raster.type == SampleType::F32 ? PREDICTOR_FLOATINGPOINT
                                              : PREDICTOR_HORIZONTAL);
  // Strips of about 256 KB.
  const size_t rows =
      std::max<size_t>(1, (size_t(1) << 18) / raster.rowBytes());
  // A row of 3000 bytes gives 87 rows a strip. A row longer than 256 KB gets a strip to itself,
  // and a low picture a single strip of its height.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
               uint32_t(std::min<size_t>(rows, size_t(raster.height))));
  // The predictor works in the row it is given.
  std::vector<unsigned char> row(raster.rowBytes());
  // Rows go in from top to bottom, as a compressed strip can only be written in sequence. The copy
  // keeps the caller's raster unchanged.
  for (int y = 0; y < raster.height; ++y) {
    std::memcpy(row.data(), raster.row(y), row.size());
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) != 1)
      failWrite(out, handle);
  }
  // The directory is written on closing, so commit() may only follow a close that succeeded; any
  // failure before throws past it.
  if (!handle.close()) failWrite(out, handle);
  out.commit();
}
