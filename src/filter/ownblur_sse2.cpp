// SSE2 row kernels of the box blur for 8- and 16-bit unsigned and float
// samples: the vector operations of 128-bit registers under the shared
// kernels. SSE2 is the baseline of 32-bit hosts too.
#include <emmintrin.h>

#include "filter/ownblursimd.h"

namespace {

// Unaligned access, so callers may pass any sample or column address; an aligned load would fault
// off a 16-byte boundary.
__m128i ownLoad(const void *p) {
  return _mm_loadu_si128(static_cast<const __m128i *>(p));
}

void ownStore(void *p, __m128i v) {
  _mm_storeu_si128(static_cast<__m128i *>(p), v);
}

// Left undefined, so that a sample and column pair without a specialization below fails to
// compile.
template <typename Sample, typename Column>
struct VekSse2Columns;

template <>
struct VekSse2Columns<uint8_t, uint16_t> {
  using Sample = uint8_t;
  using Column = uint16_t;
  using V = __m128i;
  static constexpr int kCount = 8;
  static V zero() { return _mm_setzero_si128(); }
  // Reads exactly 8 bytes and interleaves them with zeros, which makes each byte an unsigned
  // 16-bit lane.
  static V widen(const char *p) {
    return _mm_unpacklo_epi8(
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
        _mm_setzero_si128());
  }
  static V load(const Column *p) { return ownLoad(p); }
  static void store(Column *p, V v) { ownStore(p, v); }
  // Lanes wrap modulo 2^16, so a column sum is exact only while its true total fits: 257 rows of
  // 255 give 65535, one more row could overflow.
  static V add(V a, V b) { return _mm_add_epi16(a, b); }
  static V sub(V a, V b) { return _mm_sub_epi16(a, b); }
};

template <>
struct VekSse2Columns<uint16_t, int32_t> {
  using Sample = uint16_t;
  using Column = int32_t;
  using V = __m128i;
  static constexpr int kCount = 4;
  static V zero() { return _mm_setzero_si128(); }
  static V widen(const char *p) {
    return _mm_unpacklo_epi16(
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
        _mm_setzero_si128());
  }
  static V load(const Column *p) { return ownLoad(p); }
  static void store(Column *p, V v) { ownStore(p, v); }
  static V add(V a, V b) { return _mm_add_epi32(a, b); }
  static V sub(V a, V b) { return _mm_sub_epi32(a, b); }
};

template <>
struct VekSse2Columns<float, float> {
  using Sample = float;
  using Column = float;
  using V = __m128;
  static constexpr int kCount = 4;
  static V zero() { return _mm_setzero_ps(); }
  // Samples are already the column type, so this is a plain load, but it reads 16 bytes where the
  // integer versions read 8.
  static V widen(const char *p) {
    return _mm_loadu_ps(reinterpret_cast<const float *>(p));
  }
  static V load(const Column *p) { return _mm_loadu_ps(p); }
  static void store(Column *p, V v) { _mm_storeu_ps(p, v); }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  // Unlike the integer versions, this need not undo an earlier add exactly: 2^24 + 1 rounds to
  // 2^24 in single precision, and taking 2^24 away again leaves 0, not 1.
  static V sub(V a, V b) { return _mm_sub_ps(a, b); }
};

// Window sums of 16 bits: in-vector prefix sums of e with stride L over the
// base. With one channel the base is the same in every lane and the next one
// is the base plus the total of e, found without waiting for the sums.
template <int L>
__m128i ownWindowSums16(__m128i x, __m128i *base) {
  // Shifts by 1, 2 and 4 lanes double the reach each time, so lane j ends as e0 + ... + ej. Every
  // lane of the base must be equal on entry, and it is left so for the next call.
  if constexpr (L == 1) {
    x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
    const __m128i sums = _mm_add_epi16(*base, x);
    // Lane 7 of x is the total of e. It is copied over the upper half here, then the upper half
    // over the whole register.
    const __m128i last = _mm_shufflehi_epi16(x, 0xFF);
    *base = _mm_add_epi16(*base, _mm_unpackhi_epi64(last, last));
    return sums;
  } else {
    // Shifts by 3 and then 6 lanes, whatever L is, so this branch serves a stride of three only.
    // Lane 7 ends as e7 + e4 + e1.
    x = _mm_add_epi16(x, _mm_slli_si128(x, 6));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 12));
    const __m128i sums = _mm_add_epi16(*base, x);
    // Lane j of the next base is sum 5 + j mod 3.
    const __m128i first = _mm_shufflehi_epi16(sums, _MM_SHUFFLE(1, 3, 2, 1));
    // The two shuffles pick sums 5, 6, 7, 5 and 6, 7, 5, 6 in their upper halves, joined below.
    // The next vector's lane 0 is position 8, whose predecessor of the same channel is position 5.
    const __m128i second = _mm_shufflehi_epi16(sums, _MM_SHUFFLE(2, 1, 3, 2));
    *base = _mm_unpackhi_epi64(first, second);
    return sums;
  }
}

template <int L>
__m128i ownWindowSums32(__m128i x, __m128i *base) {
  if constexpr (L == 1) {
    x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi32(x, _mm_slli_si128(x, 8));
    const __m128i sums = _mm_add_epi32(*base, x);
    *base = _mm_add_epi32(*base, _mm_shuffle_epi32(x, 0xFF));
    return sums;
  } else {
    // With four lanes only lane 3 has a predecessor of its own channel in the vector, lane 0, so
    // one step is enough.
    x = _mm_add_epi32(x, _mm_slli_si128(x, 12));
    const __m128i sums = _mm_add_epi32(*base, x);
    // Lane j of the next base is sum 1 + j mod 3.
    *base = _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 3, 2, 1));
    return sums;
  }
}

// 8-bit means of 16-bit window sums over 16-bit column sums, by the exact
// multiply-high.
template <bool kBiased>
struct VekSse2Narrow {
  using Sample = uint8_t;
  using Column = uint16_t;
  using Lane = uint16_t;
  using V = __m128i;
  using Base = __m128i;
  static constexpr int kSegments = 1;
  static constexpr int kLanes = 8;
  static constexpr int kBlockSteps = 2;
  struct Scale {
    V bias;
    V multiplier;
    V shift;
  };
  // The shift count goes into the low end of a register rather than into every lane, because the
  // shift instruction reads the low 64 bits as a single count; a count repeated per lane would
  // read as a huge one and clear the result.
  static Scale makeScale(const VekBlurMulHigh &form) {
    return {_mm_set1_epi16(static_cast<short>(form.bias)),
            _mm_set1_epi16(static_cast<short>(form.multiplier)),
            _mm_cvtsi32_si128(form.shift)};
  }
  static Base loadBase(const Lane (&lanes)[1][kLanes]) {
    return ownLoad(lanes[0]);
  }
  static V difference(const Column *const entering[1],
                      const Column *const leaving[1]) {
    // A negative difference wraps and comes right again when added to the base: 10 - 30 is 65516,
    // and 100 + 65516 wraps to 80.
    return _mm_sub_epi16(ownLoad(entering[0]), ownLoad(leaving[0]));
  }
  template <int L>
  static V windowSums(V e, V *base) {
    return ownWindowSums16<L>(e, base);
  }
  static V mean(V sums, const Scale &scale) {
    // The subtraction saturates, so a sum below the bias becomes 0: with a bias of 4, a sum of 3
    // gives 0 instead of wrapping to 65535.
    if constexpr (kBiased) sums = _mm_subs_epu16(sums, scale.bias);
    const V high = _mm_mulhi_epu16(sums, scale.multiplier);
    return _mm_srl_epi16(high, scale.shift);
  }
  static void storeBlock(char *const out[1], const V *means) {
    // Writes a full 16 bytes from two registers of means in order. The pack reads its lanes as
    // signed, which suits means of at most 255.
    ownStore(out[0], _mm_packus_epi16(means[0], means[1]));
  }
  static constexpr int kDirectSteps = 2;
  static constexpr int kDirectLanes = kLanes;
  static V directSums(const Column *p) { return ownLoad(p); }
  static V add(V a, V b) { return _mm_add_epi16(a, b); }
  static void storeDirect(char *out, const V *means) {
    storeBlock(&out, means);
  }
};

// Means of 32-bit window sums (below 2^29) by the exact integer product:
// (sum x factor 2^8) >> (shift + 8), the result in the low half of each
// 64-bit product for even lanes and in the high half for odd ones.
template <typename SampleType, typename ColumnType>
struct VekSse2Wide {
  using Sample = SampleType;
  using Column = ColumnType;
  using Lane = int32_t;
  using V = __m128i;
  using Base = __m128i;
  static constexpr int kSegments = 1;
  static constexpr int kLanes = 4;
  // Registers of four means that fill one 16-byte store: 4 for 8-bit samples, 2 for 16-bit ones.
  static constexpr int kBlockSteps = 16 / sizeof(Sample) / kLanes;
  struct Scale {
    V factor;
    V evenShift;
    V oddShift;
  };
  // The factor must stay below 2^24 to fit its lane after the move by 8 bits, and the shift must
  // be at least 24: a smaller one makes the odd count negative, which is read as a huge count and
  // clears the odd lanes.
  static Scale makeScale(const VekBlurFraction &fraction) {
    return {_mm_set1_epi32(static_cast<int>(fraction.factor << 8)),
            _mm_cvtsi32_si128(fraction.shift + 8),
            _mm_cvtsi32_si128(fraction.shift + 8 - 32)};
  }
  static Base loadBase(const Lane (&lanes)[1][kLanes]) {
    return ownLoad(lanes[0]);
  }
  // 16-bit sums differ by less than 2^15 (boxes of up to 128 rows).
  static V difference(const Column *const entering[1],
                      const Column *const leaving[1]) {
    if constexpr (sizeof(Column) == 2) {
      const V e = _mm_sub_epi16(
          _mm_loadl_epi64(reinterpret_cast<const __m128i *>(entering[0])),
          _mm_loadl_epi64(reinterpret_cast<const __m128i *>(leaving[0])));
      // Doubling each 16-bit lane puts the difference in the upper half of a 32-bit lane, and the
      // arithmetic shift brings it down with its sign. The limit is tight: 128 x 255 = 32640 fits,
      // 129 x 255 = 32895 would turn negative.
      return _mm_srai_epi32(_mm_unpacklo_epi16(e, e), 16);
    } else {
      return _mm_sub_epi32(ownLoad(entering[0]), ownLoad(leaving[0]));
    }
  }
  template <int L>
  static V windowSums(V e, V *base) {
    return ownWindowSums32<L>(e, base);
  }
  // The multiply takes lanes 0 and 2 only, so odd lanes are moved down for a second product. With
  // factor 2^22 and shift 24, a sum of 20 gives 20 x 2^30: shifted by 32 it leaves 5 in the low
  // half, shifted by 0 it already holds 5 in the high half.
  static V mean(V sums, const Scale &scale) {
    const V even =
        _mm_srl_epi64(_mm_mul_epu32(sums, scale.factor), scale.evenShift);
    const V odd = _mm_srl_epi64(
        _mm_mul_epu32(_mm_srli_epi64(sums, 32), scale.factor), scale.oddShift);
    // Clears the fraction bits that the shorter odd shift leaves in the low halves, which would
    // otherwise corrupt the even means.
    const V high = _mm_set_epi32(-1, 0, -1, 0);
    return _mm_or_si128(even, _mm_and_si128(odd, high));
  }
  // Signed packs: 8-bit means fit 16 signed bits as they are, 16-bit ones
  // once moved down by 2^15.
  static void storeBlock(char *const out[1], const V *means) {
    if constexpr (sizeof(Sample) == 1) {
      const V low = _mm_packs_epi32(means[0], means[1]);
      const V high = _mm_packs_epi32(means[2], means[3]);
      ownStore(out[0], _mm_packus_epi16(low, high));
    } else {
      // SSE2 packs 32-bit lanes with signed saturation only, so a mean of 40000 would become
      // 32767. Moved down it is 7232, which fits, and flipping the top bit after the pack restores
      // 40000.
      const V offset = _mm_set1_epi32(0x8000);
      const V packed = _mm_packs_epi32(_mm_sub_epi32(means[0], offset),
                                       _mm_sub_epi32(means[1], offset));
      ownStore(out[0], _mm_xor_si128(packed, _mm_set1_epi16(-0x8000)));
    }
  }
  // Zero for 16-bit columns, since directSums loads 32-bit lanes and would take two neighbouring
  // column sums for one.
  static constexpr int kDirectSteps = sizeof(Column) == 4 ? kBlockSteps : 0;
  static constexpr int kDirectLanes = kLanes;
  static V directSums(const Column *p) { return ownLoad(p); }
  static V add(V a, V b) { return _mm_add_epi32(a, b); }
  static void storeDirect(char *out, const V *means) {
    storeBlock(&out, means);
  }
};

// Four doubles in two registers.
struct VekSse2Doubles {
  struct V {
    __m128d low;
    __m128d high;
  };
  static V zero() { return {_mm_setzero_pd(), _mm_setzero_pd()}; }
  static V set1(double value) {
    return {_mm_set1_pd(value), _mm_set1_pd(value)};
  }
  static V add(V a, V b) {
    return {_mm_add_pd(a.low, b.low), _mm_add_pd(a.high, b.high)};
  }
  static V sub(V a, V b) {
    return {_mm_sub_pd(a.low, b.low), _mm_sub_pd(a.high, b.high)};
  }
  static V mul(V a, V b) {
    return {_mm_mul_pd(a.low, b.low), _mm_mul_pd(a.high, b.high)};
  }
  static V widen(__m128 floats) {
    // The conversion reads only the two lower floats, so the upper pair is moved down for the
    // second register.
    return {_mm_cvtps_pd(floats), _mm_cvtps_pd(_mm_movehl_ps(floats, floats))};
  }
  static __m128 narrow(V doubles) {
    // Rounds to single precision and rejoins the pairs in the lane order widen took them from.
    return _mm_movelh_ps(_mm_cvtpd_ps(doubles.low), _mm_cvtpd_ps(doubles.high));
  }
  static constexpr bool kTransposesDoubles = false;
};

template <class C>
constexpr VekBlurRowKernels ownSse2Columns(VekBlurSlide slide, int slideRows) {
  return {ownSetupColumnsSimd<C>, ownUpdateColumnsSimd<C>, slide,
          static_cast<int>(sizeof(typename C::Column)), slideRows};
}

}  // namespace

void ownFillBlurRowsSse2(VekBlurRowTable *table) {
  using Wide8u = VekSse2Wide<uint8_t, uint16_t>;
  using Wide16u = VekSse2Wide<uint16_t, int32_t>;
  // The column type must agree between the column kernels and the slide, which reads the sums they
  // write. 8-bit samples offer both a narrow and a wide form.
  table->classes[VEK_BLUR_ROWS_8U16] =
      ownSse2Columns<VekSse2Columns<uint8_t, uint16_t>>(
          ownSlideIntegerSimd<VekSse2Narrow, Wide8u>, 1);
  // No narrow form here: sums of 16-bit samples need 32-bit lanes, so VekNoNarrow fills that
  // place.
  table->classes[VEK_BLUR_ROWS_16U32] =
      ownSse2Columns<VekSse2Columns<uint16_t, int32_t>>(
          ownSlideIntegerSimd<VekNoNarrow, Wide16u>, 1);
  // Column sums stay in single precision, while the slide is given the double operations.
  table->classes[VEK_BLUR_ROWS_32F] =
      ownSse2Columns<VekSse2Columns<float, float>>(
          ownSlideFloatSimd<VekSse2Doubles>, VEK_FLOAT_SLIDE_ROWS);
}
