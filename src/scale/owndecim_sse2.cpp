// SSE2 row kernels of decimation for 8-bit and float samples, four samples
// at a time; the scalar kernels finish each row.
#include <emmintrin.h>

#include "scale/owndecimrows.h"

namespace {

// Four samples as floats.
__m128 ownLoad4(const uint8_t *p) {
  int32_t word;
  __builtin_memcpy(&word, p, 4);
  const __m128i bytes = _mm_cvtsi32_si128(word);
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(
      _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

__m128 ownLoad4(const float *p) { return _mm_loadu_ps(p); }

// Four truncated values stored as bytes, saturated (the callers' values lie
// in range or are clamped as the scalar kernels clamp them).
void ownStore4(uint8_t *p, __m128 v) {
  const __m128i i = _mm_cvttps_epi32(v);
  const __m128i w = _mm_packs_epi32(i, i);
  const int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
  __builtin_memcpy(p, &word, 4);
}

void ownStore4(float *p, __m128 v) { _mm_storeu_ps(p, v); }

template <typename T>
void ownWeighSse2(float *sums, const T *row, int count, float w, bool start) {
  const __m128 weight = _mm_set1_ps(w);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 v = _mm_mul_ps(ownLoad4(row + i), weight);
    _mm_storeu_ps(sums + i, start ? v : _mm_add_ps(_mm_loadu_ps(sums + i), v));
  }
  ownWeighSamples(sums + i, row + i, count - i, w, start);
}

template <typename T>
void ownBlendSse2(float *out, const T *upper, const T *lower, int count,
                  float w0, float w1) {
  const auto a = _mm_set1_ps(w0);
  const auto b = _mm_set1_ps(w1);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(ownLoad4(lower + i), b),
                                      _mm_mul_ps(ownLoad4(upper + i), a)));
  }
  ownBlendSamples(out + i, upper + i, lower + i, count - i, w0, w1);
}

// The clamp of the scalar kernel before its conversion: [-1, 65536].
__m128 ownCubicRange(__m128 v) {
  return _mm_max_ps(_mm_set1_ps(-1.0f), _mm_min_ps(v, _mm_set1_ps(65536.0f)));
}

template <typename T>
void ownCubicSse2(T *out, const float *const *rows, int count, const float *w) {
  const __m128 w0 = _mm_set1_ps(w[0]);
  const __m128 w1 = _mm_set1_ps(w[1]);
  const __m128 w2 = _mm_set1_ps(w[2]);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 q1 = _mm_loadu_ps(rows[1] + i);
    auto along = [&](const float *row, __m128 weight) {
      return _mm_mul_ps(weight, _mm_sub_ps(_mm_loadu_ps(row + i), q1));
    };
    __m128 v = _mm_add_ps(along(rows[0], w0), along(rows[2], w1));
    v = _mm_add_ps(q1, _mm_add_ps(v, along(rows[3], w2)));
    if constexpr (sizeof(T) == 1) v = ownCubicRange(v);
    ownStore4(out + i, v);
  }
  const float *const rest[4] = {rows[0] + i, rows[1] + i, rows[2] + i,
                                rows[3] + i};
  ownCubicSamples(out + i, rest, count - i, w);
}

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

void ownStoreTruncated4(uint8_t *p, __m128 v) {
  const __m128i i = _mm_cvttps_epi32(v);
  const __m128i w = _mm_packs_epi32(i, i);
  const int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
  __builtin_memcpy(p, &word, 4);
}

void ownStoreTruncated4(float *p, __m128 v) { _mm_storeu_ps(p, v); }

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
    ownStoreTruncated4(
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

// Four outputs from eight samples; the last group is left to the scalar
// kernel, so that nothing past in[2 (count - 1)] is read.
void ownEveryOtherSse2(float *out, const float *in, int count) {
  int i = 0;
  for (; i + 4 < count; i += 4) {
    const __m128 a = _mm_loadu_ps(in + 2 * i);
    const __m128 b = _mm_loadu_ps(in + 2 * i + 4);
    _mm_storeu_ps(out + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
  }
  ownEveryOtherSamples(out + i, in + 2 * i, count - i);
}

}  // namespace

void ownFillDecimRowsSse2(VekDecimRows *rows) {
  rows->everyOther = ownEveryOtherSse2;
  rows->bytes = {ownWeighSse2<uint8_t>,     ownBlendSse2<uint8_t>,
                 ownCubicSse2<uint8_t>,     ownSuper3Vector<uint8_t>,
                 ownAcross3Vector<uint8_t>, ownAcross1Vector<uint8_t>};
  rows->floats = {ownWeighSse2<float>,     ownBlendSse2<float>,
                  ownCubicSse2<float>,     ownSuper3Vector<float>,
                  ownAcross3Vector<float>, ownAcross1Vector<float>};
}
