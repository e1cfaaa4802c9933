// JPEG files through libjpeg: gray and RGB, 8 bits. A Huffman-coded file
// spends at least one bit on each block of the component it codes with the
// fewest, which bounds the size it can declare before pixels are allocated.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "imagefile.h"
#include "outfile.h"
#include "report.h"

namespace {

// The manager must stay the first member: libjpeg hands back a pointer to it, which onJpegError
// casts to the whole struct.
struct JpegFailure {
  jpeg_error_mgr manager;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
};

// libjpeg requires that error_exit not return. The text is formatted first, while info is still
// alive, then control jumps to the setjmp of decodeJpeg or encodeJpeg.
void onJpegError(j_common_ptr info) {
  auto *failure = reinterpret_cast<JpegFailure *>(info->err);
  info->err->format_message(info, failure->message);
  std::longjmp(failure->jump, 1);
}

// A corrupt stream is an error, not a warning to read past.
void onJpegMessage(j_common_ptr info, int level) {
  // Warnings come with level -1; levels from 0 up are trace messages and are dropped.
  if (level < 0) onJpegError(info);
}

bool declaresMoreThanItHolds(const jpeg_decompress_struct &info,
                             uint64_t fileBytes) {
  // Arithmetic coding can spend less than a bit on a block, so the bound does not hold there.
  if (info.arith_code) return false;
  uint64_t fewest = UINT64_MAX;
  for (int c = 0; c < info.num_components; ++c)
    fewest = std::min(fewest, uint64_t(info.comp_info[c].width_in_blocks) *
                                  info.comp_info[c].height_in_blocks);
  // One bit a block makes blocks / 8 the least bytes needed. A gray 8000 x 8000 picture has 1000 x
  // 1000 blocks, so a file under 125000 bytes is refused.
  return fewest / 8 > fileBytes;
}

bool decodeJpeg(FILE *file, uint64_t fileBytes, Raster &raster,
                JpegFailure &failure) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = onJpegError;
  failure.manager.emit_message = onJpegMessage;
  // Set before the first libjpeg call, since any of them may fail and land here. The jump runs no
  // destructors, so locals that own something must not be alive across those calls; the raster
  // belongs to the caller.
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  if (declaresMoreThanItHolds(info, fileBytes)) {
    std::snprintf(failure.message, sizeof failure.message,
                  "declares %u x %u pixels, more than the file holds",
                  unsigned(info.image_width), unsigned(info.image_height));
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    std::snprintf(failure.message, sizeof failure.message,
                  "CMYK pictures are not read");
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Has to come after jpeg_read_header, which sets the default, and before jpeg_start_decompress,
  // which fixes the output size and components that shape the raster.
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  // Caught here rather than passed on, so that the decompressor is destroyed first and readJpeg
  // can add the file's name to the message.
  try {
    shapeRaster(raster, int(info.output_width), int(info.output_height),
                info.output_components, SampleType::U8);
  } catch (const ToolError &error) {
    std::snprintf(failure.message, sizeof failure.message, "%s", error.what());
    jpeg_destroy_decompress(&info);
    return false;
  }
  // jpeg_read_scanlines advances output_scanline itself, which ends the loop.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = raster.row(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool encodeJpeg(FILE *file, const Raster &raster, int quality,
                JpegFailure &failure) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = onJpegError;
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = JDIMENSION(raster.width);
  info.image_height = JDIMENSION(raster.height);
  info.input_components = raster.channels;
  // jpeg_set_defaults derives the file's colour space from this one, so it must be set first; the
  // quality follows because the defaults would overwrite it.
  info.in_color_space = raster.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(raster.row(int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

Raster readJpeg(const InputFile &input) {
  FILE *file = input.openStream();
  Raster raster;
  JpegFailure failure;
  const bool ok = decodeJpeg(file, input.size(), raster, failure);
  std::fclose(file);
  if (!ok)
    throw ToolError(input.name() +
                    ": not a readable JPEG file: " + failure.message);
  return raster;
}

void writeJpeg(const std::string &path, const Raster &raster, int quality) {
  // Both checks come before the output is opened, so a raster that cannot be stored fails early.
  if (raster.channels != 1 && raster.channels != 3)
    throw ToolError(path + ": JPEG holds 1 or 3 channels, not " +
                    std::to_string(raster.channels));
  if (raster.type != SampleType::U8)
    throw ToolError(path + ": JPEG holds 8-bit samples only");
  OutputFile out(path);
  FILE *file = fdopen(out.releaseFd(), "wb");
  if (file == nullptr)
    throw ToolError("cannot write " + out.path() + ": " + std::strerror(errno));
  JpegFailure failure;
  const bool ok = encodeJpeg(file, raster, quality, failure);
  // fclose writes out what is still buffered, so a full disk may show only here. It runs whether
  // or not encoding succeeded, and commit is reached only when both did.
  const bool closed = std::fclose(file) == 0;
  if (!ok)
    throw ToolError("cannot write " + out.path() + ": " + failure.message);
  if (!closed)
    throw ToolError("cannot write " + out.path() + ": " + std::strerror(errno));
  out.commit();
}
