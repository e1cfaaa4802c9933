// SSE2 row kernels of decimation for 8-bit and float samples: the vector
// operations of 128-bit registers under the shared kernels, and the every
// other float of nearest neighbour by 2.
#include <emmintrin.h>

#include "scale/owndecimsimd.h"

namespace {

// The vector operations of 128-bit registers.
struct VekSse2Floats {
  using R = __m128;
  static constexpr int kCount = 4;
  static R load(const uint8_t *p) {
    int32_t word;
    __builtin_memcpy(&word, p, 4);
    const __m128i bytes = _mm_cvtsi32_si128(word);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
  }
  static R load(const float *p) { return _mm_loadu_ps(p); }
  static void store(uint8_t *p, R v) { ownStore4(p, v); }
  static void store(float *p, R v) { ownStore4(p, v); }
  static R set1(float v) { return _mm_set1_ps(v); }
  static R add(R a, R b) { return _mm_add_ps(a, b); }
  static R sub(R a, R b) { return _mm_sub_ps(a, b); }
  static R mul(R a, R b) { return _mm_mul_ps(a, b); }
  static R min(R a, R b) { return _mm_min_ps(a, b); }
  static R max(R a, R b) { return _mm_max_ps(a, b); }
};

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
  rows->bytes = ownSimdRowsOf<VekSse2Floats, uint8_t>();
  rows->floats = ownSimdRowsOf<VekSse2Floats, float>();
}
