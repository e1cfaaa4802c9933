// Owned test images and scratch buffers, released however a test ends.
#ifndef VEK_TEST_IMAGES_H
#define VEK_TEST_IMAGES_H

#include <memory>
#include <random>

#include "frame/ownframe.h"

struct ImageDeleter {
  void operator()(VekImage *image) const {
    vekDeallocate(image, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  }
};
using ImagePtr = std::unique_ptr<VekImage, ImageDeleter>;

struct BufferDeleter {
  void operator()(char *buffer) const { ownFree(buffer); }
};
using BufferPtr = std::unique_ptr<char, BufferDeleter>;

// An untiled image with unfilled pixels, without region or mask.
inline ImagePtr makeImage(int depth, int nChannels, int order, int align,
                          int width, int height) {
  ImagePtr image(vekCreateImageHeader(nChannels, 0, depth, "RGB", "RGB", order,
                                      VEK_ORIGIN_TL, align, width, height,
                                      nullptr, nullptr, nullptr, nullptr));
  if (depth == VEK_DEPTH_32F) {
    vekAllocateImageFP(image.get(), 0, 0.0f);
  } else {
    vekAllocateImage(image.get(), 0, 0);
  }
  return image;
}

// Random bytes over the whole buffer, row padding included.
inline void fillRandom(VekImage *image, std::mt19937 &random) {
  for (int i = 0; i < image->dataSize; ++i) {
    image->imageData[i] = static_cast<char>(random());
  }
}

#endif
