// AVX2 row kernels of decimation for 8-bit and float samples: the vector
// operations of 256-bit registers under the shared kernels, and the halving
// of 8-bit three-sample pixels by 2 x 2 boxes.
#include <immintrin.h>

#include "scale/owndecimsimd.h"

namespace {

// The vector operations of 256-bit registers.
struct VekAvx2Floats {
  using R = __m256;
  static constexpr int kCount = 8;
  static R load(const uint8_t *p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))));
  }
  static R load(const float *p) { return _mm256_loadu_ps(p); }
  // Eight truncated values stored as bytes, saturated.
  static void store(uint8_t *p, R v) {
    const __m256i i = _mm256_cvttps_epi32(v);
    const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(i),
                                      _mm256_extracti128_si256(i, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(w, w));
  }
  static void store(float *p, R v) { _mm256_storeu_ps(p, v); }
  static R set1(float v) { return _mm256_set1_ps(v); }
  static R add(R a, R b) { return _mm256_add_ps(a, b); }
  static R sub(R a, R b) { return _mm256_sub_ps(a, b); }
  static R mul(R a, R b) { return _mm256_mul_ps(a, b); }
  static R min(R a, R b) { return _mm256_min_ps(a, b); }
  static R max(R a, R b) { return _mm256_max_ps(a, b); }
};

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
  rows->bytes = ownSimdRowsOf<VekAvx2Floats, uint8_t>();
  rows->floats = ownSimdRowsOf<VekAvx2Floats, float>();
}
