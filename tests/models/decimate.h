// Decimation stated plainly: each destination sample worked out on its own
// in double precision from the source positions, with exact box overlaps for
// super-sampling. The library computes in float, so a result is accepted
// when it is the model's value converted after a shift within the rounding
// distance of the library's arithmetic.
#ifndef VEK_TESTS_MODELS_DECIMATE_H
#define VEK_TESTS_MODELS_DECIMATE_H

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/images.h"
#include "vek.h"

namespace model {

struct DecimFactors {
  int xDst;
  int xSrc;
  int yDst;
  int ySrc;
  int interpolate;
};

// The part of an image decimation works on.
struct DecimRoi {
  int x;
  int y;
  int channel;
  int width;  // cut to the image
  int height;
  int channels;  // alpha included
};

inline DecimRoi decimRoi(const VekImage *image) {
  const VekROI *roi = image->roi;
  if (roi == nullptr) {
    return {0, 0, 0, image->width, image->height, image->nChannels};
  }
  auto clip = [](int offset, int size, int imageSize) {
    return static_cast<int>(
        std::min<int64_t>(size, int64_t{imageSize} - offset));
  };
  return {roi->xOffset,
          roi->yOffset,
          roi->coi > 0 ? roi->coi - 1 : 0,
          clip(roi->xOffset, roi->width, image->width),
          clip(roi->yOffset, roi->height, image->height),
          roi->coi > 0 ? 1 : image->nChannels};
}

// What a call writes: width x height pixels of `channels` samples from the
// destination's region origin and channel, with the model's values.
struct Decimated {
  int mode;  // the interpolation in effect (1-bit: its samples nearest)
  DecimRoi dst;
  int width;
  int height;
  int channels;
  std::vector<double> values;  // row by row, pixel by pixel, channel
  double at(int i, int j, int c) const {
    return values[(static_cast<size_t>(j) * width + i) * channels + c];
  }
};

inline int effectiveMode(const VekImage *src, const DecimFactors &f) {
  const bool xExact = f.xSrc % f.xDst == 0;
  const bool yExact = f.ySrc % f.yDst == 0;
  const int w = src->roi ? src->roi->width : src->width;
  const int h = src->roi ? src->roi->height : src->height;
  if (src->width < 4 || src->height < 4) return VEK_INTER_NN;
  if (f.interpolate != VEK_INTER_SUPER && xExact && yExact) return VEK_INTER_NN;
  if (int64_t{f.xDst} * w / f.xSrc <= 0 || int64_t{f.yDst} * h / f.ySrc <= 0)
    return VEK_INTER_NN;
  return f.interpolate;
}

// Positions of `count` destination pixels: the start, then the step added
// once per pixel in double (in float when asFloat).
inline std::vector<double> positions(float start, float step, int count,
                                     bool asFloat) {
  std::vector<double> p;
  double d = start;
  float f = start;
  for (int i = 0; i < count; ++i) {
    p.push_back(asFloat ? f : d);
    d += step;
    f += step;
  }
  return p;
}

// Lagrange cubic through nodes -1, 0, 1, 2 at t.
inline double cubicAt(const double p[4], double t) {
  return -t * (t - 1) * (t - 2) / 6 * p[0] +
         (t + 1) * (t - 1) * (t - 2) / 2 * p[1] -
         (t + 1) * t * (t - 2) / 2 * p[2] + (t + 1) * t * (t - 1) / 6 * p[3];
}

// The source sample of channel c at (x, y) of the source region's
// coordinates.
struct Source {
  const VekImage *image;
  DecimRoi roi;
  double at(int x, int y, int c) const {
    if (image->depth == VEK_DEPTH_1U) {
      return sampleBits(image, roi.x + x, roi.y + y, 0);
    }
    return sampleValue(image, roi.x + x, roi.y + y, roi.channel + c);
  }
  int widthAvailable() const { return image->width - roi.x; }
  int heightAvailable() const { return image->height - roi.y; }
};

// Index and fraction of a position; cubic windows shift one back near the
// far edge of what is available.
inline void split(double p, int available, bool cubic, int *index, double *t) {
  *index = static_cast<int>(p);
  *t = p - *index;
  if (cubic && *index >= available - 2) {
    *index -= 1;
    *t += 1;
  }
}

inline double cubicValue(const Source &s, double x, double y, bool xExact,
                         bool yExact, int c) {
  int ix = 0, iy = 0;
  double tx = 0, ty = 0;
  split(x, s.widthAvailable(), !xExact, &ix, &tx);
  split(y, s.heightAvailable(), !yExact, &iy, &ty);
  auto along = [&](int row) {
    if (xExact || tx == 0) return s.at(ix, row, c);
    double p[4];
    for (int k = 0; k < 4; ++k) p[k] = s.at(ix - 1 + k, row, c);
    return cubicAt(p, tx);
  };
  if (yExact || ty == 0) return along(iy);
  double p[4];
  for (int k = 0; k < 4; ++k) p[k] = along(iy - 1 + k);
  return cubicAt(p, ty);
}

inline double linearValue(const Source &s, double x, double y, int c) {
  const int ix = static_cast<int>(x);
  const int iy = static_cast<int>(y);
  const double tx = x - ix;
  const double ty = y - iy;
  auto along = [&](int row) {
    const double a = s.at(ix, row, c);
    return tx == 0 ? a : a + tx * (s.at(ix + 1, row, c) - a);
  };
  const double top = along(iy);
  return ty == 0 ? top : top + ty * (along(iy + 1) - top);
}

// Overlap of [p, p + 1) with [from, to).
inline double overlap(int p, double from, double to) {
  return std::max(0.0, std::min(p + 1.0, to) - std::max(double(p), from));
}

inline double boxMean(const Source &s, double x, double y, float sx, float sy,
                      int c) {
  double sum = 0;
  for (int r = static_cast<int>(y); r < y + sy && r < s.heightAvailable();
       ++r) {
    const double wy = overlap(r, y, y + sy);
    for (int p = static_cast<int>(x); p < x + sx && p < s.widthAvailable();
         ++p) {
      sum += s.at(p, r, c) * overlap(p, x, x + sx) * wy;
    }
  }
  return sum / (double(sx) * sy);
}

inline Decimated decimate(const VekImage *src, const VekImage *dst,
                          const DecimFactors &f) {
  Decimated d;
  d.mode = effectiveMode(src, f);
  const bool xExact = f.xSrc % f.xDst == 0;
  const bool yExact = f.ySrc % f.yDst == 0;
  const float sx = static_cast<float>(double(f.xSrc) / f.xDst);
  const float sy = static_cast<float>(double(f.ySrc) / f.yDst);
  const Source s{src, decimRoi(src)};
  d.dst = decimRoi(dst);
  d.width = std::max<int64_t>(
      0,
      std::min<int64_t>(d.dst.width, int64_t{s.roi.width} * f.xDst / f.xSrc));
  d.height = std::max<int64_t>(
      0,
      std::min<int64_t>(d.dst.height, int64_t{s.roi.height} * f.yDst / f.ySrc));
  d.channels = std::min(s.roi.channels, d.dst.channels);
  // Starts of 0.5 on inexact axes for nearest neighbour only: 1-bit images
  // sample the nearest pixel for linear and cubic too, from 0.
  const bool nn = d.mode == VEK_INTER_NN ||
                  (src->depth == VEK_DEPTH_1U && d.mode != VEK_INTER_SUPER);
  const float x0 = d.mode == VEK_INTER_NN && !xExact ? 0.5f : 0.0f;
  const float y0 = d.mode == VEK_INTER_NN && !yExact ? 0.5f : 0.0f;
  // 8-bit planar nearest neighbour keeps x as a float; 1-bit counts x from
  // the source bit number on.
  const bool floatX = nn && src->depth == VEK_DEPTH_8U &&
                      src->dataOrder == VEK_DATA_ORDER_PLANE;
  const int srcBit = src->depth == VEK_DEPTH_1U ? s.roi.x % 8 : 0;
  std::vector<double> xs =
      positions(nn ? x0 + srcBit : x0, sx, d.width, floatX);
  if (nn && srcBit != 0) {
    for (double &x : xs) x = static_cast<int>(x) - srcBit;
  }
  const std::vector<double> ys = positions(y0, sy, d.height, false);
  for (int j = 0; j < d.height; ++j) {
    for (int i = 0; i < d.width; ++i) {
      for (int c = 0; c < d.channels; ++c) {
        const double x = xs[i];
        const double y = ys[j];
        double v = 0;
        switch (nn ? VEK_INTER_NN : d.mode) {
          case VEK_INTER_NN:
            v = s.at(static_cast<int>(x), static_cast<int>(y), c);
            break;
          case VEK_INTER_LINEAR:
            v = linearValue(s, x, y, c);
            break;
          case VEK_INTER_CUBIC:
            v = cubicValue(s, x, y, xExact, yExact, c);
            break;
          default:
            v = boxMean(s, x, y, sx, sy, c);
        }
        d.values.push_back(v);
      }
    }
  }
  return d;
}

// The sample a kernel stores for a value.
inline double converted(int depth, int mode, double v) {
  if (depth == VEK_DEPTH_32F || mode == VEK_INTER_NN) return v;
  if (depth == VEK_DEPTH_1U && mode != VEK_INTER_SUPER) return v;
  if (depth == VEK_DEPTH_1U) return std::trunc(v + 0.5) >= 1 ? 1 : 0;
  if (mode == VEK_INTER_SUPER) return std::trunc(v + 0.5);
  const double high = depth == VEK_DEPTH_8U ? 255 : 65535;
  return std::clamp(std::trunc(v), 0.0, high);
}

// Whether a stored sample is the value converted, allowing for the float
// arithmetic of the kernels: linear and cubic within a relative 2e-5, super-
// sampling within its box-edge tolerance of 1e-4 a few times over (both
// passes), and `slack` more: the float start of each piece of a tiled call
// strays by about 1e-6 pixels, and values by that times the sample range.
inline bool accepted(int depth, int mode, double v, double stored,
                     double slack = 0) {
  if (mode == VEK_INTER_NN) return stored == v;
  if (depth == VEK_DEPTH_1U && mode != VEK_INTER_SUPER) return stored == v;
  const double e =
      (mode == VEK_INTER_SUPER ? 3e-4 : 2e-5) * std::max(1.0, std::fabs(v)) +
      (depth == VEK_DEPTH_1U ? 1e-3 : 0) + slack;
  if (depth == VEK_DEPTH_32F) return std::fabs(stored - v) <= e;
  return stored >= converted(depth, mode, v - e) &&
         stored <= converted(depth, mode, v + e);
}

// Checks a destination after a call against the model: every written sample
// accepted, every other byte (row padding included) as it was before;
// range, the spread of the samples, for positions carried across tiles. Empty
// when all holds, else what went wrong first.
inline std::string checkDecimated(const VekImage *src, const VekImage *before,
                                  const VekImage *after, const DecimFactors &f,
                                  double range = 0) {
  const Decimated d = decimate(src, before, f);
  const double slack = 2e-5 * range;
  OwnedImage expected = OwnedImage::copyOf(before);
  for (int j = 0; j < d.height; ++j) {
    for (int i = 0; i < d.width; ++i) {
      for (int c = 0; c < d.channels; ++c) {
        const int x = d.dst.x + i;
        const int y = d.dst.y + j;
        const int ch = d.dst.channel + c;
        const double stored = sampleValue(after, x, y, ch);
        if (!accepted(after->depth, d.mode, d.at(i, j, c), stored, slack)) {
          return "pixel (" + std::to_string(i) + ", " + std::to_string(j) +
                 ") channel " + std::to_string(c) + ": stored " +
                 std::to_string(stored) + ", model " +
                 std::to_string(d.at(i, j, c)) + " (mode " +
                 std::to_string(d.mode) + ")";
        }
        setSampleBits(expected.get(), x, y, ch, sampleBits(after, x, y, ch));
      }
    }
  }
  for (int k = 0; k < after->dataSize; ++k) {
    if (expected->imageData[k] != after->imageData[k]) {
      return "byte " + std::to_string(k) + " written outside the area of " +
             std::to_string(d.width) + " x " + std::to_string(d.height);
    }
  }
  return "";
}

}  // namespace model

#endif
