// SSE2 prefix rows of blur-and-decimate: in-vector prefix sums of four
// 32-bit lanes with the stride of the interleaved channels, over the running
// totals of the vector before. Integer sums wrap alike in any order, so the
// results are the scalar kernel's.
#include <emmintrin.h>

#include "filter/owndextrow.h"
#include "filter/owndextscalar.h"
#include "filter/owndextsimd.h"

namespace {

template <typename Column>
__m128i ownLoadSums(const Column *c) {
  if constexpr (sizeof(Column) == 2) {
    return _mm_unpacklo_epi16(
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(c)),
        _mm_setzero_si128());
  } else {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(c));
  }
}

// Lane j of the next vector's totals is lane 4 - L + j mod L of this one.
template <int L>
__m128i ownNextTotals(__m128i v) {
  if constexpr (L == 1) return _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
  if constexpr (L == 2) return _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 2, 3, 2));
  if constexpr (L == 3) return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 3, 2, 1));
  return v;
}

template <typename Column, int L>
void ownPrefixLanes(const Column *c, uint32_t *prefix, int total) {
  for (int l = 0; l < L; ++l) prefix[l] = 0;
  __m128i totals = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= total; i += 4) {
    __m128i v = ownLoadSums(c + i);
    for (int s = L; s < 4; s *= 2) {
      if (s == 1) v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
      if (s == 2) v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
      if (s == 3) v = _mm_add_epi32(v, _mm_slli_si128(v, 12));
    }
    v = _mm_add_epi32(v, totals);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(prefix + i + L), v);
    totals = ownNextTotals<L>(v);
  }
  for (; i < total; ++i) {
    prefix[i + L] = prefix[i] + static_cast<uint32_t>(c[i]);
  }
}

template <typename Column>
void ownPrefixSse2(const void *sums, uint32_t *prefix, int total, int lanes) {
  const Column *c = static_cast<const Column *>(sums);
  switch (lanes) {
    case 1:
      return ownPrefixLanes<Column, 1>(c, prefix, total);
    case 2:
      return ownPrefixLanes<Column, 2>(c, prefix, total);
    case 3:
      return ownPrefixLanes<Column, 3>(c, prefix, total);
    case 4:
      return ownPrefixLanes<Column, 4>(c, prefix, total);
    default:
      ownPrefixRow<Column>(sums, prefix, total, lanes);
  }
}

// The low 32 bits of the lane products a x b (signed or not alike), the
// products of even and odd lanes formed apart.
__m128i ownMulLow(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd =
      _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(3, 1, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(3, 1, 2, 0)));
}

// SSE2 has no 16-to-32-bit widening: lanes are unpacked against zeros, or
// against themselves and shifted back for the sign.
struct VekDextSse2 {
  static __m128i widenUnsigned(__m128i v) {
    return _mm_unpacklo_epi16(v, _mm_setzero_si128());
  }
  static __m128i widenSigned(__m128i v) {
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
  }
  static __m128i mulLow(__m128i a, __m128i b) { return ownMulLow(a, b); }
};

// One pixel at a time.
template <int L, bool kLinear>
void ownTakeSse2(const uint32_t *prefix, const int *offsets,
                 const uint8_t *weights, int count, int box, int32_t *values) {
  for (int i = 0; i < count; ++i) {
    ownTakePixel<VekDextSse2, L, kLinear>(prefix, offsets, weights, i, box,
                                          values);
  }
}

// Boxes summed from their column sums, all lanes of a pixel in one vector;
// linear takes the box one pixel on by putting the column after the box in
// place of its first.
template <typename Column, int L, bool kLinear>
void ownDirectSse2(const void *sums, const int *offsets, const int32_t *weights,
                   int count, int box, int32_t *values) {
  const Column *c = static_cast<const Column *>(sums);
  for (int i = 0; i < count; ++i) {
    const Column *at = c + offsets[i];
    const __m128i first = ownLoadLanes<VekDextSse2>(at);
    __m128i left = first;
    for (int k = 1; k < box; ++k) {
      left = _mm_add_epi32(left, ownLoadLanes<VekDextSse2>(at + k * L));
    }
    if constexpr (kLinear) {
      const __m128i right = _mm_add_epi32(
          _mm_sub_epi32(left, first), ownLoadLanes<VekDextSse2>(at + box * L));
      const __m128i weight =
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(weights + 4 * i));
      left = _mm_add_epi32(_mm_slli_epi32(left, 8),
                           ownMulLow(weight, _mm_sub_epi32(right, left)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values + i * L), left);
  }
}

// Boxes of uint16 sums whose totals stay below 2^15, summed in 16-bit
// lanes and widened once.
template <int L, bool kLinear>
void ownDirectShortSse2(const void *sums, const int *offsets,
                        const int32_t *weights, int count, int box,
                        int32_t *values) {
  const uint16_t *c = static_cast<const uint16_t *>(sums);
  for (int i = 0; i < count; ++i) {
    ownDirectShortPixel<VekDextSse2, L, kLinear>(c, offsets, weights, i, box,
                                                 values);
  }
}

// The first box summed, each later one moved by the columns that enter and
// leave it, two at a time.
template <typename Column, int L, bool kLinear>
void ownSlideSse2(const void *sums, const int *offsets, const int32_t *weights,
                  int count, int box, int32_t *values) {
  if (count == 0) return;
  const Column *c = static_cast<const Column *>(sums);
  __m128i left = ownFirstBox<VekDextSse2, Column, L>(c + offsets[0], box);
  const intptr_t reach = intptr_t{box} * L;
  for (int i = 0;;) {
    const Column *at = c + offsets[i];
    __m128i value = left;
    if constexpr (kLinear) {
      value =
          ownMixLinear<VekDextSse2, Column, L>(left, at, box, weights + 4 * i);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values + i * L), value);
    if (++i == count) break;
    left = ownSlideTo<VekDextSse2, Column, L>(left, at, c + offsets[i], reach);
  }
}

// Both rows of a pair through the kernel of one row.
template <VekDextDirect kRow>
void ownPairSse2(const void *upper, const void *lower, const int *offsets,
                 const int32_t *weights, int count, int box,
                 int32_t *upperValues, int32_t *lowerValues) {
  kRow(upper, offsets, weights, count, box, upperValues);
  kRow(lower, offsets, weights, count, box, lowerValues);
}

template <typename Column, int kClass>
void ownFillDirectSse2(VekDextRowTable *table) {
  table->direct[kClass][VEK_DEXT_TAKE_NEAREST3] =
      ownDirectSse2<Column, 3, false>;
  table->direct[kClass][VEK_DEXT_TAKE_NEAREST4] =
      ownDirectSse2<Column, 4, false>;
  table->direct[kClass][VEK_DEXT_TAKE_LINEAR3] = ownDirectSse2<Column, 3, true>;
  table->direct[kClass][VEK_DEXT_TAKE_LINEAR4] = ownDirectSse2<Column, 4, true>;
  table->slide[kClass][VEK_DEXT_TAKE_NEAREST3] = ownSlideSse2<Column, 3, false>;
  table->slide[kClass][VEK_DEXT_TAKE_NEAREST4] = ownSlideSse2<Column, 4, false>;
  table->slide[kClass][VEK_DEXT_TAKE_LINEAR3] = ownSlideSse2<Column, 3, true>;
  table->slide[kClass][VEK_DEXT_TAKE_LINEAR4] = ownSlideSse2<Column, 4, true>;
  table->directPair[kClass][VEK_DEXT_PAIR_LINEAR3] =
      ownPairSse2<ownDirectSse2<Column, 3, true>>;
  table->directPair[kClass][VEK_DEXT_PAIR_LINEAR4] =
      ownPairSse2<ownDirectSse2<Column, 4, true>>;
  table->slidePair[kClass][VEK_DEXT_PAIR_LINEAR3] =
      ownPairSse2<ownSlideSse2<Column, 3, true>>;
  table->slidePair[kClass][VEK_DEXT_PAIR_LINEAR4] =
      ownPairSse2<ownSlideSse2<Column, 4, true>>;
}

// 8-bit rows: nearest neighbour (v x m) >> shift, small linear boxes
// (m x ((u >> 2) + ((wy (s - u)) >> 10))) >> shift.
template <bool kLinear>
void ownPutSse2(const int32_t *upper, const int32_t *lower, int count, int wy,
                uint32_t m, int shift, uint8_t *out) {
  const __m128i factor = _mm_set1_epi32(static_cast<int>(m));
  const __m128i weight = _mm_set1_epi32(wy);
  const __m128i by = _mm_cvtsi32_si128(shift);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    __m128i means[2];
    for (int h = 0; h < 2; ++h) {
      __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(upper + k + 4 * h));
      if constexpr (kLinear) {
        const __m128i s = _mm_loadu_si128(
            reinterpret_cast<const __m128i *>(lower + k + 4 * h));
        v = _mm_add_epi32(
            _mm_srai_epi32(v, 2),
            _mm_srai_epi32(ownMulLow(weight, _mm_sub_epi32(s, v)), 10));
      }
      means[h] = _mm_srl_epi32(ownMulLow(v, factor), by);
    }
    const __m128i words = _mm_packs_epi32(means[0], means[1]);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + k),
                     _mm_packus_epi16(words, words));
  }
  if (k < count) {
    (kLinear ? ownPutLinear8 : ownPutNearest8)(
        upper + k, lower ? lower + k : nullptr, count - k, wy, m, shift,
        out + k);
  }
}

}  // namespace

void ownFillDextRowsSse2(VekDextRowTable *table) {
  table->prefix[VEK_DEXT_PREFIX_16] = ownPrefixSse2<uint16_t>;
  table->prefix[VEK_DEXT_PREFIX_32] = ownPrefixSse2<int32_t>;
  table->take[VEK_DEXT_TAKE_NEAREST3] = ownTakeSse2<3, false>;
  table->take[VEK_DEXT_TAKE_NEAREST4] = ownTakeSse2<4, false>;
  table->take[VEK_DEXT_TAKE_LINEAR3] = ownTakeSse2<3, true>;
  table->take[VEK_DEXT_TAKE_LINEAR4] = ownTakeSse2<4, true>;
  ownFillDirectSse2<uint16_t, VEK_DEXT_SUMS_16>(table);
  ownFillDirectSse2<int32_t, VEK_DEXT_SUMS_32>(table);
  ownFillDirectSse2<uint16_t, VEK_DEXT_SUMS_16_SHORT>(table);
  VekDextDirect *shorts = table->direct[VEK_DEXT_SUMS_16_SHORT];
  shorts[VEK_DEXT_TAKE_NEAREST3] = ownDirectShortSse2<3, false>;
  shorts[VEK_DEXT_TAKE_NEAREST4] = ownDirectShortSse2<4, false>;
  shorts[VEK_DEXT_TAKE_LINEAR3] = ownDirectShortSse2<3, true>;
  shorts[VEK_DEXT_TAKE_LINEAR4] = ownDirectShortSse2<4, true>;
  VekDextPair *shortPairs = table->directPair[VEK_DEXT_SUMS_16_SHORT];
  shortPairs[VEK_DEXT_PAIR_LINEAR3] = ownPairSse2<ownDirectShortSse2<3, true>>;
  shortPairs[VEK_DEXT_PAIR_LINEAR4] = ownPairSse2<ownDirectShortSse2<4, true>>;
  table->put[VEK_DEXT_PUT_NEAREST8] = ownPutSse2<false>;
  table->put[VEK_DEXT_PUT_LINEAR8] = ownPutSse2<true>;
}
