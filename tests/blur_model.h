// Test support for the blur tests: images with random pixels, sample access
// and a plain per-pixel model of the box blur over the bordered source.
#ifndef VEK_TESTS_BLUR_MODEL_H
#define VEK_TESTS_BLUR_MODEL_H

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "frame/ownframe.h"
#include "vek.h"

namespace blurtest {

// An untiled image made and released through the library. ROI records are
// the test's own and are never released with the image.
struct Image {
  VekImage *h = nullptr;
  Image(int depth, int channels, int order, int width, int height,
        int align = 4, int alpha = 0) {
    // All the pointer arguments are null, so the header starts with no region and no mask; a test
    // that needs them sets the fields afterwards.
    h = vekCreateImageHeader(channels, alpha, depth, "RGB", "RGB", order,
                             VEK_ORIGIN_TL, align, width, height, nullptr,
                             nullptr, nullptr, nullptr);
    if (depth == VEK_DEPTH_32F) {
      vekAllocateImageFP(h, 0, 0.0f);
    } else {
      vekAllocateImage(h, 0, 0);
    }
    // Clears all dataSize bytes, row padding included, so two images with equal samples also
    // compare equal through bytes().
    std::memset(h->imageData, 0, static_cast<size_t>(h->dataSize));
  }
  ~Image() { vekDeallocate(h, VEK_IMAGE_HEADER | VEK_IMAGE_DATA); }
  // The destructor releases h, so a copy would release the same image twice.
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
  VekImage *operator->() const { return h; }
  std::vector<unsigned char> bytes() const {
    return std::vector<unsigned char>(h->imageData, h->imageData + h->dataSize);
  }
};

// The mask drops the top bit of the depth code, so two depths that differ only in that bit have
// the same size. A depth below 8 bits gives 0, which is why one-bit pixels are addressed
// separately in getSample and setSample.
inline int sampleBytes(int depth) { return (depth & 0x7FFFFFFF) / 8; }

// Nothing is range-checked: x, y and c must lie inside the image. In plane order each channel is a
// block of widthStep * height bytes; otherwise channels are interleaved, so with 3 channels of 2
// bytes, x = 2 and c = 1 lie (2 * 3 + 1) * 2 = 14 bytes into the row.
inline char *sampleAddress(const VekImage *im, int x, int y, int c) {
  const size_t row = static_cast<size_t>(y) * im->widthStep;
  const int b = sampleBytes(im->depth);
  if (im->dataOrder == VEK_DATA_ORDER_PLANE) {
    return im->imageData + static_cast<size_t>(c) * im->widthStep * im->height +
           row + static_cast<size_t>(x) * b;
  }
  return im->imageData + row + static_cast<size_t>(x * im->nChannels + c) * b;
}

inline double getSample(const VekImage *im, int x, int y, int c) {
  const char *p = sampleAddress(im, x, y, c);
  switch (im->depth) {
    case VEK_DEPTH_1U:
      // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by 5.
      // The channel is ignored.
      return (static_cast<unsigned char>(
                  im->imageData[y * im->widthStep + x / 8]) >>
              (7 - x % 8)) &
             1;
    case VEK_DEPTH_8U:
      return *reinterpret_cast<const uint8_t *>(p);
    case VEK_DEPTH_8S:
      return *reinterpret_cast<const int8_t *>(p);
    case VEK_DEPTH_16U:
      return *reinterpret_cast<const uint16_t *>(p);
    case VEK_DEPTH_16S:
      return *reinterpret_cast<const int16_t *>(p);
    case VEK_DEPTH_32S:
      return *reinterpret_cast<const int32_t *>(p);
    default:
      return *reinterpret_cast<const float *>(p);
  }
}

inline void setSample(VekImage *im, int x, int y, int c, double v) {
  char *p = sampleAddress(im, x, y, c);
  switch (im->depth) {
    case VEK_DEPTH_1U: {
      unsigned char &byte = reinterpret_cast<unsigned char &>(
          im->imageData[y * im->widthStep + x / 8]);
      const unsigned char bit = static_cast<unsigned char>(0x80 >> (x % 8));
      // Changes one bit and keeps the other seven, which belong to neighbouring pixels.
      byte = static_cast<unsigned char>(v != 0 ? byte | bit : byte & ~bit);
      break;
    }
    // The value must already fit the depth: nothing clamps it, and converting an out-of-range
    // double to an integer is undefined.
    case VEK_DEPTH_8U:
      *reinterpret_cast<uint8_t *>(p) = static_cast<uint8_t>(v);
      break;
    case VEK_DEPTH_8S:
      *reinterpret_cast<int8_t *>(p) = static_cast<int8_t>(v);
      break;
    case VEK_DEPTH_16U:
      *reinterpret_cast<uint16_t *>(p) = static_cast<uint16_t>(v);
      break;
    case VEK_DEPTH_16S:
      *reinterpret_cast<int16_t *>(p) = static_cast<int16_t>(v);
      break;
    case VEK_DEPTH_32S:
      *reinterpret_cast<int32_t *>(p) = static_cast<int32_t>(v);
      break;
    default:
      *reinterpret_cast<float *>(p) = static_cast<float>(v);
  }
}

// Fills every byte of an image with random bits; 32-bit depths get integer
// values small enough that every float sum of a box is exact.
inline void fillRandom(VekImage *im, std::mt19937 &rng) {
  if (im->depth == VEK_DEPTH_32F || im->depth == VEK_DEPTH_32S) {
    // With magnitudes up to 60000, a float sum stays below 2^24 = 16777216 for boxes of up to 279
    // samples.
    std::uniform_int_distribution<int> value(-60000, 60000);
    const size_t words = static_cast<size_t>(im->dataSize) / 4;
    for (size_t i = 0; i < words; ++i) {
      const int v = value(rng);
      const float f = static_cast<float>(v);
      std::memcpy(im->imageData + 4 * i,
                  im->depth == VEK_DEPTH_32F ? static_cast<const void *>(&f)
                                             : static_cast<const void *>(&v),
                  4);
    }
    return;
  }
  for (int i = 0; i < im->dataSize; ++i) {
    im->imageData[i] = static_cast<char>(rng());
  }
}

// The image coordinate that a border mode gives an outside coordinate.
inline int mapCoordinate(int c, int n, int mode) {
  // The coordinate must be outside 0..n-1, because the replicate case sends everything that is not
  // negative to n - 1.
  switch (mode & 3) {
    case VEK_BORDER_REPLICATE:
      return c < 0 ? 0 : n - 1;
    case VEK_BORDER_REFLECT: {
      // Reflection repeats with period 2n and doubles the edge sample. Adding 2n corrects the
      // negative remainder of C++: for n = 4, c = -1 gives m = 7 and so 0, while c = 4 gives 3.
      const int m = ((c % (2 * n)) + 2 * n) % (2 * n);
      return m < n ? m : 2 * n - 1 - m;
    }
    default:
      // Wraps around: for n = 4, c = -1 gives 3 and c = 5 gives 1. Constant borders never get
      // here, since borderedSample returns first.
      return ((c % n) + n) % n;
  }
}

inline double borderConstant(const VekImage *im, int side) {
  // Sides are indexed 0 top, 1 bottom, 2 left, 3 right. The integer constant is narrowed to the
  // depth by dropping high bits, not by saturating: 300 becomes 44 in 8U.
  const int v = im->borderConst[side];
  switch (im->depth) {
    case VEK_DEPTH_1U:
      return v & 1;
    case VEK_DEPTH_8U:
      return static_cast<uint8_t>(v);
    case VEK_DEPTH_8S:
      return static_cast<int8_t>(v);
    case VEK_DEPTH_16U:
      return static_cast<uint16_t>(v);
    case VEK_DEPTH_16S:
      return static_cast<int16_t>(v);
    case VEK_DEPTH_32S:
      return v;
    default:
      return static_cast<float>(v);
  }
}

// The pixel that the border rules give any position of the plane.
inline double borderedSample(const VekImage *im, int x, int y, int c) {
  const int w = im->width;
  const int h = im->height;
  // Rows are tested first, so the corners belong to the top and bottom sides.
  if (y < 0 || y >= h) {
    const int side = y < 0 ? 0 : 1;
    const int mode = im->borderMode[side] & 3;
    if (mode == VEK_BORDER_CONSTANT) return borderConstant(im, side);
    y = mapCoordinate(y, h, mode);
    // The column follows the top or bottom mode here, not the left or right one. With a wrapping
    // top and a constant left side, (-1, -1) of an 8x8 image reads (7, 7).
    if (x < 0 || x >= w) x = mapCoordinate(x, w, mode);
    return getSample(im, x, y, c);
  }
  if (x < 0 || x >= w) {
    const int side = x < 0 ? 2 : 3;
    const int mode = im->borderMode[side] & 3;
    if (mode == VEK_BORDER_CONSTANT) return borderConstant(im, side);
    x = mapCoordinate(x, w, mode);
  }
  return getSample(im, x, y, c);
}

// sum x inv and its conversion to float, both rounded toward zero as the
// kernels do.
inline double productTowardZero(double sum, float inv) {
  const int saved = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  // The volatile variables keep the compiler from folding the product or moving it outside the
  // span where the rounding mode is changed.
  volatile double a = sum;
  volatile double b = inv;
  volatile double p = a * b;
  const double result = p;
  std::fesetround(saved);
  return result;
}

inline float floatTowardZero(double value) {
  const int saved = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  volatile double a = value;
  volatile float f = static_cast<float>(a);
  const float result = f;
  std::fesetround(saved);
  return result;
}

// The stored result of a box sum, by depth.
inline double meanOf(int depth, double sum, float inv) {
  // A tie counts as set: two set bits in a 2x2 box give exactly 0.5 and store 1.
  if (depth == VEK_DEPTH_1U) return sum * inv >= 0.5 ? 1 : 0;
  const double p = productTowardZero(sum, inv);
  if (depth == VEK_DEPTH_32F) return floatTowardZero(p);
  // The cast drops the fraction toward zero, so 2.5 becomes 2 and -2.5 becomes -2.
  return static_cast<double>(static_cast<int64_t>(p));
}

// Rounding the reciprocal to float affects results and must be kept: for a 5x5 box it is slightly
// below 0.04, so a flat area of 100 sums to 2500 and stores 99.
inline float reciprocal(int nCols, int nRows) {
  return static_cast<float>(1.0 / (static_cast<double>(nCols) * nRows));
}

// The anchor is the output pixel's position inside the box: nCols = 3 with anchorX = 1 covers x -
// 1 to x + 1.
struct Box {
  int nCols;
  int nRows;
  int anchorX;
  int anchorY;
};

// i and j count from the corner of the blurred region, and the mask's own ROI offset is added to
// them. Without a mask every pixel passes.
inline bool maskBit(const VekImage *mask, int i, int j) {
  if (mask == nullptr) return true;
  const int x = (mask->roi ? mask->roi->xOffset : 0) + i;
  const int y = (mask->roi ? mask->roi->yOffset : 0) + j;
  return getSample(mask, x, y, 0) != 0;
}

// A coi counts channels from 1, and 0 selects no single channel.
inline int firstChannel(const VekImage *im) {
  return im->roi && im->roi->coi ? im->roi->coi - 1 : 0;
}

// A selected channel counts as one even if it is the alpha channel. Otherwise an alpha channel
// shortens the count by one, which leaves out the last channel.
inline int channelCount(const VekImage *im) {
  if (im->roi && im->roi->coi) return 1;
  return im->nChannels - (im->alphaChannel ? 1 : 0);
}

inline int regionExtent(const VekImage *im, bool horizontal) {
  const VekROI *r = im->roi;
  const int size = horizontal ? im->width : im->height;
  if (r == nullptr) return size;
  const int offset = horizontal ? r->xOffset : r->yOffset;
  const int extent = horizontal ? r->width : r->height;
  // A region may run past the image and is cut there: size 10, offset 7 and extent 5 leave 3.
  return std::min(extent, size - offset);
}

// What vekBlur (src, dst, box) leaves in dst, computed pixel by pixel from
// src as it is now; dst is changed in place. src and dst may be the same.
inline void modelBlur(const VekImage *src, VekImage *dst, const Box &box) {
  // The blurred area is the part common to both regions and to any masks, all aligned at their top
  // left corners.
  int width = std::min(regionExtent(src, true), regionExtent(dst, true));
  int height = std::min(regionExtent(src, false), regionExtent(dst, false));
  for (const VekImage *m : {src->maskImage, dst->maskImage}) {
    if (m) {
      width = std::min(width, regionExtent(m, true));
      height = std::min(height, regionExtent(m, false));
    }
  }
  const int sx = src->roi ? src->roi->xOffset : 0;
  const int sy = src->roi ? src->roi->yOffset : 0;
  const int dx = dst->roi ? dst->roi->xOffset : 0;
  const int dy = dst->roi ? dst->roi->yOffset : 0;
  const float inv = reciprocal(box.nCols, box.nRows);
  struct Out {
    int x, y, c;
    double v;
  };
  // Results are held back until all sums are done, so that an in-place blur never reads a pixel it
  // has already changed.
  std::vector<Out> out;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      if (!maskBit(src->maskImage, i, j) || !maskBit(dst->maskImage, i, j)) {
        continue;
      }
      for (int k = 0; k < channelCount(src); ++k) {
        double sum = 0;
        for (int v = 0; v < box.nRows; ++v) {
          for (int u = 0; u < box.nCols; ++u) {
            // The source ROI only positions the box. Samples outside it but inside the image are
            // read as they are, and border rules start at the image edge.
            sum +=
                borderedSample(src, sx + i - box.anchorX + u,
                               sy + j - box.anchorY + v, firstChannel(src) + k);
          }
        }
        // The mean is formed for the source depth but stored by the destination's, so both images
        // need the same depth.
        out.push_back({dx + i, dy + j, firstChannel(dst) + k,
                       meanOf(src->depth, sum, inv)});
      }
    }
  }
  for (const Out &o : out) setSample(dst, o.x, o.y, o.c, o.v);
}

// Index and values of the first sample where two images' bytes differ, as a
// message; empty when they agree.
inline std::string firstDifference(const std::vector<unsigned char> &expected,
                                   const std::vector<unsigned char> &actual) {
  if (expected.size() != actual.size()) return "sizes differ";
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      // The index counts bytes from the start of the data, padding included, and for wider depths
      // the values shown are single bytes of a sample.
      return "byte " + std::to_string(i) + ": expected " +
             std::to_string(expected[i]) + ", got " + std::to_string(actual[i]);
    }
  }
  return "";
}

}  // namespace blurtest

#endif
