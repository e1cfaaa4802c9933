// AVX2 row steps of the zoom: the SSE2 steps on 256-bit registers, giving
// the scalar rows' results to the bit. Built for 64-bit hosts only, where
// the scalar code computes in SSE registers.
#include <immintrin.h>

#include <cstring>

#include "scale/ownzoom.h"

namespace {

__m256i ownLoad(const void *p) {
  return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}

// Sixteen Q14 blends of 16-bit rows as 32-bit sums, lane by lane.
void ownMaddRows(__m256i a0, __m256i a1, __m256i w, __m256i *lo, __m256i *hi) {
  *lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(a0, a1), w);
  *hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(a0, a1), w);
}

// How many of width columns a step may take when it reads `reach` samples
// from each column entry: the columns are in ascending order.
int ownColumnsWithin(const int *columns, int width, int reach, int rowSamples) {
  int count = width;
  while (count > 0 && columns[count - 1] + reach > rowSamples) --count;
  return count;
}

// Columns i and i + 1 of three-sample 8-bit pixels, one per 128-bit lane:
// per lane the three sums of the pixel and its right neighbour, and a fourth
// that the next column's store overwrites.
__m256i ownColumns8u3(const uint8_t *row, const int *columns, const int16_t *w,
                      int i) {
  const __m128i first =
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + columns[i]));
  const __m128i second =
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + columns[i + 1]));
  const __m256i v = _mm256_set_m128i(second, first);
  const __m256i pairs = _mm256_unpacklo_epi8(
      _mm256_unpacklo_epi8(v, _mm256_srli_si256(v, 3)), _mm256_setzero_si256());
  int32_t weights[2];
  std::memcpy(weights, w + 2 * i, sizeof weights);
  const __m256i pair =
      _mm256_set_m128i(_mm_set1_epi32(weights[1]), _mm_set1_epi32(weights[0]));
  return _mm256_srli_epi32(_mm256_madd_epi16(pairs, pair), 8);
}

// Three-sample 8-bit pixels, four columns at a time; each column reads 8
// samples from its entry and writes 4 results, the last of which the next
// column overwrites (the row buffers hold one sample more than a row).
void ownLinearColumns8u3Avx2(const uint8_t *row, const int *columns,
                             const void *weights, int width, int rowSamples,
                             uint16_t *out) {
  const auto *w = static_cast<const int16_t *>(weights);
  const int wide = ownColumnsWithin(columns, width, 8, rowSamples);
  int i = 0;
  for (; i + 4 <= wide; i += 4) {
    // Lane 0: columns i, i + 2; lane 1: columns i + 1, i + 3.
    const __m256i words =
        _mm256_packs_epi32(ownColumns8u3(row, columns, w, i),
                           ownColumns8u3(row, columns, w, i + 2));
    const __m128i even = _mm256_castsi256_si128(words);
    const __m128i odd = _mm256_extracti128_si256(words, 1);
    uint16_t *at = out + 3 * i;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(at), even);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(at + 3), odd);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(at + 6),
                     _mm_unpackhi_epi64(even, even));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(at + 9),
                     _mm_unpackhi_epi64(odd, odd));
  }
  ownLinearColumns<3>(row, columns + i, w + 2 * i, 3, 3, width - i,
                      out + 3 * i);
}

void ownLinearRows8uAvx2(const uint16_t *b0, const uint16_t *b1, int wy,
                         uint8_t *dst, int n) {
  const __m256i w = _mm256_set1_epi32(static_cast<int>(
      (static_cast<uint32_t>(wy) << 16) | static_cast<uint32_t>(16384 - wy)));
  int k = 0;
  for (; k + 32 <= n; k += 32) {
    __m256i lo, hi, lo2, hi2;
    ownMaddRows(ownLoad(b0 + k), ownLoad(b1 + k), w, &lo, &hi);
    ownMaddRows(ownLoad(b0 + k + 16), ownLoad(b1 + k + 16), w, &lo2, &hi2);
    // The unpacks and packs stay within 128-bit lanes, so the packs give
    // the samples of each register in order.
    const __m256i first = _mm256_packs_epi32(_mm256_srli_epi32(lo, 20),
                                             _mm256_srli_epi32(hi, 20));
    const __m256i second = _mm256_packs_epi32(_mm256_srli_epi32(lo2, 20),
                                              _mm256_srli_epi32(hi2, 20));
    const __m256i bytes = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(first, second), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k), bytes);
  }
  ownLinearBlendRow<uint8_t>(b0 + k, b1 + k, wy, dst + k, n - k);
}

void ownLinearRows16uAvx2(const uint16_t *b0, const uint16_t *b1, int wy,
                          uint16_t *dst, int n) {
  const __m256i w0 = _mm256_set1_epi16(static_cast<short>(16384 - wy));
  const __m256i w1 = _mm256_set1_epi16(static_cast<short>(wy));
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m256i a0 = ownLoad(b0 + k);
    const __m256i a1 = ownLoad(b1 + k);
    const __m256i low0 = _mm256_mullo_epi16(a0, w0);
    const __m256i high0 = _mm256_mulhi_epu16(a0, w0);
    const __m256i low1 = _mm256_mullo_epi16(a1, w1);
    const __m256i high1 = _mm256_mulhi_epu16(a1, w1);
    const __m256i lo =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(low0, high0),
                                           _mm256_unpacklo_epi16(low1, high1)),
                          14);
    const __m256i hi =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(low0, high0),
                                           _mm256_unpackhi_epi16(low1, high1)),
                          14);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k),
                        _mm256_packus_epi32(lo, hi));
  }
  ownLinearBlendRow<uint16_t>(b0 + k, b1 + k, wy, dst + k, n - k);
}

void ownLinearRows32fAvx2(const float *b0, const float *b1, float fy,
                          float *dst, int n) {
  const __m256 w0 = _mm256_set1_ps(1 - fy);
  const __m256 w1 = _mm256_set1_ps(fy);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(w0, _mm256_loadu_ps(b0 + k)),
                                   _mm256_mul_ps(w1, _mm256_loadu_ps(b1 + k)));
    _mm256_storeu_ps(dst + k, v);
  }
  ownLinearBlendRow<float>(b0 + k, b1 + k, fy, dst + k, n - k);
}

__m256 ownCubic8(const float *const rows[4], int k, __m256 a, __m256 b,
                 __m256 c) {
  const __m256 q0 = _mm256_loadu_ps(rows[0] + k);
  const __m256 q1 = _mm256_loadu_ps(rows[1] + k);
  const __m256 q2 = _mm256_loadu_ps(rows[2] + k);
  const __m256 q3 = _mm256_loadu_ps(rows[3] + k);
  const __m256 two = _mm256_set1_ps(2.0f);
  const __m256 three = _mm256_set1_ps(3.0f);
  const __m256 d1 = _mm256_sub_ps(q1, q0);
  const __m256 d2 =
      _mm256_add_ps(_mm256_sub_ps(q2, _mm256_mul_ps(two, q1)), q0);
  const __m256 d3 =
      _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(q3, _mm256_mul_ps(three, q2)),
                                  _mm256_mul_ps(three, q1)),
                    q0);
  return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(q0, _mm256_mul_ps(a, d1)),
                                     _mm256_mul_ps(b, d2)),
                       _mm256_mul_ps(c, d3));
}

void ownCubicCoefficients(float t, __m256 *a, __m256 *b, __m256 *c) {
  const float ta = t + 1.0f;
  const float tb = ta * t * 0.5f;
  const float tc = tb * (t - 1.0f) * 0.333333343f;
  *a = _mm256_set1_ps(ta);
  *b = _mm256_set1_ps(tb);
  *c = _mm256_set1_ps(tc);
}

// Eight cubic values as integers: + 0.00001 in double precision, clamped to
// 0..high, truncated (which floors what the clamps keep).
__m256i ownCubicIntegers(__m256 v, double high) {
  const __m256d tolerance = _mm256_set1_pd(0.00001);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d top = _mm256_set1_pd(high);
  auto convert = [&](__m128 f) {
    __m256d d = _mm256_add_pd(_mm256_cvtps_pd(f), tolerance);
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(d, zero), top));
  };
  return _mm256_set_m128i(convert(_mm256_extractf128_ps(v, 1)),
                          convert(_mm256_castps256_ps128(v)));
}

void ownCubicRows8uAvx2(const float *const rows[4], float t, uint8_t *dst,
                        int n) {
  __m256 a, b, c;
  ownCubicCoefficients(t, &a, &b, &c);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i ints = ownCubicIntegers(ownCubic8(rows, k, a, b, c), 255);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(ints),
                                          _mm256_extracti128_si256(ints, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + k),
                     _mm_packus_epi16(words, words));
  }
  const float *const tail[4] = {rows[0] + k, rows[1] + k, rows[2] + k,
                                rows[3] + k};
  ownCubicBlendRow<uint8_t>(tail, t, dst + k, n - k);
}

void ownCubicRows16uAvx2(const float *const rows[4], float t, uint16_t *dst,
                         int n) {
  __m256 a, b, c;
  ownCubicCoefficients(t, &a, &b, &c);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i ints = ownCubicIntegers(ownCubic8(rows, k, a, b, c), 65535);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k),
                     _mm_packus_epi32(_mm256_castsi256_si128(ints),
                                      _mm256_extracti128_si256(ints, 1)));
  }
  const float *const tail[4] = {rows[0] + k, rows[1] + k, rows[2] + k,
                                rows[3] + k};
  ownCubicBlendRow<uint16_t>(tail, t, dst + k, n - k);
}

void ownCubicRows32fAvx2(const float *const rows[4], float t, float *dst,
                         int n) {
  __m256 a, b, c;
  ownCubicCoefficients(t, &a, &b, &c);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    _mm256_storeu_ps(dst + k, ownCubic8(rows, k, a, b, c));
  }
  const float *const tail[4] = {rows[0] + k, rows[1] + k, rows[2] + k,
                                rows[3] + k};
  ownCubicBlendRow<float>(tail, t, dst + k, n - k);
}

}  // namespace

void ownFillZoomAvx2(VekZoomKernels *table) {
  table->rows.columns8u[1] = ownLinearColumns8u3Avx2;
  table->rows.linear8u = ownLinearRows8uAvx2;
  table->rows.linear16u = ownLinearRows16uAvx2;
  table->rows.linear32f = ownLinearRows32fAvx2;
  table->rows.cubic8u = ownCubicRows8uAvx2;
  table->rows.cubic16u = ownCubicRows16uAvx2;
  table->rows.cubic32f = ownCubicRows32fAvx2;
}
