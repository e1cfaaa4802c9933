// Vector row kernels of decimation, written once over the vector operations
// that each instruction-set file supplies and compiled with that file's
// flags (internal linkage keeps the copies apart). The kernels of
// three-sample pixels and of linear taps keep to 128-bit registers at every
// level. Every result is the scalar kernels' to the bit; row tails go
// through the scalar kernels.
#ifndef VEK_OWNDECIMSIMD_H
#define VEK_OWNDECIMSIMD_H

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "scale/owndecimrows.h"

namespace {

// V supplies the register R of kCount floats and its operations: load
// (bytes or floats, widened to floats), store (truncated and saturated for
// bytes), set1, add, sub, mul, min and max.

template <class V, typename T>
void ownWeighSimd(float *sums, const T *row, int count, float w, bool start) {
  const typename V::R weight = V::set1(w);
  int i = 0;
  for (; i + V::kCount <= count; i += V::kCount) {
    const typename V::R v = V::mul(V::load(row + i), weight);
    V::store(sums + i, start ? v : V::add(V::load(sums + i), v));
  }
  ownWeighSamples(sums + i, row + i, count - i, w, start);
}

template <class V, typename T>
void ownBlendSimd(float *out, const T *upper, const T *lower, int count,
                  float w0, float w1) {
  const typename V::R a = V::set1(w0);
  const typename V::R b = V::set1(w1);
  int i = 0;
  for (; i + V::kCount <= count; i += V::kCount) {
    V::store(out + i, V::add(V::mul(V::load(lower + i), b),
                             V::mul(V::load(upper + i), a)));
  }
  ownBlendSamples(out + i, upper + i, lower + i, count - i, w0, w1);
}

template <class V, typename T>
void ownCubicSimd(T *out, const float *const *rows, int count, const float *w) {
  using R = typename V::R;
  const R w0 = V::set1(w[0]);
  const R w1 = V::set1(w[1]);
  const R w2 = V::set1(w[2]);
  int i = 0;
  for (; i + V::kCount <= count; i += V::kCount) {
    const R nearest = V::load(rows[0] + i);
    auto along = [&](const float *row, R weight) {
      return V::mul(weight, V::sub(V::load(row + i), nearest));
    };
    R v = V::add(along(rows[1], w0), along(rows[2], w1));
    v = V::add(nearest, V::add(v, along(rows[3], w2)));
    if constexpr (sizeof(T) == 1) {
      // The clamp of the scalar kernel before its conversion: [-1, 65536].
      v = V::max(V::set1(-1.0f), V::min(v, V::set1(65536.0f)));
    }
    V::store(out + i, v);
  }
  const float *const rest[4] = {rows[0] + i, rows[1] + i, rows[2] + i,
                                rows[3] + i};
  ownCubicSamples(out + i, rest, count - i, w);
}

// Four truncated values stored as bytes, saturated (the callers' values lie
// in range or are clamped as the scalar kernels clamp them).
void ownStore4(uint8_t *p, __m128 v) {
  const __m128i i = _mm_cvttps_epi32(v);
  const __m128i w = _mm_packs_epi32(i, i);
  const int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
  __builtin_memcpy(p, &word, 4);
}

void ownStore4(float *p, __m128 v) { _mm_storeu_ps(p, v); }

// Three rounded samples from the first three lanes.
void ownStore3(uint8_t *p, __m128 v) {
  const __m128i i = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
  const __m128i w = _mm_packs_epi32(i, i);
  const int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
  __builtin_memcpy(p, &word, 3);
}

void ownStore3(float *p, __m128 v) {
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, v);
  __builtin_memcpy(p, lanes, 3 * sizeof(float));
}

// The three channels of a pixel in lanes 0..2; lane 3 goes along unused.
template <typename T>
void ownSuper3Vector(T *out, const float *sums, const VekBoxShare *shares,
                     int n, int width, float firstWeight, float k) {
  __m128 sum = _mm_mul_ps(_mm_loadu_ps(sums), _mm_set1_ps(firstWeight));
  const __m128 factor = _mm_set1_ps(k);
  int d = 0;
  for (int p = 1; p < n && d < width; ++p) {
    const VekBoxShare &share = shares[p];
    const __m128 column = _mm_loadu_ps(sums + 3 * p);
    sum = _mm_add_ps(sum, _mm_mul_ps(column, _mm_set1_ps(share.current)));
    if (!share.ends) continue;
    ownStore3(out + 3 * d, _mm_mul_ps(sum, factor));
    sum = share.next < 0.0f ? _mm_setzero_ps()
                            : _mm_mul_ps(column, _mm_set1_ps(share.next));
    ++d;
  }
  if (d < width) ownStore3(out + 3 * d, _mm_mul_ps(sum, factor));
}

template <typename T>
void ownAcross3Vector(T *out, const float *v, ptrdiff_t origin,
                      const ptrdiff_t *offsets, const VekLinearWeights *weights,
                      int n, ptrdiff_t sps) {
  if (n <= 0) return;
  // Four lanes where a pixel follows: the fourth is its first sample, read
  // from its blends and written again next. The last pixel's fourth lane
  // would lie past the blends: the scalar kernel makes it.
  for (int i = 0; i + 1 < n; ++i) {
    const float *at = v + (offsets[i] - origin);
    ownStore4(
        out + 3 * i,
        _mm_add_ps(
            _mm_mul_ps(_mm_set1_ps(weights[i].w1), _mm_loadu_ps(at + sps)),
            _mm_mul_ps(_mm_set1_ps(weights[i].w0), _mm_loadu_ps(at))));
  }
  ownAcross3Samples(out + 3 * (n - 1), v, origin, offsets + n - 1,
                    weights + n - 1, 1, sps);
}

// Four taps at a time: their samples gathered into lanes, their weights
// split from the pairs.
template <typename T>
void ownAcross1Vector(T *out, const float *v, ptrdiff_t origin,
                      const ptrdiff_t *offsets, const VekLinearWeights *weights,
                      int n, ptrdiff_t sps) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const float *a0 = v + (offsets[i] - origin);
    const float *a1 = v + (offsets[i + 1] - origin);
    const float *a2 = v + (offsets[i + 2] - origin);
    const float *a3 = v + (offsets[i + 3] - origin);
    const __m128 low = _mm_setr_ps(a0[0], a1[0], a2[0], a3[0]);
    const __m128 high = _mm_setr_ps(a0[sps], a1[sps], a2[sps], a3[sps]);
    const __m128 p = _mm_loadu_ps(&weights[i].w0);
    const __m128 q = _mm_loadu_ps(&weights[i + 2].w0);
    const __m128 w0 = _mm_shuffle_ps(p, q, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 w1 = _mm_shuffle_ps(p, q, _MM_SHUFFLE(3, 1, 3, 1));
    ownStore4(out + i, _mm_add_ps(_mm_mul_ps(w1, high), _mm_mul_ps(w0, low)));
  }
  ownAcross1Samples(out + i, v, origin, offsets + i, weights + i, n - i, sps);
}

// The row kernels of 8-bit and float samples over V.
template <class V, typename T>
VekDecimRowsOf<T> ownSimdRowsOf() {
  return {ownWeighSimd<V, T>, ownBlendSimd<V, T>,  ownCubicSimd<V, T>,
          ownSuper3Vector<T>, ownAcross3Vector<T>, ownAcross1Vector<T>};
}

}  // namespace

#endif
