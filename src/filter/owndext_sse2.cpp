// SSE2 prefix rows of blur-and-decimate: in-vector prefix sums of four
// 32-bit lanes with the stride of the interleaved channels, over the running
// totals of the vector before. Integer sums wrap alike in any order, so the
// results are the scalar kernel's.
#include <emmintrin.h>

#include "filter/owndextrow.h"
#include "frame/owncpu.h"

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

template <typename Column, int kClass>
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
      ownDextRowsAt(VEK_CPU_SCALAR).prefix[kClass](sums, prefix, total, lanes);
  }
}

__m128i ownLoadPrefixes(const uint32_t *at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// Nearest neighbour: the box sums of all lanes of a pixel in one vector
// (a fourth lane of three is written over by the next pixel).
template <int L>
void ownTakeNearestSse2(const uint32_t *prefix, const int *offsets,
                        const uint8_t *, int count, int box, int32_t *values) {
  for (int i = 0; i < count; ++i) {
    const uint32_t *at = prefix + offsets[i];
    const __m128i sums =
        _mm_sub_epi32(ownLoadPrefixes(at + box), ownLoadPrefixes(at));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values + i * L), sums);
  }
}

// Nearest neighbour: (v x m) >> shift, the products (below 2^32) of even
// and odd lanes formed apart.
void ownPutNearestSse2(const int32_t *upper, const int32_t *lower, int count,
                       int wy, uint32_t m, int shift, uint8_t *out) {
  const __m128i factor = _mm_set1_epi32(static_cast<int>(m));
  const __m128i by = _mm_cvtsi32_si128(shift);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    __m128i means[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(upper + k + 4 * h));
      const __m128i even = _mm_mul_epu32(v, factor);
      const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), factor);
      const __m128i products =
          _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(3, 1, 2, 0)),
                             _mm_shuffle_epi32(odd, _MM_SHUFFLE(3, 1, 2, 0)));
      means[h] = _mm_srl_epi32(products, by);
    }
    const __m128i words = _mm_packs_epi32(means[0], means[1]);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + k),
                     _mm_packus_epi16(words, words));
  }
  if (k < count) {
    ownDextRowsAt(VEK_CPU_SCALAR)
        .put[VEK_DEXT_PUT_NEAREST8](upper + k, lower, count - k, wy, m, shift,
                                    out + k);
  }
}

}  // namespace

void ownFillDextRowsSse2(VekDextRowTable *table) {
  table->prefix[VEK_DEXT_PREFIX_16] =
      ownPrefixSse2<uint16_t, VEK_DEXT_PREFIX_16>;
  table->prefix[VEK_DEXT_PREFIX_32] =
      ownPrefixSse2<int32_t, VEK_DEXT_PREFIX_32>;
  table->take[VEK_DEXT_TAKE_NEAREST3] = ownTakeNearestSse2<3>;
  table->take[VEK_DEXT_TAKE_NEAREST4] = ownTakeNearestSse2<4>;
  table->put[VEK_DEXT_PUT_NEAREST8] = ownPutNearestSse2;
}
