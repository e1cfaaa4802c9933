// Test images for the whole suite: owned images with a ROI record of their
// own, sample access for every depth, random fills and byte snapshots.
#ifndef VEK_TESTS_IMAGES_H
#define VEK_TESTS_IMAGES_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/ownframe.h"
#include "vek.h"

constexpr int kAllDepths[] = {VEK_DEPTH_1U,  VEK_DEPTH_8U,  VEK_DEPTH_8S,
                              VEK_DEPTH_16U, VEK_DEPTH_16S, VEK_DEPTH_32S,
                              VEK_DEPTH_32F};
constexpr int kIntegerDepths[] = {VEK_DEPTH_1U,  VEK_DEPTH_8U,  VEK_DEPTH_8S,
                                  VEK_DEPTH_16U, VEK_DEPTH_16S, VEK_DEPTH_32S};

inline int bitsPerSample(int depth) { return depth & 0x7FFFFFFF; }

struct ImageDeleter {
  void operator()(VekImage *image) const {
    vekDeallocate(image, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  }
};
// A header made by the library, with or without pixels.
using ImagePtr = std::unique_ptr<VekImage, ImageDeleter>;

struct BufferDeleter {
  void operator()(char *buffer) const { ownFree(buffer); }
};
// A buffer the library allocated, freed however a test ends.
using BufferPtr = std::unique_ptr<char, BufferDeleter>;

struct Format {
  int depth;
  int channels;
  int order;
  int width;
  int height;
  int align = 4;
  int alpha = 0;  // 0 or the number of the alpha channel
};

// An untiled image with zeroed pixels, row padding included. Its ROI record
// is its own and is never released by the library.
class OwnedImage {
 public:
  explicit OwnedImage(const Format &f)
      : image_(vekCreateImageHeader(
            f.channels, f.alpha, f.depth, "RGB", "RGB", f.order, VEK_ORIGIN_TL,
            f.align, f.width, f.height, nullptr, nullptr, nullptr, nullptr)) {
    if (f.depth == VEK_DEPTH_32F) {
      vekAllocateImageFP(image_.get(), 0, 0.0f);
    } else {
      vekAllocateImage(image_.get(), 0, 0);
    }
    std::memset(image_->imageData, 0, static_cast<size_t>(image_->dataSize));
  }

  // An image of the same format and bytes, with the same origin, border
  // settings, mask and a copy of the region.
  static OwnedImage copyOf(const VekImage *image) {
    OwnedImage copy({image->depth, image->nChannels, image->dataOrder,
                     image->width, image->height, image->dataAlign,
                     image->alphaChannel});
    if (copy->widthStep != image->widthStep) std::abort();
    copy->origin = image->origin;
    std::memcpy(copy->borderMode, image->borderMode, sizeof image->borderMode);
    std::memcpy(copy->borderConst, image->borderConst,
                sizeof image->borderConst);
    copy->maskImage = image->maskImage;
    if (image->roi != nullptr) copy.setRoi(*image->roi);
    std::memcpy(copy->imageData, image->imageData,
                static_cast<size_t>(image->dataSize));
    return copy;
  }

  VekImage *get() const { return image_.get(); }
  VekImage *operator->() const { return image_.get(); }
  VekImage &operator*() const { return *image_; }

  VekROI *setRoi(const VekROI &roi) {
    if (roi_ == nullptr) roi_ = std::make_unique<VekROI>();
    *roi_ = roi;
    image_->roi = roi_.get();
    return roi_.get();
  }
  VekROI *setRoi(int coi, int x, int y, int width, int height) {
    return setRoi(VekROI{coi, x, y, width, height});
  }

  // Every byte of the pixels, row padding included.
  std::vector<unsigned char> bytes() const {
    const auto *data =
        reinterpret_cast<const unsigned char *>(image_->imageData);
    return {data, data + image_->dataSize};
  }
  void setBytes(const std::vector<unsigned char> &bytes) {
    std::memcpy(image_->imageData, bytes.data(), bytes.size());
  }

 private:
  ImagePtr image_;
  std::unique_ptr<VekROI> roi_;
};

// Bit x of a row of 1-bit pixels, the first pixel in the high bit.
inline bool bitAt(const void *row, int x) {
  return ((static_cast<const unsigned char *>(row)[x >> 3] >> (7 - (x & 7))) &
          1) != 0;
}

// The byte that holds sample c of pixel (x, y); for 1-bit images the byte
// that holds the pixel's bit.
inline char *sampleAddress(const VekImage *image, int x, int y, int c) {
  char *row = image->imageData + intptr_t{y} * image->widthStep;
  if (image->depth == VEK_DEPTH_1U) return row + (x >> 3);
  const int bytes = bitsPerSample(image->depth) / 8;
  if (image->dataOrder == VEK_DATA_ORDER_PLANE) {
    return row + intptr_t{c} * image->widthStep * image->height +
           intptr_t{x} * bytes;
  }
  return row + (intptr_t{x} * image->nChannels + c) * bytes;
}

// The stored bits of a sample, zero-extended; a 1-bit pixel gives 0 or 1.
inline uint32_t sampleBits(const VekImage *image, int x, int y, int c) {
  if (image->depth == VEK_DEPTH_1U) {
    return bitAt(image->imageData + intptr_t{y} * image->widthStep, x) ? 1 : 0;
  }
  uint32_t bits = 0;
  std::memcpy(&bits, sampleAddress(image, x, y, c),
              bitsPerSample(image->depth) / 8);
  return bits;
}

inline void setSampleBits(VekImage *image, int x, int y, int c, uint32_t bits) {
  char *at = sampleAddress(image, x, y, c);
  if (image->depth == VEK_DEPTH_1U) {
    const unsigned bit = 0x80u >> (x & 7);
    const unsigned byte = static_cast<unsigned char>(*at);
    *at = static_cast<char>((bits & 1u) != 0 ? byte | bit : byte & ~bit);
    return;
  }
  std::memcpy(at, &bits, bitsPerSample(image->depth) / 8);
}

// The value of a sample by its depth: signed, unsigned or float.
inline double sampleValue(const VekImage *image, int x, int y, int c) {
  const uint32_t bits = sampleBits(image, x, y, c);
  switch (image->depth) {
    case VEK_DEPTH_8S:
      return static_cast<int8_t>(bits);
    case VEK_DEPTH_16S:
      return static_cast<int16_t>(bits);
    case VEK_DEPTH_32S:
      return static_cast<int32_t>(bits);
    case VEK_DEPTH_32F: {
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    default:
      return bits;
  }
}

// Stores a value that the depth holds (a 1-bit pixel is set by any nonzero
// value).
inline void setSampleValue(VekImage *image, int x, int y, int c, double value) {
  uint32_t bits = 0;
  switch (image->depth) {
    case VEK_DEPTH_1U:
      bits = value != 0 ? 1 : 0;
      break;
    case VEK_DEPTH_32F: {
      const float f = static_cast<float>(value);
      std::memcpy(&bits, &f, sizeof bits);
      break;
    }
    case VEK_DEPTH_8U:
    case VEK_DEPTH_16U:
      bits = static_cast<uint32_t>(value);
      break;
    default:
      bits = static_cast<uint32_t>(static_cast<int32_t>(value));
  }
  setSampleBits(image, x, y, c, bits);
}

// Every sample of every pixel holds the given bits; row padding keeps its
// bytes.
inline void fillSamples(VekImage *image, uint32_t bits) {
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      for (int c = 0; c < image->nChannels; ++c) {
        setSampleBits(image, x, y, c, bits);
      }
    }
  }
}

// Every sample of the image pixel by pixel, for checks of single samples.
inline std::vector<uint32_t> samplesOf(const VekImage *image) {
  std::vector<uint32_t> samples;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      for (int c = 0; c < image->nChannels; ++c) {
        samples.push_back(sampleBits(image, x, y, c));
      }
    }
  }
  return samples;
}

// An 8-bit one-channel image whose pixel (x, y) holds the low byte of
// 16 y + x; row padding stays zero.
inline OwnedImage gridImage(int width, int height) {
  OwnedImage image({VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, width, height});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      setSampleBits(image.get(), x, y, 0, 16 * y + x);
  }
  return image;
}

// Random bytes over the whole buffer, row padding included.
inline void fillRandom(VekImage *image, std::mt19937 &rng) {
  for (int i = 0; i < image->dataSize; ++i) {
    image->imageData[i] = static_cast<char>(rng());
  }
}

// As fillRandom, but every 32-bit word of a 32-bit image, padding included,
// holds an integer in [-limit, limit] (as a float in 32F images).
inline void fillRandomBounded(VekImage *image, std::mt19937 &rng, int limit) {
  if (bitsPerSample(image->depth) != 32) {
    fillRandom(image, rng);
    return;
  }
  std::uniform_int_distribution<int32_t> value(-limit, limit);
  for (int i = 0; i + 4 <= image->dataSize; i += 4) {
    const int32_t v = value(rng);
    const float f = static_cast<float>(v);
    std::memcpy(image->imageData + i,
                image->depth == VEK_DEPTH_32F ? static_cast<const void *>(&f)
                                              : static_cast<const void *>(&v),
                4);
  }
}

// A header that claims a huge size over a few bytes: it passes the header
// checks, and only what an operation allocates by its size sees it.
inline VekImage hugeHeader(int depth, char *pixels) {
  VekImage image{};
  image.nChannels = 1;
  image.depth = depth;
  image.dataAlign = 4;
  image.width = 0x7FFFFFF0;
  image.height = 0x10000;
  image.imageData = pixels;
  image.widthStep = 4;
  image.dataSize = 4;
  return image;
}

// The bytes of an image as it was made, every one zero.
inline std::vector<unsigned char> zeroBytes(const VekImage *image) {
  return std::vector<unsigned char>(static_cast<size_t>(image->dataSize), 0);
}

// The first byte where two snapshots differ, as a message; empty when they
// agree.
inline std::string firstDifference(const std::vector<unsigned char> &expected,
                                   const std::vector<unsigned char> &actual) {
  if (expected.size() != actual.size()) return "sizes differ";
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      return "byte " + std::to_string(i) + ": expected " +
             std::to_string(expected[i]) + ", got " + std::to_string(actual[i]);
    }
  }
  return "";
}

#endif
