// AVX2 prefix rows of blur-and-decimate: in-vector prefix sums of eight
// 32-bit lanes with the stride of the interleaved channels (lane moves by
// permutes), over the running totals of the vector before. Integer sums
// wrap alike in any order, so the results are the scalar kernel's.
#include <immintrin.h>

#include "filter/owndextrow.h"
#include "filter/owndextscalar.h"
#include "filter/owndextsimd.h"

namespace {

template <typename Column>
__m256i ownLoadSums(const Column *c) {
  if constexpr (sizeof(Column) == 2) {
    return _mm256_cvtepu16_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(c)));
  } else {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c));
  }
}

// The lane moves of one stride: lane j takes lane j - s (0 below s) for
// s = L, 2L, 4L under 8, and the next totals lane 8 - L + j mod L.
struct VekPrefixMoves {
  __m256i from[3];
  __m256i keep[3];
  int steps;
  __m256i next;
};

VekPrefixMoves ownPrefixMoves(int lanes) {
  VekPrefixMoves moves;
  moves.steps = 0;
  for (int s = lanes; s < 8; s *= 2, ++moves.steps) {
    alignas(32) int from[8];
    alignas(32) int keep[8];
    for (int j = 0; j < 8; ++j) {
      from[j] = j >= s ? j - s : 0;
      keep[j] = j >= s ? -1 : 0;
    }
    moves.from[moves.steps] =
        _mm256_load_si256(reinterpret_cast<const __m256i *>(from));
    moves.keep[moves.steps] =
        _mm256_load_si256(reinterpret_cast<const __m256i *>(keep));
  }
  alignas(32) int next[8];
  for (int j = 0; j < 8; ++j) next[j] = 8 - lanes + j % lanes;
  moves.next = _mm256_load_si256(reinterpret_cast<const __m256i *>(next));
  return moves;
}

template <typename Column>
__m256i ownInVectorPrefix(const Column *c, const VekPrefixMoves &moves) {
  __m256i v = ownLoadSums(c);
  for (int s = 0; s < moves.steps; ++s) {
    const __m256i moved = _mm256_and_si256(
        _mm256_permutevar8x32_epi32(v, moves.from[s]), moves.keep[s]);
    v = _mm256_add_epi32(v, moved);
  }
  return v;
}

__m256i ownLoadPrefix(const uint32_t *at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
}

void ownStorePrefix(uint32_t *at, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(at), v);
}

// Each vector's totals wait on the one before; the row is cut into
// segments of whole 8 L element groups (each starting with lane j on
// channel j mod L), whose chains run side by side from 0. Then each segment
// after the first gets the totals of those before it, per channel, in the
// lane order of each of its vectors: that order comes back every
// L / gcd(L, 8) vectors.
constexpr int kPrefixSegments = 4;

void ownAddSegmentTotals(uint32_t *prefix, int segment, int lanes,
                         const __m256i *totals, const VekPrefixMoves &moves) {
  int period = lanes;
  while (period % 2 == 0) period /= 2;
  __m256i offset = totals[0];
  for (int s = 1; s < kPrefixSegments; ++s) {
    __m256i rotated[8];
    rotated[0] = offset;
    for (int r = 1; r < period; ++r) {
      rotated[r] = _mm256_permutevar8x32_epi32(rotated[r - 1], moves.next);
    }
    uint32_t *at = prefix + s * segment + lanes;
    for (int k = 0, r = 0; k < segment; k += 8) {
      ownStorePrefix(at + k,
                     _mm256_add_epi32(ownLoadPrefix(at + k), rotated[r]));
      if (++r == period) r = 0;
    }
    offset = _mm256_add_epi32(offset, totals[s]);
  }
}

template <typename Column>
void ownPrefixAvx2(const void *sums, uint32_t *prefix, int total, int lanes) {
  if (lanes > 8) {
    ownPrefixRow<Column>(sums, prefix, total, lanes);
    return;
  }
  const Column *c = static_cast<const Column *>(sums);
  const VekPrefixMoves moves = ownPrefixMoves(lanes);
  for (int l = 0; l < lanes; ++l) prefix[l] = 0;
  const int unit = 8 * lanes;
  const int segment = total / (kPrefixSegments * unit) * unit;
  __m256i totals = _mm256_setzero_si256();
  int i = 0;
  if (segment > 0) {
    __m256i running[kPrefixSegments] = {};
    for (int k = 0; k < segment; k += 8) {
      for (int s = 0; s < kPrefixSegments; ++s) {
        const int at = s * segment + k;
        const __m256i v =
            _mm256_add_epi32(ownInVectorPrefix(c + at, moves), running[s]);
        ownStorePrefix(prefix + at + lanes, v);
        running[s] = _mm256_permutevar8x32_epi32(v, moves.next);
      }
    }
    ownAddSegmentTotals(prefix, segment, lanes, running, moves);
    for (const __m256i &r : running) totals = _mm256_add_epi32(totals, r);
    i = kPrefixSegments * segment;
  }
  for (; i + 8 <= total; i += 8) {
    const __m256i v = _mm256_add_epi32(ownInVectorPrefix(c + i, moves), totals);
    ownStorePrefix(prefix + i + lanes, v);
    totals = _mm256_permutevar8x32_epi32(v, moves.next);
  }
  for (; i < total; ++i) {
    prefix[i + lanes] = prefix[i] + static_cast<uint32_t>(c[i]);
  }
}

// The 16-to-32-bit widenings and lane products of SSE4.1, which AVX2
// includes.
struct VekDextAvx2 {
  static __m128i widenUnsigned(__m128i v) { return _mm_cvtepu16_epi32(v); }
  static __m128i widenSigned(__m128i v) { return _mm_cvtepi16_epi32(v); }
  static __m128i mulLow(__m128i a, __m128i b) { return _mm_mullo_epi32(a, b); }
};

// The prefixes at two places, the first in the lower half.
__m256i ownLoadPairs(const uint32_t *low, const uint32_t *high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(ownLoadPrefixes(low)),
                                 ownLoadPrefixes(high), 1);
}

// Two pixels at a time, one in each half of a vector.
template <int L, bool kLinear>
void ownTakeAvx2(const uint32_t *prefix, const int *offsets,
                 const uint8_t *weights, int count, int box, int32_t *values) {
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    const uint32_t *a = prefix + offsets[i];
    const uint32_t *b = prefix + offsets[i + 1];
    __m256i sums =
        _mm256_sub_epi32(ownLoadPairs(a + box, b + box), ownLoadPairs(a, b));
    if constexpr (kLinear) {
      const __m256i right = _mm256_sub_epi32(
          ownLoadPairs(a + L + box, b + L + box), ownLoadPairs(a + L, b + L));
      const __m256i weight = _mm256_setr_epi32(
          weights[i], weights[i], weights[i], weights[i], weights[i + 1],
          weights[i + 1], weights[i + 1], weights[i + 1]);
      sums = _mm256_add_epi32(
          _mm256_slli_epi32(sums, 8),
          _mm256_mullo_epi32(weight, _mm256_sub_epi32(right, sums)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values + i * L),
                     _mm256_castsi256_si128(sums));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values + (i + 1) * L),
                     _mm256_extracti128_si256(sums, 1));
  }
  for (; i < count; ++i) {
    ownTakePixel<VekDextAvx2, L, kLinear>(prefix, offsets, weights, i, box,
                                          values);
  }
}

// Four lanes of column sums at each of two places as 32-bit lanes, the
// first place in the lower half.
__m256i ownLoadSumPairs(const uint16_t *low, const uint16_t *high) {
  return _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(low)),
      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(high))));
}

__m256i ownLoadSumPairs(const int32_t *low, const int32_t *high) {
  return ownLoadPairs(reinterpret_cast<const uint32_t *>(low),
                      reinterpret_cast<const uint32_t *>(high));
}

// Boxes summed from their column sums, two pixels at a time, one in each
// half of a vector; linear takes the box one pixel on from the first by
// putting the column after the box in place of its first.
// kBox is the box width when fixed, else 0.
template <typename Column, int L, bool kLinear, int kBox>
void ownDirectAvx2Of(const void *sums, const int *offsets,
                     const int32_t *weights, int count, int box,
                     int32_t *values) {
  const Column *c = static_cast<const Column *>(sums);
  if constexpr (kBox != 0) box = kBox;
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    const Column *a = c + offsets[i];
    const Column *b = c + offsets[i + 1];
    const __m256i first = ownLoadSumPairs(a, b);
    __m256i left = first;
    for (int k = 1; k < box; ++k) {
      left = _mm256_add_epi32(left, ownLoadSumPairs(a + k * L, b + k * L));
    }
    if constexpr (kLinear) {
      const __m256i right =
          _mm256_add_epi32(_mm256_sub_epi32(left, first),
                           ownLoadSumPairs(a + box * L, b + box * L));
      const __m256i weight = _mm256_loadu_si256(
          reinterpret_cast<const __m256i *>(weights + 4 * i));
      left = _mm256_add_epi32(
          _mm256_slli_epi32(left, 8),
          _mm256_mullo_epi32(weight, _mm256_sub_epi32(right, left)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values + i * L),
                     _mm256_castsi256_si128(left));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values + (i + 1) * L),
                     _mm256_extracti128_si256(left, 1));
  }
  if (i < count) {
    // Nearest has no weights: nothing to move along.
    ownDirectRow<Column, L, kLinear>(sums, offsets + i,
                                     kLinear ? weights + 4 * i : weights,
                                     count - i, box, values + i * L);
  }
}

template <typename Column, int L, bool kLinear>
void ownDirectAvx2(const void *sums, const int *offsets, const int32_t *weights,
                   int count, int box, int32_t *values) {
  switch (box) {
    case 1:
      return ownDirectAvx2Of<Column, L, kLinear, 1>(sums, offsets, weights,
                                                    count, box, values);
    case 2:
      return ownDirectAvx2Of<Column, L, kLinear, 2>(sums, offsets, weights,
                                                    count, box, values);
    case 3:
      return ownDirectAvx2Of<Column, L, kLinear, 3>(sums, offsets, weights,
                                                    count, box, values);
    default:
      return ownDirectAvx2Of<Column, L, kLinear, 0>(sums, offsets, weights,
                                                    count, box, values);
  }
}

// Runs of four three-lane pixels whose boxes start kStep sums apart (steps
// of one or two pixels, 3 or 6 sums) give their 12 values in three vectors
// of four. Vector c starts at sum kQuadBase[c] of the run; value t of it
// reads the sum kQuadAt[c][t] on from there, which is within the 8 sums of
// one 128-bit load.
template <int kStep>
struct VekQuad {
  static constexpr int kBase[3] = {0, kStep + 1, 2 * kStep + 2};
  static constexpr int at(int c, int t) {
    const int v = 4 * c + t;
    return v / 3 * kStep + v % 3 - kBase[c];
  }
  // Byte shuffles putting sum at(c, t) in the 16 bits of pair t that
  // `high` names (the high half of each 32-bit pair, or the low one), the
  // other half zero; the same in both 128-bit halves.
  struct Shuffles {
    alignas(32) int8_t bytes[3][2][32];
    constexpr Shuffles() : bytes() {
      for (int c = 0; c < 3; ++c) {
        for (int high = 0; high < 2; ++high) {
          for (int b = 0; b < 32; ++b) {
            const bool inHigh = b % 4 >= 2;
            bytes[c][high][b] =
                inHigh == (high == 1)
                    ? static_cast<int8_t>(2 * at(c, b % 16 / 4) + b % 2)
                    : int8_t{-1};
          }
        }
      }
    }
  };
  static constexpr Shuffles kShuffles{};
  static __m256i shuffle(int c, bool high) {
    return _mm256_load_si256(
        reinterpret_cast<const __m256i *>(kShuffles.bytes[c][high]));
  }
};

// Whether pixels i .. i + 3 start kStep sums apart.
template <int kStep>
bool ownIsQuad(const int *offsets, int i) {
  return offsets[i + 1] - offsets[i] == kStep &&
         offsets[i + 2] - offsets[i] == 2 * kStep &&
         offsets[i + 3] - offsets[i] == 3 * kStep;
}

// 16 lanes of 16-bit sums: 8 of the upper row at a in the lower half, 8 of
// the lower row at b in the upper half.
__m256i ownLoadRowPair(const uint16_t *a, const uint16_t *b) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(a))),
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(b)), 1);
}

// Nearest values of a run of four three-lane pixels from uint16 sums whose
// boxes stay below 2^15: box sums over 8 sums at a time, shuffled into the
// run's values as 32-bit lanes.
template <int kStep, int kBox>
[[gnu::always_inline]] inline void ownShortQuad(const uint16_t *a, int box,
                                                int32_t *values) {
  using Quad = VekQuad<kStep>;
  if constexpr (kBox != 0) box = kBox;
  for (int c = 0; c < 3; ++c) {
    const uint16_t *x = a + Quad::kBase[c];
    __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x));
    for (int k = 1; k < box; ++k) {
      sum = _mm_add_epi16(
          sum, _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + 3 * k)));
    }
    _mm_storeu_si128(
        reinterpret_cast<__m128i *>(values + 4 * c),
        _mm_shuffle_epi8(sum, _mm256_castsi256_si128(Quad::shuffle(c, false))));
  }
}

// The step of a row's first pixels, when it is one that runs of four may
// take (6 or 3 sums), else 0: a row of another step runs as before.
inline int ownQuadStep(const int *offsets, int count) {
  if (count < 4) return 0;
  const int step = offsets[1] - offsets[0];
  return step == 6 || step == 3 ? step : 0;
}

// Nearest three-lane pixels in runs of four kStep sums apart, pixels
// outside a run one at a time; the number of pixels done (all but the last
// three at most).
template <int kStep, int kBox>
int ownShortQuads(const uint16_t *c, const int *offsets, int count, int box,
                  int32_t *values) {
  int i = 0;
  while (i + 4 <= count) {
    if (ownIsQuad<kStep>(offsets, i)) {
      ownShortQuad<kStep, kBox>(c + offsets[i], box, values + i * 3);
      i += 4;
    } else {
      ownDirectShortPixel<VekDextAvx2, 3, false>(c, offsets, nullptr, i, box,
                                                 values);
      ++i;
    }
  }
  return i;
}

// Boxes of uint16 sums whose totals stay below 2^15, summed in 16-bit
// lanes and widened once: nearest three-lane rows at steps of one or two
// pixels in runs of four, the others one pixel at a time.
template <int L, bool kLinear, int kBox>
void ownDirectShortAvx2Of(const void *sums, const int *offsets,
                          const int32_t *weights, int count, int box,
                          int32_t *values) {
  const uint16_t *c = static_cast<const uint16_t *>(sums);
  if constexpr (kBox != 0) box = kBox;
  int i = 0;
  if constexpr (L == 3 && !kLinear) {
    const int step = ownQuadStep(offsets, count);
    if (step == 6) i = ownShortQuads<6, kBox>(c, offsets, count, box, values);
    if (step == 3) i = ownShortQuads<3, kBox>(c, offsets, count, box, values);
  }
  for (; i < count; ++i) {
    ownDirectShortPixel<VekDextAvx2, L, kLinear>(c, offsets, weights, i, box,
                                                 values);
  }
}

template <int L, bool kLinear>
void ownDirectShortAvx2(const void *sums, const int *offsets,
                        const int32_t *weights, int count, int box,
                        int32_t *values) {
  switch (box) {
    case 1:
      return ownDirectShortAvx2Of<L, kLinear, 1>(sums, offsets, weights, count,
                                                 box, values);
    case 2:
      return ownDirectShortAvx2Of<L, kLinear, 2>(sums, offsets, weights, count,
                                                 box, values);
    case 3:
      return ownDirectShortAvx2Of<L, kLinear, 3>(sums, offsets, weights, count,
                                                 box, values);
    default:
      return ownDirectShortAvx2Of<L, kLinear, 0>(sums, offsets, weights, count,
                                                 box, values);
  }
}

// What the boxes of two pixels that follow one another at kStep pixels (1
// or 2) gain over the box before each: the columns that enter less those
// that leave, as 16-bit differences of uint16 sums below 2^15 (exact), the
// kStep of each lane paired in 32-bit lanes and added by one multiply-add
// by ones. The first pixel's lanes in the lower half, the second's in the
// upper, a fourth lane of three zero. The differences of both pixels come
// from one load of 8 sums (each half) or 16 (moved by dwords so that each
// half holds its pixel's).
template <int L, int kStep>
struct VekSlideGain {
  static constexpr int kSums = 2 * kStep * L;
  static constexpr int kHighBase = kSums > 8 ? kStep *L / 2 * 2 : 0;
  struct Tables {
    alignas(32) int8_t bytes[32];
    alignas(32) int32_t dwords[8];
    constexpr Tables() : bytes(), dwords() {
      for (int h = 0; h < 2; ++h) {
        const int base = h == 0 ? 0 : kHighBase;
        for (int b = 0; b < 16; ++b) {
          const int lane = b / 4;
          const int t = b % 4 / 2;
          const int at = h * kStep * L + t * L + lane - base;
          bytes[16 * h + b] = lane < L && t < kStep
                                  ? static_cast<int8_t>(2 * at + b % 2)
                                  : int8_t{-1};
        }
        for (int d = 0; d < 4; ++d) dwords[4 * h + d] = base / 2 + d;
      }
    }
  };
  static constexpr Tables kTables{};

  static __m256i differences(const uint16_t *x, intptr_t reach) {
    if constexpr (kSums <= 8) {
      const auto load = [](const uint16_t *at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
      };
      return _mm256_broadcastsi128_si256(
          _mm_sub_epi16(load(x + reach), load(x)));
    } else {
      const auto load = [](const uint16_t *at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
      };
      const __m256i d = _mm256_sub_epi16(load(x + reach), load(x));
      if constexpr (kHighBase == 8) return d;
      return _mm256_permutevar8x32_epi32(
          d,
          _mm256_load_si256(reinterpret_cast<const __m256i *>(kTables.dwords)));
    }
  }

  // x: the sums at the box of the pixel before both.
  static __m256i gains(const uint16_t *x, intptr_t reach) {
    const __m256i pairs = _mm256_shuffle_epi8(
        differences(x, reach),
        _mm256_load_si256(reinterpret_cast<const __m256i *>(kTables.bytes)));
    return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
  }
};

// Pixels after pixel i (whose box `left` holds) two at a time while both
// follow at one step of one or two pixels: their gains added across the
// pair, so that the running box waits on one add per pair. Returns the last
// pixel done, with `left` its box.
template <int L, class Put>
int ownSlideShortRuns(const uint16_t *c, const int *offsets, int count,
                      intptr_t reach, int i, __m128i *left, const Put &put) {
  __m256i run = _mm256_broadcastsi128_si256(*left);
  const auto pair = [&](__m256i gain) {
    const __m256i within =
        _mm256_add_epi32(gain, _mm256_permute2x128_si256(gain, gain, 0x08));
    const __m256i both = _mm256_add_epi32(within, run);
    run =
        _mm256_add_epi32(run, _mm256_permute2x128_si256(within, within, 0x11));
    put(i + 1, _mm256_castsi256_si128(both));
    put(i + 2, _mm256_extracti128_si256(both, 1));
  };
  while (i + 2 < count) {
    const int step = offsets[i + 1] - offsets[i];
    if (offsets[i + 2] - offsets[i + 1] != step) break;
    const uint16_t *x = c + offsets[i];
    if (step == L) {
      pair(VekSlideGain<L, 1>::gains(x, reach));
    } else if (step == 2 * L) {
      pair(VekSlideGain<L, 2>::gains(x, reach));
    } else {
      break;
    }
    i += 2;
  }
  *left = _mm256_castsi256_si128(run);
  return i;
}

// The first box summed, each later one moved by the columns that enter and
// leave it: uint16 sums two pixels at a time while the steps allow, int32
// sums two columns at a time.
template <typename Column, int L, bool kLinear>
void ownSlideAvx2(const void *sums, const int *offsets, const int32_t *weights,
                  int count, int box, int32_t *values) {
  if (count == 0) return;
  const Column *c = static_cast<const Column *>(sums);
  __m128i left = ownFirstBox<VekDextAvx2, Column, L>(c + offsets[0], box);
  const intptr_t reach = intptr_t{box} * L;
  const auto put = [&](int i, __m128i sum) {
    if constexpr (kLinear) {
      sum = ownMixLinear<VekDextAvx2, Column, L>(sum, c + offsets[i], box,
                                                 weights + 4 * i);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values + i * L), sum);
  };
  const auto pairStep = [&](const Column *x) {
    return _mm_sub_epi32(ownLoadLanePair<VekDextAvx2>(x + reach, L),
                         ownLoadLanePair<VekDextAvx2>(x, L));
  };
  put(0, left);
  for (int i = 0;;) {
    if constexpr (sizeof(Column) == 2) {
      i = ownSlideShortRuns<L>(c, offsets, count, reach, i, &left, put);
    } else {
      // Two pixels at a time while the steps are those of a half.
      const Column *at = c + offsets[i];
      while (i + 2 < count && offsets[i + 1] == offsets[i] + 2 * L &&
             offsets[i + 2] == offsets[i] + 4 * L) {
        const __m128i first = _mm_add_epi32(left, pairStep(at));
        left = _mm_add_epi32(first, pairStep(at + 2 * L));
        put(i + 1, first);
        put(i + 2, left);
        i += 2;
        at += 4 * L;
      }
    }
    if (++i == count) break;
    left = ownSlideTo<VekDextAvx2, Column, L>(left, c + offsets[i - 1],
                                              c + offsets[i], reach);
    put(i, left);
  }
}

// Linear boxes of two rows at once, the upper row's in the lower half of a
// vector, the lower row's in the upper half.
template <typename Column, int L, int kBox>
void ownDirectPairAvx2Of(const void *upper, const void *lower,
                         const int *offsets, const int32_t *weights, int count,
                         int box, int32_t *upperValues, int32_t *lowerValues) {
  const Column *u = static_cast<const Column *>(upper);
  const Column *d = static_cast<const Column *>(lower);
  if constexpr (kBox != 0) box = kBox;
  for (int i = 0; i < count; ++i) {
    const Column *a = u + offsets[i];
    const Column *b = d + offsets[i];
    const __m256i first = ownLoadSumPairs(a, b);
    __m256i left = first;
    for (int k = 1; k < box; ++k) {
      left = _mm256_add_epi32(left, ownLoadSumPairs(a + k * L, b + k * L));
    }
    const __m256i step =
        _mm256_sub_epi32(ownLoadSumPairs(a + box * L, b + box * L), first);
    const __m256i weight = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(weights + 4 * i)));
    const __m256i value = _mm256_add_epi32(_mm256_slli_epi32(left, 8),
                                           _mm256_mullo_epi32(weight, step));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(upperValues + i * L),
                     _mm256_castsi256_si128(value));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lowerValues + i * L),
                     _mm256_extracti128_si256(value, 1));
  }
}

// Linear values of a run of four three-lane pixels of both rows, from
// uint16 sums whose boxes stay below 2^15: box sums and steps to the box
// one column on summed over 8 sums at a time, shuffled into (step, box)
// pairs of the run's values and multiplied by (weight, 256). The weights of
// a vector's four values are four of the pixels' repeated weights.
template <int kStep, int kBox>
[[gnu::always_inline]] inline void ownShortPairQuad(
    const uint16_t *a, const uint16_t *b, const int32_t *weights, int box,
    int32_t *upperValues, int32_t *lowerValues) {
  using Quad = VekQuad<kStep>;
  if constexpr (kBox != 0) box = kBox;
  const __m256i high = _mm256_set1_epi32(256 << 16);
  for (int c = 0; c < 3; ++c) {
    const uint16_t *x = a + Quad::kBase[c];
    const uint16_t *y = b + Quad::kBase[c];
    const __m256i first = ownLoadRowPair(x, y);
    __m256i sum = first;
    for (int k = 1; k < box; ++k) {
      sum = _mm256_add_epi16(sum, ownLoadRowPair(x + 3 * k, y + 3 * k));
    }
    const __m256i step =
        _mm256_sub_epi16(ownLoadRowPair(x + 3 * box, y + 3 * box), first);
    const __m256i pairs =
        _mm256_or_si256(_mm256_shuffle_epi8(step, Quad::shuffle(c, false)),
                        _mm256_shuffle_epi8(sum, Quad::shuffle(c, true)));
    const __m256i factors = _mm256_or_si256(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(
            reinterpret_cast<const __m128i *>(weights + 5 * c + 1))),
        high);
    const __m256i value = _mm256_madd_epi16(pairs, factors);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(upperValues + 4 * c),
                     _mm256_castsi256_si128(value));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lowerValues + 4 * c),
                     _mm256_extracti128_si256(value, 1));
  }
}

// Linear boxes below 2^15 of pixel i of two rows at once in 16-bit lanes.
template <int L>
[[gnu::always_inline]] inline void ownShortPairPixel(
    const uint16_t *u, const uint16_t *d, const int *offsets,
    const int32_t *weights, int i, int box, int32_t *upperValues,
    int32_t *lowerValues) {
  const uint16_t *a = u + offsets[i];
  const uint16_t *b = d + offsets[i];
  const __m128i firstA = ownLoadShorts(a);
  const __m128i firstB = ownLoadShorts(b);
  __m128i sumA = firstA;
  __m128i sumB = firstB;
  for (int k = 1; k < box; ++k) {
    sumA = _mm_add_epi16(sumA, ownLoadShorts(a + k * L));
    sumB = _mm_add_epi16(sumB, ownLoadShorts(b + k * L));
  }
  const int32_t *weight = weights + 4 * i;
  _mm_storeu_si128(
      reinterpret_cast<__m128i *>(upperValues + i * L),
      ownMixShortLinear(sumA, firstA, ownLoadShorts(a + box * L), weight));
  _mm_storeu_si128(
      reinterpret_cast<__m128i *>(lowerValues + i * L),
      ownMixShortLinear(sumB, firstB, ownLoadShorts(b + box * L), weight));
}

// Linear three-lane pixels of two rows in runs of four kStep sums apart,
// pixels outside a run one at a time; the number of pixels done.
template <int kStep, int kBox>
int ownShortPairQuads(const uint16_t *u, const uint16_t *d, const int *offsets,
                      const int32_t *weights, int count, int box,
                      int32_t *upperValues, int32_t *lowerValues) {
  int i = 0;
  while (i + 4 <= count) {
    if (ownIsQuad<kStep>(offsets, i)) {
      ownShortPairQuad<kStep, kBox>(u + offsets[i], d + offsets[i],
                                    weights + 4 * i, box, upperValues + i * 3,
                                    lowerValues + i * 3);
      i += 4;
    } else {
      ownShortPairPixel<3>(u, d, offsets, weights, i, box, upperValues,
                           lowerValues);
      ++i;
    }
  }
  return i;
}

// Linear boxes below 2^15 of two rows at once in 16-bit lanes: three-lane
// rows at steps of one or two pixels in runs of four, the others one pixel
// at a time.
template <int L, int kBox>
void ownDirectShortPairAvx2Of(const void *upper, const void *lower,
                              const int *offsets, const int32_t *weights,
                              int count, int box, int32_t *upperValues,
                              int32_t *lowerValues) {
  const uint16_t *u = static_cast<const uint16_t *>(upper);
  const uint16_t *d = static_cast<const uint16_t *>(lower);
  if constexpr (kBox != 0) box = kBox;
  int i = 0;
  if constexpr (L == 3) {
    const int step = ownQuadStep(offsets, count);
    if (step == 6) {
      i = ownShortPairQuads<6, kBox>(u, d, offsets, weights, count, box,
                                     upperValues, lowerValues);
    }
    if (step == 3) {
      i = ownShortPairQuads<3, kBox>(u, d, offsets, weights, count, box,
                                     upperValues, lowerValues);
    }
  }
  for (; i < count; ++i) {
    ownShortPairPixel<L>(u, d, offsets, weights, i, box, upperValues,
                         lowerValues);
  }
}

// The widths of default boxes at a half and a third unrolled.
template <template <int> class Kernel>
void ownPairByBox(const void *upper, const void *lower, const int *offsets,
                  const int32_t *weights, int count, int box,
                  int32_t *upperValues, int32_t *lowerValues) {
  switch (box) {
    case 2:
      return Kernel<2>::run(upper, lower, offsets, weights, count, box,
                            upperValues, lowerValues);
    case 3:
      return Kernel<3>::run(upper, lower, offsets, weights, count, box,
                            upperValues, lowerValues);
    default:
      return Kernel<0>::run(upper, lower, offsets, weights, count, box,
                            upperValues, lowerValues);
  }
}

template <typename Column, int L>
struct VekDirectPairOf {
  template <int kBox>
  struct Kernel {
    static constexpr auto run = ownDirectPairAvx2Of<Column, L, kBox>;
  };
};

template <int L>
struct VekDirectShortPairOf {
  template <int kBox>
  struct Kernel {
    static constexpr auto run = ownDirectShortPairAvx2Of<L, kBox>;
  };
};

// Both rows of a slid pair through the kernel of one row.
template <typename Column, int L>
void ownSlidePairAvx2(const void *upper, const void *lower, const int *offsets,
                      const int32_t *weights, int count, int box,
                      int32_t *upperValues, int32_t *lowerValues) {
  ownSlideAvx2<Column, L, true>(upper, offsets, weights, count, box,
                                upperValues);
  ownSlideAvx2<Column, L, true>(lower, offsets, weights, count, box,
                                lowerValues);
}

template <typename Column, int kClass>
void ownFillDirectAvx2(VekDextRowTable *table) {
  table->direct[kClass][VEK_DEXT_TAKE_NEAREST3] =
      ownDirectAvx2<Column, 3, false>;
  table->direct[kClass][VEK_DEXT_TAKE_NEAREST4] =
      ownDirectAvx2<Column, 4, false>;
  table->direct[kClass][VEK_DEXT_TAKE_LINEAR3] = ownDirectAvx2<Column, 3, true>;
  table->direct[kClass][VEK_DEXT_TAKE_LINEAR4] = ownDirectAvx2<Column, 4, true>;
  table->slide[kClass][VEK_DEXT_TAKE_NEAREST3] = ownSlideAvx2<Column, 3, false>;
  table->slide[kClass][VEK_DEXT_TAKE_NEAREST4] = ownSlideAvx2<Column, 4, false>;
  table->slide[kClass][VEK_DEXT_TAKE_LINEAR3] = ownSlideAvx2<Column, 3, true>;
  table->slide[kClass][VEK_DEXT_TAKE_LINEAR4] = ownSlideAvx2<Column, 4, true>;
  table->directPair[kClass][VEK_DEXT_PAIR_LINEAR3] =
      ownPairByBox<VekDirectPairOf<Column, 3>::template Kernel>;
  table->directPair[kClass][VEK_DEXT_PAIR_LINEAR4] =
      ownPairByBox<VekDirectPairOf<Column, 4>::template Kernel>;
  table->slidePair[kClass][VEK_DEXT_PAIR_LINEAR3] = ownSlidePairAvx2<Column, 3>;
  table->slidePair[kClass][VEK_DEXT_PAIR_LINEAR4] = ownSlidePairAvx2<Column, 4>;
}

// Eight 32-bit results of at most 255 as bytes.
void ownStoreBytes(uint8_t *out, __m256i v) {
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v),
                                         _mm256_extracti128_si256(v, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out),
                   _mm_packus_epi16(words, words));
}

__m256i ownLoadValues(const int32_t *at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
}

// Eight samples of the values at k, before they are packed.
template <bool kLinear>
__m256i ownPutLanes(const int32_t *upper, const int32_t *lower, int k,
                    __m256i weight, __m256i factor, __m128i by) {
  __m256i v = ownLoadValues(upper + k);
  if constexpr (kLinear) {
    const __m256i step = _mm256_srai_epi32(
        _mm256_mullo_epi32(weight,
                           _mm256_sub_epi32(ownLoadValues(lower + k), v)),
        10);
    v = _mm256_add_epi32(_mm256_srai_epi32(v, 2), step);
  }
  return _mm256_srl_epi32(_mm256_mullo_epi32(v, factor), by);
}

// 32 samples at a time, packed in two steps within the halves and put in
// order by one lane permute; then 8 at a time.
template <bool kLinear>
void ownPutAvx2(const int32_t *upper, const int32_t *lower, int count, int wy,
                uint32_t m, int shift, uint8_t *out) {
  const __m256i factor = _mm256_set1_epi32(static_cast<int>(m));
  const __m256i weight = _mm256_set1_epi32(wy);
  const __m128i by = _mm_cvtsi32_si128(shift);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int k = 0;
  for (; k + 32 <= count; k += 32) {
    __m256i v[4];
    for (int q = 0; q < 4; ++q) {
      v[q] = ownPutLanes<kLinear>(upper, lower, k + 8 * q, weight, factor, by);
    }
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v[0], v[1]),
                                              _mm256_packus_epi32(v[2], v[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + k),
                        _mm256_permutevar8x32_epi32(bytes, order));
  }
  for (; k + 8 <= count; k += 8) {
    ownStoreBytes(out + k,
                  ownPutLanes<kLinear>(upper, lower, k, weight, factor, by));
  }
  if (k < count) {
    (kLinear ? ownPutLinear8 : ownPutNearest8)(
        upper + k, lower ? lower + k : nullptr, count - k, wy, m, shift,
        out + k);
  }
}

}  // namespace

void ownFillDextRowsAvx2(VekDextRowTable *table) {
  table->prefix[VEK_DEXT_PREFIX_16] = ownPrefixAvx2<uint16_t>;
  table->prefix[VEK_DEXT_PREFIX_32] = ownPrefixAvx2<int32_t>;
  table->take[VEK_DEXT_TAKE_NEAREST3] = ownTakeAvx2<3, false>;
  table->take[VEK_DEXT_TAKE_NEAREST4] = ownTakeAvx2<4, false>;
  table->take[VEK_DEXT_TAKE_LINEAR3] = ownTakeAvx2<3, true>;
  table->take[VEK_DEXT_TAKE_LINEAR4] = ownTakeAvx2<4, true>;
  ownFillDirectAvx2<uint16_t, VEK_DEXT_SUMS_16>(table);
  ownFillDirectAvx2<int32_t, VEK_DEXT_SUMS_32>(table);
  ownFillDirectAvx2<uint16_t, VEK_DEXT_SUMS_16_SHORT>(table);
  VekDextDirect *shorts = table->direct[VEK_DEXT_SUMS_16_SHORT];
  shorts[VEK_DEXT_TAKE_NEAREST3] = ownDirectShortAvx2<3, false>;
  shorts[VEK_DEXT_TAKE_NEAREST4] = ownDirectShortAvx2<4, false>;
  shorts[VEK_DEXT_TAKE_LINEAR3] = ownDirectShortAvx2<3, true>;
  shorts[VEK_DEXT_TAKE_LINEAR4] = ownDirectShortAvx2<4, true>;
  VekDextPair *shortPairs = table->directPair[VEK_DEXT_SUMS_16_SHORT];
  shortPairs[VEK_DEXT_PAIR_LINEAR3] =
      ownPairByBox<VekDirectShortPairOf<3>::Kernel>;
  shortPairs[VEK_DEXT_PAIR_LINEAR4] =
      ownPairByBox<VekDirectShortPairOf<4>::Kernel>;
  table->put[VEK_DEXT_PUT_NEAREST8] = ownPutAvx2<false>;
  table->put[VEK_DEXT_PUT_LINEAR8] = ownPutAvx2<true>;
}
