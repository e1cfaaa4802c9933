// The YUV to RGB conversion stated plainly: each colour of a pixel from its
// Y, U and V values, and the source pixel that each destination pixel is
// made from.
#ifndef VEK_TESTS_MODELS_YUV_H
#define VEK_TESTS_MODELS_YUV_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "models/border.h"
#include "support/images.h"
#include "vek.h"

namespace model {

struct Rgb {
  double r;
  double g;
  double b;
};

// floor(a / 2^bits), exact for the sizes the kernels meet.
inline double scaledDown(double a, int bits) {
  return std::floor(a / std::ldexp(1.0, bits));
}

// The offsets that the 8- and 16-bit kernels add to Y for each colour, from
// U and V taken around the middle value (127 or 32767).
inline Rgb fixedOffsets(double u, double v, double middle) {
  u -= middle;
  v -= middle;
  return {scaledDown(37222 * v - 31 * u, 15),
          scaledDown(-12974 * u - 18949 * v, 15),
          scaledDown(66883 * u - 53 * v, 15)};
}

inline double toInt32(double x) {
  return std::trunc(std::clamp(x, -2147483648.0, 2147483647.0));
}

// The stored colours of a pixel converted by the kernel of its depth
// (8U, 16U, 32S, 32F).
inline Rgb yuvToRgb(int depth, double y, double u, double v) {
  if (depth == VEK_DEPTH_8U || depth == VEK_DEPTH_16U) {
    const double high = depth == VEK_DEPTH_8U ? 255 : 65535;
    const Rgb o = fixedOffsets(u, v, depth == VEK_DEPTH_8U ? 127 : 32767);
    return {std::clamp(y + o.r, 0.0, high), std::clamp(y + o.g, 0.0, high),
            std::clamp(y + o.b, 0.0, high)};
  }
  // Each step in double precision; where the unit computes wider (x87)
  // only a store rounds.
  auto d = [](double x) {
    volatile double stored = x;
    return static_cast<double>(stored);
  };
  const double r = d(y + d(1.135920183 * v));
  const double g = d(d(y - d(0.3959190767 * u)) - d(0.5782887929 * v));
  const double b = d(y + d(2.041101518 * u));
  if (depth == VEK_DEPTH_32S) return {toInt32(r), toInt32(g), toInt32(b)};
  return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
}

// The offsets that the 8-bit planar fast path adds to Y: 65536 Y is a
// multiple of 2^16, so Y comes out of the scaling whole.
inline Rgb planar8uOffsets(double u, double v) {
  u -= 128;
  v -= 128;
  return {scaledDown(74710 * v, 16), scaledDown(-25820 * u - 38075 * v, 16),
          scaledDown(133168 * u, 16)};
}

// The 8-bit planar fast path.
inline Rgb planar8uToRgb(double y, double u, double v) {
  u -= 128;
  v -= 128;
  y *= 65536;
  return {std::clamp(scaledDown(y + 74710 * v, 16), 0.0, 255.0),
          std::clamp(scaledDown(y - 25820 * u - 38075 * v, 16), 0.0, 255.0),
          std::clamp(scaledDown(y + 133168 * u, 16), 0.0, 255.0)};
}

// Where R, G and B lie among the destination's channels: by the letters of
// a planar image, RGB or BGR by the first letter in pixel order.
inline void rgbChannels(const VekImage *dst, int channel[3]) {
  for (int c = 0; c < 3; ++c) channel[c] = c;
  if (dst->dataOrder == VEK_DATA_ORDER_PLANE) {
    for (int p = 0; p < 3; ++p) {
      const char letter = dst->channelSeq[p];
      channel[letter == 'R' ? 0 : letter == 'G' ? 1 : 2] = p;
    }
  } else if (dst->channelSeq[0] != 'R') {
    channel[0] = 2;
    channel[2] = 0;
  }
}

// The colours that destination pixel (x, y) receives from src (untiled
// pixels): the source pixel at the same place, taken through the source's
// borders when bordered (tiled conversions) and the fast path when src is
// 8-bit planar and dst pixel order.
inline Rgb expectedPixel(const VekImage *src, const VekImage *dst, int x, int y,
                         bool bordered) {
  double yuv[3];
  for (int c = 0; c < 3; ++c) {
    yuv[c] =
        bordered ? borderedSample(src, x, y, c) : sampleValue(src, x, y, c);
  }
  if (src->depth == VEK_DEPTH_8U && src->dataOrder == VEK_DATA_ORDER_PLANE &&
      dst->dataOrder == VEK_DATA_ORDER_PIXEL) {
    return planar8uToRgb(yuv[0], yuv[1], yuv[2]);
  }
  return yuvToRgb(src->depth, yuv[0], yuv[1], yuv[2]);
}

}  // namespace model

#endif
