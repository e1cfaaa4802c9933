// SSE2 row steps of the zoom: the vertical linear and cubic steps over
// contiguous samples, giving the scalar rows' results to the bit (the scalar
// float steps round every operation, x87 ones included).
#include <emmintrin.h>

#include <cstring>

#include "scale/ownzoom.h"

namespace {

__m128i ownLoad(const void *p) {
  return _mm_loadu_si128(static_cast<const __m128i *>(p));
}

// Eight Q14 blends of 16-bit rows as 32-bit sums in two registers.
void ownMaddRows(__m128i a0, __m128i a1, __m128i w, __m128i *lo, __m128i *hi) {
  *lo = _mm_madd_epi16(_mm_unpacklo_epi16(a0, a1), w);
  *hi = _mm_madd_epi16(_mm_unpackhi_epi16(a0, a1), w);
}

// Rows of 8-bit results: the 6-fraction-bit rows (at most 16320) and the
// Q14 weights both fit signed 16 bits, so one multiply-add makes each sum.
void ownLinearRows8uSse2(const uint16_t *b0, const uint16_t *b1, int wy,
                         uint8_t *dst, int n) {
  const __m128i w =
      _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(wy) << 16) |
                                      static_cast<uint32_t>(kZoomOne - wy)));
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    __m128i lo, hi, lo2, hi2;
    ownMaddRows(ownLoad(b0 + k), ownLoad(b1 + k), w, &lo, &hi);
    ownMaddRows(ownLoad(b0 + k + 8), ownLoad(b1 + k + 8), w, &lo2, &hi2);
    const __m128i first =
        _mm_packs_epi32(_mm_srli_epi32(lo, 20), _mm_srli_epi32(hi, 20));
    const __m128i second =
        _mm_packs_epi32(_mm_srli_epi32(lo2, 20), _mm_srli_epi32(hi2, 20));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k),
                     _mm_packus_epi16(first, second));
  }
  ownLinearBlendRow<uint8_t>(b0 + k, b1 + k, wy, dst + k, n - k);
}

// How many of width columns a wider step may take when it reads `reach`
// samples from each column entry: the columns are in ascending order.
int ownColumnsWithin(const int *columns, int width, int reach, int rowSamples) {
  int count = width;
  while (count > 0 && columns[count - 1] + reach > rowSamples) --count;
  return count;
}

// A column's Q14 pair (1 - f, f) in every 32-bit lane.
__m128i ownPairWeights(const int16_t *w, int i) {
  int32_t pair;
  std::memcpy(&pair, w + 2 * i, sizeof pair);
  return _mm_set1_epi32(pair);
}

// One-sample 8-bit pixels, eight columns at a time: the left and right
// samples of each column as one 16-bit pair, multiplied by its weights.
void ownLinearColumns8u1Sse2(const uint8_t *row, const int *columns,
                             const void *weights, int width, int,
                             uint16_t *out) {
  const auto *w = static_cast<const int16_t *>(weights);
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    int16_t pair[8];
    for (int k = 0; k < 8; ++k) {
      std::memcpy(&pair[k], row + columns[i + k], sizeof pair[k]);
    }
    const __m128i pairs = _mm_set_epi16(pair[7], pair[6], pair[5], pair[4],
                                        pair[3], pair[2], pair[1], pair[0]);
    const __m128i lo =
        _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), ownLoad(w + 2 * i));
    const __m128i hi =
        _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), ownLoad(w + 2 * i + 8));
    _mm_storeu_si128(
        reinterpret_cast<__m128i *>(out + i),
        _mm_packs_epi32(_mm_srli_epi32(lo, 8), _mm_srli_epi32(hi, 8)));
  }
  ownLinearColumns<1>(row, columns + i, w + 2 * i, 1, 1, width - i, out + i);
}

// The three sums of one three-sample 8-bit pixel and its right neighbour,
// and a fourth that the next column's store overwrites.
__m128i ownColumn8u3(const uint8_t *row, const int *columns, const int16_t *w,
                     int i) {
  const __m128i v =
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + columns[i]));
  const __m128i pairs = _mm_unpacklo_epi8(
      _mm_unpacklo_epi8(v, _mm_srli_si128(v, 3)), _mm_setzero_si128());
  return _mm_srli_epi32(_mm_madd_epi16(pairs, ownPairWeights(w, i)), 8);
}

// Three-sample 8-bit pixels, two columns at a time; each column reads 8
// samples from its entry, and writes 4 results, the last of which the next
// column overwrites (the row buffers hold one sample more than a row).
void ownLinearColumns8u3Sse2(const uint8_t *row, const int *columns,
                             const void *weights, int width, int rowSamples,
                             uint16_t *out) {
  const auto *w = static_cast<const int16_t *>(weights);
  const int wide = ownColumnsWithin(columns, width, 8, rowSamples);
  int i = 0;
  for (; i + 2 <= wide; i += 2) {
    const __m128i both = _mm_packs_epi32(ownColumn8u3(row, columns, w, i),
                                         ownColumn8u3(row, columns, w, i + 1));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 3 * i), both);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 3 * i + 3),
                     _mm_unpackhi_epi64(both, both));
  }
  ownLinearColumns<3>(row, columns + i, w + 2 * i, 3, 3, width - i,
                      out + 3 * i);
}

// Unsigned 32-bit values up to 65535 packed to 16 bits: shifted into the
// signed range, packed with saturation that never bites, shifted back.
__m128i ownPackU32(__m128i lo, __m128i hi) {
  const __m128i bias = _mm_set1_epi32(32768);
  return _mm_xor_si128(
      _mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias)),
      _mm_set1_epi16(-32768));
}

// The full 32-bit products of 16-bit rows and a weight.
void ownWideProducts(__m128i a, __m128i w, __m128i *lo, __m128i *hi) {
  const __m128i low = _mm_mullo_epi16(a, w);
  const __m128i high = _mm_mulhi_epu16(a, w);
  *lo = _mm_unpacklo_epi16(low, high);
  *hi = _mm_unpackhi_epi16(low, high);
}

void ownLinearRows16uSse2(const uint16_t *b0, const uint16_t *b1, int wy,
                          uint16_t *dst, int n) {
  const __m128i w0 = _mm_set1_epi16(static_cast<short>(kZoomOne - wy));
  const __m128i w1 = _mm_set1_epi16(static_cast<short>(wy));
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    __m128i lo0, hi0, lo1, hi1;
    ownWideProducts(ownLoad(b0 + k), w0, &lo0, &hi0);
    ownWideProducts(ownLoad(b1 + k), w1, &lo1, &hi1);
    const __m128i lo = _mm_srli_epi32(_mm_add_epi32(lo0, lo1), kZoomShift);
    const __m128i hi = _mm_srli_epi32(_mm_add_epi32(hi0, hi1), kZoomShift);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k), ownPackU32(lo, hi));
  }
  ownLinearBlendRow<uint16_t>(b0 + k, b1 + k, wy, dst + k, n - k);
}

// left + f x (right - left) on four lanes, in the scalar order.
__m128 ownLerp(__m128 l, __m128 r, __m128 f) {
  return _mm_add_ps(l, _mm_mul_ps(f, _mm_sub_ps(r, l)));
}

// The left and right samples of two one-sample float columns.
__m128 ownFloatPairs(const float *row, const int *columns, int i) {
  const __m128i first =
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + columns[i]));
  const __m128i second =
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + columns[i + 1]));
  return _mm_castsi128_ps(_mm_unpacklo_epi64(first, second));
}

// Four one-sample float columns from their pairs (left, right) in order.
void ownPairColumns32f1(__m128 first, __m128 second, const float *f,
                        float *out) {
  const __m128 l = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 r = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
  _mm_storeu_ps(out, ownLerp(l, r, _mm_loadu_ps(f)));
}

// Whether the eight column entries from columns[0] step by two samples: the
// table of a halving step, whose pairs abut. Other tables mostly fail on the
// span of the eight, tested first.
bool ownColumnsAbut(const int *columns) {
  if (columns[7] - columns[0] != 14) return false;
  const __m128i start = _mm_set1_epi32(columns[0]);
  const __m128i low = _mm_cmpeq_epi32(
      ownLoad(columns), _mm_add_epi32(start, _mm_setr_epi32(0, 2, 4, 6)));
  const __m128i high =
      _mm_cmpeq_epi32(ownLoad(columns + 4),
                      _mm_add_epi32(start, _mm_setr_epi32(8, 10, 12, 14)));
  return _mm_movemask_epi8(_mm_and_si128(low, high)) == 0xFFFF;
}

// One-sample float pixels, eight columns at a time: from contiguous samples
// where the pairs abut, else one load per pair.
void ownLinearColumns32f1Sse2(const float *row, const int *columns,
                              const void *weights, int width, int, float *out) {
  const auto *f = static_cast<const float *>(weights);
  auto gathered = [&](int i) {
    ownPairColumns32f1(ownFloatPairs(row, columns, i),
                       ownFloatPairs(row, columns, i + 2), f + i, out + i);
  };
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    if (ownColumnsAbut(columns + i)) {
      const float *s = row + columns[i];
      ownPairColumns32f1(_mm_loadu_ps(s), _mm_loadu_ps(s + 4), f + i, out + i);
      ownPairColumns32f1(_mm_loadu_ps(s + 8), _mm_loadu_ps(s + 12), f + i + 4,
                         out + i + 4);
    } else {
      gathered(i);
      gathered(i + 4);
    }
  }
  if (i + 4 <= width) {
    gathered(i);
    i += 4;
  }
  ownLinearColumns<1>(row, columns + i, f + i, 1, 1, width - i, out + i);
}

// Three-sample float pixels: each column reads 7 samples from its entry and
// writes 4 results, the last of which the next column overwrites.
void ownLinearColumns32f3Sse2(const float *row, const int *columns,
                              const void *weights, int width, int rowSamples,
                              float *out) {
  const auto *f = static_cast<const float *>(weights);
  const int wide = ownColumnsWithin(columns, width, 7, rowSamples);
  int i = 0;
  for (; i < wide; ++i) {
    const float *s = row + columns[i];
    _mm_storeu_ps(out + 3 * i, ownLerp(_mm_loadu_ps(s), _mm_loadu_ps(s + 3),
                                       _mm_set1_ps(f[i])));
  }
  ownLinearColumns<3>(row, columns + i, f + i, 3, 3, width - i, out + 3 * i);
}

void ownLinearRows32fSse2(const float *b0, const float *b1, float fy,
                          float *dst, int n) {
  const __m128 w0 = _mm_set1_ps(1 - fy);
  const __m128 w1 = _mm_set1_ps(fy);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m128 v = _mm_add_ps(_mm_mul_ps(w0, _mm_loadu_ps(b0 + k)),
                                _mm_mul_ps(w1, _mm_loadu_ps(b1 + k)));
    _mm_storeu_ps(dst + k, v);
  }
  ownLinearBlendRow<float>(b0 + k, b1 + k, fy, dst + k, n - k);
}

// Four cubic values of the rows at k, in the scalar order of operations.
__m128 ownCubicOf(__m128 q0, __m128 q1, __m128 q2, __m128 q3, __m128 a,
                  __m128 b, __m128 c) {
  const __m128 two = _mm_set1_ps(2.0f);
  const __m128 three = _mm_set1_ps(3.0f);
  const __m128 d1 = _mm_sub_ps(q1, q0);
  const __m128 d2 = _mm_add_ps(_mm_sub_ps(q2, _mm_mul_ps(two, q1)), q0);
  const __m128 d3 = _mm_sub_ps(
      _mm_add_ps(_mm_sub_ps(q3, _mm_mul_ps(three, q2)), _mm_mul_ps(three, q1)),
      q0);
  return _mm_add_ps(
      _mm_add_ps(_mm_add_ps(q0, _mm_mul_ps(a, d1)), _mm_mul_ps(b, d2)),
      _mm_mul_ps(c, d3));
}

__m128 ownCubic4(const float *const rows[4], int k, __m128 a, __m128 b,
                 __m128 c) {
  return ownCubicOf(_mm_loadu_ps(rows[0] + k), _mm_loadu_ps(rows[1] + k),
                    _mm_loadu_ps(rows[2] + k), _mm_loadu_ps(rows[3] + k), a, b,
                    c);
}

// The row weight's cubic coefficients, as the scalar cubic makes them.
void ownCubicCoefficients(float t, __m128 *a, __m128 *b, __m128 *c) {
  const float ta = t + 1.0f;
  const float tb = ta * t * 0.5f;
  const float tc = tb * (t - 1.0f) * VEK_CUBIC_THIRD;
  *a = _mm_set1_ps(ta);
  *b = _mm_set1_ps(tb);
  *c = _mm_set1_ps(tc);
}

// Four cubic values as integers: + 0.00001 in double precision, clamped to
// 0..high, truncated (which floors what the clamps keep).
__m128i ownCubicIntegers(__m128 v, double high) {
  const __m128d tolerance = _mm_set1_pd(VEK_FLOOR_TOLERANCE);
  const __m128d zero = _mm_setzero_pd();
  const __m128d top = _mm_set1_pd(high);
  auto convert = [&](__m128d d) {
    d = _mm_min_pd(_mm_max_pd(_mm_add_pd(d, tolerance), zero), top);
    return _mm_cvttpd_epi32(d);
  };
  const __m128i low = convert(_mm_cvtps_pd(v));
  const __m128i high4 = convert(_mm_cvtps_pd(_mm_movehl_ps(v, v)));
  return _mm_unpacklo_epi64(low, high4);
}

// The first four 8-bit samples of a register as floats.
__m128 ownBytesToFloats(__m128i bytes) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(
      _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// Three-sample 8-bit pixels: each column reads the 16 samples from one pixel
// left of its entry and writes 4 results, the last of which the next column
// overwrites.
void ownCubicColumns8u3Sse2(const uint8_t *row, const int *columns,
                            const VekCubicColumns &k, int width, int rowSamples,
                            float *out) {
  const int wide = ownColumnsWithin(columns, width, 13, rowSamples);
  int i = 0;
  for (; i < wide; ++i) {
    const __m128i v = ownLoad(row + columns[i] - 3);
    const __m128 q0 = ownBytesToFloats(v);
    const __m128 q1 = ownBytesToFloats(_mm_srli_si128(v, 3));
    const __m128 q2 = ownBytesToFloats(_mm_srli_si128(v, 6));
    const __m128 q3 = ownBytesToFloats(_mm_srli_si128(v, 9));
    _mm_storeu_ps(out + 3 * i,
                  ownCubicOf(q0, q1, q2, q3, _mm_set1_ps(k.a[i]),
                             _mm_set1_ps(k.b[i]), _mm_set1_ps(k.c[i])));
  }
  ownCubicColumnsPacked<3>(row, columns + i, ownCubicColumnsFrom(k, i),
                           width - i, rowSamples, out + 3 * i);
}

void ownCubicRows8uSse2(const float *const rows[4], float t, uint8_t *dst,
                        int n) {
  __m128 a, b, c;
  ownCubicCoefficients(t, &a, &b, &c);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m128i first = ownCubicIntegers(ownCubic4(rows, k, a, b, c), 255);
    const __m128i second =
        ownCubicIntegers(ownCubic4(rows, k + 4, a, b, c), 255);
    const __m128i words = _mm_packs_epi32(first, second);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + k),
                     _mm_packus_epi16(words, words));
  }
  const float *const tail[4] = {rows[0] + k, rows[1] + k, rows[2] + k,
                                rows[3] + k};
  ownCubicBlendRow<uint8_t>(tail, t, dst + k, n - k);
}

void ownCubicRowPairs8uSse2(const float *const rows[4], float t0, float t1,
                            uint8_t *dst0, uint8_t *dst1, int n) {
  ownCubicRows8uSse2(rows, t0, dst0, n);
  ownCubicRows8uSse2(rows, t1, dst1, n);
}

void ownCubicRows16uSse2(const float *const rows[4], float t, uint16_t *dst,
                         int n) {
  __m128 a, b, c;
  ownCubicCoefficients(t, &a, &b, &c);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m128i first = ownCubicIntegers(ownCubic4(rows, k, a, b, c), 65535);
    const __m128i second =
        ownCubicIntegers(ownCubic4(rows, k + 4, a, b, c), 65535);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k),
                     ownPackU32(first, second));
  }
  const float *const tail[4] = {rows[0] + k, rows[1] + k, rows[2] + k,
                                rows[3] + k};
  ownCubicBlendRow<uint16_t>(tail, t, dst + k, n - k);
}

void ownCubicRows32fSse2(const float *const rows[4], float t, float *dst,
                         int n) {
  __m128 a, b, c;
  ownCubicCoefficients(t, &a, &b, &c);
  int k = 0;
  for (; k + 4 <= n; k += 4)
    _mm_storeu_ps(dst + k, ownCubic4(rows, k, a, b, c));
  const float *const tail[4] = {rows[0] + k, rows[1] + k, rows[2] + k,
                                rows[3] + k};
  ownCubicBlendRow<float>(tail, t, dst + k, n - k);
}

}  // namespace

void ownFillZoomSse2(VekZoomKernels *table) {
  table->rows.columns8u[0] =
      ownLinearSpans<1, uint8_t, ownLinearColumns8u1Sse2>;
  table->rows.columns8u[1] =
      ownLinearSpans<3, uint8_t, ownLinearColumns8u3Sse2>;
  table->rows.linear8u = ownLinearRows8uSse2;
  table->rows.linear16u = ownLinearRows16uSse2;
  table->rows.columns32f[0] =
      ownLinearSpans<1, float, ownLinearColumns32f1Sse2>;
  table->rows.columns32f[1] =
      ownLinearSpans<3, float, ownLinearColumns32f3Sse2>;
  table->rows.linear32f = ownLinearRows32fSse2;
  table->rows.cubicColumns8u[1] = ownCubicColumns8u3Sse2;
  table->rows.cubic8u = ownCubicRows8uSse2;
  table->rows.cubicPairs8u = ownCubicRowPairs8uSse2;
  table->rows.cubic16u = ownCubicRows16uSse2;
  table->rows.cubic32f = ownCubicRows32fSse2;
}
