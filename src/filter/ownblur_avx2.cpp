// AVX2 row kernels of the box blur for 8- and 16-bit unsigned and float
// samples: the vector operations of 256-bit registers under the shared
// kernels.
#include <immintrin.h>

#include "filter/ownblursimd.h"

namespace {

template <typename Sample, typename Column>
struct VekAvx2Columns;

template <>
struct VekAvx2Columns<uint8_t, uint16_t> {
  using Sample = uint8_t;
  using Column = uint16_t;
  using V = __m256i;
  static constexpr int kCount = 16;
  static V zero() { return _mm256_setzero_si256(); }
  static V widen(const char *p) {
    return _mm256_cvtepu8_epi16(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
  }
  static V load(const Column *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  }
  static void store(Column *p, V v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
  }
  static V add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
};

template <>
struct VekAvx2Columns<uint16_t, int32_t> {
  using Sample = uint16_t;
  using Column = int32_t;
  using V = __m256i;
  static constexpr int kCount = 8;
  static V zero() { return _mm256_setzero_si256(); }
  static V widen(const char *p) {
    return _mm256_cvtepu16_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
  }
  static V load(const Column *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  }
  static void store(Column *p, V v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
  }
  static V add(V a, V b) { return _mm256_add_epi32(a, b); }
  static V sub(V a, V b) { return _mm256_sub_epi32(a, b); }
};

template <>
struct VekAvx2Columns<float, float> {
  using Sample = float;
  using Column = float;
  using V = __m256;
  static constexpr int kCount = 8;
  static V zero() { return _mm256_setzero_ps(); }
  static V widen(const char *p) {
    return _mm256_loadu_ps(reinterpret_cast<const float *>(p));
  }
  static V load(const Column *p) { return _mm256_loadu_ps(p); }
  static void store(Column *p, V v) { _mm256_storeu_ps(p, v); }
  static V add(V a, V b) { return _mm256_add_ps(a, b); }
  static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
};

__m256i ownBytes(const char (&pattern)[32]) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pattern));
}

// 16 bytes from each of two places, the first in the lower half.
__m256i ownLoadHalves(const void *low, const void *high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(
          _mm_loadu_si128(static_cast<const __m128i *>(low))),
      _mm_loadu_si128(static_cast<const __m128i *>(high)), 1);
}

void ownStoreHalves(char *const out[2], __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out[0]),
                   _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out[1]),
                   _mm256_extracti128_si256(v, 1));
}

// Window sums of 16 bits in each half: in-half prefix sums of e with stride
// L over the base, whose next value is the half's last L sums spread over
// its lanes. With one channel that is the base plus the half's total of e,
// found without waiting for the sums.
template <int L>
__m256i ownWindowSums16(__m256i x, __m256i *base) {
  static constexpr char kLast[32] = {14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14,
                                     15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15,
                                     14, 15, 14, 15, 14, 15, 14, 15, 14, 15};
  static constexpr char kLastThree[32] = {
      10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13,
      10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13};
  if constexpr (L == 1) {
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 2));
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 4));
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 8));
    const __m256i sums = _mm256_add_epi16(*base, x);
    *base = _mm256_add_epi16(*base, _mm256_shuffle_epi8(x, ownBytes(kLast)));
    return sums;
  } else {
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 6));
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 12));
    const __m256i sums = _mm256_add_epi16(*base, x);
    *base = _mm256_shuffle_epi8(sums, ownBytes(kLastThree));
    return sums;
  }
}

// Window sums of 32 bits: eight of each half's segment, its first four in
// low and the next four in high.
struct VekAvx2Sums32 {
  __m256i low;
  __m256i high;
};

template <int L>
VekAvx2Sums32 ownWindowSums32(VekAvx2Sums32 x, __m256i *base) {
  VekAvx2Sums32 sums;
  if constexpr (L == 1) {
    for (__m256i *part : {&x.low, &x.high}) {
      *part = _mm256_add_epi32(*part, _mm256_slli_si256(*part, 4));
      *part = _mm256_add_epi32(*part, _mm256_slli_si256(*part, 8));
    }
    sums.low = _mm256_add_epi32(*base, x.low);
    const __m256i middle =
        _mm256_add_epi32(*base, _mm256_shuffle_epi32(x.low, 0xFF));
    sums.high = _mm256_add_epi32(middle, x.high);
    *base = _mm256_add_epi32(middle, _mm256_shuffle_epi32(x.high, 0xFF));
  } else {
    // Lane j of four gets lane 1 + j mod 3 of the four before.
    constexpr int kLastThree = _MM_SHUFFLE(1, 3, 2, 1);
    x.low = _mm256_add_epi32(x.low, _mm256_slli_si256(x.low, 12));
    x.high = _mm256_add_epi32(x.high, _mm256_slli_si256(x.high, 12));
    sums.low = _mm256_add_epi32(*base, x.low);
    sums.high =
        _mm256_add_epi32(_mm256_shuffle_epi32(sums.low, kLastThree), x.high);
    *base = _mm256_shuffle_epi32(sums.high, kLastThree);
  }
  return sums;
}

// 8-bit means of 16-bit window sums over 16-bit column sums, by the exact
// multiply-high; eight sums of each segment per vector. kBiased where the
// form subtracts a bias first.
template <bool kBiased>
struct VekAvx2Narrow {
  using Sample = uint8_t;
  using Column = uint16_t;
  using Lane = uint16_t;
  using V = __m256i;
  using Base = __m256i;
  static constexpr int kSegments = 2;
  static constexpr int kLanes = 8;
  static constexpr int kBlockSteps = 2;
  struct Scale {
    V bias;
    V multiplier;
    __m128i shift;
  };
  static Scale makeScale(const VekBlurMulHigh &form) {
    return {_mm256_set1_epi16(static_cast<short>(form.bias)),
            _mm256_set1_epi16(static_cast<short>(form.multiplier)),
            _mm_cvtsi32_si128(form.shift)};
  }
  static Base loadBase(const Lane (&lanes)[2][kLanes]) {
    return ownLoadHalves(lanes[0], lanes[1]);
  }
  static V difference(const Column *const entering[2],
                      const Column *const leaving[2]) {
    return _mm256_sub_epi16(ownLoadHalves(entering[0], entering[1]),
                            ownLoadHalves(leaving[0], leaving[1]));
  }
  template <int L>
  static V windowSums(V e, V *base) {
    return ownWindowSums16<L>(e, base);
  }
  static V mean(V sums, const Scale &scale) {
    if constexpr (kBiased) sums = _mm256_subs_epu16(sums, scale.bias);
    const V high = _mm256_mulhi_epu16(sums, scale.multiplier);
    return _mm256_srl_epi16(high, scale.shift);
  }
  static void storeBlock(char *const out[2], const V *means) {
    ownStoreHalves(out, _mm256_packus_epi16(means[0], means[1]));
  }
  static constexpr int kDirectSteps = 2;
  static constexpr int kDirectLanes = 16;
  static V directSums(const Column *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  }
  static V add(V a, V b) { return _mm256_add_epi16(a, b); }
  // The packs interleave the halves of the two vectors; the permutation
  // puts the 8-byte groups back in order.
  static void storeDirect(char *out, const V *means) {
    const __m256i packed = _mm256_packus_epi16(means[0], means[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                        _mm256_permute4x64_epi64(packed, 0xD8));
  }
};

// Means of 32-bit window sums (below 2^29) by the exact integer product:
// (sum x factor 2^8) >> (shift + 8), the result in the low half of each
// 64-bit product for even lanes and in the high half for odd ones. Eight
// sums of each segment per step.
template <typename SampleType, typename ColumnType>
struct VekAvx2Wide {
  using Sample = SampleType;
  using Column = ColumnType;
  using Lane = int32_t;
  using V = VekAvx2Sums32;
  using Base = __m256i;  // four lanes of each segment
  static constexpr int kSegments = 2;
  static constexpr int kLanes = 8;
  static constexpr int kBlockSteps = 16 / sizeof(Sample) / kLanes;
  struct Scale {
    __m256i factor;
    __m128i evenShift;
    __m128i oddShift;
  };
  static Scale makeScale(const VekBlurFraction &fraction) {
    return {_mm256_set1_epi32(static_cast<int>(fraction.factor << 8)),
            _mm_cvtsi32_si128(fraction.shift + 8),
            _mm_cvtsi32_si128(fraction.shift + 8 - 32)};
  }
  static Base loadBase(const Lane (&lanes)[2][kLanes]) {
    return ownLoadHalves(lanes[0], lanes[1]);
  }
  // Differences of 16-bit sums fit 16 signed bits (boxes of up to 128
  // rows) and are widened after the subtraction.
  static V difference(const Column *const entering[2],
                      const Column *const leaving[2]) {
    if constexpr (sizeof(Column) == 2) {
      const __m256i e =
          _mm256_sub_epi16(ownLoadHalves(entering[0], entering[1]),
                           ownLoadHalves(leaving[0], leaving[1]));
      return {_mm256_srai_epi32(_mm256_unpacklo_epi16(e, e), 16),
              _mm256_srai_epi32(_mm256_unpackhi_epi16(e, e), 16)};
    } else {
      return {_mm256_sub_epi32(ownLoadHalves(entering[0], entering[1]),
                               ownLoadHalves(leaving[0], leaving[1])),
              _mm256_sub_epi32(ownLoadHalves(entering[0] + 4, entering[1] + 4),
                               ownLoadHalves(leaving[0] + 4, leaving[1] + 4))};
    }
  }
  template <int L>
  static V windowSums(V e, __m256i *base) {
    return ownWindowSums32<L>(e, base);
  }
  static __m256i meanOf(__m256i sums, const Scale &scale) {
    const __m256i even =
        _mm256_srl_epi64(_mm256_mul_epu32(sums, scale.factor), scale.evenShift);
    const __m256i odd = _mm256_srl_epi64(
        _mm256_mul_epu32(_mm256_srli_epi64(sums, 32), scale.factor),
        scale.oddShift);
    return _mm256_blend_epi32(even, odd, 0xAA);
  }
  static V mean(V sums, const Scale &scale) {
    return {meanOf(sums.low, scale), meanOf(sums.high, scale)};
  }
  static void storeBlock(char *const out[2], const V *means) {
    if constexpr (sizeof(Sample) == 1) {
      const __m256i first = _mm256_packs_epi32(means[0].low, means[0].high);
      const __m256i second = _mm256_packs_epi32(means[1].low, means[1].high);
      ownStoreHalves(out, _mm256_packus_epi16(first, second));
    } else {
      ownStoreHalves(out, _mm256_packus_epi32(means[0].low, means[0].high));
    }
  }
  // The direct slide of 32-bit column sums: low holds sums 0 .. 7 of a
  // vector, high sums 8 .. 15.
  static constexpr int kDirectSteps = sizeof(Column) == 4 ? 1 : 0;
  static constexpr int kDirectLanes = 16;
  static V directSums(const Column *p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 8))};
  }
  static V add(V a, V b) {
    return {_mm256_add_epi32(a.low, b.low), _mm256_add_epi32(a.high, b.high)};
  }
  static void storeDirect(char *out, const V *means) {
    const __m256i packed = _mm256_packus_epi32(means[0].low, means[0].high);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                        _mm256_permute4x64_epi64(packed, 0xD8));
  }
};

struct VekAvx2Doubles {
  using V = __m256d;
  static V zero() { return _mm256_setzero_pd(); }
  static V set1(double value) { return _mm256_set1_pd(value); }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V widen(__m128 floats) { return _mm256_cvtps_pd(floats); }
  static __m128 narrow(V doubles) { return _mm256_cvtpd_ps(doubles); }
  static constexpr bool kTransposesDoubles = true;
  static void transpose(V v[4]) {
    const V t0 = _mm256_unpacklo_pd(v[0], v[1]);
    const V t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const V t2 = _mm256_unpacklo_pd(v[2], v[3]);
    const V t3 = _mm256_unpackhi_pd(v[2], v[3]);
    v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
};

template <class C>
constexpr VekBlurRowKernels ownAvx2Columns(VekBlurSlide slide, int slideRows) {
  return {ownSetupColumnsSimd<C>, ownUpdateColumnsSimd<C>, slide,
          static_cast<int>(sizeof(typename C::Column)), slideRows};
}

}  // namespace

void ownFillBlurRowsAvx2(VekBlurRowTable *table) {
  using Wide8u = VekAvx2Wide<uint8_t, uint16_t>;
  using Wide16u = VekAvx2Wide<uint16_t, int32_t>;
  table->classes[VEK_BLUR_ROWS_8U16] =
      ownAvx2Columns<VekAvx2Columns<uint8_t, uint16_t>>(
          ownSlideIntegerSimd<VekAvx2Narrow, Wide8u>, 1);
  table->classes[VEK_BLUR_ROWS_16U32] =
      ownAvx2Columns<VekAvx2Columns<uint16_t, int32_t>>(
          ownSlideIntegerSimd<VekNoNarrow, Wide16u>, 1);
  table->classes[VEK_BLUR_ROWS_32F] =
      ownAvx2Columns<VekAvx2Columns<float, float>>(
          ownSlideFloatSimd<VekAvx2Doubles>, VEK_FLOAT_SLIDE_ROWS);
}
