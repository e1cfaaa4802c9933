// PNG files through libpng: gray, gray with alpha, RGB and RGBA, 8 and 16
// bits; palettes and fewer bits are widened to 8 bits on reading. A declared
// size is checked against what the file's compressed data can hold before
// the pixels are allocated.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "imagefile.h"
#include "outfile.h"
#include "report.h"

namespace {

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
// Deflate expands by at most 1032 times; the slack covers a small file's
// headers.
constexpr uint64_t kDeflateRatio = 1032;
constexpr uint64_t kSlack = 1024;

// Handed to libpng as its error pointer. A plain array needs no destructor, which a longjmp would
// skip.
struct PngFailure {
  char message[200] = "";
};

// libpng does not allow its error handler to return, so this one copies the message, cut to 199
// characters if need be, and jumps to the setjmp of decodePng or encodePng.
void onPngError(png_structp png, png_const_charp message) {
  auto *failure = static_cast<PngFailure *>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The libpng calls of one read, between setjmp and its longjmp: no C++
// object with a destructor is made here; raster lives in the caller.
// The bytes of the rows as the file stores them, before widening.
uint64_t storedBytes(png_structp png, png_infop info) {
  // Each row is rounded up to whole bytes: 10 pixels of 1-bit gray are 10 bits and take 2 bytes.
  const uint64_t bits = uint64_t(png_get_image_width(png, info)) *
                        png_get_channels(png, info) *
                        png_get_bit_depth(png, info);
  return (bits + 7) / 8 * png_get_image_height(png, info);
}

// Returns false for a libpng error, a size above bound or a raster that cannot be shaped, so that
// readPng can close the stream before it throws.
bool decodePng(FILE *file, uint64_t bound, Raster &raster,
               PngFailure &failure) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure,
                                           onPngError, onPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Errors in the later libpng calls come back here. Both pointers are set before setjmp and not
  // changed after it, so they still hold their values and can be destroyed.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // Must come before the expansion is applied: widening 1-bit gray to 8 bits makes rows eight
  // times larger than what was compressed, and an honest file could then exceed the bound.
  if (storedBytes(png, info) > bound) {
    std::snprintf(failure.message, sizeof failure.message,
                  "declares %u x %u pixels, more than the file holds",
                  unsigned(png_get_image_width(png, info)),
                  unsigned(png_get_image_height(png, info)));
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_expand(png);  // palette to RGB, low-bit gray to 8 bits, tRNS alpha
  // PNG stores 16-bit samples with the high byte first.
  if (png_get_bit_depth(png, info) == 16 && kLittleEndian) png_set_swap(png);
  // From here on the getters describe the widened rows: a 4-bit palette image with transparency
  // now reports 4 channels of 8 bits.
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int channels = png_get_channels(png, info);
  const int bits = png_get_bit_depth(png, info);
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
    std::snprintf(failure.message, sizeof failure.message,
                  "image is too large");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // The exception is turned into a message here because the libpng structs have no destructor and
  // must be freed by hand.
  try {
    shapeRaster(raster, int(width), int(height), channels,
                bits == 16 ? SampleType::U16 : SampleType::U8);
  } catch (const ToolError &error) {
    std::snprintf(failure.message, sizeof failure.message, "%s", error.what());
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // An interlaced file takes seven passes and a plain one takes one. Each pass adds pixels to rows
  // filled by earlier ones, so the rows must keep their contents in between.
  for (int pass = png_set_interlace_handling(png); pass > 0; --pass)
    for (int y = 0; y < raster.height; ++y)
      png_read_row(png, raster.row(y), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool encodePng(FILE *file, const Raster &raster, PngFailure &failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure,
                                            onPngError, onPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  static const int kColorTypes[] = {PNG_COLOR_TYPE_GRAY,
                                    PNG_COLOR_TYPE_GRAY_ALPHA,
                                    PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA};
  png_init_io(png, file);
  // The colour type is picked by channels - 1, so the caller must have limited channels to 1 to 4,
  // as writePng does.
  png_set_IHDR(png, info, raster.width, raster.height,
               raster.type == SampleType::U16 ? 16 : 8,
               kColorTypes[raster.channels - 1], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Set after the header is written, since it applies to the rows that follow.
  if (raster.type == SampleType::U16 && kLittleEndian) png_set_swap(png);
  for (int y = 0; y < raster.height; ++y)
    png_write_row(png, const_cast<png_bytep>(raster.row(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Raster readPng(const InputFile &input) {
  FILE *file = input.openStream();
  Raster raster;
  PngFailure failure;
  const bool ok = decodePng(
      file, decodedBound(input.size(), kDeflateRatio, kSlack), raster, failure);
  std::fclose(file);
  if (!ok)
    throw ToolError(input.name() +
                    ": not a readable PNG file: " + failure.message);
  return raster;
}

void writePng(const std::string &path, const Raster &raster) {
  if (raster.channels < 1 || raster.channels > 4)
    throw ToolError(path + ": PNG holds 1 to 4 channels, not " +
                    std::to_string(raster.channels));
  OutputFile out(path);
  // The stream now owns the descriptor and fclose closes it, which leaves commit only the rename
  // or the copy to standard output.
  FILE *file = fdopen(out.releaseFd(), "wb");
  if (file == nullptr)
    throw ToolError("cannot write " + out.path() + ": " + std::strerror(errno));
  PngFailure failure;
  const bool ok = encodePng(file, raster, failure);
  // fclose writes out what is still buffered, so a full disk may show only here.
  const bool closed = std::fclose(file) == 0;
  if (!ok)
    throw ToolError("cannot write " + out.path() + ": " + failure.message);
  if (!closed)
    throw ToolError("cannot write " + out.path() + ": " + std::strerror(errno));
  out.commit();
}
