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
  static constexpr int kClass = VEK_BLUR_ROWS_8U16;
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
  static constexpr int kClass = VEK_BLUR_ROWS_16U32;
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
  static constexpr int kClass = VEK_BLUR_ROWS_32F;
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

// Window sums of 16 bits: in-vector prefix sums of e with stride L, the
// lower half's last sums carried into the upper half, over the base. With
// one channel the base is the same in every lane and the next one is the
// base plus the total of e, found without waiting for the sums.
template <int L>
__m256i ownWindowSums16(__m256i x, __m256i *base) {
  if constexpr (L == 1) {
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 2));
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 4));
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 8));
    static constexpr char kLast[32] = {
        14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15,
        14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15};
    const __m256i last = _mm256_shuffle_epi8(x, ownBytes(kLast));
    const __m256i sums =
        _mm256_add_epi16(_mm256_add_epi16(*base, x),
                         _mm256_permute2x128_si256(last, last, 0x08));
    *base = _mm256_add_epi16(
        *base,
        _mm256_add_epi16(last, _mm256_permute2x128_si256(last, last, 0x01)));
    return sums;
  } else {
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 6));
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 12));
    // Upper lane 8 + j gets lower lane 5 + j mod 3; the next base, lane j,
    // is sum 13 + j mod 3.
    static constexpr char kCarry[32] = {
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        2,  3,  4,  5,  6,  7,  2,  3,  4,  5,  6,  7,  2,  3,  4,  5};
    static constexpr char kSpread[32] = {2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6,
                                         7, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5,
                                         6, 7, 2, 3, 4, 5, 6, 7, 2, 3};
    const __m256i lower = _mm256_permute4x64_epi64(x, 0x50);
    x = _mm256_add_epi16(x, _mm256_shuffle_epi8(lower, ownBytes(kCarry)));
    const __m256i sums = _mm256_add_epi16(*base, x);
    *base = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(sums, 0xFF),
                                ownBytes(kSpread));
    return sums;
  }
}

template <int L>
__m256i ownWindowSums32(__m256i x, __m256i *base) {
  if constexpr (L == 1) {
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
    const __m256i last = _mm256_shuffle_epi32(x, 0xFF);
    const __m256i sums =
        _mm256_add_epi32(_mm256_add_epi32(*base, x),
                         _mm256_permute2x128_si256(last, last, 0x08));
    *base = _mm256_add_epi32(
        *base,
        _mm256_add_epi32(last, _mm256_permute2x128_si256(last, last, 0x01)));
    return sums;
  } else {
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 12));
    // Upper lanes 4 .. 7 get lower lanes 1, 2, 3, 1; the next base is sums
    // 5, 6, 7, 5, 6, 7, 5, 6.
    const __m256i lower = _mm256_permutevar8x32_epi32(
        x, _mm256_setr_epi32(0, 0, 0, 0, 1, 2, 3, 1));
    x = _mm256_add_epi32(
        x, _mm256_blend_epi32(_mm256_setzero_si256(), lower, 0xF0));
    const __m256i sums = _mm256_add_epi32(*base, x);
    *base = _mm256_permutevar8x32_epi32(
        sums, _mm256_setr_epi32(5, 6, 7, 5, 6, 7, 5, 6));
    return sums;
  }
}

// 8-bit means of 16-bit window sums over 16-bit column sums, by the exact
// multiply-high.
struct VekAvx2Narrow {
  using Sample = uint8_t;
  using Column = uint16_t;
  using Lane = uint16_t;
  using V = __m256i;
  static constexpr int kLanes = 16;
  static constexpr int kBlockSteps = 2;
  static constexpr int kClass = VEK_BLUR_ROWS_8U16;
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
  static V loadLanes(const Lane *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  }
  static V difference(const Column *entering, const Column *leaving) {
    return _mm256_sub_epi16(loadLanes(entering), loadLanes(leaving));
  }
  template <int L>
  static V windowSums(V e, V *base) {
    return ownWindowSums16<L>(e, base);
  }
  static V mean(V sums, const Scale &scale) {
    const V high = _mm256_mulhi_epu16(_mm256_subs_epu16(sums, scale.bias),
                                      scale.multiplier);
    return _mm256_srl_epi16(high, scale.shift);
  }
  static void storeBlock(char *dst, const V *means) {
    const V bytes = _mm256_packus_epi16(means[0], means[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst),
                        _mm256_permute4x64_epi64(bytes, 0xD8));
  }
};

// Means of 32-bit window sums (below 2^29) by the exact integer product:
// (sum x factor 2^8) >> (shift + 8), the result in the low half of each
// 64-bit product for even lanes and in the high half for odd ones.
template <typename SampleType, typename ColumnType, int kRowClass>
struct VekAvx2Wide {
  using Sample = SampleType;
  using Column = ColumnType;
  using Lane = int32_t;
  using V = __m256i;
  static constexpr int kLanes = 8;
  static constexpr int kBlockSteps = 32 / sizeof(Sample) / kLanes;
  static constexpr int kClass = kRowClass;
  struct Scale {
    V factor;
    __m128i evenShift;
    __m128i oddShift;
  };
  static Scale makeScale(const VekBlurFraction &fraction) {
    return {_mm256_set1_epi32(static_cast<int>(fraction.factor << 8)),
            _mm_cvtsi32_si128(fraction.shift + 8),
            _mm_cvtsi32_si128(fraction.shift + 8 - 32)};
  }
  static V loadLanes(const Lane *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  }
  // 16-bit sums differ by less than 2^15 (boxes of up to 128 rows).
  static V difference(const Column *entering, const Column *leaving) {
    if constexpr (sizeof(Column) == 2) {
      const __m128i a =
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(entering));
      const __m128i b =
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(leaving));
      return _mm256_cvtepi16_epi32(_mm_sub_epi16(a, b));
    } else {
      return _mm256_sub_epi32(loadLanes(entering), loadLanes(leaving));
    }
  }
  template <int L>
  static V windowSums(V e, V *base) {
    return ownWindowSums32<L>(e, base);
  }
  static V mean(V sums, const Scale &scale) {
    const V even =
        _mm256_srl_epi64(_mm256_mul_epu32(sums, scale.factor), scale.evenShift);
    const V odd = _mm256_srl_epi64(
        _mm256_mul_epu32(_mm256_srli_epi64(sums, 32), scale.factor),
        scale.oddShift);
    return _mm256_blend_epi32(even, odd, 0xAA);
  }
  static void storeBlock(char *dst, const V *means) {
    V packed;
    if constexpr (sizeof(Sample) == 1) {
      const V low = _mm256_packus_epi32(means[0], means[1]);
      const V high = _mm256_packus_epi32(means[2], means[3]);
      packed = _mm256_permutevar8x32_epi32(
          _mm256_packus_epi16(low, high),
          _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    } else {
      packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(means[0], means[1]),
                                        0xD8);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), packed);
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
};

template <class C>
constexpr VekBlurRowKernels ownAvx2Columns(VekBlurSlide slide, int slideRows) {
  return {ownSetupColumnsSimd<C>, ownUpdateColumnsSimd<C>, slide,
          static_cast<int>(sizeof(typename C::Column)), slideRows};
}

}  // namespace

void ownFillBlurRowsAvx2(VekBlurRowTable *table) {
  using Wide8u = VekAvx2Wide<uint8_t, uint16_t, VEK_BLUR_ROWS_8U16>;
  using Wide16u = VekAvx2Wide<uint16_t, int32_t, VEK_BLUR_ROWS_16U32>;
  table->classes[VEK_BLUR_ROWS_8U16] =
      ownAvx2Columns<VekAvx2Columns<uint8_t, uint16_t>>(
          ownSlideIntegerSimd<VekAvx2Narrow, Wide8u>, 1);
  table->classes[VEK_BLUR_ROWS_16U32] =
      ownAvx2Columns<VekAvx2Columns<uint16_t, int32_t>>(
          ownSlideIntegerSimd<void, Wide16u>, 1);
  table->classes[VEK_BLUR_ROWS_32F] =
      ownAvx2Columns<VekAvx2Columns<float, float>>(
          ownSlideFloatSimd<VekAvx2Doubles>, VEK_FLOAT_SLIDE_ROWS);
}
