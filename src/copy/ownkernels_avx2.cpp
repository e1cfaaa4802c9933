// AVX2 row kernels of the sample kernels: runs, channel subsets, masked rows
// and shifted 1-bit runs, 32 bytes at a time. Samples move between layouts
// by byte shuffles within each 16-byte lane, the two lanes holding
// consecutive blocks of pixels.
#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "copy/ownkernels_rows.h"
#include "copy/ownkernels_simd.h"

namespace {

// For the 32 pixels of P bytes of a masked block, register q: the mask byte
// of each byte's pixel (an index into the four mask bytes) and its bit.
template <int P>
struct MaskLayout {
  unsigned char index[P][32];
  unsigned char bit[P][32];
};

template <int P>
constexpr MaskLayout<P> makeMaskLayout() {
  MaskLayout<P> layout{};
  for (int q = 0; q < P; ++q) {
    for (int j = 0; j < 32; ++j) {
      const int pixel = (32 * q + j) / P;
      layout.index[q][j] = static_cast<unsigned char>(pixel / 8);
      layout.bit[q][j] = static_cast<unsigned char>(0x80 >> (pixel % 8));
    }
  }
  return layout;
}

template <int P>
constexpr MaskLayout<P> kMaskLayout = makeMaskLayout<P>();

struct Avx2 {
  using Reg = __m256i;
  static constexpr int kBytes = 32;

  static Reg load(const void *p) {
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
  }
  static void store(void *p, Reg v) {
    _mm256_storeu_si256(static_cast<__m256i *>(p), v);
  }
  static Reg bitAnd(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg bitOr(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg bitXor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
  static Reg bitAndNot(Reg mask, Reg v) { return _mm256_andnot_si256(mask, v); }
  static Reg select(Reg s, Reg x, Reg y) { return _mm256_blendv_epi8(y, x, s); }
  static Reg broadcast8(int v) {
    return _mm256_set1_epi8(static_cast<char>(v));
  }
  static Reg broadcast32(uint32_t v) {
    return _mm256_set1_epi32(static_cast<int>(v));
  }
  static Reg lessThan8(Reg a, Reg b) { return _mm256_cmpgt_epi8(b, a); }
  static Reg shiftLeft16(Reg v, int n) {
    return _mm256_sll_epi16(v, _mm_cvtsi32_si128(n));
  }
  static Reg shiftRight16(Reg v, int n) {
    return _mm256_srl_epi16(v, _mm_cvtsi32_si128(n));
  }

  // The selectors of 32 pixels of P bytes: the four mask bytes in every
  // lane, each byte shuffled to the bytes of its pixels and tested for the
  // pixel's bit.
  template <int P>
  static void pixelSelectors(uint32_t bits, Reg *v) {
    const MaskLayout<P> &layout = kMaskLayout<P>;
    const Reg spread = _mm256_set1_epi32(static_cast<int>(bits));
    for (int q = 0; q < P; ++q) {
      const Reg bit = load(layout.bit[q]);
      v[q] = _mm256_cmpeq_epi8(
          _mm256_and_si256(_mm256_shuffle_epi8(spread, load(layout.index[q])),
                           bit),
          bit);
    }
  }
};

// A register whose lanes hold the 16 bytes at low and at high.
inline __m256i loadLanes(const char *low, const char *high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(high)), 1);
}

inline void storeLanes(char *low, char *high, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(low), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(high),
                   _mm256_extracti128_si256(v, 1));
}

// Copies of kGroup samples from pixels of kIn samples into pixels of kOut
// samples, in blocks of 16 / kSize pixels per lane: kIn lane registers in,
// kOut out. Out byte j of register q comes from the byte of in register t
// that pick[q][t][j] names (0x80: none); keep marks the out bytes that take
// a sample, the others keep the destination's.
template <int kSize, int kIn, int kOut, int kGroup>
struct LayoutShuffle {
  unsigned char pick[kOut][kIn][32];
  bool uses[kOut][kIn];
  unsigned char keep[kOut][32];
};

template <int kSize, int kIn, int kOut, int kGroup>
constexpr LayoutShuffle<kSize, kIn, kOut, kGroup> makeLayoutShuffle() {
  LayoutShuffle<kSize, kIn, kOut, kGroup> layout{};
  for (int q = 0; q < kOut; ++q) {
    for (int j = 0; j < 16; ++j) {
      for (int t = 0; t < kIn; ++t) {
        layout.pick[q][t][j] = layout.pick[q][t][j + 16] = 0x80;
      }
      const int at = 16 * q + j;
      const int pixel = at / (kOut * kSize);
      const int offset = at % (kOut * kSize);
      if (offset >= kGroup * kSize) continue;
      const int from = pixel * kIn * kSize + offset;
      const int t = from / 16;
      layout.pick[q][t][j] = layout.pick[q][t][j + 16] =
          static_cast<unsigned char>(from % 16);
      layout.uses[q][t] = true;
      layout.keep[q][j] = layout.keep[q][j + 16] = 0xFF;
    }
  }
  return layout;
}

template <int kSize, int kIn, int kOut, int kGroup>
constexpr LayoutShuffle<kSize, kIn, kOut, kGroup> kLayoutShuffle =
    makeLayoutShuffle<kSize, kIn, kOut, kGroup>();

// One block of 32 / kSize pixels from pixel i on.
template <int kSize, int kIn, int kOut, int kGroup>
inline void copyLayoutBlock(const VekSampleRow &row, int i) {
  const auto &layout = kLayoutShuffle<kSize, kIn, kOut, kGroup>;
  const char *a = row.a + intptr_t{i} * kIn * kSize;
  char *d = row.d + intptr_t{i} * kOut * kSize;
  __m256i in[kIn];
  for (int t = 0; t < kIn; ++t) {
    in[t] =
        kIn == 1 ? Avx2::load(a) : loadLanes(a + 16 * t, a + 16 * (kIn + t));
  }
  for (int q = 0; q < kOut; ++q) {
    __m256i out = _mm256_setzero_si256();
    for (int t = 0; t < kIn; ++t) {
      if (!layout.uses[q][t]) continue;
      out = _mm256_or_si256(
          out, _mm256_shuffle_epi8(in[t], Avx2::load(layout.pick[q][t])));
    }
    char *low = d + 16 * q;
    char *high = d + 16 * (kOut + q);
    if constexpr (kOut > kGroup) {
      out = Avx2::select(Avx2::load(layout.keep[q]), out, loadLanes(low, high));
    }
    if constexpr (kOut == 1) {
      Avx2::store(d, out);
    } else {
      storeLanes(low, high, out);
    }
  }
}

// All pixels but the last (one side's pixels hold more than the group, so
// the last pixel ends before its step).
template <int kSize, int kIn, int kOut, int kGroup>
int copyLayout(const VekSampleRow &job) {
  const VekSampleRow row = job;  // a local copy: the stores cannot alias it
  return overlappingCopyBlocks<32 / kSize>(row.width - 1, [&row](int i) {
    copyLayoutBlock<kSize, kIn, kOut, kGroup>(row, i);
  });
}

// The layout copies by pixel sizes in samples and group.
struct LayoutCopies {
  VekSampleRowKernel kernels[5][5][5];  // [kIn][kOut][kGroup]
};

template <int kSize, int kIn, int kOut, int kGroup>
constexpr void addLayoutCopy(LayoutCopies *copies) {
  if constexpr (kIn != kOut && kGroup > 0 && kGroup <= kIn && kGroup <= kOut) {
    copies->kernels[kIn][kOut][kGroup] = copyLayout<kSize, kIn, kOut, kGroup>;
  }
}

template <int kSize, int... kCodes>
constexpr LayoutCopies makeLayoutCopies(std::integer_sequence<int, kCodes...>) {
  LayoutCopies copies{};
  (addLayoutCopy<kSize, kCodes / 25, kCodes / 5 % 5, kCodes % 5>(&copies), ...);
  return copies;
}

template <int kSize>
constexpr LayoutCopies kLayoutCopies =
    makeLayoutCopies<kSize>(std::make_integer_sequence<int, 125>());

template <int kSize>
int copyBetweenLayoutsAvx2(const VekSampleRow &row) {
  const intptr_t channelsA = row.stepA / kSize;
  const intptr_t channelsD = row.stepD / kSize;
  if (channelsA > 4 || channelsD > 4 || row.group > 4) return 0;
  const VekSampleRowKernel kernel =
      kLayoutCopies<kSize>.kernels[channelsA][channelsD][row.group];
  return kernel != nullptr ? kernel(row) : 0;
}

template <VekSampleOp kOp, int kSize>
int stridedRowAvx2(const VekSampleRow &row) {
  if (row.stepA == row.stepD && row.stepB == row.stepD) {
    return sameStepBlocks<Avx2, kOp, kSize>(row);
  }
  if constexpr (kOp == VekSampleOp::kCopy) {
    return copyBetweenLayoutsAvx2<kSize>(row);
  }
  return 0;
}

template <VekSampleOp kOp, int kSize>
void fillSampleRowsAvx2(VekRowKernels *table, VekSampleClass sampleClass) {
  constexpr int op = static_cast<int>(kOp);
  if constexpr (kOp != VekSampleOp::kCopy) {
    table->run[sampleClass][op] = vectorRun<Avx2, kOp, kSize>;
  }
  for (int g = 0; g < kGroupEntries; ++g) {
    table->strided[sampleClass][g][op] = stridedRowAvx2<kOp, kSize>;
    table->masked[sampleClass][g][op] = vectorMasked<Avx2, kOp, kSize>;
  }
}

template <VekSampleOp kOp>
void fillOperationRowsAvx2(VekRowKernels *table) {
  fillSampleRowsAvx2<kOp, 1>(table, kSampleBytes);
  fillSampleRowsAvx2<kOp, 2>(table, kSampleShorts);
  fillSampleRowsAvx2<kOp, 4>(table, kSampleWords);
  table->shiftedBytes[static_cast<int>(kOp)] = vectorShiftedBytes<Avx2, kOp>;
}

}  // namespace

void ownFillRowKernelsAvx2(VekRowKernels *table) {
  fillOperationRowsAvx2<VekSampleOp::kAnd>(table);
  fillOperationRowsAvx2<VekSampleOp::kOr>(table);
  fillOperationRowsAvx2<VekSampleOp::kXor>(table);
  fillOperationRowsAvx2<VekSampleOp::kCopy>(table);
  fillOperationRowsAvx2<VekSampleOp::kFill>(table);
}
