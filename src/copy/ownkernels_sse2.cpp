// SSE2 row kernels of the sample kernels: runs, channel subsets, masked rows
// and shifted 1-bit runs, 16 bytes at a time. SSE2 has no byte shuffle, so
// channels are taken apart by rounds of interleaving and put together by
// unpacking.
#include <emmintrin.h>

#include <cstdint>

#include "copy/ownkernels_rows.h"
#include "copy/ownkernels_simd.h"

namespace {

// Selector bytes of eight pixels of three bytes for each mask byte.
struct TripleSelectors {
  unsigned char bytes[256][24];
};

constexpr TripleSelectors makeTripleSelectors() {
  TripleSelectors table{};
  for (int m = 0; m < 256; ++m) {
    for (int j = 0; j < 24; ++j) {
      table.bytes[m][j] = ((m << (j / 3)) & 0x80) != 0 ? 0xFF : 0;
    }
  }
  return table;
}

constexpr TripleSelectors kTripleSelectors = makeTripleSelectors();

struct Sse2 {
  using Reg = __m128i;
  static constexpr int kBytes = 16;

  static Reg load(const void *p) {
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
  }
  static void store(void *p, Reg v) {
    _mm_storeu_si128(static_cast<__m128i *>(p), v);
  }
  static Reg bitAnd(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg bitOr(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg bitXor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
  static Reg bitAndNot(Reg mask, Reg v) { return _mm_andnot_si128(mask, v); }
  static Reg select(Reg s, Reg x, Reg y) {
    return _mm_or_si128(_mm_and_si128(s, x), _mm_andnot_si128(s, y));
  }
  static Reg broadcast8(int v) { return _mm_set1_epi8(static_cast<char>(v)); }
  static Reg broadcast32(uint32_t v) {
    return _mm_set1_epi32(static_cast<int>(v));
  }
  static Reg lessThan8(Reg a, Reg b) { return _mm_cmplt_epi8(a, b); }
  static Reg shiftLeft16(Reg v, int n) {
    return _mm_sll_epi16(v, _mm_cvtsi32_si128(n));
  }
  static Reg shiftRight16(Reg v, int n) {
    return _mm_srl_epi16(v, _mm_cvtsi32_si128(n));
  }

  // Each selector byte doubled: kCount registers become 2 x kCount.
  template <int kCount>
  static void widen(Reg *v) {
    for (int i = kCount - 1; i >= 0; --i) {
      v[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i]);
      v[2 * i] = _mm_unpacklo_epi8(v[i], v[i]);
    }
  }

  // Sixteen pixels of one byte: each mask byte spread over eight bytes, then
  // each byte tested for its pixel's bit.
  static Reg byteSelectors(uint32_t bits) {
    const Reg bitOfPixel = _mm_set_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                                        8, 16, 32, 64, -128);
    Reg spread = _mm_cvtsi32_si128(static_cast<int>(bits));
    spread = _mm_unpacklo_epi8(spread, spread);
    spread = _mm_unpacklo_epi16(spread, spread);
    spread = _mm_unpacklo_epi32(spread, spread);
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bitOfPixel), bitOfPixel);
  }

  // Sixteen pixels of three bytes, from the table.
  static void tripleSelectors(uint32_t bits, Reg *v) {
    const unsigned char *first = kTripleSelectors.bytes[bits & 0xFF];
    const unsigned char *second = kTripleSelectors.bytes[(bits >> 8) & 0xFF];
    v[0] = load(first);
    v[1] = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(first + 16)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(second)));
    v[2] = load(second + 8);
  }

  // The selectors of sixteen pixels of P bytes: P registers, from those of
  // one or three bytes widened.
  template <int P>
  static void pixelSelectors(uint32_t bits, Reg *v) {
    if constexpr (P == 1) {
      v[0] = byteSelectors(bits);
    } else if constexpr (P == 3) {
      tripleSelectors(bits, v);
    } else {
      pixelSelectors<P / 2>(bits, v);
      widen<P / 2>(v);
    }
  }
};

// Interleaving of samples of kSize bytes: the low or the high halves of two
// registers, sample by sample.
template <int kSize>
inline __m128i interleaveLow(__m128i x, __m128i y) {
  if constexpr (kSize == 1) {
    return _mm_unpacklo_epi8(x, y);
  } else if constexpr (kSize == 2) {
    return _mm_unpacklo_epi16(x, y);
  } else if constexpr (kSize == 4) {
    return _mm_unpacklo_epi32(x, y);
  } else {
    static_assert(kSize == 8);
    return _mm_unpacklo_epi64(x, y);
  }
}

template <int kSize>
inline __m128i interleaveHigh(__m128i x, __m128i y) {
  if constexpr (kSize == 1) {
    return _mm_unpackhi_epi8(x, y);
  } else if constexpr (kSize == 2) {
    return _mm_unpackhi_epi16(x, y);
  } else if constexpr (kSize == 4) {
    return _mm_unpackhi_epi32(x, y);
  } else {
    static_assert(kSize == 8);
    return _mm_unpackhi_epi64(x, y);
  }
}

// Pixels of kChannels samples in kChannels registers, taken apart into one
// register per channel. Seen as one sequence of n samples, a round of
// interleaving the sequence's first half with its second moves sample p to
// 2p mod (n - 1); after log2(16 / kSize) rounds channel c of pixel i, once
// at kChannels x i + c, stands at i + c x 16 / kSize.
template <int kSize, int kChannels>
inline void separateChannels(__m128i *v) {
  for (int rounds = 16 / kSize; rounds > 1; rounds /= 2) {
    __m128i next[kChannels];
    for (int j = 0; j < kChannels; ++j) {
      // Halves j and j + kChannels of the sequence, eight bytes each.
      const int first = j;
      const int second = j + kChannels;
      const __m128i x = v[first / 2];
      __m128i y = v[second / 2];
      if ((first - second) % 2 != 0) y = _mm_shuffle_epi32(y, 0x4E);
      next[j] = first % 2 == 0 ? interleaveLow<kSize>(x, y)
                               : interleaveHigh<kSize>(x, y);
    }
    for (int j = 0; j < kChannels; ++j) v[j] = next[j];
  }
}

// Channel subsets of kGroup samples (1 or 2) out of pixels of kChannels
// samples into pixels of kGroup samples, all pixels but the last (which ends
// before its step).
template <int kSize, int kChannels, int kGroup>
int gatherChannels(const VekSampleRow &job) {
  const VekSampleRow row = job;  // a local copy: the stores cannot alias it
  return overlappingCopyBlocks<16 / kSize>(row.width - 1, [&row](int i) {
    const char *a = row.a + intptr_t{i} * kChannels * kSize;
    char *d = row.d + intptr_t{i} * kGroup * kSize;
    __m128i v[kChannels];
    for (int t = 0; t < kChannels; ++t) v[t] = Sse2::load(a + 16 * t);
    separateChannels<kSize, kChannels>(v);
    if constexpr (kGroup == 1) {
      Sse2::store(d, v[0]);
    } else {
      Sse2::store(d, interleaveLow<kSize>(v[0], v[1]));
      Sse2::store(d + 16, interleaveHigh<kSize>(v[0], v[1]));
    }
  });
}

// One sample per pixel into one channel of pixels of kChannels samples (2 or
// 4): each sample repeated to the pixel's size by unpacking, then blended
// into the destination's pixels; all pixels but the last.
template <int kSize, int kChannels>
int scatterChannel(const VekSampleRow &job) {
  const VekSampleRow row = job;  // a local copy: the stores cannot alias it
  constexpr int kPixelBytes = kChannels * kSize;
  __m128i keep[kChannels];
  for (int q = 0; q < kChannels; ++q) {
    keep[q] = groupSelector<Sse2>(kPixelBytes, kSize, q);
  }
  return overlappingCopyBlocks<16 / kSize>(row.width - 1, [&](int i) {
    const __m128i samples = Sse2::load(row.a + intptr_t{i} * kSize);
    char *d = row.d + intptr_t{i} * kPixelBytes;
    __m128i v[kChannels];
    v[0] = interleaveLow<kSize>(samples, samples);
    v[1] = interleaveHigh<kSize>(samples, samples);
    if constexpr (kChannels == 4) {
      v[3] = interleaveHigh<2 * kSize>(v[1], v[1]);
      v[2] = interleaveLow<2 * kSize>(v[1], v[1]);
      v[1] = interleaveHigh<2 * kSize>(v[0], v[0]);
      v[0] = interleaveLow<2 * kSize>(v[0], v[0]);
    }
    for (int q = 0; q < kChannels; ++q) {
      Sse2::store(d + 16 * q,
                  Sse2::select(keep[q], v[q], Sse2::load(d + 16 * q)));
    }
  });
}

// Copies between layouts that differ: one or two channels out of pixels of
// two to four samples, or one sample into pixels of two or four.
template <int kSize>
int copyBetweenLayoutsSse2(const VekSampleRow &row) {
  constexpr intptr_t kSample = kSize;
  const intptr_t channelsA = row.stepA / kSample;
  const intptr_t channelsD = row.stepD / kSample;
  if (row.stepD == row.group * kSample) {
    if (row.group == 1) {
      if (channelsA == 2) return gatherChannels<kSize, 2, 1>(row);
      if (channelsA == 3) return gatherChannels<kSize, 3, 1>(row);
      if (channelsA == 4) return gatherChannels<kSize, 4, 1>(row);
    } else if (row.group == 2) {
      if (channelsA == 3) return gatherChannels<kSize, 3, 2>(row);
      if (channelsA == 4) return gatherChannels<kSize, 4, 2>(row);
    }
  } else if (row.stepA == kSample && row.group == 1) {
    if (channelsD == 2) return scatterChannel<kSize, 2>(row);
    if (channelsD == 4) return scatterChannel<kSize, 4>(row);
  }
  return 0;
}

template <VekSampleOp kOp, int kSize>
int stridedRowSse2(const VekSampleRow &row) {
  if (row.stepA == row.stepD && row.stepB == row.stepD) {
    return sameStepBlocks<Sse2, kOp, kSize>(row);
  }
  if constexpr (kOp == VekSampleOp::kCopy) {
    return copyBetweenLayoutsSse2<kSize>(row);
  }
  return 0;
}

template <VekSampleOp kOp, int kSize>
void fillSampleRowsSse2(VekRowKernels *table, VekSampleClass sampleClass) {
  constexpr int op = static_cast<int>(kOp);
  if constexpr (kOp != VekSampleOp::kCopy) {
    table->run[sampleClass][op] = vectorRun<Sse2, kOp, kSize>;
  }
  for (int g = 0; g < kGroupEntries; ++g) {
    table->strided[sampleClass][g][op] = stridedRowSse2<kOp, kSize>;
    table->masked[sampleClass][g][op] = vectorMasked<Sse2, kOp, kSize>;
  }
}

template <VekSampleOp kOp>
void fillOperationRowsSse2(VekRowKernels *table) {
  fillSampleRowsSse2<kOp, 1>(table, kSampleBytes);
  fillSampleRowsSse2<kOp, 2>(table, kSampleShorts);
  fillSampleRowsSse2<kOp, 4>(table, kSampleWords);
  table->shiftedBytes[static_cast<int>(kOp)] = vectorShiftedBytes<Sse2, kOp>;
}

}  // namespace

void ownFillRowKernelsSse2(VekRowKernels *table) {
  fillOperationRowsSse2<VekSampleOp::kAnd>(table);
  fillOperationRowsSse2<VekSampleOp::kOr>(table);
  fillOperationRowsSse2<VekSampleOp::kXor>(table);
  fillOperationRowsSse2<VekSampleOp::kCopy>(table);
  fillOperationRowsSse2<VekSampleOp::kFill>(table);
}
