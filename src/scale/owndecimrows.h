// Row kernels of decimation over contiguous samples: the weighing of source
// rows into column sums and the vertical steps of linear and cubic
// interpolation. One table per dispatch level; every level gives the scalar
// kernels' bits.
#ifndef VEK_OWNDECIMROWS_H
#define VEK_OWNDECIMROWS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "frame/ownframe.h"

// What source pixel p (covering [p, p + 1)) gives in a super-sampling pass:
// its weight to the current box and, when that box ends in it, the weight
// it starts the next box with (negative: the next box starts empty).
struct VekBoxShare {
  float current;
  bool ends;
  float next;
};

// Linear weights of a tap: 1 - t and t.
struct VekLinearWeights {
  float w0, w1;
};

template <typename T>
struct VekDecimRowsOf {
  // sums[i] = float(row[i]) x w when start, else sums[i] + float(row[i]) x w.
  void (*weigh)(float *sums, const T *row, int count, float w, bool start);
  // out[i] = float(lower[i]) x w1 + float(upper[i]) x w0: linear down the
  // columns.
  void (*blend)(float *out, const T *upper, const T *lower, int count, float w0,
                float w1);
  // out[i] = trunc (r0[i] + w[0] (r1[i] - r0[i]) + w[1] (r2[i] - r0[i]) +
  // w[2] (r3[i] - r0[i])), clamped to the sample range (the value for
  // floats): the cubic of ownCubicWeights down the columns, rows[0] the row
  // of the nearest node.
  void (*cubic)(T *out, const float *const *rows, int count, const float *w);
  // The horizontal pass of super-sampling over the column sums of three
  // channels (sums[3 p + c], one float readable past them): width pixels of
  // three samples, each box's sum (from firstWeight x column 0 on, then the
  // columns' shares) times k, rounded.
  void (*super3)(T *out, const float *sums, const VekBoxShare *shares, int n,
                 int width, float firstWeight, float k);
  // Linear along x over column blends of three-channel pixels:
  // out[3 i + c] = trunc (w1 v[o + sps + c] + w0 v[o + c]), o = offsets[i] -
  // origin; nothing past the last pixel's blends is read.
  void (*across3)(T *out, const float *v, ptrdiff_t origin,
                  const ptrdiff_t *offsets, const VekLinearWeights *weights,
                  int n, ptrdiff_t sps);
  // The same for one channel: out[i] = trunc (w1 v[o + sps] + w0 v[o]).
  void (*across1)(T *out, const float *v, ptrdiff_t origin,
                  const ptrdiff_t *offsets, const VekLinearWeights *weights,
                  int n, ptrdiff_t sps);
};

// out[i C + c] = trunc (s x k + 0.5), s the sum of the 2 x 2 box of pixels
// 2i, 2i + 1 of rows r0 and r1, channel c (pixels of `channels` samples
// with nothing between them).
using VekHalveBytes = void (*)(uint8_t *out, const uint8_t *r0,
                               const uint8_t *r1, int pixels, int channels,
                               float k);

// out[i] = in[2 i] for count floats: nearest neighbour by 2 on one channel.
using VekEveryOther = void (*)(float *out, const float *in, int count);

struct VekDecimRows {
  VekDecimRowsOf<uint8_t> bytes;
  VekDecimRowsOf<uint16_t> shorts;
  VekDecimRowsOf<float> floats;
  VekHalveBytes halveBytes;
  VekEveryOther everyOther;
};

// Each file has its own copy of what follows: the level files compile it
// with their instruction sets, which must not stand in for the baseline's.
namespace {

// Conversions of interpolated values to the sample type.
template <typename T>
T ownTruncated(float v) {
  if constexpr (std::is_floating_point_v<T>) {
    return v;
  } else {
    return static_cast<T>(static_cast<int>(v));
  }
}

template <typename T>
T ownTruncClamped(float v) {
  if constexpr (std::is_floating_point_v<T>) {
    return v;
  } else {
    constexpr int kHigh = sizeof(T) == 1 ? 255 : 65535;
    const int i = static_cast<int>(std::max(-1.0f, std::min(v, 65536.0f)));
    return static_cast<T>(std::max(0, std::min(i, kHigh)));
  }
}

template <typename T>
T ownRounded(float v);

// A float result rounded to float. Where the FPU computes wider (x87) only
// a store rounds; the vector levels round every step, and so must the
// scalar kernels they are held to.
inline float ownStrict(float v) { return ownRoundToType(v); }

inline float ownMul(float a, float b) { return ownStrict(a * b); }
inline float ownAdd(float a, float b) { return ownStrict(a + b); }

template <typename T>
T ownRounded(float v) {
  if constexpr (std::is_floating_point_v<T>) {
    return v;
  } else {
    return static_cast<T>(static_cast<int>(ownAdd(v, 0.5f)));
  }
}

// The scalar row kernels, the reference of every level.
template <typename T>
void ownWeighSamples(float *sums, const T *row, int count, float w,
                     bool start) {
  for (int i = 0; i < count; ++i) {
    const float v = ownMul(static_cast<float>(row[i]), w);
    sums[i] = start ? v : ownAdd(sums[i], v);
  }
}

template <typename T>
void ownBlendSamples(float *out, const T *upper, const T *lower, int count,
                     float w0, float w1) {
  for (int i = 0; i < count; ++i) {
    out[i] = ownAdd(ownMul(static_cast<float>(lower[i]), w1),
                    ownMul(static_cast<float>(upper[i]), w0));
  }
}

// The cubic from the sample of its nearest node and the other three with
// the weights of their differences from it, in the order of operations of
// every level.
inline float ownCubicOf(float nearest, float q1, float q2, float q3,
                        const float *w) {
  const float low = ownMul(w[0], ownStrict(q1 - nearest));
  const float high = ownAdd(low, ownMul(w[1], ownStrict(q2 - nearest)));
  return ownAdd(nearest, ownAdd(high, ownMul(w[2], ownStrict(q3 - nearest))));
}

template <typename T>
void ownCubicSamples(T *out, const float *const *rows, int count,
                     const float *w) {
  for (int i = 0; i < count; ++i) {
    out[i] = ownTruncClamped<T>(
        ownCubicOf(rows[0][i], rows[1][i], rows[2][i], rows[3][i], w));
  }
}

template <typename T>
void ownSuper3Samples(T *out, const float *sums, const VekBoxShare *shares,
                      int n, int width, float firstWeight, float k) {
  float sum[3];
  for (int c = 0; c < 3; ++c) sum[c] = ownMul(sums[c], firstWeight);
  int d = 0;
  for (int p = 1; p < n && d < width; ++p) {
    const VekBoxShare &share = shares[p];
    const float *column = sums + 3 * p;
    for (int c = 0; c < 3; ++c) {
      sum[c] = ownAdd(sum[c], ownMul(column[c], share.current));
    }
    if (!share.ends) continue;
    for (int c = 0; c < 3; ++c) {
      out[3 * d + c] = ownRounded<T>(ownMul(sum[c], k));
      sum[c] = share.next < 0.0f ? 0.0f : ownMul(column[c], share.next);
    }
    ++d;
  }
  // Columns used up before the last box closed: what it gathered.
  if (d < width) {
    for (int c = 0; c < 3; ++c)
      out[3 * d + c] = ownRounded<T>(ownMul(sum[c], k));
  }
}

template <typename T>
void ownAcross3Samples(T *out, const float *v, ptrdiff_t origin,
                       const ptrdiff_t *offsets,
                       const VekLinearWeights *weights, int n, ptrdiff_t sps) {
  for (int i = 0; i < n; ++i) {
    const float *at = v + (offsets[i] - origin);
    for (int c = 0; c < 3; ++c) {
      out[3 * i + c] = ownTruncated<T>(ownAdd(
          ownMul(weights[i].w1, at[sps + c]), ownMul(weights[i].w0, at[c])));
    }
  }
}

inline void ownEveryOtherSamples(float *out, const float *in, int count) {
  for (int i = 0; i < count; ++i) out[i] = in[2 * i];
}

template <typename T>
void ownAcross1Samples(T *out, const float *v, ptrdiff_t origin,
                       const ptrdiff_t *offsets,
                       const VekLinearWeights *weights, int n, ptrdiff_t sps) {
  for (int i = 0; i < n; ++i) {
    const float *at = v + (offsets[i] - origin);
    out[i] = ownTruncated<T>(
        ownAdd(ownMul(weights[i].w1, at[sps]), ownMul(weights[i].w0, at[0])));
  }
}

inline void ownHalveSamples(uint8_t *out, const uint8_t *r0, const uint8_t *r1,
                            int pixels, int channels, float k) {
  const int C = channels;
  for (int i = 0; i < pixels; ++i) {
    for (int c = 0; c < C; ++c) {
      const int j = 2 * i * C + c;
      const int sum = r0[j] + r0[j + C] + r1[j] + r1[j + C];
      out[i * C + c] = ownRounded<uint8_t>(ownMul(static_cast<float>(sum), k));
    }
  }
}

}  // namespace

// The table of the dispatch level in force.
const VekDecimRows &ownDecimRows();

void ownFillDecimRowsSse2(VekDecimRows *rows);
void ownFillDecimRowsAvx2(VekDecimRows *rows);

#endif
