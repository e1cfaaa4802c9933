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
void ownBlendAvx2(float *out, const T *upper, const T *lower, int count,
                  float w0, float w1) {
  const auto a = _mm256_set1_ps(w0);
  const auto b = _mm256_set1_ps(w1);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    _mm256_storeu_ps(out + i,
                     _mm256_add_ps(_mm256_mul_ps(ownLoad8(lower + i), b),
                                   _mm256_mul_ps(ownLoad8(upper + i), a)));
  }
  ownBlendSamples(out + i, upper + i, lower + i, count - i, w0, w1);
}

template <typename T>
void ownCubicAvx2(T *out, const float *const *rows, int count, const float *w) {
  const __m256 w0 = _mm256_set1_ps(w[0]);
  const __m256 w1 = _mm256_set1_ps(w[1]);
  const __m256 w2 = _mm256_set1_ps(w[2]);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 q1 = _mm256_loadu_ps(rows[1] + i);
    auto along = [&](const float *row, __m256 weight) {
      return _mm256_mul_ps(weight, _mm256_sub_ps(_mm256_loadu_ps(row + i), q1));
    };
    __m256 v = _mm256_add_ps(along(rows[0], w0), along(rows[2], w1));
    v = _mm256_add_ps(q1, _mm256_add_ps(v, along(rows[3], w2)));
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

// Four truncated values stored as bytes, saturated.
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

// Halving three-sample pixels by 2 x 2 boxes, eight output pixels (24
// bytes) from 48 bytes of each row: the rounded sums of each sample with the
// one three samples on, across both rows, then every other pixel of them.
// Output byte j comes from sum e(j) = j + 3 (j / 3), picked by byte
// shuffles from the three 16-byte chunks of sums.
struct OwnHalveMasks {
  __m128i first[2];   // output bytes 0..15 from chunks 0 and 1
  __m128i second[2];  // output bytes 16..23 from chunks 1 and 2
};

OwnHalveMasks ownMakeHalveMasks() {
  alignas(16) int8_t masks[4][16];
  for (auto &mask : masks) {
    for (int8_t &byte : mask) byte = -128;  // a zero byte
  }
  for (int j = 0; j < 24; ++j) {
    const int e = j + 3 * (j / 3);
    const int chunk = e / 16;
    const int slot = j < 16 ? chunk : 1 + chunk;  // masks 0, 1 | 2, 3
    masks[slot][j % 16] = static_cast<int8_t>(e % 16);
  }
  OwnHalveMasks m;
  for (int q = 0; q < 2; ++q) {
    m.first[q] = _mm_load_si128(reinterpret_cast<const __m128i *>(masks[q]));
    m.second[q] =
        _mm_load_si128(reinterpret_cast<const __m128i *>(masks[2 + q]));
  }
  return m;
}

// Rounded 2 x 2 sums of 16 samples: (s[k] + s[k + 3] + 2) / 4, s the sum
// of both rows.
__m128i ownQuarterSums(const uint8_t *r0, const uint8_t *r1) {
  auto widen = [](const uint8_t *p) {
    return _mm256_cvtepu8_epi16(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
  };
  const __m256i here = _mm256_add_epi16(widen(r0), widen(r1));
  const __m256i next = _mm256_add_epi16(widen(r0 + 3), widen(r1 + 3));
  const __m256i sums = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(here, next), _mm256_set1_epi16(2)), 2);
  return _mm_packus_epi16(_mm256_castsi256_si128(sums),
                          _mm256_extracti128_si256(sums, 1));
}

void ownHalveAvx2(uint8_t *out, const uint8_t *r0, const uint8_t *r1,
                  int pixels, int channels, float k) {
  int i = 0;
  // k = 1/4: the float mean rounded is (sum + 2) / 4 for sums up to 1020.
  if (channels == 3 && k == 0.25f) {
    static const OwnHalveMasks m = ownMakeHalveMasks();
    // A group reads three bytes past its 16 pixels: a pixel after it.
    for (; i + 8 < pixels; i += 8) {
      const int at = 6 * i;
      const __m128i u0 = ownQuarterSums(r0 + at, r1 + at);
      const __m128i u1 = ownQuarterSums(r0 + at + 16, r1 + at + 16);
      const __m128i u2 = ownQuarterSums(r0 + at + 32, r1 + at + 32);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 3 * i),
                       _mm_or_si128(_mm_shuffle_epi8(u0, m.first[0]),
                                    _mm_shuffle_epi8(u1, m.first[1])));
      _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 3 * i + 16),
                       _mm_or_si128(_mm_shuffle_epi8(u1, m.second[0]),
                                    _mm_shuffle_epi8(u2, m.second[1])));
    }
  }
  ownHalveSamples(out + i * channels, r0 + 2 * i * channels,
                  r1 + 2 * i * channels, pixels - i, channels, k);
}

}  // namespace

void ownFillDecimRowsAvx2(VekDecimRows *rows) {
  rows->halveBytes = ownHalveAvx2;
  rows->bytes = {ownWeighAvx2<uint8_t>,     ownBlendAvx2<uint8_t>,
                 ownCubicAvx2<uint8_t>,     ownSuper3Vector<uint8_t>,
                 ownAcross3Vector<uint8_t>, ownAcross1Vector<uint8_t>};
  rows->floats = {ownWeighAvx2<float>,     ownBlendAvx2<float>,
                  ownCubicAvx2<float>,     ownSuper3Vector<float>,
                  ownAcross3Vector<float>, ownAcross1Vector<float>};
}
