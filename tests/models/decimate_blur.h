// Blur-and-decimate stated plainly: each destination sample from box sums
// added up pixel by pixel at the positions the steps give, mixed by the
// arithmetic of its depth.
#ifndef VEK_TESTS_MODELS_DECIMATE_BLUR_H
#define VEK_TESTS_MODELS_DECIMATE_BLUR_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "models/border.h"
#include "models/region.h"
#include "support/images.h"
#include "vek.h"

namespace model {

// Computes a blurred, reduced image one destination sample at a time. The ratios give a step per
// axis, the steps give source positions, and each sample mixes box sums around its position before
// scaling by the reciprocal of the mask area. The interpolation may be downgraded to nearest
// neighbour first, and that has to be settled before positions are made, because it moves their
// start. Rounding follows the depth: fixed point for most 8-bit cases, float or double with
// explicit rounding elsewhere.
struct DecimateBlur {
  int xDst;
  int xSrc;
  int yDst;
  int ySrc;
  int interpolate;
  // Zero asks for a size derived from the ratio of the axis.
  int xMaskSize;
  int yMaskSize;
};

// Positions along one axis: index and fraction of each destination pixel.
struct Positions {
  std::vector<int> index;
  // Measured from the position before its index is capped, and includes the 0.00001 bias.
  std::vector<double> fraction;
};

// Accumulates the step rather than multiplying, so rounding builds up along the axis. The bias
// keeps a position that lands just below a whole number, such as 2.9999999, from truncating to 2.
// Indices stop at last, the final pixel of the cut region.
inline Positions positionsAlong(int count, double step, int last,
                                bool nearest) {
  Positions p;
  double at = nearest ? 0.5 : 0.0;
  for (int i = 0; i < count; ++i, at += step) {
    const double v = at + 0.00001;
    const int whole = static_cast<int>(v);
    p.index.push_back(std::min(whole, last));
    p.fraction.push_back(v - whole);
  }
  return p;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
inline int nearestInt(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

// An 8-bit weight taken from the fraction scaled to 32 bits: 0.5 becomes 0x80000000 and then 128.
// Fractions close to 1 would round to 256, hence the 64-bit sum and the cap at 255.
inline int weight8(double fraction) {
  const auto scaled =
      static_cast<uint64_t>(std::floor(fraction * 4294967295.0 + 0.5));
  return static_cast<int>(std::min<uint64_t>((scaled + 0x7FFFFF) >> 24, 255));
}

// Cubic through s0..s3 at -1, 0, 1 and 2, written with differences; t = 0 gives s1 and t = 1 gives
// s2. The grouping and the constant 0.33333 affect the last bits, so terms can't be rearranged
// freely.
inline double cubic(double t, double s0, double s1, double s2, double s3) {
  auto r = rounded<double>;
  const double d21 = r(s2 - s1);
  const double tt = r(t * r(t - 1));
  const double even = r(r(r(s3 - s2) - s1) + s0);
  const double odd = r(r(s3 - r(3 * d21)) - s0);
  const double linear = r(s1 + r(t * d21));
  const double second = r(r(tt / 2) * r(even / 2));
  const double third = r(r(r(r(tt * r(t - 0.5)) / 2) * 0.33333) * odd);
  return r(r(linear + second) + third);
}

// floor(value x inv + 0.00001), each step rounded.
inline double floorOf(double value, float inv) {
  return std::floor(rounded(rounded(value * inv) + 0.00001));
}

// A reciprocal held as m / 2^(k + 8), with m from 128 to 256 for the mask areas 8-bit data uses.
struct Fixed8 {
  uint64_t m;
  int k;
};

// Shifts the reciprocal until its top bit is set, then rounds it to 8 bits. For a 3 x 3 mask, 1/9
// gives m = 228 and k = 3, so a sum of 900 becomes 900 * 228 >> 11 = 100. One is handled apart
// because 2^32 doesn't fit in 32 bits.
inline Fixed8 fixed8(float inv) {
  if (inv == 1.0f) return {256, 0};
  auto a = static_cast<uint32_t>(
      std::floor(static_cast<double>(inv) * 4294967296.0 + 0.00001));
  int k = 0;
  while ((a & 0x80000000u) == 0 && k < 24) {
    if ((a & 0x40000000u) != 0) {
      a <<= 1;
      ++k;
      break;
    }
    a <<= 2;
    k += 2;
  }
  return {(uint64_t{a} + 0x800000) >> 24, k};
}

// A channel of interest counts alone, even if it is the alpha channel.
inline int processedChannels(const VekImage *image) {
  if (image->roi != nullptr && image->roi->coi > 0) return 1;
  return image->nChannels - (image->alphaChannel != 0 ? 1 : 0);
}

// The channel of interest counts from 1, sample channels from 0.
inline int firstChannel(const VekImage *image) {
  return image->roi != nullptr && image->roi->coi > 0 ? image->roi->coi - 1 : 0;
}

// Writes into dst what vekDecimateBlur writes, for a source read untiled
// (box pixels outside the image are 0) or bordered (they follow the
// source's border settings). The arguments have passed the checks.
inline void decimateBlur(const VekImage *src, VekImage *dst, DecimateBlur a,
                         bool bordered) {
  const double rx = static_cast<double>(a.xSrc) / a.xDst;
  const double ry = static_cast<double>(a.ySrc) / a.yDst;
  const VekROI *sr = src->roi;
  const VekROI *dr = dst->roi;
  // The step uses the region's full size, not the part inside the image, so cutting a region
  // changes how many pixels are written but not their spacing.
  const int fullW = sr ? sr->width : src->width;
  const int fullH = sr ? sr->height : src->height;
  auto stepOf = [](double ratio, int size, int d, int s) {
    if (ratio == 1.0) return 1.0;
    const double shrunk = static_cast<double>(d) * size / s;
    // Puts the last destination pixel on the last source pixel: 10 pixels at 1:2 shrink to 5, with
    // step 9 / 4 = 2.25 and positions 0 to 9. Zero marks an axis that shrinks to one pixel or
    // less, which avoids dividing by zero.
    return shrunk <= 1.0 ? 0.0 : (size - 1) / (shrunk - 1);
  };
  const double tx = stepOf(rx, fullW, a.xDst, a.xSrc);
  const double ty = stepOf(ry, fullH, a.yDst, a.ySrc);
  // The destination stays untouched here.
  if (tx == 0.0 || ty == 0.0) return;
  int inter = a.interpolate;
  if ((rx == 1.0 && ry == 1.0) || src->depth == VEK_DEPTH_1U) {
    inter = VEK_INTER_NN;
  }
  // Amounts to floor(ratio + 0.50001), so a ratio of 2.5 gives a mask of 3.
  int xm = a.xMaskSize != 0 ? a.xMaskSize : nearestInt(0.50001 + rx - 0.5);
  int ym = a.yMaskSize != 0 ? a.yMaskSize : nearestInt(0.50001 + ry - 0.5);

  const int sx = sr ? sr->xOffset : 0;
  const int sy = sr ? sr->yOffset : 0;
  const int W = sr ? std::min(sr->width, src->width - sx) : src->width;
  const int H = sr ? std::min(sr->height, src->height - sy) : src->height;
  const int dx = dr ? dr->xOffset : 0;
  const int dy = dr ? dr->yOffset : 0;
  const int Wd = dr ? std::min(dr->width, dst->width - dx) : dst->width;
  const int Hd = dr ? std::min(dr->height, dst->height - dy) : dst->height;
  // Amounts to floor(W / rx + 0.00001), the bias guarding quotients that fall just short of a
  // whole number.
  int nx = std::min(nearestInt(W / rx + 0.00001 - 0.5), Wd);
  int ny = std::min(nearestInt(H / ry + 0.00001 - 0.5), Hd);
  const bool raised = ny < 1;
  nx = std::max(nx, 1);
  ny = std::max(ny, 1);
  // Linear and cubic need at least five destination pixels on both axes.
  if (raised || ny < 5 || nx <= 4) inter = VEK_INTER_NN;

  xm = std::min(xm, W < 2 ? 1 : W / 2);
  ym = std::min(ym, H < 2 ? 1 : H / 2);
  // 181 * 181 = 32761 is the largest square within 32766. This tests the final interpolation, so
  // cubic already downgraded to nearest neighbour is limited too.
  if (src->depth == VEK_DEPTH_8U && inter != VEK_INTER_CUBIC &&
      (int64_t{xm} * ym > 32766 || ym > 181)) {
    xm = std::min(xm, 181);
    ym = std::min(ym, 181);
  }
  const float inv = static_cast<float>(1.0 / (static_cast<double>(xm) * ym));
  const Fixed8 f8 = fixed8(inv);
  const bool small = xm * ym <= 127 && xm <= 11 && ym <= 11;

  const bool nearest = inter == VEK_INTER_NN;
  const Positions cols = positionsAlong(nx, tx, W - 1, nearest);
  const Positions rows = positionsAlong(ny, ty, H - 1, nearest);
  const int channels = std::min(processedChannels(src), processedChannels(dst));
  const int sc0 = firstChannel(src);
  const int dc0 = firstChannel(dst);

  // The box sum whose box lies around source position (p, q).
  auto box = [&](int c, int p, int q) {
    double sum = 0;
    // An odd mask is centred, 3 covering q - 1 to q + 1; an even one leans back, 4 covering q - 2
    // to q + 1.
    for (int y = q - ym / 2; y < q - ym / 2 + ym; ++y) {
      for (int x = p - xm / 2; x < p - xm / 2 + xm; ++x) {
        const int64_t ix = int64_t{sx} + x;
        const int64_t iy = int64_t{sy} + y;
        // Bounds are those of the image, not the region, so a box near the region's edge takes in
        // real neighbours outside it.
        if (bordered) {
          sum += borderedSample(src, ix, iy, c);
        } else if (ix >= 0 && iy >= 0 && ix < src->width && iy < src->height) {
          sum +=
              sampleValue(src, static_cast<int>(ix), static_cast<int>(iy), c);
        }
      }
    }
    return sum;
  };

  for (int ch = 0; ch < channels; ++ch) {
    const int c = sc0 + ch;
    for (int j = 0; j < ny; ++j) {
      const int q = rows.index[j];
      const double fy = rows.fraction[j];
      for (int i = 0; i < nx; ++i) {
        const int p = cols.index[i];
        const double fx = cols.fraction[i];
        double out = 0;
        if (inter == VEK_INTER_NN) {
          const double s = box(c, p, q);
          switch (src->depth) {
            case VEK_DEPTH_1U:
              // A tie sets the bit: two set pixels in a 2 x 2 box give exactly 0.5.
              out = rounded(s * inv) >= 0.5 ? 1 : 0;
              break;
            case VEK_DEPTH_8U:
              // Truncates, whereas the 16-bit case below rounds to nearest.
              out = static_cast<double>((static_cast<uint64_t>(s) * f8.m) >>
                                        (f8.k + 8));
              break;
            case VEK_DEPTH_16U:
              out = std::floor(rounded(rounded(s * inv) + 0.5));
              break;
            default:
              out = static_cast<float>(rounded(s * inv));
          }
        } else if (inter == VEK_INTER_LINEAR) {
          if (src->depth == VEK_DEPTH_8U) {
            auto mixed = [&](int qq) {
              const auto l = static_cast<int64_t>(box(c, p, qq));
              const auto r = static_cast<int64_t>(box(c, p + 1, qq));
              // Keeps 8 fraction bits, which the final shifts remove along with the 8 of m.
              return 256 * l + weight8(fx) * (r - l);
            };
            const int64_t u = mixed(q);
            const int64_t d = mixed(q + 1);
            const int wy = weight8(fy);
            if (small) {
              // Small masks drop two bits before multiplying, so the last shift is 14 instead of
              // 16. The dropped bits can change the result, so the two branches aren't
              // interchangeable.
              const int64_t v = (u >> 2) + ((wy * (d - u)) >> 10);
              out = static_cast<double>((f8.m * v) >> (f8.k + 14));
            } else {
              const int64_t v = u + ((wy * (d - u)) >> 8);
              out = static_cast<double>(
                  ((v * static_cast<int64_t>(f8.m)) >> 16) >> f8.k);
            }
          } else if (src->depth == VEK_DEPTH_16U) {
            const float wxf = static_cast<float>(fx);
            const float wyf = static_cast<float>(fy);
            auto mixed = [&](int qq) {
              const double l = box(c, p, qq);
              const double r = box(c, p + 1, qq);
              return static_cast<float>(
                  rounded(l + rounded(static_cast<double>(wxf) * (r - l))));
            };
            const double u = mixed(q);
            const double d = mixed(q + 1);
            // Only the horizontal mix is narrowed to float; the vertical one stays in double and
            // is floored after the bias.
            const double v = std::floor(
                (u + static_cast<double>(wyf) * (d - u)) * inv + 0.00001);
            out = std::clamp(v, 0.0, 65535.0);
          } else {
            const float wxf = static_cast<float>(fx);
            const float wyf = static_cast<float>(fy);
            auto mixed = [&](int qq) {
              const auto l = static_cast<float>(box(c, p, qq));
              const auto r = static_cast<float>(box(c, p + 1, qq));
              return rounded<float>(
                  l + rounded<float>(wxf * rounded<float>(r - l)));
            };
            const float u = mixed(q);
            const float d = mixed(q + 1);
            // Single precision throughout, rounded after each operation, with the area applied
            // last.
            out = rounded<float>(
                rounded<float>(u +
                               rounded<float>(wyf * rounded<float>(d - u))) *
                inv);
          }
        } else {
          const double wxf = static_cast<float>(fx);
          const double wyf = static_cast<float>(fy);
          double h[4];
          for (int r = 0; r < 4; ++r) {
            const int qq = q - 1 + r;
            // Four rows are interpolated across first, then the results down the column.
            h[r] = cubic(wxf, box(c, p - 1, qq), box(c, p, qq),
                         box(c, p + 1, qq), box(c, p + 2, qq));
          }
          const double v = cubic(wyf, h[0], h[1], h[2], h[3]);
          if (src->depth == VEK_DEPTH_32F) {
            out = static_cast<float>(rounded(v * inv));
          } else {
            const double top = src->depth == VEK_DEPTH_8U ? 255 : 65535;
            // Cubic can overshoot: with a 1 x 1 mask, 0, 255, 255, 0 at t = 0.5 gives 286.875,
            // stored as 255 in 8 bits.
            out = std::clamp(floorOf(v, inv), 0.0, top);
          }
        }
        setSampleValue(dst, dx + i, dy + j, dc0 + ch, out);
      }
    }
  }
}

}  // namespace model

#endif
