// Plain model of the perspective warps without edge blending: for each
// destination pixel whether it is written, and with what, from a source
// position found by one division in double precision. Where a position lies
// within a small tolerance of a rounding boundary, or a pixel that close to
// the quadrangle's edge, the library may decide either way in its last bits;
// such pixels are marked uncertain and the tests do not compare them.
#ifndef VEK_TESTS_MODELS_WARP_H
#define VEK_TESTS_MODELS_WARP_H

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "models/region.h"
#include "support/images.h"
#include "vek.h"

namespace model {

// How far the library's positions may lie from the model's.
constexpr double kWarpPositionTolerance = 1e-9;

struct WarpPixel {
  bool written = false;
  bool uncertain = false;
  std::vector<double> values;  // per processed channel
};

// The matrix carrying the rectangle's corners onto the quadrangle's
// vertices (direct), or its adjugate carrying them back.
inline void warpMatrix(const double rect[4], const double q[4][2], bool direct,
                       double m[9]) {
  const double sx = q[0][0] - q[1][0] + q[2][0] - q[3][0];
  const double sy = q[0][1] - q[1][1] + q[2][1] - q[3][1];
  const double dx1 = q[1][0] - q[2][0], dy1 = q[1][1] - q[2][1];
  const double dx2 = q[3][0] - q[2][0], dy2 = q[3][1] - q[2][1];
  const double den = dx1 * dy2 - dx2 * dy1;
  const double g = (sx * dy2 - dx2 * sy) / den;
  const double h = (dx1 * sy - dy1 * sx) / den;
  // Unit square onto the quadrangle, composed with the rectangle onto the
  // unit square.
  const double u[9] = {q[1][0] - q[0][0] + g * q[1][0],
                       q[3][0] - q[0][0] + h * q[3][0],
                       q[0][0],
                       q[1][1] - q[0][1] + g * q[1][1],
                       q[3][1] - q[0][1] + h * q[3][1],
                       q[0][1],
                       g,
                       h,
                       1.0};
  const double kx = 1.0 / (rect[2] - rect[0]), ky = 1.0 / (rect[3] - rect[1]);
  const double s[9] = {kx, 0, -rect[0] * kx, 0, ky, -rect[1] * ky, 0, 0, 1};
  double a[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      a[3 * i + j] = 0;
      for (int k = 0; k < 3; ++k) a[3 * i + j] += u[3 * i + k] * s[3 * k + j];
    }
  }
  if (direct) {
    std::copy(a, a + 9, m);
    return;
  }
  m[0] = a[4] * a[8] - a[5] * a[7];
  m[1] = a[2] * a[7] - a[1] * a[8];
  m[2] = a[1] * a[5] - a[2] * a[4];
  m[3] = a[5] * a[6] - a[3] * a[8];
  m[4] = a[0] * a[8] - a[2] * a[6];
  m[5] = a[2] * a[3] - a[0] * a[5];
  m[6] = a[3] * a[7] - a[4] * a[6];
  m[7] = a[1] * a[6] - a[0] * a[7];
  m[8] = a[0] * a[4] - a[1] * a[3];
}

// Whether v lies within tol of a number whose fraction is one half.
inline bool nearHalf(double v, double tol) {
  const double f = v - std::floor(v);
  return std::fabs(f - 0.5) <= tol;
}

inline bool nearWhole(double v, double tol) {
  return std::fabs(v - std::nearbyint(v)) <= tol;
}

inline int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

inline int clampInt(int v, int low, int high) {
  return v < low ? low : v > high ? high : v;
}

struct WarpSampling {
  const VekImage *src;
  int inter;
  const std::vector<int> *channels;
};

// The first of the four cubic samples along an axis of max + 1 samples.
inline int cubicStart(double v, int max, double tol, bool *uncertain) {
  const double b = v + 1e-7 - 0.5;
  if (nearHalf(b, tol)) *uncertain = true;
  const int i = roundEven(b);
  if (i >= max - 1) return max - 3;
  if (i <= 0) return 0;
  return i - 1;
}

inline double sampleAt(const WarpSampling &s, int x, int y, int channel) {
  return sampleValue(s.src, x, y, channel);
}

// A weight in Q14, rounded half away from zero.
inline int lagrangeQ14(double w) {
  const double v = 16384.0 * w;
  return v >= 0 ? static_cast<int>(v + 0.5) : -static_cast<int>(-v + 0.5);
}

// Lagrange weights of the points 0..3 at offset a in Q14.
inline void cubicWeights8u(double a, int w[4]) {
  const auto l0 = [](double t) {
    return lagrangeQ14(-(t - 1) * (t - 2) * (t - 3) / 6);
  };
  const auto l1 = [](double t) {
    return lagrangeQ14(t * (t - 2) * (t - 3) / 2);
  };
  w[0] = l0(a);
  w[1] = l1(a);
  w[2] = l1(3 - a);
  w[3] = l0(3 - a);
}

inline void cubicWeights(double t, double w[4]) {
  w[0] = t * t / 2 - t * t * t / 6 - t / 3;
  w[1] = t * t * t / 2 - t * t - t / 2 + 1;
  w[2] = t + t * t / 2 - t * t * t / 2;
  w[3] = (t * t * t - t) / 6;
}

// The value the kernels give at source position (x, y) for one channel.
inline double sampleWarp(const WarpSampling &s, double x, double y, int channel,
                         bool *uncertain) {
  const int maxX = s.src->width - 1, maxY = s.src->height - 1;
  const double tol = kWarpPositionTolerance;
  const int depth = s.src->depth;
  if (s.inter == VEK_INTER_NN || depth == VEK_DEPTH_1U) {
    if (nearHalf(x, tol) || nearHalf(y, tol)) *uncertain = true;
    return sampleAt(s, clampInt(roundEven(x), 0, maxX),
                    clampInt(roundEven(y), 0, maxY), channel);
  }
  if (s.inter == VEK_INTER_LINEAR && depth == VEK_DEPTH_8U) {
    if (nearHalf(65536 * x, 65536 * tol) || nearHalf(65536 * y, 65536 * tol))
      *uncertain = true;
    auto fixed = [](double v, int max, int *w) {
      const long long f = std::max(0LL, std::llrint(65536 * v));
      if (f < static_cast<long long>(max) * 65536) {
        *w = static_cast<int>(f % 65536);
        return static_cast<int>(f / 65536);
      }
      *w = 65536;
      return max - 1;
    };
    int wx, wy;
    const int ix = fixed(x, maxX, &wx), iy = fixed(y, maxY, &wy);
    const int p00 = static_cast<int>(sampleAt(s, ix, iy, channel));
    const int p10 = static_cast<int>(sampleAt(s, ix + 1, iy, channel));
    const int p01 = static_cast<int>(sampleAt(s, ix, iy + 1, channel));
    const int p11 = static_cast<int>(sampleAt(s, ix + 1, iy + 1, channel));
    // Arithmetic shifts: floor division by a power of two.
    auto shr = [](long long v, int bits) {
      return static_cast<int>(std::floor(static_cast<double>(v) / (1 << bits)));
    };
    const int t = 64 * p00 + shr(64LL * (p10 - p00) * wx, 16);
    const int b = 64 * p01 + shr(64LL * (p11 - p01) * wx, 16);
    return shr(t + 32 + shr(static_cast<long long>(b - t) * wy, 16), 6);
  }
  if (s.inter == VEK_INTER_LINEAR) {
    auto start = [&](double v, int max, double *f) {
      const double b = v + 1e-7 - 0.5;
      if (nearHalf(b, tol)) *uncertain = true;
      const int i = std::max(0, roundEven(b));
      if (i < max) {
        *f = v - i;
        return i;
      }
      *f = 1.0;
      return max - 1;
    };
    double fx, fy;
    const int ix = start(x, maxX, &fx), iy = start(y, maxY, &fy);
    const double p00 = sampleAt(s, ix, iy, channel);
    const double p10 = sampleAt(s, ix + 1, iy, channel);
    const double p01 = sampleAt(s, ix, iy + 1, channel);
    const double p11 = sampleAt(s, ix + 1, iy + 1, channel);
    const double t = p00 + fx * (p10 - p00), b = p01 + fx * (p11 - p01);
    const double v = t + fy * (b - t);
    if (depth == VEK_DEPTH_32F) return v;
    if (nearHalf(v, 1e-4)) *uncertain = true;
    return clampInt(roundEven(v), 0, 65535);
  }
  const int cx = cubicStart(x, maxX, tol, uncertain);
  const int cy = cubicStart(y, maxY, tol, uncertain);
  if (depth == VEK_DEPTH_8U) {
    const double ax = 512 * (x - cx), ay = 512 * (y - cy);
    if (nearHalf(ax, 512 * tol) || nearHalf(ay, 512 * tol)) *uncertain = true;
    int wx[4], wy[4];
    cubicWeights8u(clampInt(roundEven(ax), 0, 1536) / 512.0, wx);
    cubicWeights8u(clampInt(roundEven(ay), 0, 1536) / 512.0, wy);
    long long v = 524288;
    for (int r = 0; r < 4; ++r) {
      long long h = 0;
      for (int c = 0; c < 4; ++c) {
        h += wx[c] *
             static_cast<long long>(sampleAt(s, cx + c, cy + r, channel));
      }
      v += wy[r] * static_cast<long long>(std::floor(h / 256.0));
    }
    const long long out = static_cast<long long>(std::floor(v / 1048576.0));
    return static_cast<double>(std::clamp(out, 0LL, 255LL));
  }
  double wx[4], wy[4];
  cubicWeights(x - cx - 1, wx);
  cubicWeights(y - cy - 1, wy);
  double v = 0;
  for (int r = 0; r < 4; ++r) {
    double h = 0;
    for (int c = 0; c < 4; ++c)
      h += wx[c] * sampleAt(s, cx + c, cy + r, channel);
    v += wy[r] * h;
  }
  if (depth == VEK_DEPTH_32F) return v;
  if (!(v <= 65535.0)) return 65535;
  if (v < 0) return 0;
  if (nearHalf(v, 1e-4)) *uncertain = true;
  return roundEven(v);
}

// Whether (x, y) lies inside the convex quadrangle; uncertain within the
// tolerance of an edge.
inline bool insideQuadrangle(const double q[4][2], double x, double y,
                             bool *uncertain) {
  double turn = 0;
  for (int k = 0; k < 4; ++k) {
    const double *a = q[(k + 3) % 4], *b = q[k], *c = q[(k + 1) % 4];
    turn += (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
  }
  const double sign = turn > 0 ? 1 : -1;
  bool inside = true;
  for (int k = 0; k < 4; ++k) {
    const double *a = q[k], *b = q[(k + 1) % 4];
    const double ex = b[0] - a[0], ey = b[1] - a[1];
    const double d = sign * (ex * (y - a[1]) - ey * (x - a[0])) /
                     std::sqrt(ex * ex + ey * ey);
    if (std::fabs(d) <= 1e-9) *uncertain = true;
    if (d < 0) inside = false;
  }
  return inside;
}

// The whole source rectangle of the region (ownGetRoiRect, clipped).
inline void roiRect(const VekImage *image, double rect[4]) {
  const Region r = regionOf(image);
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  rect[0] = x0;
  rect[1] = y0;
  rect[2] = r.x + r.width - 1;
  rect[3] = r.y + r.height - 1;
}

// Whether a clipped rectangle holds no pixel: its region lies wholly outside
// the image.
inline bool emptyRect(const double rect[4]) {
  return rect[2] < rect[0] || rect[3] < rect[1];
}

// The quadrangle clipped to a rectangle: four passes (top, bottom, left,
// right), each skipped when the polygon's box already lies on the kept side,
// walking the edges from vertex 0 to vertex 1 on; then vertices repeating
// the one before them dropped.
inline std::vector<std::array<double, 2>> clipToRect(const double q[4][2],
                                                     const double rect[4]) {
  std::vector<std::array<double, 2>> poly;
  for (int k = 0; k < 4; ++k) poly.push_back({q[k][0], q[k][1]});
  double minX = q[0][0], maxX = q[0][0], minY = q[0][1], maxY = q[0][1];
  for (const auto &v : poly) {
    minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
    minY = std::min(minY, v[1]), maxY = std::max(maxY, v[1]);
  }
  if (maxY < rect[1] || minY > rect[3] || maxX < rect[0] || minX > rect[2]) {
    return {};
  }
  if (minY >= rect[1] && maxY <= rect[3] && minX >= rect[0] &&
      maxX <= rect[2]) {
    return poly;
  }
  struct Line {
    int axis;
    double value;
    double sign;
    bool needed;
  } lines[4] = {{1, rect[1], 1, minY < rect[1]},
                {1, rect[3], -1, maxY > rect[3]},
                {0, rect[0], 1, minX < rect[0]},
                {0, rect[2], -1, maxX > rect[2]}};
  for (const Line &line : lines) {
    if (!line.needed || poly.empty()) continue;
    std::vector<std::array<double, 2>> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      const auto &from = poly[i];
      const auto &to = poly[(i + 1) % n];
      const double sFrom = (from[line.axis] - line.value) * line.sign;
      const double sTo = (to[line.axis] - line.value) * line.sign;
      if ((sFrom > 0 && sTo < 0) || (sFrom < 0 && sTo > 0)) {
        const double t =
            (line.value - from[line.axis]) / (to[line.axis] - from[line.axis]);
        std::array<double, 2> cut;
        cut[line.axis] = line.value;
        cut[1 - line.axis] =
            from[1 - line.axis] + (to[1 - line.axis] - from[1 - line.axis]) * t;
        out.push_back(cut);
        if (sTo > 0) out.push_back(to);
      } else if (sTo >= 0) {
        out.push_back(to);
      }
    }
    poly = out;
  }
  std::vector<std::array<double, 2>> kept;
  for (const auto &v : poly) {
    if (!kept.empty() && kept.back() == v) continue;
    kept.push_back(v);
  }
  return kept;
}

// Edge blending after a warp onto the quadrangle, on the warped image: the
// pixel just outside each slanted edge of the clipped quadrangle becomes
// wIn x inside + wOut x itself, integer depths rounded to even.
inline void smoothEdges(VekImage *image, const double q[4][2],
                        const double rect[4], int orientation) {
  if (image->depth == VEK_DEPTH_1U) return;
  const auto poly = clipToRect(q, rect);
  if (poly.size() < 3) return;
  const Region region = regionOf(image);
  auto blend = [&](int xo, int yo, int xi, int yi, double wo, double wi) {
    if (xo < rect[0] || xo > rect[2] || yo < rect[1] || yo > rect[3]) return;
    if (xi < rect[0] || xi > rect[2] || yi < rect[1] || yi > rect[3]) return;
    for (int c : region.channels) {
      const double v = wi * sampleValue(image, xi, yi, c) +
                       wo * sampleValue(image, xo, yo, c);
      setSampleValue(image, xo, yo, c,
                     image->depth == VEK_DEPTH_32F ? v : std::nearbyint(v));
    }
  };
  for (size_t i = 0; i < poly.size(); ++i) {
    const auto &a = poly[i];
    const auto &b = poly[(i + 1) % poly.size()];
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    if (dx == 0 || dy == 0) continue;
    if (std::fabs(dx) >= std::fabs(dy)) {
      const bool outAbove = (orientation == 1) == (dx > 0);
      for (int j = static_cast<int>(std::ceil(std::min(a[0], b[0])));
           j <= std::floor(std::max(a[0], b[0])); ++j) {
        const double yv = (j - a[0]) * (dy / dx) + a[1];
        if (yv == std::floor(yv)) continue;
        const double out = outAbove ? std::floor(yv) : std::ceil(yv);
        const double in = outAbove ? std::ceil(yv) : std::floor(yv);
        blend(j, static_cast<int>(out), j, static_cast<int>(in),
              std::fabs(yv - out), std::fabs(yv - in));
      }
    } else {
      const bool outRight = (orientation == 1) == (dy > 0);
      for (int j = static_cast<int>(std::ceil(std::min(a[1], b[1])));
           j <= std::floor(std::max(a[1], b[1])); ++j) {
        const double xv = (j - a[1]) * (dx / dy) + a[0];
        if (xv == std::floor(xv)) continue;
        const double out = outRight ? std::ceil(xv) : std::floor(xv);
        const double in = outRight ? std::floor(xv) : std::ceil(xv);
        blend(static_cast<int>(out), j, static_cast<int>(in), j,
              std::fabs(xv - out), std::fabs(xv - in));
      }
    }
  }
}

// Expected destination pixels over the whole destination image, row-major,
// for both warp directions.
inline std::vector<WarpPixel> warp(const VekImage *src, const VekImage *dst,
                                   const double quad[4][2], int warpFlag,
                                   int inter) {
  std::vector<WarpPixel> out(static_cast<size_t>(dst->width) * dst->height);
  const Region srcRegion = regionOf(src);
  double srcRect[4], dstRect[4];
  roiRect(src, srcRect);
  roiRect(dst, dstRect);
  // A region wholly outside its image ends the call before any pixel.
  if (emptyRect(srcRect) || emptyRect(dstRect)) return out;
  const WarpSampling sampling{src, inter, &srcRegion.channels};
  double m[9];
  if (warpFlag == 0) {
    warpMatrix(srcRect, quad, false, m);
  } else {
    const double rel[4] = {0, 0, dstRect[2] - dstRect[0],
                           dstRect[3] - dstRect[1]};
    warpMatrix(rel, quad, true, m);
  }
  for (int y = static_cast<int>(dstRect[1]); y <= dstRect[3]; ++y) {
    for (int x = static_cast<int>(dstRect[0]); x <= dstRect[2]; ++x) {
      WarpPixel &p = out[static_cast<size_t>(y) * dst->width + x];
      double px = x, py = y;
      if (warpFlag == 0) {
        if (!insideQuadrangle(quad, x, y, &p.uncertain)) continue;
      } else {
        px = x - dstRect[0];
        py = y - dstRect[1];
      }
      const double den = m[6] * px + m[7] * py + m[8];
      const double sx = (m[0] * px + m[1] * py + m[2]) / den;
      const double sy = (m[3] * px + m[4] * py + m[5]) / den;
      if (warpFlag == 1) {
        const double t = kWarpPositionTolerance;
        if (std::fabs(sx - srcRect[0]) <= t ||
            std::fabs(sx - srcRect[2]) <= t ||
            std::fabs(sy - srcRect[1]) <= t ||
            std::fabs(sy - srcRect[3]) <= t) {
          p.uncertain = true;
        }
        if (!(sx >= srcRect[0] && sx <= srcRect[2] && sy >= srcRect[1] &&
              sy <= srcRect[3])) {
          continue;
        }
      }
      p.written = true;
      for (int c : srcRegion.channels) {
        p.values.push_back(sampleWarp(sampling, sx, sy, c, &p.uncertain));
      }
    }
  }
  return out;
}

// Compares the destination with the model: pixels not written keep every
// sample, written ones take the model's values in the processed channels;
// uncertain pixels are left out. Counts the pixels compared; the first
// difference as a message, empty when there is none.
inline std::string compareWarp(const VekImage *before, const VekImage *after,
                               const std::vector<WarpPixel> &expected,
                               const std::vector<int> &dstChannels,
                               long *compared) {
  for (int y = 0; y < after->height; ++y) {
    for (int x = 0; x < after->width; ++x) {
      const WarpPixel &p = expected[static_cast<size_t>(y) * after->width + x];
      if (p.uncertain) continue;
      ++*compared;
      for (int c = 0; c < after->nChannels; ++c) {
        const auto k = std::find(dstChannels.begin(), dstChannels.end(), c);
        const double now = sampleValue(after, x, y, c);
        const std::string at = " at " + std::to_string(x) + "," +
                               std::to_string(y) + " channel " +
                               std::to_string(c);
        if (!p.written || k == dstChannels.end()) {
          if (sampleBits(after, x, y, c) != sampleBits(before, x, y, c)) {
            return "changed" + at;
          }
          continue;
        }
        const double want = p.values[k - dstChannels.begin()];
        const bool same =
            after->depth == VEK_DEPTH_32F
                ? std::fabs(now - want) <= 1e-3 * (1 + std::fabs(want))
                : now == want;
        if (!same) {
          return "got " + std::to_string(now) + " for " + std::to_string(want) +
                 at;
        }
      }
    }
  }
  return "";
}

}  // namespace model

#endif
