// The vertical step of the zoom kernels over contiguous samples: what every
// instruction-set level must give to the bit, and the scalar rows that the
// wider levels finish their rows with.
#ifndef VEK_OWNZOOMROWS_H
#define VEK_OWNZOOMROWS_H

#include <cstdint>
#include <type_traits>

#include "frame/ownframe.h"

// Q14 fixed point of the 8- and 16-bit linear weights: kZoomOne stands for 1
// and a product of a weight and a value is brought back by kZoomShift bits.
constexpr int kZoomShift = 14;
constexpr int kZoomOne = 1 << kZoomShift;

// The integer depths' fixed point: a horizontal result keeps 6 fraction
// bits for 8-bit samples and none for 16-bit ones, so that the vertical
// products (at most kZoomOne x 65535) stay within 32 bits.
template <class T>
struct OwnZoomFixed;
template <>
struct OwnZoomFixed<uint8_t> {
  static constexpr int kColumnShift = 8;
  static constexpr int kRowShift = 20;
};
template <>
struct OwnZoomFixed<uint16_t> {
  static constexpr int kColumnShift = kZoomShift;
  static constexpr int kRowShift = kZoomShift;
};

// Rows of the linear kernels: Q14 results as 16-bit words for integer
// samples, floats for float samples.
template <class T>
using OwnLinearRow =
    std::conditional_t<std::is_same_v<T, float>, float, uint16_t>;

// The row weight of the linear kernels: Q14 for integers, else a float.
template <class T>
using OwnLinearWeight =
    std::conditional_t<std::is_same_v<T, float>, float, int>;

template <class T>
inline T ownLinearBlendSample(OwnLinearRow<T> b0, OwnLinearRow<T> b1,
                              OwnLinearWeight<T> wy) {
  if constexpr (std::is_same_v<T, float>) {
    const auto r = ownRoundToType<float>;
    return r(r(r(1 - wy) * b0) + r(wy * b1));
  } else {
    const uint32_t w1 = static_cast<uint32_t>(wy);
    const uint32_t w0 = kZoomOne - w1;
    return static_cast<T>((w0 * b0 + w1 * b1) >> OwnZoomFixed<T>::kRowShift);
  }
}

// 1 / 3 in single precision: the third in the cubic's last coefficient.
constexpr float VEK_CUBIC_THIRD = 0.333333343f;

// The coefficients of the difference form at fraction t: those of d1, d2
// and d3.
struct OwnCubicCoefficients {
  float a;
  float b;
  float c;
};

inline OwnCubicCoefficients ownCubicCoefficientsAt(float t) {
  const auto r = ownRoundToType<float>;
  const float a = r(t + 1.0f);
  const float b = r(r(a * t) * 0.5f);
  const float c = r(r(b * r(t - 1.0f)) * VEK_CUBIC_THIRD);
  return {a, b, c};
}

// The cubic through q0..q3 (at -1, 0, 1, 2) with the coefficients of its
// fraction, in the difference form.
inline float ownCubicBy(float q0, float q1, float q2, float q3, float a,
                        float b, float c) {
  const auto r = ownRoundToType<float>;
  const float d1 = r(q1 - q0);
  const float d2 = r(r(q2 - r(2.0f * q1)) + q0);
  const float d3 = r(r(r(q3 - r(3.0f * q2)) + r(3.0f * q1)) - q0);
  return r(r(r(q0 + r(a * d1)) + r(b * d2)) + r(c * d3));
}

inline float ownCubic(float q0, float q1, float q2, float q3, float t) {
  const OwnCubicCoefficients k = ownCubicCoefficientsAt(t);
  return ownCubicBy(q0, q1, q2, q3, k.a, k.b, k.c);
}

// A cubic result as a sample: floored with tolerance and clamped for the
// integer depths.
template <class T>
inline T ownCubicSample(float value) {
  if constexpr (std::is_same_v<T, float>) {
    return value;
  } else {
    // Clamping before truncation floors every value the clamps keep.
    constexpr double kHigh = std::is_same_v<T, uint8_t> ? 255 : 65535;
    const double v =
        ownRoundToType(static_cast<double>(value) + VEK_FLOOR_TOLERANCE);
    return static_cast<T>(v < 0 ? 0 : v > kHigh ? kHigh : v);
  }
}

// The horizontal step of the linear kernels over one source row: per
// destination column i, L samples (lanes when L is 0) blended from the
// pixels at columns[i] and columns[i] + step.
template <int L, class T>
void ownLinearColumns(const T *row, const int *columns, const void *weights,
                      int step, int lanes, int width, OwnLinearRow<T> *out) {
  if constexpr (L != 0) lanes = L;
  if constexpr (std::is_same_v<T, float>) {
    const auto r = ownRoundToType<float>;
    const auto *f = static_cast<const float *>(weights);
    for (int i = 0; i < width; ++i) {
      const float *s = row + columns[i];
      for (int c = 0; c < lanes; ++c) {
        out[i * lanes + c] = r(s[c] + r(f[i] * r(s[c + step] - s[c])));
      }
    }
  } else {
    const auto *w = static_cast<const int16_t *>(weights);
    for (int i = 0; i < width; ++i) {
      const T *s = row + columns[i];
      const uint32_t w0 = static_cast<uint16_t>(w[2 * i]);
      const uint32_t w1 = static_cast<uint16_t>(w[2 * i + 1]);
      for (int c = 0; c < lanes; ++c) {
        out[i * lanes + c] = static_cast<uint16_t>(
            (w1 * s[c + step] + w0 * s[c]) >> OwnZoomFixed<T>::kColumnShift);
      }
    }
  }
}

template <class T>
void ownLinearBlendRow(const OwnLinearRow<T> *b0, const OwnLinearRow<T> *b1,
                       OwnLinearWeight<T> wy, T *dst, int n) {
  for (int k = 0; k < n; ++k)
    dst[k] = ownLinearBlendSample<T>(b0[k], b1[k], wy);
}

// The horizontal step of the cubic kernels over one source row: per
// destination column i, L samples (lanes when L is 0) from the pixels at
// columns[i] - step .. columns[i] + 2 step.
template <int L, class T>
void ownCubicColumns(const T *row, const int *columns, const void *weights,
                     int step, int lanes, int width, float *out) {
  if constexpr (L != 0) lanes = L;
  const auto *f = static_cast<const float *>(weights);
  for (int i = 0; i < width; ++i) {
    const T *s = row + columns[i];
    for (int c = 0; c < lanes; ++c) {
      out[i * lanes + c] =
          ownCubic(static_cast<float>(s[c - step]), static_cast<float>(s[c]),
                   static_cast<float>(s[c + step]),
                   static_cast<float>(s[c + 2 * step]), f[i]);
    }
  }
}

template <class T>
void ownCubicBlendRow(const float *const rows[4], float t, T *dst, int n) {
  for (int k = 0; k < n; ++k) {
    dst[k] = ownCubicSample<T>(
        ownCubic(rows[0][k], rows[1][k], rows[2][k], rows[3][k], t));
  }
}

template <class T>
using VekZoomLinearRows = void (*)(const OwnLinearRow<T> *b0,
                                   const OwnLinearRow<T> *b1,
                                   OwnLinearWeight<T> wy, T *dst, int n);
template <class T>
using VekZoomCubicRows = void (*)(const float *const rows[4], float t, T *dst,
                                  int n);

// Two destination rows of one window, at the fractions t0 and t1: the
// window's differences serve both.
template <class T>
void ownCubicBlendRowPair(const float *const rows[4], float t0, float t1,
                          T *dst0, T *dst1, int n) {
  ownCubicBlendRow<T>(rows, t0, dst0, n);
  ownCubicBlendRow<T>(rows, t1, dst1, n);
}

template <class T>
using VekZoomCubicRowPairs = void (*)(const float *const rows[4], float t0,
                                      float t1, T *dst0, T *dst1, int n);

// Column weights take 4 bytes a column: a pair of Q14 shorts or a float.
constexpr int kColumnWeightBytes = 4;

// A stretch of one source row that a horizontal step reads: `width`
// destination columns from column `first` on, whose column entries count
// from `row`, and how many samples may be read from `row` (wider levels
// read a little past a pixel).
template <class T>
struct VekZoomSpan {
  const T *row;
  int first;
  int width;
  int rowSamples;
};

// The spans of one source row, left to right, with the column entries and
// weights of destination column 0: a whole untiled row is one span, a tiled
// one a span per run of its tiles.
template <class T>
struct VekZoomSpans {
  const VekZoomSpan<T> *spans;
  int count;
  const int *columns;
  const void *weights;
};

// The horizontal steps of pixels of L samples at a step of L over the spans
// of a row, writing from destination column 0 of out.
template <class T>
using VekZoomColumnRows = void (*)(const VekZoomSpans<T> &spans,
                                   OwnLinearRow<T> *out);

// A level's step of one span (the row, its column entries and weights from
// its first column, its width and readable samples) run over every span of
// a row in one call, so that a row cut into many runs costs one call.
template <int L, class T,
          void (*Step)(const T *row, const int *columns, const void *weights,
                       int width, int rowSamples, OwnLinearRow<T> *out)>
void ownLinearSpans(const VekZoomSpans<T> &s, OwnLinearRow<T> *out) {
  const auto *weights = static_cast<const char *>(s.weights);
  for (int k = 0; k < s.count; ++k) {
    const VekZoomSpan<T> &span = s.spans[k];
    Step(span.row, s.columns + span.first,
         weights + intptr_t{span.first} * kColumnWeightBytes, span.width,
         span.rowSamples, out + intptr_t{span.first} * L);
  }
}

// The cubic coefficients of a call's destination columns, computed once
// from their fractions: column i's at a[i], b[i] and c[i].
struct VekCubicColumns {
  const float *a;
  const float *b;
  const float *c;
};

inline VekCubicColumns ownCubicColumnsFrom(const VekCubicColumns &k,
                                           int first) {
  if (k.a == nullptr) return k;  // a call that is not cubic has none
  return {k.a + first, k.b + first, k.c + first};
}

// The horizontal cubic steps of pixels of L samples at a step of L, by the
// columns' coefficients: the row, the column table, the width and how many
// samples from the row's start may be read.
template <class T>
using VekZoomCubicColumnRows = void (*)(const T *row, const int *columns,
                                        const VekCubicColumns &k, int width,
                                        int rowSamples, float *out);

template <int L, class T>
void ownCubicColumnsPacked(const T *row, const int *columns,
                           const VekCubicColumns &k, int width, int,
                           float *out) {
  for (int i = 0; i < width; ++i) {
    const T *s = row + columns[i];
    for (int c = 0; c < L; ++c) {
      out[i * L + c] =
          ownCubicBy(static_cast<float>(s[c - L]), static_cast<float>(s[c]),
                     static_cast<float>(s[c + L]),
                     static_cast<float>(s[c + 2 * L]), k.a[i], k.b[i], k.c[i]);
    }
  }
}

template <int L, class T>
void ownLinearColumnsPacked(const T *row, const int *columns,
                            const void *weights, int width, int,
                            OwnLinearRow<T> *out) {
  ownLinearColumns<L>(row, columns, weights, L, L, width, out);
}

// The vertical steps by depth, for destination rows whose samples are
// contiguous and unmasked, and the horizontal linear steps of packed
// one- and three-sample pixels.
struct VekZoomRowKernels {
  VekZoomColumnRows<uint8_t> columns8u[2];  // 1 and 3 samples per pixel
  VekZoomColumnRows<float> columns32f[2];
  VekZoomCubicColumnRows<uint8_t> cubicColumns8u[2];  // 1 and 3 samples
  VekZoomLinearRows<uint8_t> linear8u;
  VekZoomLinearRows<uint16_t> linear16u;
  VekZoomLinearRows<float> linear32f;
  VekZoomCubicRows<uint8_t> cubic8u;
  VekZoomCubicRowPairs<uint8_t> cubicPairs8u;
  VekZoomCubicRows<uint16_t> cubic16u;
  VekZoomCubicRows<float> cubic32f;
};

#endif
