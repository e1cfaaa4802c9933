// AVX2 row kernels of decimation for 8-bit and float samples, eight samples
// at a time; the scalar kernels finish each row.
#include <immintrin.h>

#include "scale/owndecimrows.h"

namespace {

__m256 ownLoad8(const uint8_t *p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))));
}

__m256 ownLoad8(const float *p) { return _mm256_loadu_ps(p); }

// Eight truncated values stored as bytes, saturated.
void ownStore8(uint8_t *p, __m256 v) {
  const __m256i i = _mm256_cvttps_epi32(v);
  const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(i),
                                    _mm256_extracti128_si256(i, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(w, w));
}

void ownStore8(float *p, __m256 v) { _mm256_storeu_ps(p, v); }

template <typename T>
void ownWeighAvx2(float *sums, const T *row, int count, float w, bool start) {
  const __m256 weight = _mm256_set1_ps(w);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 v = _mm256_mul_ps(ownLoad8(row + i), weight);
    _mm256_storeu_ps(sums + i,
                     start ? v : _mm256_add_ps(_mm256_loadu_ps(sums + i), v));
  }
  ownWeighSamples(sums + i, row + i, count - i, w, start);
}

template <typename T>
void ownLinearAvx2(T *out, const float *upper, const float *lower, int count,
                   float w0, float w1) {
  const __m256 a = _mm256_set1_ps(w0);
  const __m256 b = _mm256_set1_ps(w1);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    ownStore8(out + i,
              _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(lower + i), b),
                            _mm256_mul_ps(a, _mm256_loadu_ps(upper + i))));
  }
  ownLinearSamples(out + i, upper + i, lower + i, count - i, w0, w1);
}

template <typename T>
void ownCubicAvx2(T *out, const float *const *rows, int count, const float *w) {
  const __m256 w0 = _mm256_set1_ps(w[0]);
  const __m256 w1 = _mm256_set1_ps(w[1]);
  const __m256 w2 = _mm256_set1_ps(w[2]);
  const __m256 w3 = _mm256_set1_ps(w[3]);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256 v = _mm256_mul_ps(w0, _mm256_loadu_ps(rows[0] + i));
    v = _mm256_add_ps(v, _mm256_mul_ps(w1, _mm256_loadu_ps(rows[1] + i)));
    v = _mm256_add_ps(v, _mm256_mul_ps(w2, _mm256_loadu_ps(rows[2] + i)));
    v = _mm256_add_ps(v, _mm256_mul_ps(w3, _mm256_loadu_ps(rows[3] + i)));
    if constexpr (sizeof(T) == 1) {
      // The clamp of the scalar kernel before its conversion: [-1, 65536].
      v = _mm256_max_ps(_mm256_set1_ps(-1.0f),
                        _mm256_min_ps(v, _mm256_set1_ps(65536.0f)));
    }
    ownStore8(out + i, v);
  }
  const float *const rest[4] = {rows[0] + i, rows[1] + i, rows[2] + i,
                                rows[3] + i};
  ownCubicSamples(out + i, rest, count - i, w);
}

}  // namespace

void ownFillDecimRowsAvx2(VekDecimRows *rows) {
  rows->bytes = {ownWeighAvx2<uint8_t>, ownLinearAvx2<uint8_t>,
                 ownCubicAvx2<uint8_t>};
  rows->floats = {ownWeighAvx2<float>, ownLinearAvx2<float>,
                  ownCubicAvx2<float>};
}
