/*
 * Works out which picture format a file has or should get, and hands the pixel work to the code
 * for that format. For input, InputFile settles on a seekable descriptor and a format; openStore
 * then gives a store over it, or null for formats that readImage decodes whole instead. For
 * output, planOutput fixes format, channels and sample type, createStore makes a store to match,
 * and mapChannels wraps that store so that pixels can still be written with the result's own
 * channels. writeImage is the route for a picture already in memory. Problems are reported by
 * throwing ToolError.
 */
#include "imagefile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "outfile.h"
#include "pnm.h"
#include "report.h"
#include "tifffile.h"

namespace {

const char *const kStandardInput = "standard input";

// Ignores case, so "A.PNG" has the extension ".png". The strict length test rejects a bare ".png",
// which has no stem, and keeps the pointer arithmetic inside the string.
bool hasExtension(const std::string &path, const char *ext) {
  const size_t n = std::strlen(ext);
  return path.size() > n &&
         strcasecmp(path.c_str() + path.size() - n, ext) == 0;
}

// Sets format only when it returns true, so callers may pass an uninitialised one. Each entry
// carries its dot, so "mypng" does not match, and no entry is the ending of another, so the
// table's order does not matter.
bool knownExtension(const std::string &path, FileFormat &format) {
  static const struct {
    const char *ext;
    FileFormat format;
  } kExtensions[] = {
      {".png", FileFormat::Png},   {".jpg", FileFormat::Jpeg},
      {".jpeg", FileFormat::Jpeg}, {".tif", FileFormat::Tiff},
      {".tiff", FileFormat::Tiff}, {".pgm", FileFormat::Pgm},
      {".ppm", FileFormat::Pnm},   {".pnm", FileFormat::Pnm},
      {".pfm", FileFormat::Pfm},
  };
  for (const auto &entry : kExtensions)
    if (hasExtension(path, entry.ext)) {
      format = entry.format;
      return true;
    }
  return false;
}

// The length is passed in because the TIFF signatures contain a zero byte, where strlen would
// stop. Fewer bytes than the signature has is no match.
bool startsWith(const unsigned char *bytes, size_t n, const char *magic,
                size_t length) {
  return n >= length && std::memcmp(bytes, magic, length) == 0;
}

// The format that a file's first bytes show.
bool formatOfBytes(const unsigned char *b, size_t n, FileFormat &format) {
  if (startsWith(b, n, "\x89PNG\r\n\x1a\n", 8)) {
    format = FileFormat::Png;
  } else if (startsWith(b, n, "\xff\xd8\xff", 3)) {
    format = FileFormat::Jpeg;
  } else if (startsWith(b, n, "II*\0", 4) || startsWith(b, n, "MM\0*", 4) ||
             startsWith(b, n, "II+\0", 4) || startsWith(b, n, "MM\0+", 4)) {
    // "II" and "MM" give the byte order, little and big endian; "*" (42) marks classic TIFF and
    // "+" (43) BigTIFF.
    format = FileFormat::Tiff;
  } else if (startsWith(b, n, "Pf", 2) || startsWith(b, n, "PF", 2)) {
    format = FileFormat::Pfm;
  } else if (n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') {
    // Gray files such as P5 land here too, so Pgm never comes out of this function.
    format = FileFormat::Pnm;
  } else {
    return false;
  }
  return true;
}

// A copy of a stream's bytes in an unlinked temporary file, at its start.
int spool(int from, const std::string &name) {
  const int fd = anonymousFile();
  if (fd < 0)
    throw ToolError("cannot keep " + name + ": " + std::strerror(errno));
  std::vector<char> buffer(size_t(1) << 20);
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got == 0) break;
    // A signal interrupted the read before it delivered anything, so it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || write(fd, buffer.data(), size_t(got)) != got) {
      // close may overwrite errno, so the cause is kept first.
      const int error = errno;
      close(fd);
      throw ToolError("cannot read " + name + ": " + std::strerror(error));
    }
  }
  // The writes left the offset at the end; seekable promises a descriptor that reads from the
  // first byte.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// fd itself when it is a regular file read from its start, else a spooled
// copy of what it gives; takes fd over.
int seekable(int fd, const std::string &name) {
  struct stat info;
  // The offset matters for redirected standard input: if another process has already read 100
  // bytes of it, the picture starts at byte 100. Copying the rest puts its first byte at offset 0,
  // where the constructor's pread looks.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      lseek(fd, 0, SEEK_CUR) == 0)
    return fd;
  // Whether the copy succeeds or throws, fd is closed here, so the caller has just the returned
  // descriptor to look after.
  try {
    const int copy = spool(fd, name);
    close(fd);
    return copy;
  } catch (...) {
    close(fd);
    throw;
  }
}

template <class T>
T grayOf(const T *rgb) {
  // The weights add up to 1, so white stays white: 255, 255, 255 gives 255. For integer types,
  // adding 0.5 before the truncating cast rounds to nearest: pure red 255, 0, 0 gives 76.245 and
  // is stored as 76.
  const double y = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
  if constexpr (std::is_same_v<T, float>)
    return float(y);
  else
    return T(y + 0.5);
}

// The result's channels on one side, the file's on the other.
class ChannelMapStore : public PixelStore {
 public:
  ChannelMapStore(PixelStore &file, int channels, bool gray)
      : file_(file), channels_(channels), gray_(gray) {}
  int width() const override { return file_.width(); }
  int height() const override { return file_.height(); }
  int channels() const override { return channels_; }
  SampleType type() const override { return file_.type(); }
  void readRun(int x, int y, int pixels, void *samples) override;
  void writeRun(int x, int y, int pixels, const void *samples) override;
  // Can follow the file's store because this class adds no changing state: its fields are fixed at
  // construction and each run has its own buffer.
  bool concurrent() const override { return file_.concurrent(); }

 private:
  // When the channels match and nothing turns gray, runs go straight to the file's store without a
  // buffer.
  bool identity() const { return !gray_ && channels_ == file_.channels(); }
  template <class T>
  void toFile(const T *in, T *out, int pixels) const;
  template <class T>
  void fromFile(const T *in, T *out, int pixels) const;
  // A run of the file's pixels, one per call so that threads share none.
  std::vector<unsigned char> runOf(int pixels) const {
    return std::vector<unsigned char>(size_t(pixels) * file_.channels() *
                                      sampleBytes(type()));
  }

  // Not owned: the wrapped store must outlive this one.
  PixelStore &file_;
  int channels_;
  bool gray_;
};

template <class T>
void ChannelMapStore::toFile(const T *in, T *out, int pixels) const {
  // Without gray_ the file may have no more channels than the result, or in[c] would run into the
  // next pixel. planOutput keeps to this, as it only ever lowers the count.
  const int n = file_.channels();
  for (int i = 0; i < pixels; ++i, in += channels_, out += n) {
    if (gray_) {
      out[0] = grayOf(in);
      // A two-channel file holds gray and alpha, and alpha is the fourth sample of an RGBA pixel.
      // With one channel, alpha is left out.
      if (n == 2) out[1] = in[3];
    } else {
      for (int c = 0; c < n; ++c) out[c] = in[c];
    }
  }
}

template <class T>
void ChannelMapStore::fromFile(const T *in, T *out, int pixels) const {
  const int n = file_.channels();
  // Channels are matched by position and those the file lacks read as 0: RGBA read from a
  // three-channel file gets alpha 0.
  for (int i = 0; i < pixels; ++i, in += n, out += channels_)
    for (int c = 0; c < channels_; ++c) out[c] = c < n ? in[c] : T(0);
}

void ChannelMapStore::writeRun(int x, int y, int pixels, const void *samples) {
  if (identity()) return file_.writeRun(x, y, pixels, samples);
  // The byte vector can be viewed as uint16_t or float below because memory from the default
  // allocator is aligned for them.
  std::vector<unsigned char> buffer = runOf(pixels);
  unsigned char *run = buffer.data();
  switch (type()) {
    case SampleType::U8:
      toFile(static_cast<const uint8_t *>(samples),
             reinterpret_cast<uint8_t *>(run), pixels);
      break;
    case SampleType::U16:
      toFile(static_cast<const uint16_t *>(samples),
             reinterpret_cast<uint16_t *>(run), pixels);
      break;
    case SampleType::F32:
      toFile(static_cast<const float *>(samples),
             reinterpret_cast<float *>(run), pixels);
      break;
  }
  file_.writeRun(x, y, pixels, run);
}

void ChannelMapStore::readRun(int x, int y, int pixels, void *samples) {
  if (identity()) return file_.readRun(x, y, pixels, samples);
  std::vector<unsigned char> buffer = runOf(pixels);
  unsigned char *run = buffer.data();
  // The file's run must be read before it is mapped, the reverse of writeRun's order.
  file_.readRun(x, y, pixels, run);
  switch (type()) {
    case SampleType::U8:
      return fromFile(reinterpret_cast<const uint8_t *>(run),
                      static_cast<uint8_t *>(samples), pixels);
    case SampleType::U16:
      return fromFile(reinterpret_cast<const uint16_t *>(run),
                      static_cast<uint16_t *>(samples), pixels);
    case SampleType::F32:
      return fromFile(reinterpret_cast<const float *>(run),
                      static_cast<float *>(samples), pixels);
  }
}

bool holdsAlpha(FileFormat format) {
  return format == FileFormat::Png || format == FileFormat::Tiff;
}

std::string outputName(const std::string &path) {
  return path == "-" ? "standard output" : path;
}

FileFormat outputFormat(const std::string &path, const WriteOptions &options) {
  // An explicit format wins over the extension, and it is the only way to name one for "-".
  if (options.hasFormat) return options.format;
  if (path == "-") throw ToolError("writing to standard output needs --format");
  return formatOfPath(path);
}

}  // namespace

InputFile::InputFile(const std::string &path)
    : name_(path == "-" ? kStandardInput : path) {
  // Standard input is duplicated so that the destructor closes the duplicate and leaves the
  // process's own descriptor open. The duplicate shares its offset, which seekable checks.
  const int fd = path == "-" ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY);
  if (fd < 0)
    throw ToolError("cannot open " + name_ + ": " + std::strerror(errno));
  fd_ = seekable(fd, name_);
  struct stat info;
  unsigned char head[8];
  // Eight bytes cover the longest signature, PNG's. A shorter file gives fewer, and an empty one
  // gives 0, which matches no signature and leaves the choice to the extension.
  const ssize_t got = pread(fd_, head, sizeof head, 0);
  if (fstat(fd_, &info) != 0 || got < 0) {
    // The destructor does not run when a constructor throws, so each throw after this point has to
    // close fd_ itself.
    const int error = errno;
    close(fd_);
    throw ToolError("cannot read " + name_ + ": " + std::strerror(error));
  }
  size_ = uint64_t(info.st_size);
  // Content beats the name: PNG data in a file called x.jpg is read as PNG.
  if (formatOfBytes(head, size_t(got), format_)) return;
  if (path != "-" && knownExtension(path, format_)) {
    // Pgm only restricts output, so an input is plain Pnm whether its bytes or its name decided.
    if (format_ == FileFormat::Pgm) format_ = FileFormat::Pnm;
    return;
  }
  close(fd_);
  throw ToolError(name_ +
                  ": not a picture of a kind the tool reads (PNG, JPEG, "
                  "TIFF, PGM, PPM, PFM)");
}

InputFile::~InputFile() { close(fd_); }

// The caller owns the stream; closing it closes the duplicate and leaves fd_ usable. Duplicates
// share one file offset, hence the rewind, and two streams in use at once would move each other's
// position.
FILE *InputFile::openStream() const {
  const int copy = dup(fd_);
  FILE *stream = copy < 0 ? nullptr : fdopen(copy, "rb");
  if (stream == nullptr) {
    if (copy >= 0) close(copy);
    throw ToolError("cannot read " + name_ + ": " + std::strerror(errno));
  }
  std::rewind(stream);
  return stream;
}

FileFormat formatOfPath(const std::string &path) {
  FileFormat format;
  if (knownExtension(path, format)) return format;
  throw ToolError(path +
                  ": unknown file type (use .png, .jpg, .jpeg, .tif, .tiff, "
                  ".pgm, .ppm, .pnm or .pfm, or --format)");
}

FileFormat parseFormatName(const std::string &name) {
  FileFormat format;
  // The made-up stem turns the value into a path, so "png" is looked up as "x.png". The short
  // spellings "jpg" and "tif" pass as well.
  if (knownExtension("x." + name, format)) return format;
  throw ToolError(
      "--format: expected png, jpeg, tiff, pgm, ppm, pnm or pfm, "
      "got '" +
      name + "'");
}

const char *formatName(FileFormat format) {
  switch (format) {
    case FileFormat::Png:
      return "PNG";
    case FileFormat::Jpeg:
      return "JPEG";
    case FileFormat::Tiff:
      return "TIFF";
    case FileFormat::Pnm:
      return "PPM";
    case FileFormat::Pgm:
      return "PGM";
    case FileFormat::Pfm:
      return "PFM";
  }
  return "";
}

// Applying it to its own result changes nothing, which writeImage relies on to recurse just once.
SampleType storedType(FileFormat format, SampleType wanted) {
  switch (format) {
    case FileFormat::Jpeg:
      return SampleType::U8;
    case FileFormat::Pfm:
      return SampleType::F32;
    case FileFormat::Tiff:
      return wanted;
    case FileFormat::Png:
    case FileFormat::Pnm:
    case FileFormat::Pgm:
      return wanted == SampleType::F32 ? SampleType::U16 : wanted;
  }
  return wanted;
}

OutputPlan planOutput(const std::string &path, const WriteOptions &options,
                      int channels, SampleType type) {
  // The steps below work on plan.channels in turn, so their order matters. RGBA with --gray into
  // JPEG goes from 4 to 2 (gray and alpha), then to 1 when alpha is dropped.
  OutputPlan plan{outputFormat(path, options), channels, type, false, false};
  if (options.hasQuality && plan.format != FileFormat::Jpeg)
    throw ToolError("--quality applies to JPEG output only, not " +
                    std::string(formatName(plan.format)));
  if (options.gray) {
    if (channels < 3) throw ToolError("--gray: the result is gray already");
    plan.makesGray = true;
    // Three colour samples become one and alpha, if present, stays: 3 gives 1 and 4 gives 2.
    plan.channels = channels - 2;
  }
  const bool alpha = plan.channels == 2 || plan.channels == 4;
  if (alpha && !holdsAlpha(plan.format)) {
    plan.dropsAlpha = true;
    --plan.channels;
  }
  // Tested after alpha is gone, so gray with alpha fits into PGM, while RGBA without --gray is
  // down to 3 channels and is refused.
  if (plan.format == FileFormat::Pgm && plan.channels != 1)
    throw ToolError(outputName(path) +
                    ": PGM holds gray pictures and the result is in colour "
                    "(make it gray with --gray, or write PPM)");
  plan.type = storedType(plan.format, type);
  // Printed last, so a plan that is refused gives its error without this note.
  if (plan.dropsAlpha)
    std::fprintf(stderr,
                 "vek: note: %s holds no alpha channel; %s gets the "
                 "result without it\n",
                 formatName(plan.format), outputName(path).c_str());
  return plan;
}

// The returned store keeps a reference to file, which must stay alive as long as it does. channels
// is the result's count, not the file's.
std::unique_ptr<PixelStore> mapChannels(PixelStore &file, int channels,
                                        const OutputPlan &plan) {
  return std::make_unique<ChannelMapStore>(file, channels, plan.makesGray);
}

std::unique_ptr<PixelStore> openStore(const InputFile &input, int tileHeight) {
  switch (input.format()) {
    case FileFormat::Pnm:
    // InputFile never reports Pgm; the case is here so that the switch covers the whole enum.
    case FileFormat::Pgm:
    case FileFormat::Pfm:
      return std::make_unique<FileStore>(PnmFile::openRead(input));
    case FileFormat::Tiff:
      return openTiffStore(input, tileHeight);
    case FileFormat::Png:
    case FileFormat::Jpeg:
      break;
  }
  return nullptr;
}

bool writesInPlace(FileFormat format) {
  return format != FileFormat::Png && format != FileFormat::Jpeg;
}

std::unique_ptr<PixelStore> createStore(OutputFile &out, const OutputPlan &plan,
                                        int width, int height, int tileWidth,
                                        int tileHeight) {
  if (plan.format == FileFormat::Tiff)
    return createTiffStore(out, width, height, plan.channels, plan.type,
                           tileWidth, tileHeight);
  // The format itself is not passed on. A type from storedType still tells the families apart: F32
  // belongs to PFM alone, U8 and U16 to PNM and PGM.
  return std::make_unique<FileStore>(
      PnmFile::create(out, width, height, plan.channels, plan.type));
}

Raster readImage(const InputFile &input) {
  switch (input.format()) {
    case FileFormat::Png:
      return readPng(input);
    case FileFormat::Jpeg:
      return readJpeg(input);
    case FileFormat::Tiff:
      return readTiff(input);
    case FileFormat::Pnm:
    case FileFormat::Pgm:
    case FileFormat::Pfm:
      return readPnm(input);
  }
  return Raster();
}

// The temporary InputFile lives until the whole expression is done, so its descriptor stays open
// while the picture is decoded.
Raster readImage(const std::string &path) { return readImage(InputFile(path)); }

void writeImage(const std::string &path, const Raster &raster,
                const WriteOptions &options) {
  const FileFormat format = outputFormat(path, options);
  const SampleType type = storedType(format, raster.type);
  // Recurses once with the converted copy: an F32 raster for PNG comes back as U16, which
  // storedType leaves alone. Of the options, only the format and the JPEG quality are used here.
  if (type != raster.type)
    return writeImage(path, convertRaster(raster, type), options);
  if (format == FileFormat::Pgm && raster.channels != 1)
    throw ToolError(outputName(path) + ": PGM holds gray pictures only");
  switch (format) {
    case FileFormat::Png:
      return writePng(path, raster);
    case FileFormat::Jpeg:
      return writeJpeg(path, raster, options.quality);
    case FileFormat::Tiff:
      return writeTiff(path, raster);
    case FileFormat::Pnm:
    case FileFormat::Pgm:
    case FileFormat::Pfm:
      return writePnm(path, raster);
  }
}

uint64_t decodedBound(uint64_t fileBytes, uint64_t ratio, uint64_t slack) {
  // Dividing first tests for overflow without causing it; ratio must not be 0. A product that
  // would wrap to a small bound becomes the largest value instead, so no picture is refused by
  // mistake. With 100 bytes, ratio 10 and slack 24 the bound is 1024.
  if (fileBytes > (UINT64_MAX - slack) / ratio) return UINT64_MAX;
  return fileBytes * ratio + slack;
}

void checkDeclaredSize(const InputFile &input, uint64_t width, uint64_t height,
                       uint64_t bytes, uint64_t bound) {
  // Exactly the bound still passes. Only bytes is compared; width and height serve the message, so
  // the caller must work out bytes without overflow.
  if (bytes > bound)
    throw ToolError(input.name() + ": declares " + std::to_string(width) +
                    " x " + std::to_string(height) +
                    " pixels, more than a file of " +
                    std::to_string(input.size()) + " bytes holds");
}
