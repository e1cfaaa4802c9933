/*
 * Turns a picture file into a 1-bit library image by setting a bit for each pixel with a nonzero
 * channel.
 */
#include "maskfile.h"

#include "imagefile.h"
#include "report.h"

std::shared_ptr<VekImage> loadMask(const std::string &path) {
  const Raster picture = readImage(path);
  VekImage *mask = vekCreateImageHeader(
      1, 0, VEK_DEPTH_1U, "GRAY", "G", VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL,
      VEK_ALIGN_8BYTES, picture.width, picture.height, nullptr, nullptr,
      nullptr, nullptr);
  checkLibrary();
  // Takes ownership before the pixels are allocated, so a failure from here on still frees the
  // header.
  std::shared_ptr<VekImage> owner(mask, [](VekImage *image) {
    vekDeallocate(image, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  });
  vekAllocateImage(mask, 1, 0);
  checkLibrary();
  const Raster bytes = convertRaster(picture, SampleType::U8);
  for (int y = 0; y < bytes.height; ++y) {
    // Bits run from the high end of each byte: pixel 10 is 0x80 >> 2 = 0x20 in byte 1. They are
    // only ever set, so the rows must start out zero.
    auto *row = reinterpret_cast<unsigned char *>(mask->imageData) +
                size_t(y) * mask->widthStep;
    for (int x = 0; x < bytes.width; ++x)
      for (int c = 0; c < bytes.channels; ++c)
        if (bytes.row(y)[x * bytes.channels + c] != 0)
          row[x >> 3] |= 0x80 >> (x & 7);
  }
  return owner;
}
