// The 128-bit helpers of the blur-and-decimate row kernels, written once
// over the lane operations each instruction-set file supplies: I has
// widenUnsigned and widenSigned (four 16-bit lanes as 32-bit lanes) and
// mulLow (the low 32 bits of the lane products). Internal linkage keeps
// each file's copy compiled with its own flags.
#ifndef VEK_OWNDEXTSIMD_H
#define VEK_OWNDEXTSIMD_H

#include <emmintrin.h>

#include <cstdint>

namespace {

inline __m128i ownLoadPrefixes(const uint32_t *at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

inline __m128i ownLoadShorts(const uint16_t *at) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at));
}

// Four lanes of column sums as 32-bit lanes.
template <class I>
__m128i ownLoadLanes(const uint16_t *at) {
  return I::widenUnsigned(ownLoadShorts(at));
}

template <class I>
__m128i ownLoadLanes(const int32_t *at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// The lanes at a and L sums on, added: uint16 sums, below 2^15, before
// they are widened.
template <class I>
__m128i ownLoadLanePair(const uint16_t *a, int L) {
  return I::widenUnsigned(
      _mm_add_epi16(ownLoadShorts(a), ownLoadShorts(a + L)));
}

template <class I>
__m128i ownLoadLanePair(const int32_t *a, int L) {
  return _mm_add_epi32(ownLoadLanes<I>(a), ownLoadLanes<I>(a + L));
}

// The box sums of all lanes of pixel i in one vector (a fourth lane of
// three is written over by the next pixel); linear mixes the boxes at the
// pixel and one pixel on with its 8-bit weight. Nearest rows have no
// weights: only linear reads them.
template <class I, int L, bool kLinear>
void ownTakePixel(const uint32_t *prefix, const int *offsets,
                  const uint8_t *weights, int i, int box, int32_t *values) {
  const uint32_t *at = prefix + offsets[i];
  __m128i sums = _mm_sub_epi32(ownLoadPrefixes(at + box), ownLoadPrefixes(at));
  if constexpr (kLinear) {
    const __m128i right =
        _mm_sub_epi32(ownLoadPrefixes(at + L + box), ownLoadPrefixes(at + L));
    sums = _mm_add_epi32(
        _mm_slli_epi32(sums, 8),
        I::mulLow(_mm_set1_epi32(weights[i]), _mm_sub_epi32(right, sums)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(values + i * L), sums);
}

// Linear: 256 x the box at `at` plus the weight times what the box one
// column on adds, the column after the box less its first.
template <class I, typename Column, int L>
__m128i ownMixLinear(__m128i left, const Column *at, int box,
                     const int32_t *weight) {
  __m128i step;
  if constexpr (sizeof(Column) == 2) {
    step = I::widenSigned(
        _mm_sub_epi16(ownLoadShorts(at + box * L), ownLoadShorts(at)));
  } else {
    step = _mm_sub_epi32(ownLoadLanes<I>(at + box * L), ownLoadLanes<I>(at));
  }
  return _mm_add_epi32(
      _mm_slli_epi32(left, 8),
      I::mulLow(_mm_loadu_si128(reinterpret_cast<const __m128i *>(weight)),
                step));
}

// Linear from 16-bit lanes: box sums below 2^15 and the steps to the box
// one column on (the column after the box less the first) paired with them,
// so that one multiply-add of the pairs by (weight, 256) gives
// 256 x box + weight x step in 32-bit lanes.
inline __m128i ownMixShortLinear(__m128i sum, __m128i first, __m128i after,
                                 const int32_t *weight) {
  const __m128i pairs = _mm_unpacklo_epi16(_mm_sub_epi16(after, first), sum);
  const __m128i factors =
      _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(weight)),
                   _mm_set1_epi32(256 << 16));
  return _mm_madd_epi16(pairs, factors);
}

// The box of pixel i of uint16 sums whose totals stay below 2^15, summed in
// 16-bit lanes and widened once; only linear reads the weights.
template <class I, int L, bool kLinear>
void ownDirectShortPixel(const uint16_t *sums, const int *offsets,
                         const int32_t *weights, int i, int box,
                         int32_t *values) {
  const uint16_t *at = sums + offsets[i];
  __m128i sum = ownLoadShorts(at);
  for (int k = 1; k < box; ++k) {
    sum = _mm_add_epi16(sum, ownLoadShorts(at + k * L));
  }
  __m128i value;
  if constexpr (kLinear) {
    value = ownMixShortLinear(sum, ownLoadShorts(at),
                              ownLoadShorts(at + box * L), weights + 4 * i);
  } else {
    value = I::widenUnsigned(sum);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(values + i * L), value);
}

// The sums of the first box of a slide.
template <class I, typename Column, int L>
__m128i ownFirstBox(const Column *at, int box) {
  __m128i left = _mm_setzero_si128();
  for (int k = 0; k < box; ++k) {
    left = _mm_add_epi32(left, ownLoadLanes<I>(at + k * L));
  }
  return left;
}

// The box `left` at x moved on to `to` by the columns that enter and leave
// it, two at a time.
template <class I, typename Column, int L>
__m128i ownSlideTo(__m128i left, const Column *x, const Column *to,
                   intptr_t reach) {
  for (; x + L < to; x += 2 * L) {
    left = _mm_add_epi32(left, _mm_sub_epi32(ownLoadLanePair<I>(x + reach, L),
                                             ownLoadLanePair<I>(x, L)));
  }
  for (; x < to; x += L) {
    left = _mm_add_epi32(
        left, _mm_sub_epi32(ownLoadLanes<I>(x + reach), ownLoadLanes<I>(x)));
  }
  return left;
}

}  // namespace

#endif  // VEK_OWNDEXTSIMD_H
