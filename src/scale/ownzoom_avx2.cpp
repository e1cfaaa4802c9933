// AVX2 row steps of the zoom: the SSE2 steps on 256-bit registers, giving
// the scalar rows' results to the bit. Built for 64-bit hosts only, where
// the scalar code computes in SSE registers.
#include <immintrin.h>

#include <algorithm>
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

// Whether the eight column entries from columns[0] step by the distances in
// `steps`: the table of a halving step by two whole pixels.
bool ownColumnsStepBy(const int *columns, __m256i steps) {
  const __m256i want = _mm256_add_epi32(_mm256_set1_epi32(columns[0]), steps);
  const __m256i got =
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(columns));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(got, want)) == -1;
}

__m256i ownStepsOf(int stride) {
  return _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                            _mm256_set1_epi32(stride));
}

// Where each 128-bit lane of the three registers of eight abutting
// three-sample column pairs starts reading: at its first left sample, or
// early enough that its 16 bytes stay within the 48 bytes of the pairs.
constexpr int kPairLaneStart[6] = {0, 7, 14, 24, 31, 32};

// The byte shuffles that spread sample k of the eight pairs (its left byte
// at 6 (k / 3) + k % 3, its right byte 3 further) into 16-bit words.
struct OwnPairShuffles {
  alignas(32) int8_t bytes[3][32];
};

constexpr OwnPairShuffles ownPairShuffles() {
  OwnPairShuffles s{};
  for (int k = 0; k < 24; ++k) {
    const int lane = k / 4;
    const int left = 6 * (k / 3) + k % 3 - kPairLaneStart[lane];
    int8_t *at = s.bytes[k / 8] + 4 * (k % 8);
    at[0] = static_cast<int8_t>(left);
    at[1] = -128;
    at[2] = static_cast<int8_t>(left + 3);
    at[3] = -128;
  }
  return s;
}

constexpr OwnPairShuffles kPairShuffles = ownPairShuffles();

// Samples 8 g .. 8 g + 7 of eight abutting pairs, each as its Q14 blend
// shifted to 6 fraction bits.
__m256i ownAbuttingSums8u3(const uint8_t *s, __m256i columnWeights, int g) {
  const __m128i low = _mm_loadu_si128(
      reinterpret_cast<const __m128i *>(s + kPairLaneStart[2 * g]));
  const __m128i high = _mm_loadu_si128(
      reinterpret_cast<const __m128i *>(s + kPairLaneStart[2 * g + 1]));
  const __m256i pairs = _mm256_shuffle_epi8(
      _mm256_set_m128i(high, low),
      _mm256_load_si256(
          reinterpret_cast<const __m256i *>(kPairShuffles.bytes[g])));
  const __m256i spread = _mm256_setr_epi32(
      (8 * g) / 3, (8 * g + 1) / 3, (8 * g + 2) / 3, (8 * g + 3) / 3,
      (8 * g + 4) / 3, (8 * g + 5) / 3, (8 * g + 6) / 3, (8 * g + 7) / 3);
  const __m256i w = _mm256_permutevar8x32_epi32(columnWeights, spread);
  return _mm256_srli_epi32(_mm256_madd_epi16(pairs, w), 8);
}

// Eight columns whose pairs abut (a halving step): 48 contiguous bytes from
// the first entry, 24 results.
void ownAbuttingColumns8u3(const uint8_t *s, const int16_t *w, uint16_t *out) {
  const __m256i weights = ownLoad(w);
  const __m256i first = ownAbuttingSums8u3(s, weights, 0);
  const __m256i second = ownAbuttingSums8u3(s, weights, 1);
  const __m256i third = ownAbuttingSums8u3(s, weights, 2);
  _mm256_storeu_si256(
      reinterpret_cast<__m256i *>(out),
      _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second),
                               _MM_SHUFFLE(3, 1, 2, 0)));
  const __m256i last = _mm256_permute4x64_epi64(
      _mm256_packs_epi32(third, third), _MM_SHUFFLE(3, 1, 2, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16),
                   _mm256_castsi256_si128(last));
}

// Four columns of three-sample 8-bit pixels; each reads 8 samples from its
// entry and writes 4 results, the last of which the next column overwrites
// (the row buffers hold one sample more than a row).
void ownGatheredColumns8u3(const uint8_t *row, const int *columns,
                           const int16_t *w, int i, uint16_t *out) {
  // Lane 0: columns i, i + 2; lane 1: columns i + 1, i + 3.
  const __m256i words = _mm256_packs_epi32(
      ownColumns8u3(row, columns, w, i), ownColumns8u3(row, columns, w, i + 2));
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

// Three-sample 8-bit pixels: eight columns at a time from contiguous bytes
// where the pairs abut, else four columns at a time.
void ownLinearColumns8u3Avx2(const uint8_t *row, const int *columns,
                             const void *weights, int width, int rowSamples,
                             uint16_t *out) {
  const auto *w = static_cast<const int16_t *>(weights);
  const int wide = ownColumnsWithin(columns, width, 8, rowSamples);
  const __m256i steps = ownStepsOf(6);
  int i = 0;
  while (i + 4 <= wide) {
    if (i + 8 <= width && ownColumnsStepBy(columns + i, steps)) {
      ownAbuttingColumns8u3(row + columns[i], w + 2 * i, out + 3 * i);
      i += 8;
    } else {
      ownGatheredColumns8u3(row, columns, w, i, out);
      i += 4;
    }
  }
  ownLinearColumns<3>(row, columns + i, w + 2 * i, 3, 3, width - i,
                      out + 3 * i);
}

// left + f x (right - left) on eight lanes, in the scalar order.
__m256 ownLerp(__m256 l, __m256 r, __m256 f) {
  return _mm256_add_ps(l, _mm256_mul_ps(f, _mm256_sub_ps(r, l)));
}

// The left and right samples of two one-sample float columns.
__m128 ownFloatPairs(const float *row, const int *columns, int i) {
  const __m128i first =
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + columns[i]));
  const __m128i second =
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + columns[i + 1]));
  return _mm_castsi128_ps(_mm_unpacklo_epi64(first, second));
}

// One-sample float pixels, eight columns at a time: where the pairs abut (a
// halving step) two contiguous loads, else one load per column.
void ownLinearColumns32f1Avx2(const float *row, const int *columns,
                              const void *weights, int width, int, float *out) {
  const auto *f = static_cast<const float *>(weights);
  const __m256i steps = ownStepsOf(2);
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    // Columns i, i + 1, i + 4, i + 5 and i + 2, i + 3, i + 6, i + 7.
    __m256 first, second;
    if (ownColumnsStepBy(columns + i, steps)) {
      const float *s = row + columns[i];
      first = _mm256_loadu2_m128(s + 8, s);
      second = _mm256_loadu2_m128(s + 12, s + 4);
    } else {
      first = _mm256_set_m128(ownFloatPairs(row, columns, i + 4),
                              ownFloatPairs(row, columns, i));
      second = _mm256_set_m128(ownFloatPairs(row, columns, i + 6),
                               ownFloatPairs(row, columns, i + 2));
    }
    const __m256 l = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 r = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
    _mm256_storeu_ps(out + i, ownLerp(l, r, _mm256_loadu_ps(f + i)));
  }
  ownLinearColumns<1>(row, columns + i, f + i, 1, 1, width - i, out + i);
}

void ownLinearRows8uAvx2(const uint16_t *b0, const uint16_t *b1, int wy,
                         uint8_t *dst, int n) {
  const __m256i w =
      _mm256_set1_epi32(static_cast<int>((static_cast<uint32_t>(wy) << 16) |
                                         static_cast<uint32_t>(kZoomOne - wy)));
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
  const __m256i w0 = _mm256_set1_epi16(static_cast<short>(kZoomOne - wy));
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

// Eight cubic values in the scalar order of operations.
// A window's first sample and its three differences.
struct OwnCubicDifferences {
  __m256 q0;
  __m256 d1;
  __m256 d2;
  __m256 d3;
};

OwnCubicDifferences ownCubicDifferencesOf(__m256 q0, __m256 q1, __m256 q2,
                                          __m256 q3) {
  const __m256 two = _mm256_set1_ps(2.0f);
  const __m256 three = _mm256_set1_ps(3.0f);
  const __m256 d1 = _mm256_sub_ps(q1, q0);
  const __m256 d2 =
      _mm256_add_ps(_mm256_sub_ps(q2, _mm256_mul_ps(two, q1)), q0);
  const __m256 d3 =
      _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(q3, _mm256_mul_ps(three, q2)),
                                  _mm256_mul_ps(three, q1)),
                    q0);
  return {q0, d1, d2, d3};
}

__m256 ownCubicBy(const OwnCubicDifferences &d, __m256 a, __m256 b, __m256 c) {
  return _mm256_add_ps(
      _mm256_add_ps(_mm256_add_ps(d.q0, _mm256_mul_ps(a, d.d1)),
                    _mm256_mul_ps(b, d.d2)),
      _mm256_mul_ps(c, d.d3));
}

__m256 ownCubicOf(__m256 q0, __m256 q1, __m256 q2, __m256 q3, __m256 a,
                  __m256 b, __m256 c) {
  return ownCubicBy(ownCubicDifferencesOf(q0, q1, q2, q3), a, b, c);
}

// Four signed byte weights in every 32-bit lane.
constexpr int32_t ownByteTaps(int c0, int c1, int c2, int c3) {
  return static_cast<int32_t>((static_cast<uint32_t>(c0) & 0xff) |
                              (static_cast<uint32_t>(c1) & 0xff) << 8 |
                              (static_cast<uint32_t>(c2) & 0xff) << 16 |
                              (static_cast<uint32_t>(c3) & 0xff) << 24);
}

// The first sample and the differences of windows whose four 8-bit samples
// are the bytes of each 32-bit lane (the three-sample steps; the one-sample
// steps, bound by their gathers, convert the bytes to floats instead). The
// differences of such samples are small integers, which the float differences
// give exactly, so integer multiply-adds give the same values.
OwnCubicDifferences ownByteDifferences(__m256i x) {
  const __m256i ones = _mm256_set1_epi16(1);
  auto taps = [&](int32_t weights) {
    return _mm256_cvtepi32_ps(_mm256_madd_epi16(
        _mm256_maddubs_epi16(x, _mm256_set1_epi32(weights)), ones));
  };
  return {_mm256_cvtepi32_ps(_mm256_and_si256(x, _mm256_set1_epi32(0xff))),
          taps(ownByteTaps(-1, 1, 0, 0)), taps(ownByteTaps(1, -2, 1, 0)),
          taps(ownByteTaps(-1, 3, -3, 1))};
}

__m256 ownByteToFloats(__m256i words, int shift) {
  return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(words, shift),
                                             _mm256_set1_epi32(0xff)));
}

// One-sample 8-bit pixels, eight at a time: each window's four samples
// gathered as one 32-bit word, so that no sample is read that the scalar
// step does not read.
void ownCubicColumns8u1Avx2(const uint8_t *row, const int *columns,
                            const VekCubicColumns &k, int width, int rowSamples,
                            float *out) {
  const auto *base = reinterpret_cast<const int *>(row);
  const VekCubicColumns held = k;
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    const __m256i at =
        _mm256_sub_epi32(ownLoad(columns + i), _mm256_set1_epi32(1));
    const __m256i w = _mm256_i32gather_epi32(base, at, 1);
    _mm256_storeu_ps(
        out + i,
        ownCubicOf(ownByteToFloats(w, 0), ownByteToFloats(w, 8),
                   ownByteToFloats(w, 16), ownByteToFloats(w, 24),
                   _mm256_loadu_ps(held.a + i), _mm256_loadu_ps(held.b + i),
                   _mm256_loadu_ps(held.c + i)));
  }
  ownCubicColumnsPacked<1>(row, columns + i, ownCubicColumnsFrom(k, i),
                           width - i, rowSamples, out + i);
}

// The byte shuffle that gathers the window of sample c of a three-sample
// pixel, loaded from one pixel left of its entry, into 32-bit lane c of
// each 128-bit lane; lane 3 repeats lane 2.
struct OwnWindowShuffle {
  alignas(32) int8_t bytes[32];
};

constexpr OwnWindowShuffle ownWindowShuffle() {
  OwnWindowShuffle s{};
  for (int b = 0; b < 32; ++b) {
    const int c = (b % 16) / 4;
    s.bytes[b] = static_cast<int8_t>(3 * (b % 4) + (c < 2 ? c : 2));
  }
  return s;
}

constexpr OwnWindowShuffle kWindowShuffle = ownWindowShuffle();

// Three-sample 8-bit pixels, two at a time, one per 128-bit lane: each
// reads the 16 samples from one pixel left of its entry and writes 4
// results, the last of which the next pixel overwrites; the last pixel of
// the row, and those whose loads would pass the row, go the scalar way.
void ownCubicColumns8u3Avx2(const uint8_t *row, const int *columns,
                            const VekCubicColumns &k, int width, int rowSamples,
                            float *out) {
  const int wide =
      std::min(ownColumnsWithin(columns, width, 13, rowSamples), width - 1);
  const __m256i pairSpread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i shuffle = _mm256_load_si256(
      reinterpret_cast<const __m256i *>(kWindowShuffle.bytes));
  const VekCubicColumns held = k;
  int i = 0;
  for (; i + 2 <= wide; i += 2) {
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(
            reinterpret_cast<const __m128i *>(row + columns[i] - 3))),
        _mm_loadu_si128(
            reinterpret_cast<const __m128i *>(row + columns[i + 1] - 3)),
        1);
    auto spread = [&](const float *c) {
      return _mm256_permutevar8x32_ps(
          _mm256_castps128_ps256(_mm_castsi128_ps(
              _mm_loadl_epi64(reinterpret_cast<const __m128i *>(c + i)))),
          pairSpread);
    };
    const __m256 r =
        ownCubicBy(ownByteDifferences(_mm256_shuffle_epi8(v, shuffle)),
                   spread(held.a), spread(held.b), spread(held.c));
    _mm_storeu_ps(out + 3 * i, _mm256_castps256_ps128(r));
    _mm_storeu_ps(out + 3 * i + 3, _mm256_extractf128_ps(r, 1));
  }
  ownCubicColumnsPacked<3>(row, columns + i, ownCubicColumnsFrom(k, i),
                           width - i, rowSamples, out + 3 * i);
}

void ownCubicCoefficients(float t, __m256 *a, __m256 *b, __m256 *c) {
  const float ta = t + 1.0f;
  const float tb = ta * t * 0.5f;
  const float tc = tb * (t - 1.0f) * VEK_CUBIC_THIRD;
  *a = _mm256_set1_ps(ta);
  *b = _mm256_set1_ps(tb);
  *c = _mm256_set1_ps(tc);
}

// The smallest float fraction x with x + 0.00001 >= 1: no float lies within
// a double's rounding of 1 - 0.00001, so comparing with it decides as the
// double sum does.
constexpr float kFloorUp = 0x1.fffeb2p-1f;

// Eight cubic values floored with tolerance, as 32-bit integers capped at
// high: the floor, one more where the fraction reaches kFloorUp. The
// fraction v - floor (v) is exact for every v >= 0; every negative value
// stays negative (a conversion out of range gives INT_MIN), and the packs
// that follow saturate those to 0.
__m256i ownCubicIntegers(__m256 v, float high) {
  const __m256 floor = _mm256_floor_ps(v);
  const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(
      _mm256_sub_ps(v, floor), _mm256_set1_ps(kFloorUp), _CMP_GE_OQ));
  const __m256i ints =
      _mm256_cvttps_epi32(_mm256_min_ps(floor, _mm256_set1_ps(high)));
  return _mm256_sub_epi32(ints, up);
}

// The rows' pointers held apart from the destination, which may not alias
// them but the compiler cannot know.
struct OwnCubicWindow {
  const float *q0;
  const float *q1;
  const float *q2;
  const float *q3;
};

__m256 ownCubic8(const OwnCubicWindow &w, int k, __m256 a, __m256 b, __m256 c) {
  return ownCubicOf(_mm256_loadu_ps(w.q0 + k), _mm256_loadu_ps(w.q1 + k),
                    _mm256_loadu_ps(w.q2 + k), _mm256_loadu_ps(w.q3 + k), a, b,
                    c);
}

// Four registers of eight integers as 32 bytes in order (the packs work
// within 128-bit lanes).
__m256i ownPackBytes(__m256i s0, __m256i s1, __m256i s2, __m256i s3) {
  return _mm256_permutevar8x32_epi32(
      _mm256_packus_epi16(_mm256_packs_epi32(s0, s1),
                          _mm256_packs_epi32(s2, s3)),
      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

void ownCubicRows8uAvx2(const float *const rows[4], float t, uint8_t *dst,
                        int n) {
  __m256 a, b, c;
  ownCubicCoefficients(t, &a, &b, &c);
  const OwnCubicWindow w{rows[0], rows[1], rows[2], rows[3]};
  int k = 0;
  for (; k + 32 <= n; k += 32) {
    _mm256_storeu_si256(
        reinterpret_cast<__m256i *>(dst + k),
        ownPackBytes(ownCubicIntegers(ownCubic8(w, k, a, b, c), 255),
                     ownCubicIntegers(ownCubic8(w, k + 8, a, b, c), 255),
                     ownCubicIntegers(ownCubic8(w, k + 16, a, b, c), 255),
                     ownCubicIntegers(ownCubic8(w, k + 24, a, b, c), 255)));
  }
  for (; k + 8 <= n; k += 8) {
    const __m256i ints = ownCubicIntegers(ownCubic8(w, k, a, b, c), 255);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(ints),
                                          _mm256_extracti128_si256(ints, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + k),
                     _mm_packus_epi16(words, words));
  }
  const float *const tail[4] = {rows[0] + k, rows[1] + k, rows[2] + k,
                                rows[3] + k};
  ownCubicBlendRow<uint8_t>(tail, t, dst + k, n - k);
}

// The coefficients of a row fraction.
struct OwnRowCoefficients {
  __m256 a;
  __m256 b;
  __m256 c;
};

OwnRowCoefficients ownRowCoefficients(float t) {
  OwnRowCoefficients k;
  ownCubicCoefficients(t, &k.a, &k.b, &k.c);
  return k;
}

// Eight samples of two rows of one window as integers.
void ownCubicPairIntegers(const OwnCubicWindow &w, int k,
                          const OwnRowCoefficients &k0,
                          const OwnRowCoefficients &k1, __m256i *r0,
                          __m256i *r1) {
  const OwnCubicDifferences d = ownCubicDifferencesOf(
      _mm256_loadu_ps(w.q0 + k), _mm256_loadu_ps(w.q1 + k),
      _mm256_loadu_ps(w.q2 + k), _mm256_loadu_ps(w.q3 + k));
  *r0 = ownCubicIntegers(ownCubicBy(d, k0.a, k0.b, k0.c), 255);
  *r1 = ownCubicIntegers(ownCubicBy(d, k1.a, k1.b, k1.c), 255);
}

void ownCubicRowPairs8uAvx2(const float *const rows[4], float t0, float t1,
                            uint8_t *dst0, uint8_t *dst1, int n) {
  const OwnRowCoefficients k0 = ownRowCoefficients(t0);
  const OwnRowCoefficients k1 = ownRowCoefficients(t1);
  const OwnCubicWindow w{rows[0], rows[1], rows[2], rows[3]};
  int k = 0;
  for (; k + 32 <= n; k += 32) {
    __m256i r0[4], r1[4];
    for (int g = 0; g < 4; ++g) {
      ownCubicPairIntegers(w, k + 8 * g, k0, k1, &r0[g], &r1[g]);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst0 + k),
                        ownPackBytes(r0[0], r0[1], r0[2], r0[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst1 + k),
                        ownPackBytes(r1[0], r1[1], r1[2], r1[3]));
  }
  const float *const tail[4] = {rows[0] + k, rows[1] + k, rows[2] + k,
                                rows[3] + k};
  ownCubicRows8uAvx2(tail, t0, dst0 + k, n - k);
  ownCubicRows8uAvx2(tail, t1, dst1 + k, n - k);
}

void ownCubicRows16uAvx2(const float *const rows[4], float t, uint16_t *dst,
                         int n) {
  __m256 a, b, c;
  ownCubicCoefficients(t, &a, &b, &c);
  const OwnCubicWindow w{rows[0], rows[1], rows[2], rows[3]};
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m256i words = _mm256_permute4x64_epi64(
        _mm256_packus_epi32(
            ownCubicIntegers(ownCubic8(w, k, a, b, c), 65535),
            ownCubicIntegers(ownCubic8(w, k + 8, a, b, c), 65535)),
        _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k), words);
  }
  for (; k + 8 <= n; k += 8) {
    const __m256i ints = ownCubicIntegers(ownCubic8(w, k, a, b, c), 65535);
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
  const OwnCubicWindow w{rows[0], rows[1], rows[2], rows[3]};
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    _mm256_storeu_ps(dst + k, ownCubic8(w, k, a, b, c));
  }
  const float *const tail[4] = {rows[0] + k, rows[1] + k, rows[2] + k,
                                rows[3] + k};
  ownCubicBlendRow<float>(tail, t, dst + k, n - k);
}

}  // namespace

void ownFillZoomAvx2(VekZoomKernels *table) {
  table->rows.columns8u[1] =
      ownLinearSpans<3, uint8_t, ownLinearColumns8u3Avx2>;
  table->rows.columns32f[0] =
      ownLinearSpans<1, float, ownLinearColumns32f1Avx2>;
  table->rows.linear8u = ownLinearRows8uAvx2;
  table->rows.linear16u = ownLinearRows16uAvx2;
  table->rows.linear32f = ownLinearRows32fAvx2;
  table->rows.cubicColumns8u[0] = ownCubicColumns8u1Avx2;
  table->rows.cubicColumns8u[1] = ownCubicColumns8u3Avx2;
  table->rows.cubic8u = ownCubicRows8uAvx2;
  table->rows.cubicPairs8u = ownCubicRowPairs8uAvx2;
  table->rows.cubic16u = ownCubicRows16uAvx2;
  table->rows.cubic32f = ownCubicRows32fAvx2;
}
