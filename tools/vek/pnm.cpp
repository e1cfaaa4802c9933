/*
 * Reads and writes binary PGM, PPM and PFM files by computing where each run of pixels lies, so
 * that runs can be handled in any order. Opening parses the header and checks the file's length
 * against it, while creating writes the header and gives the file its full length. Both fill a
 * PnmLayout, from which the run methods take the position and the byte order. A file made by
 * create writes through the OutputFile's own descriptor, so its runs must be written before commit
 * closes that.
 */
#include "pnm.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagefile.h"
#include "outfile.h"
#include "report.h"

namespace {

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
// The whole header, comments included, must end within this many bytes, as openRead parses no more
// than that.
constexpr int kHeaderLimit = 4096;

// Reverses each sample in place, so the bytes 1 2 3 4 become 4 3 2 1. Samples of one byte stay as
// they are.
void swapSamples(void *samples, size_t count, size_t bytes) {
  auto *p = static_cast<unsigned char *>(samples);
  for (size_t i = 0; i < count; ++i, p += bytes)
    for (size_t a = 0, b = bytes - 1; a < b; ++a, --b) std::swap(p[a], p[b]);
}

// Reads the header fields of a PNM/PFM file from its first bytes.
class HeaderScanner {
 public:
  // The bytes are not copied and must outlive the scanner. magic() has to be called first, since
  // it moves the position past the two letters.
  HeaderScanner(const std::string &path, const unsigned char *bytes, size_t n)
      : path_(path), bytes_(bytes), n_(n) {}

  std::string magic() {
    if (n_ < 2 || bytes_[0] != 'P') fail("not a PGM, PPM or PFM file");
    pos_ = 2;
    return std::string(reinterpret_cast<const char *>(bytes_), 2);
  }
  // The next whitespace-separated field; comments run from '#' to the end of
  // the line.
  std::string field() {
    skipSpaceAndComments();
    const size_t start = pos_;
    while (pos_ < n_ && !isSpace(bytes_[pos_])) ++pos_;
    // A field that runs to the end of the bytes fails too: the whitespace after it must be there,
    // because dataOffset() counts that byte. A '#' inside a field does not start a comment.
    if (pos_ == start || pos_ >= n_) fail("header is cut short");
    return std::string(reinterpret_cast<const char *>(bytes_) + start,
                       pos_ - start);
  }
  // Zero is accepted here and left to the caller to judge; negative and overflowing numbers are
  // refused.
  long long integer(const char *what) {
    const std::string text = field();
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < 0)
      fail(std::string("bad ") + what + " '" + text + "'");
    return value;
  }
  // The single whitespace byte that ends the header.
  size_t dataOffset() { return pos_ + 1; }
  [[noreturn]] void fail(const std::string &why) const {
    throw ToolError(path_ + ": " + why);
  }

 private:
  static bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
           c == '\f';
  }
  void skipSpaceAndComments() {
    while (pos_ < n_) {
      if (bytes_[pos_] == '#') {
        while (pos_ < n_ && bytes_[pos_] != '\n') ++pos_;
      } else if (isSpace(bytes_[pos_])) {
        ++pos_;
      } else {
        return;
      }
    }
  }

  std::string path_;
  const unsigned char *bytes_;
  size_t n_;
  size_t pos_ = 0;
};

PnmLayout parseHeader(const std::string &path, const unsigned char *bytes,
                      size_t n) {
  HeaderScanner scan(path, bytes, n);
  const std::string magic = scan.magic();
  PnmLayout layout;
  if (magic == "P5" || magic == "P6") {
    layout.channels = magic == "P5" ? 1 : 3;
  } else if (magic == "Pf" || magic == "PF") {
    layout.channels = magic == "Pf" ? 1 : 3;
    layout.floats = true;
  } else {
    scan.fail("unsupported kind " + magic +
              " (binary PGM P5, PPM P6 and PFM Pf/PF are read)");
  }
  const long long width = scan.integer("width");
  const long long height = scan.integer("height");
  // This also keeps rowBytes() above 0, and openRead divides by it.
  if (width == 0 || height == 0)
    scan.fail("image of " + std::to_string(width) + " x " +
              std::to_string(height) + " pixels holds nothing");
  if (width > INT32_MAX || height > INT32_MAX) scan.fail("image is too large");
  layout.width = int(width);
  layout.height = int(height);
  if (layout.floats) {
    const std::string text = scan.field();
    char *end = nullptr;
    const double scale = std::strtod(text.c_str(), &end);
    if (*end != '\0' || scale == 0.0 || !std::isfinite(scale))
      scan.fail("bad scale '" + text + "'");
    layout.type = SampleType::F32;
    // Only the sign of the scale is used: negative means little-endian samples. With "-1.0" on a
    // little-endian machine both sides are true and nothing is swapped.
    layout.swapBytes = (scale < 0) != kLittleEndian;
  } else {
    const long long maxValue = scan.integer("maximum value");
    if (maxValue < 1 || maxValue > 65535)
      scan.fail("bad maximum value " + std::to_string(maxValue));
    layout.maxValue = int(maxValue);
    // A maximum of 255 still fits one byte per sample, while 256 needs two, stored with the high
    // byte first.
    layout.type = maxValue < 256 ? SampleType::U8 : SampleType::U16;
    layout.swapBytes = layout.type == SampleType::U16 && kLittleEndian;
  }
  // In a header of "P5", "4 2" and "255", each ended by a newline, the scan stops at byte 10 and
  // the samples start at byte 11.
  layout.dataOffset = scan.dataOffset();
  return layout;
}

[[noreturn]] void ioFailure(const std::string &what, const std::string &path) {
  throw ToolError("cannot " + what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

// Widened first, because the largest width times 3 channels of 4 bytes is far beyond 32 bits.
uint64_t PnmLayout::rowBytes() const {
  return uint64_t(width) * channels * sampleBytes(type);
}

PnmFile PnmFile::openRead(const InputFile &input) {
  PnmFile file;
  const std::string &path = input.name();
  file.path_ = path;
  file.fd_ = input.fd();
  unsigned char head[kHeaderLimit];
  const ssize_t got = pread(file.fd_, head, sizeof head, 0);
  if (got < 0) ioFailure("read", path);
  file.layout_ = parseHeader(path, head, size_t(got));
  const PnmLayout &layout = file.layout_;
  // Divide rather than multiply, so that a header's sizes cannot overflow.
  const uint64_t available = input.size() - layout.dataOffset;
  // The subtraction above wraps around if the file ends before the samples start, so that case is
  // tested first and the wrapped number is never used.
  if (input.size() < layout.dataOffset ||
      uint64_t(layout.height) > available / layout.rowBytes())
    throw ToolError(path + ": header says " + std::to_string(layout.width) +
                    " x " + std::to_string(layout.height) + " x " +
                    std::to_string(layout.channels) + " samples of " +
                    sampleTypeName(layout.type) + ", file is shorter");
  return file;
}

PnmFile PnmFile::create(OutputFile &out, int width, int height, int channels,
                        SampleType type) {
  if (channels != 1 && channels != 3)
    throw ToolError(out.path() + ": PGM/PPM/PFM hold 1 or 3 channels, not " +
                    std::to_string(channels));
  PnmFile file;
  file.path_ = out.path();
  file.fd_ = out.fd();
  PnmLayout &layout = file.layout_;
  layout.width = width;
  layout.height = height;
  layout.channels = channels;
  layout.type = type;
  layout.floats = type == SampleType::F32;
  char header[96];
  if (layout.floats) {
    std::snprintf(header, sizeof header, "P%c\n%d %d\n%s\n",
                  channels == 1 ? 'f' : 'F', width, height,
                  kLittleEndian ? "-1.0" : "1.0");
  } else {
    layout.maxValue = type == SampleType::U8 ? 255 : 65535;
    layout.swapBytes = type == SampleType::U16 && kLittleEndian;
    std::snprintf(header, sizeof header, "P%c\n%d %d\n%d\n",
                  channels == 1 ? '5' : '6', width, height, layout.maxValue);
  }
  const size_t headerBytes = std::strlen(header);
  layout.dataOffset = headerBytes;
  // Setting the full length now lets rows arrive in any order. A 4 x 2 gray image of 8 bits has 11
  // header bytes and 8 sample bytes, so 19 in all.
  if (pwrite(file.fd_, header, headerBytes, 0) != ssize_t(headerBytes) ||
      ftruncate(file.fd_, off_t(headerBytes + layout.rowBytes() * height)) != 0)
    ioFailure("write", file.path_);
  return file;
}

PnmFile::PnmFile(PnmFile &&other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), layout_(other.layout_) {
  // Leaves the descriptor with one object only.
  other.fd_ = -1;
}

uint64_t PnmFile::offsetOf(int x, int y) const {
  // PFM stores the bottom row first: with a height of 3, row 0 of the picture is row 2 of the
  // file.
  const int fileRow = layout_.floats ? layout_.height - 1 - y : y;
  return layout_.dataOffset + uint64_t(fileRow) * layout_.rowBytes() +
         uint64_t(x) * layout_.channels * sampleBytes(layout_.type);
}

// The run must stay within row y. In a PFM file the bytes after a row belong to the row above it
// in the picture, not to the one below. samples needs room for pixels times channels samples.
void PnmFile::readRun(int x, int y, int pixels, void *samples) const {
  const size_t count = size_t(pixels) * layout_.channels;
  const size_t bytes = count * sampleBytes(layout_.type);
  const ssize_t got = pread(fd_, samples, bytes, off_t(offsetOf(x, y)));
  if (got < 0) ioFailure("read", path_);
  if (size_t(got) != bytes) throw ToolError(path_ + ": file is cut short");
  if (layout_.swapBytes) swapSamples(samples, count, sampleBytes(layout_.type));
}

void PnmFile::writeRun(int x, int y, int pixels, const void *samples) {
  const size_t count = size_t(pixels) * layout_.channels;
  const size_t bytes = count * sampleBytes(layout_.type);
  const void *out = samples;
  std::vector<unsigned char> swapped;
  // The caller's samples are const and stay in the machine's byte order, so the swap is done on a
  // copy.
  if (layout_.swapBytes) {
    const auto *in = static_cast<const unsigned char *>(samples);
    swapped.assign(in, in + bytes);
    swapSamples(swapped.data(), count, sampleBytes(layout_.type));
    out = swapped.data();
  }
  if (pwrite(fd_, out, bytes, off_t(offsetOf(x, y))) != ssize_t(bytes))
    ioFailure("write", path_);
}

Raster readPnm(const InputFile &input) {
  const PnmFile file = PnmFile::openRead(input);
  return readWholeRaster(file);
}

// If creating the file or writing a row throws, out is destroyed uncommitted and its temporary
// file goes with it.
void writePnm(const std::string &path, const Raster &raster) {
  OutputFile out(path);
  PnmFile file = PnmFile::create(out, raster.width, raster.height,
                                 raster.channels, raster.type);
  for (int y = 0; y < raster.height; ++y)
    file.writeRun(0, y, raster.width, raster.row(y));
  out.commit();
}
