// The YUV to RGB kernels on one pixel and on rows, written once over the
// sample type; each instruction-set file compiles them with its own flags
// (internal linkage keeps the copies apart), so every level computes the
// same integers and the same doubles.
#ifndef VEK_OWNYUVROWS_H
#define VEK_OWNYUVROWS_H

#include <cstdint>

#include "color/ownyuv.h"
#include "frame/ownframe.h"

namespace {

// The coefficients of the conversion. The 8- and 16-bit kernels scale their
// products by 2^15, the 8-bit planar fast path by 2^16; the 32-bit kernels
// take the real ones in double precision.
constexpr int kYuvShift = 15;
constexpr int kYuvScale = 1 << kYuvShift;
constexpr int kYuvRv = 37222;
constexpr int kYuvRu = -31;
constexpr int kYuvGu = -12974;
constexpr int kYuvGv = -18949;
constexpr int kYuvBu = 66883;
constexpr int kYuvBv = -53;

constexpr int kYuvPlanarShift = 16;
constexpr int kYuvPlanarScale = 1 << kYuvPlanarShift;
constexpr int kYuvPlanarRv = 74710;
constexpr int kYuvPlanarGu = -25820;
constexpr int kYuvPlanarGv = -38075;
constexpr int kYuvPlanarBu = 133168;

// The vector kernels multiply in 16-bit lanes: a coefficient beyond 16 bits
// is a whole multiple of the scale, which adds the offset itself that many
// times and leaves the shift exact, and a rest that fits.
constexpr int kYuvRvRest = kYuvRv - kYuvScale;
constexpr int kYuvBuRest = kYuvBu - 2 * kYuvScale;
constexpr int kYuvPlanarRvRest = kYuvPlanarRv - kYuvPlanarScale;
constexpr int kYuvPlanarGvRest = kYuvPlanarGv + kYuvPlanarScale;
constexpr int kYuvPlanarBuRest = kYuvPlanarBu - 2 * kYuvPlanarScale;
static_assert(kYuvRvRest < 32768 && kYuvBuRest < 32768 &&
                  kYuvPlanarRvRest < 32768 && kYuvPlanarGvRest < 32768 &&
                  kYuvPlanarBuRest < 32768 && kYuvPlanarGu >= -32768,
              "every rest fits a signed 16-bit lane");

constexpr double kYuvRealRv = 1.135920183;
constexpr double kYuvRealGu = 0.3959190767;
constexpr double kYuvRealGv = 0.5782887929;
constexpr double kYuvRealBu = 2.041101518;

template <typename Wide>
Wide ownClampTo(Wide x, Wide high) {
  return x < 0 ? 0 : x > high ? high : x;
}

// 8- and 16-bit samples: offsets from the middle, products scaled by 2^15,
// shifts rounding toward minus infinity. Wide holds the products without
// wrapping (66883 x 32768 needs more than 31 bits).
template <typename S, typename Wide, int kMiddle>
struct OwnYuvFixed {
  using Sample = S;
  static void convert(S ys, S us, S vs, S *r, S *g, S *b) {
    constexpr Wide kHigh = (Wide{1} << (8 * sizeof(S))) - 1;
    const Wide y = ys;
    const Wide u = Wide{us} - kMiddle;
    const Wide v = Wide{vs} - kMiddle;
    *r = static_cast<S>(
        ownClampTo<Wide>(y + ((kYuvRv * v + kYuvRu * u) >> kYuvShift), kHigh));
    *g = static_cast<S>(
        ownClampTo<Wide>(y + ((kYuvGu * u + kYuvGv * v) >> kYuvShift), kHigh));
    *b = static_cast<S>(
        ownClampTo<Wide>(y + ((kYuvBu * u + kYuvBv * v) >> kYuvShift), kHigh));
  }
};

using OwnYuv8u = OwnYuvFixed<uint8_t, int32_t, 127>;
using OwnYuv16u = OwnYuvFixed<uint16_t, int64_t, 32767>;

// 32-bit samples in double precision.
inline int32_t ownStoreSample(double x, int32_t *) {
  if (x <= -2147483648.0) return INT32_MIN;
  if (x >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(x);
}

inline float ownStoreSample(double x, float *) { return static_cast<float>(x); }

template <typename S>
struct OwnYuvDouble {
  using Sample = S;
  static void convert(S ys, S us, S vs, S *r, S *g, S *b) {
    const double y = ys;
    const double u = us;
    const double v = vs;
    auto d = ownRoundToType<double>;
    *r = ownStoreSample(d(y + d(kYuvRealRv * v)), r);
    *g = ownStoreSample(d(d(y - d(kYuvRealGu * u)) - d(kYuvRealGv * v)), g);
    *b = ownStoreSample(d(y + d(2.041101518 * u)), b);
  }
};

// The 8-bit planar fast path: offsets from 128, products scaled by 2^16.
struct OwnYuvPlanar8u {
  using Sample = uint8_t;
  static void convert(uint8_t ys, uint8_t us, uint8_t vs, uint8_t *r,
                      uint8_t *g, uint8_t *b) {
    const int32_t y = kYuvPlanarScale * int32_t{ys};
    const int32_t u = int32_t{us} - 128;
    const int32_t v = int32_t{vs} - 128;
    *r = static_cast<uint8_t>(
        ownClampTo<int32_t>((y + kYuvPlanarRv * v) >> kYuvPlanarShift, 255));
    *g = static_cast<uint8_t>(ownClampTo<int32_t>(
        (y + kYuvPlanarGu * u + kYuvPlanarGv * v) >> kYuvPlanarShift, 255));
    *b = static_cast<uint8_t>(
        ownClampTo<int32_t>((y + kYuvPlanarBu * u) >> kYuvPlanarShift, 255));
  }
};

// A row with the steps fixed (0: taken from the row), so that the compiler
// lays the loop out for the common layouts.
template <class K, int kSrcStep, int kDstStep>
void ownYuvRowAs(const VekYuvRow &row) {
  using S = typename K::Sample;
  const S *y = reinterpret_cast<const S *>(row.y);
  const S *u = reinterpret_cast<const S *>(row.u);
  const S *v = reinterpret_cast<const S *>(row.v);
  S *r = reinterpret_cast<S *>(row.r);
  S *g = reinterpret_cast<S *>(row.g);
  S *b = reinterpret_cast<S *>(row.b);
  const intptr_t ss = kSrcStep != 0 ? kSrcStep : row.srcStep;
  const intptr_t ds = kDstStep != 0 ? kDstStep : row.dstStep;
  for (intptr_t i = 0; i < row.width; ++i) {
    K::convert(y[i * ss], u[i * ss], v[i * ss], r + i * ds, g + i * ds,
               b + i * ds);
  }
}

template <class K>
void ownYuvRows(const VekYuvRow &row) {
  if (row.srcStep == 1 && row.dstStep == 1) {
    ownYuvRowAs<K, 1, 1>(row);
  } else if (row.srcStep == 1 && row.dstStep == 3) {
    ownYuvRowAs<K, 1, 3>(row);
  } else if (row.srcStep == 3 && row.dstStep == 3) {
    ownYuvRowAs<K, 3, 3>(row);
  } else {
    ownYuvRowAs<K, 0, 0>(row);
  }
}

}  // namespace

#endif
