// The border rule stated plainly: which image pixel, or which side's
// constant, any position of the plane around an image stands for.
#ifndef VEK_TESTS_MODELS_BORDER_H
#define VEK_TESTS_MODELS_BORDER_H

#include <algorithm>
#include <cstdint>

#include "support/images.h"
#include "vek.h"

namespace model {

// The image coordinate that a border mode gives the coordinate c on an axis
// of length n.
inline int mapCoordinate(int64_t c, int n, int mode) {
  switch (mode & 3) {
    case VEK_BORDER_REPLICATE:
      return static_cast<int>(std::clamp<int64_t>(c, 0, n - 1));
    case VEK_BORDER_REFLECT: {
      const int64_t period = int64_t{2} * n;  // past the int range for wide n
      const int64_t m = ((c % period) + period) % period;
      return static_cast<int>(m < n ? m : period - 1 - m);
    }
    default:
      return static_cast<int>(((c % n) + n) % n);
  }
}

// An image pixel (x, y), or the constant of a side (0 top, 1 bottom, 2 left,
// 3 right).
struct BorderedPixel {
  int side;  // -1 for an image pixel
  int x;
  int y;
};

// Rows above and below the image follow the top and bottom modes in both
// coordinates; rows inside follow the left and right modes.
inline BorderedPixel borderedPixel(const VekImage *image, int64_t x,
                                   int64_t y) {
  const bool xInside = x >= 0 && x < image->width;
  if (y < 0 || y >= image->height) {
    const int side = y < 0 ? 0 : 1;
    const int mode = image->borderMode[side] & 3;
    if (mode == VEK_BORDER_CONSTANT) return {side, 0, 0};
    return {
        -1,
        xInside ? static_cast<int>(x) : mapCoordinate(x, image->width, mode),
        mapCoordinate(y, image->height, mode)};
  }
  if (xInside) return {-1, static_cast<int>(x), static_cast<int>(y)};
  const int side = x < 0 ? 2 : 3;
  const int mode = image->borderMode[side] & 3;
  if (mode == VEK_BORDER_CONSTANT) return {side, 0, 0};
  return {-1, mapCoordinate(x, image->width, mode), static_cast<int>(y)};
}

// A side's constant as a value of the image's depth.
inline double borderConstant(const VekImage *image, int side) {
  const int v = image->borderConst[side];
  switch (image->depth) {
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

// The value that position (x, y) of the bordered plane holds in channel c.
inline double borderedSample(const VekImage *image, int64_t x, int64_t y,
                             int c) {
  const BorderedPixel p = borderedPixel(image, x, y);
  return p.side >= 0 ? borderConstant(image, p.side)
                     : sampleValue(image, p.x, p.y, c);
}

}  // namespace model

#endif
