// Sampling one destination pixel of a warp from its source position:
// nearest, linear and cubic, for 8-bit, 16-bit and float samples, the
// scalar position rows and runs of 8-bit samples that the vector kernels
// fall back on.
#ifndef VEK_OWNWARPSAMPLE_H
#define VEK_OWNWARPSAMPLE_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "warp/ownwarp.h"

// Everything here has internal linkage: each file compiles its own copy with
// its own instruction set.
namespace {

// Round to nearest, ties to even (the rounding mode in force), done inline:
// a library call per sample costs more than the sampling. Out of range, x86
// gives INT_MIN and ARM saturates, as their conversions do.
inline int ownRoundNearest(double v) {
#if defined(__SSE2__)
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return _mm_cvtsd_si32(_mm_set_sd(v));
#elif defined(__i386__)
  int r;
  // fistpl rounds by the x87 control word and pops the register stack, so st must be listed as
  // clobbered to keep the compiler's view of the stack right.
  __asm__("fistpl %0" : "=m"(r) : "t"(v) : "st");
  return r;
#elif defined(__arm__) && defined(__ARM_FP)
  // The conversion leaves an integer in a floating-point register. r only carries those bits, and
  // the memcpy below reads them back without converting them as a float value.
  float r;
  __asm__("vcvtr.s32.f64 %0, %P1" : "=t"(r) : "w"(v));
  int i;
  std::memcpy(&i, &r, sizeof i);
  return i;
#else
  return static_cast<int>(std::lrint(v));
#endif
}

// The same for values of 0 .. 2^51 rounded to a wider integer. Without a
// 64-bit conversion, adding 2^52 leaves the rounded value in the low bits of
// the sum.
inline int64_t ownRoundWide(double v) {
#if defined(__SSE2__) && defined(__x86_64__)
  return _mm_cvtsd_si64(_mm_set_sd(v));
#elif defined(__SSE2__)
  // For inputs up to 2^51 the sum lies between 2^52 and 2^53, where doubles are exactly 1 apart,
  // so the addition itself rounds to a whole number. Subtracting the bit pattern of 2^52 leaves
  // that number: 2.5 gives 2. A negative input would drop the sum below 2^52 and break this.
  const __m128d sum = _mm_add_sd(_mm_set_sd(v), _mm_set_sd(0x1p52));
  int64_t r;
  _mm_storel_epi64(reinterpret_cast<__m128i *>(&r),
                   _mm_sub_epi64(_mm_castpd_si128(sum),
                                 _mm_castpd_si128(_mm_set_sd(0x1p52))));
  return r;
#elif defined(__i386__)
  int64_t r;
  __asm__("fistpll %0" : "=m"(r) : "t"(v) : "st");
  return r;
#elif defined(__arm__) && defined(__ARM_FP)
  const double sum = v + 0x1p52;
  int64_t bits;
  std::memcpy(&bits, &sum, sizeof bits);
  // 0x433 in the exponent field is 1023 + 52, so the constant is the bit pattern of 2^52.
  return bits - (int64_t{0x433} << 52);
#else
  return static_cast<int64_t>(std::llrint(v));
#endif
}

// An index kept to min..max, so that no position, however far out, reads
// outside the source.
inline int ownClampIndex(int i, int min, int max) {
  return i < min ? min : i > max ? max : i;
}

template <typename T>
inline T ownLoad(const char *p) {
  // Going through memcpy allows a source address that is not aligned for T and avoids reading char
  // storage through a pointer of another type.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
inline void ownStore(char *p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// The pixel at source position (x, y), which lies inside the samples held.
template <typename T>
inline const char *ownSourcePixel(const VekWarpSource &s, int x, int y) {
  // base is the address of pixel (minX, minY), not of coordinate 0. Rows step in bytes and columns
  // in samples, hence the sizeof.
  return s.base + static_cast<intptr_t>(y - s.minY) * s.rowStep +
         static_cast<intptr_t>(x - s.minX) * s.pixelStride * sizeof(T);
}

// The first sample of the 4 x 4 cubic block along one axis: shifted inwards
// at the borders.
inline int ownCubicStart(double v, int min, int max) {
  // Subtracting a half before rounding acts as a floor, and the 1e-7 lifts whole numbers off the
  // tie: 5.0 would otherwise become 4.5 and round to even, giving 4. Positions within about 1e-7
  // below a whole number also count as that number.
  const int b = ownRoundNearest(v + 1e-7 - 0.5);
  // The block is normally floor - 1 to floor + 2. With samples 0..9, 4.3 gives the block 3..6, 8.6
  // gives 6..9 and 0.2 gives 0..3. The axis must hold at least four samples, or max - 3 falls
  // before min.
  if (b >= max - 1) return max - 3;
  if (b <= min) return min;
  return b - 1;
}

// Linear sampling position of the 16-bit and float kernels along one axis.
inline int ownLinearStart(double v, int min, int max, double *fraction) {
  // The same nudged floor as in ownCubicStart, so a value a hair below a whole number takes that
  // number as start and gets a tiny negative fraction.
  int i = ownRoundNearest(v + 1e-7 - 0.5);
  if (i < min) i = min;
  if (i < max) {
    *fraction = v - i;
    return i;
  }
  *fraction = 1.0;
  // At the far border the last pair is used with the full weight on its second sample, so the
  // sample after max is not read.
  return max - 1;
}

// 16.16 fixed-point position along one axis, computed wide so that sources
// beyond 32767 pixels do not overflow. Positions are kept to min..max first:
// rounding a kept position gives the kept rounded position, and at max the
// last pair of columns is taken with the full weight on the second.
inline int ownFixedStart(double v, int min, int max, int *weight) {
  const double low = static_cast<double>(min) * 65536.0;
  const double limit = static_cast<double>(max) * 65536.0;
  const double scaled = v * 65536.0;
  // The order of the comparisons sends a NaN to low, because scaled > low is false for it. Keeping
  // the value in range also satisfies ownRoundWide, which needs 0 to 2^51, so min must not be
  // negative.
  const double kept = scaled > low ? (scaled < limit ? scaled : limit) : low;
  const int64_t f = ownRoundWide(kept);
  // The shift takes the whole part and the weight is what remains, from 0 to 65536. Position 2.25
  // gives f = 147456, index 2 and weight 16384; position max gives index max - 1 and weight 65536.
  const int64_t i = f >> 16 < max - 1 ? f >> 16 : max - 1;
  *weight = static_cast<int>(f - (i << 16));
  return static_cast<int>(i);
}

// Lagrange weights of the points -1, 0, 1, 2 at offset t.
inline void ownCubicWeightsAt(double t, double w[4]) {
  // The offset is measured from the second of the four points. At t = 0.5 the weights are -0.0625,
  // 0.5625, 0.5625 and -0.0625, which add up to 1. Blocks shifted inwards at a border give offsets
  // outside 0..1, down to -1 or up to 2, and the polynomials still hold there.
  const double t2 = t * t;
  const double t3 = t2 * t;
  w[0] = t2 / 2.0 - t3 / 6.0 - t / 3.0;
  w[1] = t3 / 2.0 - t2 - t / 2.0 + 1.0;
  w[2] = t + t2 / 2.0 - t3 / 2.0;
  w[3] = (t3 - t) / 6.0;
}

template <typename T>
inline void ownStoreComputed(char *p, double v) {
  // Float results are stored without rounding or limits. The other branch clamps to the 16-bit
  // range, so it does not suit 8-bit samples, which have their own samplers.
  if constexpr (std::is_same_v<T, float>) {
    ownStore<float>(p, static_cast<float>(v));
  } else {
    const int r = ownRoundNearest(v);
    ownStore<T>(p, static_cast<T>(r < 0 ? 0 : r > 65535 ? 65535 : r));
  }
}

template <typename T, int kChannels>
void ownSampleNearest(const VekWarpSource &s, double x, double y, char *dst,
                      intptr_t dstChannelStep, int channels) {
  // Rounding comes before clamping, so positions beyond the border repeat the edge sample.
  const int ix = ownClampIndex(ownRoundNearest(x), s.minX, s.maxX);
  const int iy = ownClampIndex(ownRoundNearest(y), s.minY, s.maxY);
  const char *p = ownSourcePixel<T>(s, ix, iy);
  const int count = kChannels > 0 ? kChannels : channels;
  for (int j = 0; j < count; ++j) {
    // Samples are copied without arithmetic, so float values keep their bits as loaded and 16-bit
    // values need no clamping.
    ownStore<T>(dst + j * dstChannelStep,
                ownLoad<T>(p + static_cast<intptr_t>(j) * s.channelStep));
  }
}

template <int kChannels>
inline void ownSampleLinear8u(const VekWarpSource &s, double x, double y,
                              char *dst, intptr_t dstChannelStep,
                              int channels) {
  int wx;
  int wy;
  const int ix = ownFixedStart(x, s.minX, s.maxX, &wx);
  const int iy = ownFixedStart(y, s.minY, s.maxY, &wy);
  const auto *p00 =
      reinterpret_cast<const uint8_t *>(ownSourcePixel<uint8_t>(s, ix, iy));
  // The pixel stride in samples serves directly as a byte offset here, because an 8-bit sample is
  // one byte.
  const int dx = s.pixelStride;
  const int dy = s.rowStep;
  const int count = kChannels > 0 ? kChannels : channels;
  for (int j = 0; j < count; ++j) {
    const uint8_t *p = p00 + static_cast<intptr_t>(j) * s.channelStep;
    const int a = p[0], b = p[dx], c = p[dy], d = p[dy + dx];
    // Samples are carried with 6 extra bits. The largest product, 64 * 255 * 65536 = 1069547520,
    // still fits in an int; one more bit would bring it to the edge of overflow.
    const int top = 64 * a + ((64 * (b - a) * wx) >> 16);
    const int bottom = 64 * c + ((64 * (d - c) * wx) >> 16);
    // Adding 32, half of 64, rounds the final shift. For samples 10, 20, 30, 40 with wx 32768 and
    // wy 16384, top is 960, bottom 2240 and v = (960 + 32 + 320) >> 6 = 20. The weights stay
    // within 0..65536, so v stays between the samples and needs no clamp.
    const int v = (top + 32 + (((bottom - top) * wy) >> 16)) >> 6;
    dst[j * dstChannelStep] = static_cast<char>(v);
  }
}

template <typename T, int kChannels>
void ownSampleLinear(const VekWarpSource &s, double x, double y, char *dst,
                     intptr_t dstChannelStep, int channels) {
  double fx;
  double fy;
  const int ix = ownLinearStart(x, s.minX, s.maxX, &fx);
  const int iy = ownLinearStart(y, s.minY, s.maxY, &fy);
  const char *p00 = ownSourcePixel<T>(s, ix, iy);
  // Unlike the 8-bit sampler, the stride has to be scaled to bytes before it is added to a char
  // pointer.
  const intptr_t dx = static_cast<intptr_t>(s.pixelStride) * sizeof(T);
  const intptr_t dy = s.rowStep;
  const int count = kChannels > 0 ? kChannels : channels;
  for (int j = 0; j < count; ++j) {
    const char *p = p00 + static_cast<intptr_t>(j) * s.channelStep;
    const double a = ownLoad<T>(p), b = ownLoad<T>(p + dx),
                 c = ownLoad<T>(p + dy), d = ownLoad<T>(p + dy + dx);
    // Two steps along x, one per source row, then one along y between their results, all in double
    // before the single rounding at the store.
    const double top = a + fx * (b - a);
    const double bottom = c + fx * (d - c);
    ownStoreComputed<T>(dst + j * dstChannelStep, top + fy * (bottom - top));
  }
}

// Offsets are rounded to the table's steps of 1/512, so 1.5 gives 768. Clamping keeps both i and
// its mirror 1536 - i inside the table, and makes positions beyond the source take the edge
// sample.
inline int ownCubicIndex(double offset) {
  const int i = ownRoundNearest(512.0 * offset);
  return i < 0 ? 0 : i > 1536 ? 1536 : i;
}

template <int kChannels>
inline void ownSampleCubic8u(const VekWarpSource &s, double x, double y,
                             char *dst, intptr_t dstChannelStep, int channels) {
  const int cx = ownCubicStart(x, s.minX, s.maxX);
  const int cy = ownCubicStart(y, s.minY, s.maxY);
  // The offset counts from the first sample of the block, as the table expects, whereas
  // ownSampleCubic counts from the second.
  const int ix = ownCubicIndex(x - cx);
  const int iy = ownCubicIndex(y - cy);
  // The table stores two weights per offset; the third and fourth come from the mirrored entry in
  // swapped order.
  const int wx[4] = {ownCubicTable8u[ix].w0, ownCubicTable8u[ix].w1,
                     ownCubicTable8u[1536 - ix].w1,
                     ownCubicTable8u[1536 - ix].w0};
  const int wy[4] = {ownCubicTable8u[iy].w0, ownCubicTable8u[iy].w1,
                     ownCubicTable8u[1536 - iy].w1,
                     ownCubicTable8u[1536 - iy].w0};
  const auto *block =
      reinterpret_cast<const uint8_t *>(ownSourcePixel<uint8_t>(s, cx, cy));
  const int dx = s.pixelStride;
  const int count = kChannels > 0 ? kChannels : channels;
  for (int j = 0; j < count; ++j) {
    const uint8_t *row = block + static_cast<intptr_t>(j) * s.channelStep;
    // This is half of 2^20, which turns the final shift into rounding.
    int v = 524288;
    for (int r = 0; r < 4; ++r, row += s.rowStep) {
      // Weights have 14 fraction bits. Dropping 8 after the horizontal pass leaves 6, and the
      // vertical weights bring the sum to 20, which the shift after the loop removes. For a flat
      // area of 100 at offset 1.5 in both directions, h is 6400 and the sum 524288 + 16384 * 6400,
      // which shifts down to 100.
      const int h = (wx[0] * row[0] + wx[1] * row[dx] + wx[2] * row[2 * dx] +
                     wx[3] * row[3 * dx]) >>
                    8;
      v += wy[r] * h;
    }
    v >>= 20;
    // The outer weights can be negative, so the result can overshoot the sample range near sharp
    // edges and has to be clamped.
    dst[j * dstChannelStep] = static_cast<char>(v > 255 ? 255 : v < 0 ? 0 : v);
  }
}

template <typename T, int kChannels>
void ownSampleCubic(const VekWarpSource &s, double x, double y, char *dst,
                    intptr_t dstChannelStep, int channels) {
  const int cx = ownCubicStart(x, s.minX, s.maxX);
  const int cy = ownCubicStart(y, s.minY, s.maxY);
  double wx[4];
  double wy[4];
  // The extra 1 moves the origin to the block's second sample, where ownCubicWeightsAt measures
  // from. With x = 8.6 and a block shifted in to start at 6, t is 1.6.
  ownCubicWeightsAt(x - cx - 1, wx);
  ownCubicWeightsAt(y - cy - 1, wy);
  const char *block = ownSourcePixel<T>(s, cx, cy);
  const intptr_t dx = static_cast<intptr_t>(s.pixelStride) * sizeof(T);
  const int count = kChannels > 0 ? kChannels : channels;
  for (int j = 0; j < count; ++j) {
    const char *row = block + static_cast<intptr_t>(j) * s.channelStep;
    double v = 0.0;
    for (int r = 0; r < 4; ++r, row += s.rowStep) {
      const double h = wx[0] * ownLoad<T>(row) + wx[1] * ownLoad<T>(row + dx) +
                       wx[2] * ownLoad<T>(row + 2 * dx) +
                       wx[3] * ownLoad<T>(row + 3 * dx);
      v += wy[r] * h;
    }
    if constexpr (std::is_same_v<T, float>) {
      ownStore<float>(dst + j * dstChannelStep, static_cast<float>(v));
    } else {
      // The negated comparison also catches NaN, which is stored as 65535. Clamping before the
      // rounding keeps the value within what the integer conversion can hold.
      if (!(v <= 65535.0)) {
        v = 65535.0;
      } else if (v < 0.0) {
        v = 0.0;
      }
      ownStore<T>(dst + j * dstChannelStep, static_cast<T>(ownRoundNearest(v)));
    }
  }
}

// The bounds come in the order left, top, right, bottom and are inclusive. A NaN coordinate fails
// the test.
inline bool ownInsideClip(const double *clip, double x, double y) {
  return clip[0] <= x && x <= clip[2] && clip[1] <= y && y <= clip[3];
}

// The reciprocals of four denominators with one division; one division
// each when their product, or its reciprocal, leaves the normal range.
inline void ownGroupReciprocals(double d0, double d1, double d2, double d3,
                                double r[4]) {
  const double p01 = d0 * d1;
  const double p23 = d2 * d3;
  const double product = std::fabs(p01 * p23);
  // A zero, infinite or NaN product fails this test, so one bad denominator does not spoil its
  // three neighbours. The upper limit keeps the reciprocal from becoming subnormal and losing
  // bits.
  if (product >= 0x1p-1022 && product <= 0x1p1022) {
    const double q = 1.0 / (p01 * p23);
    // Multiplying the shared reciprocal by the other three denominators cancels them. For 1, 2, 4
    // and 5, p01 is 2, p23 is 20 and q is 1/40, giving 1, 0.5, 0.25 and 0.2.
    r[0] = d1 * p23 * q;
    r[1] = d0 * p23 * q;
    r[2] = d3 * p01 * q;
    r[3] = d2 * p01 * q;
    return;
  }
  r[0] = 1.0 / d0;
  r[1] = 1.0 / d1;
  r[2] = 1.0 / d2;
  r[3] = 1.0 / d3;
}

// Source positions of the n pixels from column x0 of row y (see
// VekPerspectiveRow), the x into xs and the y into ys.
inline void ownPerspectivePositions(double *xs, double *ys, int n,
                                    const double m[9], int x0, int y) {
  const double ry = m[7] * y + m[8];
  const double rx = m[1] * y + m[2];
  const double rY = m[4] * y + m[5];
  // Groups start at multiples of four in absolute columns, not at x0, so a column shares its
  // division with the same neighbours wherever the run begins. The shared product can change the
  // last bits of a result, so grouping from x0 would make pixels depend on how a row is cut up.
  for (int g = x0 & ~3; g < x0 + n; g += 4) {
    const double d0 = m[6] * g + ry;
    // Denominators are formed by repeated addition from the group start. Computing them as
    // separate products could round differently and change the positions.
    const double d1 = d0 + m[6];
    const double d2 = d1 + m[6];
    const double d3 = d2 + m[6];
    double r[4];
    ownGroupReciprocals(d0, d1, d2, d3, r);
    const int k = g - x0;
    double xn = m[0] * g + rx;
    double yn = m[3] * g + rY;
    // Only a group lying wholly in the run may write four results without a test.
    if (k >= 0 && k + 4 <= n) {
      double *x = xs + k;
      double *yv = ys + k;
      x[0] = xn * r[0];
      yv[0] = yn * r[0];
      x[1] = (xn + m[0]) * r[1];
      yv[1] = (yn + m[3]) * r[1];
      // Adding the coefficient twice from left to right repeats the rounding steps of the loop for
      // partial groups, so both paths give a column the same bits.
      xn = xn + m[0] + m[0];
      yn = yn + m[3] + m[3];
      x[2] = xn * r[2];
      yv[2] = yn * r[2];
      x[3] = (xn + m[0]) * r[3];
      yv[3] = (yn + m[3]) * r[3];
      continue;
    }
    // A group that the run enters or leaves part way.
    const int first = k < 0 ? -k : 0;
    // With x0 = 6 and n = 5, group 4 has k = -2 and writes its columns 2 and 3 to xs[0] and xs[1];
    // group 8 has k = 2 and writes its columns 0 to 2 to xs[2] to xs[4].
    const int last = n - k < 4 ? n - k : 4;
    // The numerators advance in the loop header, so they also move past columns that are skipped.
    for (int i = 0; i < 4; ++i, xn += m[0], yn += m[3]) {
      if (i < first || i >= last) continue;
      xs[k + i] = xn * r[i];
      ys[k + i] = yn * r[i];
    }
  }
}

inline void ownPerspectiveRowScalar(double *buffer, int n, const double m[9],
                                    int x0, int y) {
  // The layout of n x values followed by n y values is what ownWarpRun and the 1-bit kernels read
  // back.
  ownPerspectivePositions(buffer, buffer + n, n, m, x0, y);
}

template <int kChannels>
inline void ownNearestRun8u(const VekWarpSource *source, const double *xs,
                            const double *ys, int n, char *dst,
                            intptr_t dstStep, intptr_t dstChannelStep,
                            int channels, const double *clip) {
  for (int k = 0; k < n; ++k, dst += dstStep) {
    // A rejected pixel keeps its destination bytes, while dst still advances in the loop header.
    if (clip != nullptr && !ownInsideClip(clip, xs[k], ys[k])) continue;
    ownSampleNearest<uint8_t, kChannels>(*source, xs[k], ys[k], dst,
                                         dstChannelStep, channels);
  }
}

inline void ownNearestRow8uScalar(const VekWarpSource *source, const double *xs,
                                  const double *ys, int n, char *dst,
                                  intptr_t dstStep, intptr_t dstChannelStep,
                                  int channels, const double *clip) {
  // The channel count is turned into a compile-time constant once per row, which lets the inner
  // channel loop have a fixed length; 0 leaves it to the channels argument.
  switch (channels) {
    case 1:
      ownNearestRun8u<1>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                         channels, clip);
      break;
    case 3:
      ownNearestRun8u<3>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                         channels, clip);
      break;
    default:
      ownNearestRun8u<0>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                         channels, clip);
      break;
  }
}

template <int kChannels>
inline void ownLinearRun8u(const VekWarpSource *source, const double *xs,
                           const double *ys, int n, char *dst, intptr_t dstStep,
                           intptr_t dstChannelStep, int channels,
                           const double *clip) {
  for (int k = 0; k < n; ++k, dst += dstStep) {
    // The test uses the unclamped position; past it, ownFixedStart keeps a position outside the
    // source on the edge samples.
    if (clip != nullptr && !ownInsideClip(clip, xs[k], ys[k])) continue;
    ownSampleLinear8u<kChannels>(*source, xs[k], ys[k], dst, dstChannelStep,
                                 channels);
  }
}

inline void ownLinearRow8uScalar(const VekWarpSource *source, const double *xs,
                                 const double *ys, int n, char *dst,
                                 intptr_t dstStep, intptr_t dstChannelStep,
                                 int channels, const double *clip) {
  switch (channels) {
    case 1:
      ownLinearRun8u<1>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                        channels, clip);
      break;
    case 3:
      ownLinearRun8u<3>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                        channels, clip);
      break;
    default:
      ownLinearRun8u<0>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                        channels, clip);
      break;
  }
}

template <int kChannels>
inline void ownCubicRun8u(const VekWarpSource *source, const double *xs,
                          const double *ys, int n, char *dst, intptr_t dstStep,
                          intptr_t dstChannelStep, int channels,
                          const double *clip) {
  for (int k = 0; k < n; ++k, dst += dstStep) {
    // Without a clip, positions outside the source are still sampled, with the table index clamped
    // to the block's ends.
    if (clip != nullptr && !ownInsideClip(clip, xs[k], ys[k])) continue;
    ownSampleCubic8u<kChannels>(*source, xs[k], ys[k], dst, dstChannelStep,
                                channels);
  }
}

inline void ownCubicRow8uScalar(const VekWarpSource *source, const double *xs,
                                const double *ys, int n, char *dst,
                                intptr_t dstStep, intptr_t dstChannelStep,
                                int channels, const double *clip) {
  switch (channels) {
    case 1:
      ownCubicRun8u<1>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                       channels, clip);
      break;
    case 3:
      ownCubicRun8u<3>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                       channels, clip);
      break;
    default:
      ownCubicRun8u<0>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                       channels, clip);
      break;
  }
}

// One destination pixel: every processed channel sampled at (x, y); a
// positive kChannels fixes the channel count at compile time.
template <typename T, int kInter, int kChannels>
inline void ownWarpSample(const VekWarpSource &s, double x, double y, char *dst,
                          intptr_t dstChannelStep, int channels) {
  if constexpr (kInter == VEK_INTER_NN) {
    ownSampleNearest<T, kChannels>(s, x, y, dst, dstChannelStep, channels);
  } else if constexpr (kInter == VEK_INTER_LINEAR) {
    // 8-bit samples use the fixed-point sampler, whose results can differ from rounding the double
    // arithmetic used for 16-bit and float.
    if constexpr (std::is_same_v<T, uint8_t>) {
      ownSampleLinear8u<kChannels>(s, x, y, dst, dstChannelStep, channels);
    } else {
      ownSampleLinear<T, kChannels>(s, x, y, dst, dstChannelStep, channels);
    }
  } else {
    // This branch takes every kInter value other than nearest and linear, matching the default
    // case of the kernel dispatch.
    if constexpr (std::is_same_v<T, uint8_t>) {
      ownSampleCubic8u<kChannels>(s, x, y, dst, dstChannelStep, channels);
    } else {
      ownSampleCubic<T, kChannels>(s, x, y, dst, dstChannelStep, channels);
    }
  }
}

}  // namespace

#endif
