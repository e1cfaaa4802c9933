// The zoom stated plainly: each destination pixel of the area is sampled at
// its own source position, with the edge rules, the fixed-point arithmetic
// and the mask rules written out pixel by pixel.
#ifndef VEK_TESTS_MODELS_ZOOM_H
#define VEK_TESTS_MODELS_ZOOM_H

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "models/region.h"
#include "support/images.h"
#include "vek.h"

namespace model {

struct Factors {
  int xDst;
  int xSrc;
  int yDst;
  int ySrc;
};

inline double rd(double v) { return rounded(v); }
inline float rf(float v) { return rounded(v); }

// The largest integer not above v + 0.00001, within the int range.
inline int floorTol(double v) {
  const double f = std::floor(rd(v + 0.00001));
  return f >= INT_MAX ? INT_MAX : f <= INT_MIN ? INT_MIN : static_cast<int>(f);
}

// How one axis samples: position of destination pixel k is start + k x map.
struct Axis {
  double start;
  double map;
  int rem;
  int last;    // the source area's last index
  int origin;  // where the source area starts in its image
  int size;    // the image's extent
};

inline int remainderOf(int dst, int src) {
  return src < dst ? dst % src : src % dst;
}

inline double mapOf(int interpolation, int rem, double w, int dst, int src) {
  const double wd = rd(dst * rd(w / src));
  if (interpolation == VEK_INTER_NN && rem == 0) return rd(w / wd);
  return wd > 1 ? rd(rd(w - 1) / rd(wd - 1)) : 0;
}

inline double position(double start, double map, int k) {
  return rd(rd(start) + rd(k * map));
}

inline int nearestIndex(const Axis &a, int k) {
  const double p = position(a.start + (a.rem != 0 ? 0.5 : 0), a.map, k);
  return std::clamp(floorTol(p), 0, a.last);
}

// The left (upper) sample of the pair inside the image, and the fraction
// within 0..1.
inline void linearTap(const Axis &a, int k, int *index, double *fraction) {
  const double p = position(a.start, a.map, k);
  int i = std::max(floorTol(p), 0);
  double f = rd(p - i);
  if (i >= a.last) {
    i = a.last - 1;
    f = 1;
  }
  // A pair reaching past the image's edge slides inside it.
  const int absolute = a.origin + i;
  const int inside = std::clamp(absolute, 0, a.size - 2);
  f = rd(f + (absolute - inside));
  i += inside - absolute;
  *index = i;
  *fraction = std::clamp(f, 0.0, 1.0);
}

inline void cubicTap(const Axis &a, int k, int *index, double *fraction) {
  const double p = position(a.start, a.map, k);
  int i = std::clamp(floorTol(p), 0, a.last);
  const int absolute = a.origin + i;
  if (absolute == a.size - 1) {
    *index = i - 2;
    *fraction = 2;
    return;
  }
  if (absolute == 0) i += 1;
  if (absolute == a.size - 2) i -= 1;
  *index = i;
  *fraction = std::clamp(rd(p - i), -1.0, 2.0);
}

// A fraction in Q14, floored with tolerance and kept within [0, 1].
inline int fractionQ14(double fraction) {
  return std::clamp(floorTol(rd(fraction * 16384)), 0, 16384);
}

inline float cubic(float q0, float q1, float q2, float q3, float t) {
  const float d1 = rf(q1 - q0);
  const float d2 = rf(rf(q2 - rf(2.0f * q1)) + q0);
  const float d3 = rf(rf(rf(q3 - rf(3.0f * q2)) + rf(3.0f * q1)) - q0);
  const float a = rf(t + 1.0f);
  const float b = rf(rf(a * t) * 0.5f);
  const float c = rf(rf(b * rf(t - 1.0f)) * 0.333333343f);
  return rf(rf(rf(q0 + rf(a * d1)) + rf(b * d2)) + rf(c * d3));
}

// The source area: the region cut to the image and to its mask's region;
// width 0 when the region starts outside the image.
inline Region zoomAreaOf(const VekImage *image) {
  Region r = regionOf(image);
  if (r.width <= 0 || r.height <= 0) return {0, 0, 0, 0, r.channels};
  if (image->maskImage != nullptr) {
    const Region m = regionOf(image->maskImage);
    r.width = std::min(r.width, std::max(m.width, 0));
    r.height = std::min(r.height, std::max(m.height, 0));
  }
  return r;
}

// Bit (i, j) of a source mask brought to a dW x dH area by nearest
// neighbour with the factors dW / sw and dH / sh; bits the resampled mask
// does not reach are 0.
inline bool resampledMaskBit(const VekImage *mask, int dW, int dH, int sw,
                             int sh, int i, int j) {
  const Region from = regionOf(mask);
  const double w = mask->roi ? mask->roi->width : mask->width;
  const double h = mask->roi ? mask->roi->height : mask->height;
  const int remX = remainderOf(dW, sw);
  const int remY = remainderOf(dH, sh);
  const int reachX =
      std::min(dW, std::max(1, floorTol(rd(from.width / rd(double(sw) / dW)))));
  const int reachY = std::min(
      dH, std::max(1, floorTol(rd(from.height / rd(double(sh) / dH)))));
  if (i >= reachX || j >= reachY) return false;
  const Axis ax{0,      mapOf(VEK_INTER_NN, remX, w, dW, sw),
                remX,   from.width - 1,
                from.x, mask->width};
  const Axis ay{0,      mapOf(VEK_INTER_NN, remY, h, dH, sh),
                remY,   from.height - 1,
                from.y, mask->height};
  return sampleBits(mask, from.x + nearestIndex(ax, i),
                    from.y + nearestIndex(ay, j), 0) != 0;
}

inline double sampleAt(const VekImage *image, int x, int y, int c) {
  return sampleValue(image, x, y, c);
}

// What vekZoom (src, dst, factors, interpolate) leaves in dst for untiled
// images with valid arguments, written into dst.
inline void zoom(const VekImage *src, VekImage *dst, const Factors &f,
                 int interpolate) {
  if ((src->alphaChannel != 0 && src->nChannels == 1) ||
      (dst->alphaChannel != 0 && dst->nChannels == 1)) {
    return;
  }
  int inter = interpolate;
  if (src->depth == VEK_DEPTH_1U || src->width < 2 || src->height < 2) {
    inter = VEK_INTER_NN;
  } else if (inter == VEK_INTER_CUBIC && (src->width < 4 || src->height < 4)) {
    inter = VEK_INTER_LINEAR;
  }
  const double xScale = rd(double(f.xSrc) / f.xDst);
  const double yScale = rd(double(f.ySrc) / f.yDst);
  const double w = src->roi ? src->roi->width : src->width;
  const double h = src->roi ? src->roi->height : src->height;
  const Region from = zoomAreaOf(src);
  const Region to = zoomAreaOf(dst);
  if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) {
    return;
  }
  if (from.channels.size() != to.channels.size()) return;
  const int dW =
      std::min(to.width, std::max(1, floorTol(rd(from.width / xScale))));
  const int dH =
      std::min(to.height, std::max(1, floorTol(rd(from.height / yScale))));
  const int remX = remainderOf(f.xDst, f.xSrc);
  const int remY = remainderOf(f.yDst, f.ySrc);
  const Axis ax{0,      mapOf(inter, remX, w, f.xDst, f.xSrc),
                remX,   from.width - 1,
                from.x, src->width};
  const Axis ay{0,      mapOf(inter, remY, h, f.yDst, f.ySrc),
                remY,   from.height - 1,
                from.y, src->height};
  const int sw = std::max(1, floorTol(rd(xScale * dW)));
  const int sh = std::max(1, floorTol(rd(yScale * dH)));
  const VekImage *dstMask = dst->maskImage;
  const Region dm = dstMask ? regionOf(dstMask) : Region{};
  auto written = [&](int i, int j) {
    if (src->maskImage != nullptr &&
        !resampledMaskBit(src->maskImage, dW, dH, sw, sh, i, j)) {
      return false;
    }
    return dstMask == nullptr ||
           sampleBits(dstMask, dm.x + i, dm.y + j, 0) != 0;
  };
  const bool fixed = src->depth == VEK_DEPTH_8U || src->depth == VEK_DEPTH_16U;
  const int shiftX = src->depth == VEK_DEPTH_8U ? 8 : 14;
  const int shiftY = src->depth == VEK_DEPTH_8U ? 20 : 14;
  const double high = src->depth == VEK_DEPTH_8U ? 255 : 65535;
  for (int j = 0; j < dH; ++j) {
    for (int i = 0; i < dW; ++i) {
      if (!written(i, j)) continue;
      for (size_t k = 0; k < from.channels.size(); ++k) {
        const int cs = from.channels[k];
        double value = 0;
        if (inter == VEK_INTER_NN) {
          value = sampleAt(src, from.x + nearestIndex(ax, i),
                           from.y + nearestIndex(ay, j), cs);
        } else if (inter == VEK_INTER_LINEAR) {
          int ix, iy;
          double fx, fy;
          linearTap(ax, i, &ix, &fx);
          linearTap(ay, j, &iy, &fy);
          const int x = from.x + ix;
          const int y = from.y + iy;
          if (fixed) {
            const uint32_t wx = fractionQ14(fx);
            const uint32_t wy = fractionQ14(fy);
            auto row = [&](int r) {
              return (wx * uint32_t(sampleAt(src, x + 1, r, cs)) +
                      (16384 - wx) * uint32_t(sampleAt(src, x, r, cs))) >>
                     shiftX;
            };
            value = ((16384 - wy) * row(y) + wy * row(y + 1)) >> shiftY;
          } else {
            const float tx = float(fx);
            const float ty = float(fy);
            auto row = [&](int r) {
              const float l = float(sampleAt(src, x, r, cs));
              const float rr = float(sampleAt(src, x + 1, r, cs));
              return rf(l + rf(tx * rf(rr - l)));
            };
            value = rf(rf(rf(1 - ty) * row(y)) + rf(ty * row(y + 1)));
          }
        } else {
          int ix, iy;
          double fx, fy;
          cubicTap(ax, i, &ix, &fx);
          cubicTap(ay, j, &iy, &fy);
          const int x = from.x + ix;
          const int y = from.y + iy;
          auto row = [&](int r) {
            return cubic(float(sampleAt(src, x - 1, r, cs)),
                         float(sampleAt(src, x, r, cs)),
                         float(sampleAt(src, x + 1, r, cs)),
                         float(sampleAt(src, x + 2, r, cs)), float(fx));
          };
          const float v =
              cubic(row(y - 1), row(y), row(y + 1), row(y + 2), float(fy));
          value = v;
          if (src->depth != VEK_DEPTH_32F) {
            value = std::clamp(std::floor(rd(double(v) + 0.00001)), 0.0, high);
          }
        }
        setSampleValue(dst, to.x + i, to.y + j, to.channels[k], value);
      }
    }
  }
}

}  // namespace model

#endif
