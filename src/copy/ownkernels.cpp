// The sample kernels: runs of samples a 32-bit word at a time, strided pixels,
// masked pixels, and 1-bit runs at any bit phase.
#include "copy/ownkernels.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "access/ownrect.h"

namespace {

template <VekSampleOp kOp, class W>
inline W apply(W a, W b, W v) {
  if constexpr (kOp == VekSampleOp::kAnd) {
    return a & b;
  } else if constexpr (kOp == VekSampleOp::kOr) {
    return a | b;
  } else if constexpr (kOp == VekSampleOp::kXor) {
    return a ^ v;
  } else if constexpr (kOp == VekSampleOp::kCopy) {
    return a;
  } else {
    return v;
  }
}

template <class T>
inline T load(const char *p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <class T>
inline void store(char *p, T value) {
  std::memcpy(p, &value, sizeof value);
}

inline char *rowOf(const VekSpan &span, int plane, int row) {
  return span.start + plane * span.planeStep +
         static_cast<intptr_t>(row) * span.rowStep;
}

inline bool testBit(const char *row, int bit) {
  return (static_cast<unsigned char>(row[bit >> 3]) & (0x80u >> (bit & 7))) !=
         0;
}

// Applies the operation to 32 bytes, in 64-bit words; the value is a 32-bit
// pattern, repeated.
template <VekSampleOp kOp>
inline void combineBlock(const char *a, const char *b, char *d,
                         uint64_t value) {
  uint64_t wa[4];
  uint64_t wb[4];
  std::memcpy(wa, a, sizeof wa);
  std::memcpy(wb, b, sizeof wb);
  for (int k = 0; k < 4; ++k) wa[k] = apply<kOp, uint64_t>(wa[k], wb[k], value);
  std::memcpy(d, wa, sizeof wa);
}

// One contiguous run of count samples: single samples until the destination
// is word aligned, then whole words (32 bytes at a time while they last),
// then the remaining samples. A copy is one block move.
template <VekSampleOp kOp, class T>
void combineRun(const char *a, const char *b, char *d, int count,
                uint32_t value) {
  constexpr int kSize = sizeof(T);
  if constexpr (kOp == VekSampleOp::kCopy) {
    std::memmove(d, a, static_cast<size_t>(count) * kSize);
  } else {
    const T sampleValue = static_cast<T>(value);
    int i = 0;
    for (; i < count && (reinterpret_cast<uintptr_t>(d) & 3) != 0; ++i) {
      store<T>(d, apply<kOp, T>(load<T>(a), load<T>(b), sampleValue));
      a += kSize;
      b += kSize;
      d += kSize;
    }
    constexpr int kPerBlock = 32 / kSize;
    const uint64_t wideValue = uint64_t{value} << 32 | value;
    for (; i + kPerBlock <= count; i += kPerBlock) {
      combineBlock<kOp>(a, b, d, wideValue);
      a += 32;
      b += 32;
      d += 32;
    }
    constexpr int kPerWord = 4 / kSize;
    for (; i + kPerWord <= count; i += kPerWord) {
      store<uint32_t>(
          d, apply<kOp, uint32_t>(load<uint32_t>(a), load<uint32_t>(b), value));
      a += 4;
      b += 4;
      d += 4;
    }
    for (; i < count; ++i) {
      store<T>(d, apply<kOp, T>(load<T>(a), load<T>(b), sampleValue));
      a += kSize;
      b += kSize;
      d += kSize;
    }
  }
}

// Byte steps of the three images between pixels.
struct PixelSteps {
  intptr_t a;
  intptr_t b;
  intptr_t d;
};

template <class T>
PixelSteps pixelSteps(const VekKernelJob &job) {
  constexpr intptr_t kSize = sizeof(T);
  return {job.srcA.pixelStep * kSize, job.srcB.pixelStep * kSize,
          job.dst.pixelStep * kSize};
}

// The samples of a pixel: kGroup of them, or group when kGroup is 0. Fixing
// the common counts at compile time keeps these short loops plain.
template <int kGroup>
constexpr int groupSize(int group) {
  return kGroup > 0 ? kGroup : group;
}

// A row of width pixels lying apart by the images' pixel steps, as with a
// channel subset in pixel order.
template <VekSampleOp kOp, class T, int kGroup>
void combineStrided(const char *a, const char *b, char *d,
                    const PixelSteps &steps, int width, int group, T value) {
  const int samples = groupSize<kGroup>(group);
  for (int i = 0; i < width; ++i) {
    for (int k = 0; k < samples; ++k) {
      const int s = k * static_cast<int>(sizeof(T));
      store<T>(d + s, apply<kOp, T>(load<T>(a + s), load<T>(b + s), value));
    }
    a += steps.a;
    b += steps.b;
    d += steps.d;
  }
}

// Eight mask bits from bit on, the first in the most significant place. The
// bits lie in one byte or two, both holding bits of the run.
inline unsigned maskByteAt(const char *m, int bit) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(m);
  const int q = bit >> 3;
  const int r = bit & 7;
  if (r == 0) return bytes[q];
  return ((static_cast<unsigned>(bytes[q]) << 8 | bytes[q + 1]) >> (8 - r)) &
         0xFFu;
}

// Selector words of mask bits for pixels of kBytes bytes: 0xFF bytes under a
// set bit, 0 under a clear one. An entry serves 4 pixels when they fill whole
// words (kBytes even), else 8; bit_cast keeps the bytes in memory order.
template <int kBytes>
struct MaskSelectors {
  static constexpr int kPixels = kBytes % 2 == 0 ? 4 : 8;
  static constexpr int kWords = kPixels * kBytes / 8;
  uint64_t words[1 << kPixels][kWords];
};

template <int kBytes>
constexpr MaskSelectors<kBytes> makeMaskSelectors() {
  using Table = MaskSelectors<kBytes>;
  Table table{};
  for (int n = 0; n < (1 << Table::kPixels); ++n) {
    for (int w = 0; w < Table::kWords; ++w) {
      std::array<unsigned char, 8> bytes{};
      for (int k = 0; k < 8; ++k) {
        const int pixel = (8 * w + k) / kBytes;
        bytes[k] = ((n >> (Table::kPixels - 1 - pixel)) & 1) != 0 ? 0xFF : 0;
      }
      table.words[n][w] = std::bit_cast<uint64_t>(bytes);
    }
  }
  return table;
}

template <int kBytes>
constexpr MaskSelectors<kBytes> kMaskSelectors = makeMaskSelectors<kBytes>();

// Where a and b hold the source words and d the destination words of eight
// pixels of kBytes bytes each (kBytes words), the words of the pixels whose
// mask bit is set get the result.
template <VekSampleOp kOp, int kBytes>
inline void selectWords(unsigned bits, const char *a, const char *b, char *d,
                        uint64_t value) {
  using Table = MaskSelectors<kBytes>;
  const Table &table = kMaskSelectors<kBytes>;
  constexpr int kEntries = 8 / Table::kPixels;
  for (int e = 0; e < kEntries; ++e) {
    const unsigned index =
        (bits >> (8 - Table::kPixels * (e + 1))) & ((1u << Table::kPixels) - 1);
    for (int w = 0; w < Table::kWords; ++w) {
      const int at = 8 * (e * Table::kWords + w);
      const uint64_t selector = table.words[index][w];
      const uint64_t result = apply<kOp, uint64_t>(
          load<uint64_t>(a + at), load<uint64_t>(b + at), value);
      store<uint64_t>(
          d + at, (result & selector) | (load<uint64_t>(d + at) & ~selector));
    }
  }
}

// The pixels of eight consecutive pixel positions packed together, and back.
template <int kBytes>
inline void gatherPixels(const char *p, intptr_t step, char *packed) {
  for (int i = 0; i < 8; ++i) {
    std::memcpy(packed + i * kBytes, p + i * step, kBytes);
  }
}

template <int kBytes>
inline void scatterPixels(const char *packed, char *p, intptr_t step) {
  for (int i = 0; i < 8; ++i) {
    std::memcpy(p + i * step, packed + i * kBytes, kBytes);
  }
}

// Pixel by pixel under the mask from pixel `from` on: the pixels of clear
// bits keep their samples, written back without a branch; mask bytes of
// clear bits are skipped whole.
template <VekSampleOp kOp, class T, int kGroup>
void combineMaskedPixels(const char *m, int maskOffset, const char *a,
                         const char *b, char *d, const PixelSteps &steps,
                         int from, int width, int group, T value) {
  const int samples = groupSize<kGroup>(group);
  for (int i = from; i < width;) {
    const int bit = maskOffset + i;
    if ((bit & 7) == 0 && i + 8 <= width && m[bit >> 3] == 0) {
      i += 8;
      continue;
    }
    const T selector = static_cast<T>(T{0} - static_cast<T>(testBit(m, bit)));
    const char *pa = a + i * steps.a;
    const char *pb = b + i * steps.b;
    char *pd = d + i * steps.d;
    for (int k = 0; k < samples; ++k) {
      const int s = k * static_cast<int>(sizeof(T));
      const T result = apply<kOp, T>(load<T>(pa + s), load<T>(pb + s), value);
      store<T>(pd + s, static_cast<T>((result & selector) |
                                      (load<T>(pd + s) & ~selector)));
    }
    ++i;
  }
}

// Eight pixels at a time under the mask, selected word by word: in place
// when the pixels of every image adjoin, else packed and put back. Returns
// the pixels done; value is the sample value repeated over a word.
template <VekSampleOp kOp, class T, int kGroup, bool kAdjoining>
int combineMaskedBlocks(const char *m, int maskOffset, const char *a,
                        const char *b, char *d, PixelSteps steps, int width,
                        uint64_t value) {
  constexpr int kBytes = kGroup * static_cast<int>(sizeof(T));
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    const unsigned bits = maskByteAt(m, maskOffset + i);
    if (bits != 0) {
      if constexpr (kAdjoining) {
        selectWords<kOp, kBytes>(bits, a, b, d, value);
      } else {
        char pa[8 * kBytes];
        char pb[8 * kBytes];
        char pd[8 * kBytes];
        gatherPixels<kBytes>(a, steps.a, pa);
        gatherPixels<kBytes>(b, steps.b, pb);
        gatherPixels<kBytes>(d, steps.d, pd);
        selectWords<kOp, kBytes>(bits, pa, pb, pd, value);
        scatterPixels<kBytes>(pd, d, steps.d);
      }
    }
    a += 8 * steps.a;
    b += 8 * steps.b;
    d += 8 * steps.d;
  }
  return i;
}

// A row under the mask: eight pixels at a time while they last when the
// group size is fixed (masks of scattered bits, which defeat branch
// prediction, then cost no branch per pixel), the rest pixel by pixel.
template <VekSampleOp kOp, class T, int kGroup>
void combineMasked(const char *m, int maskOffset, const char *a, const char *b,
                   char *d, const PixelSteps &steps, int width, int group,
                   T value) {
  int done = 0;
  if constexpr (kGroup > 0) {
    constexpr intptr_t kBytes = kGroup * static_cast<intptr_t>(sizeof(T));
    constexpr uint64_t kEverySample =
        ~uint64_t{0} / std::numeric_limits<T>::max();
    const uint64_t wideValue = uint64_t{value} * kEverySample;
    const bool adjoining =
        steps.a == kBytes && steps.b == kBytes && steps.d == kBytes;
    done = adjoining ? combineMaskedBlocks<kOp, T, kGroup, true>(
                           m, maskOffset, a, b, d, steps, width, wideValue)
                     : combineMaskedBlocks<kOp, T, kGroup, false>(
                           m, maskOffset, a, b, d, steps, width, wideValue);
  }
  combineMaskedPixels<kOp, T, kGroup>(m, maskOffset, a, b, d, steps, done,
                                      width, group, value);
}

template <VekSampleOp kOp, class T>
using StridedRow = void (*)(const char *, const char *, char *,
                            const PixelSteps &, int, int, T);

template <VekSampleOp kOp, class T>
using MaskedRow = void (*)(const char *, int, const char *, const char *,
                           char *, const PixelSteps &, int, int, T);

template <VekSampleOp kOp, class T>
StridedRow<kOp, T> stridedRowFor(int group) {
  constexpr StridedRow<kOp, T> kRows[] = {
      combineStrided<kOp, T, 0>, combineStrided<kOp, T, 1>,
      combineStrided<kOp, T, 2>, combineStrided<kOp, T, 3>,
      combineStrided<kOp, T, 4>};
  return kRows[group <= 4 ? group : 0];
}

template <VekSampleOp kOp, class T>
MaskedRow<kOp, T> maskedRowFor(int group) {
  constexpr MaskedRow<kOp, T> kRows[] = {
      combineMasked<kOp, T, 0>, combineMasked<kOp, T, 1>,
      combineMasked<kOp, T, 2>, combineMasked<kOp, T, 3>,
      combineMasked<kOp, T, 4>};
  return kRows[group <= 4 ? group : 0];
}

// Contiguous rows: one run per row and plane, or one run for all rows of a
// plane when the rows of every image follow each other without a gap.
template <VekSampleOp kOp, class T>
void runContiguousRows(const VekKernelJob &job) {
  const int rowBytes = job.width * job.group * static_cast<int>(sizeof(T));
  const bool adjoining = job.srcA.rowStep == rowBytes &&
                         job.srcB.rowStep == rowBytes &&
                         job.dst.rowStep == rowBytes;
  const int rows = adjoining ? 1 : job.height;
  const int count = job.width * job.group * (adjoining ? job.height : 1);
  for (int p = 0; p < job.planes; ++p) {
    for (int r = 0; r < rows; ++r) {
      combineRun<kOp, T>(rowOf(job.srcA, p, r), rowOf(job.srcB, p, r),
                         rowOf(job.dst, p, r), count, job.value);
    }
  }
}

template <VekSampleOp kOp, class T>
void sampleKernel(const VekKernelJob &job) {
  if (job.srcA.pixelStep == job.group && job.srcB.pixelStep == job.group &&
      job.dst.pixelStep == job.group) {
    runContiguousRows<kOp, T>(job);
    return;
  }
  const PixelSteps steps = pixelSteps<T>(job);
  const StridedRow<kOp, T> stridedRow = stridedRowFor<kOp, T>(job.group);
  for (int p = 0; p < job.planes; ++p) {
    for (int r = 0; r < job.height; ++r) {
      stridedRow(rowOf(job.srcA, p, r), rowOf(job.srcB, p, r),
                 rowOf(job.dst, p, r), steps, job.width, job.group,
                 static_cast<T>(job.value));
    }
  }
}

template <VekSampleOp kOp, class T>
void maskedSampleKernel(const VekKernelJob &job) {
  const PixelSteps steps = pixelSteps<T>(job);
  const MaskedRow<kOp, T> maskedRow = maskedRowFor<kOp, T>(job.group);
  for (int p = 0; p < job.planes; ++p) {
    for (int r = 0; r < job.height; ++r) {
      maskedRow(rowOf(job.mask, 0, r), job.mask.bitOffset,
                rowOf(job.srcA, p, r), rowOf(job.srcB, p, r),
                rowOf(job.dst, p, r), steps, job.width, job.group,
                static_cast<T>(job.value));
    }
  }
}

// 1-bit rows. A source bit run is read in the destination's bit phase: for
// destination bit position pos (from the destination's byte 0) the source
// bits start at pos + source phase - destination phase.
struct BitRow {
  const unsigned char *bytes;
  int shift;     // source phase minus destination phase
  int lastByte;  // last byte holding bits of the run
};

inline BitRow bitRow(const char *start, int phase, int dstPhase, int width) {
  return {reinterpret_cast<const unsigned char *>(start), phase - dstPhase,
          (phase + width - 1) >> 3};
}

// Eight bits at a position that may reach beyond the run's bytes: those bytes
// read as 0 and are never touched.
inline unsigned edgeByte(const BitRow &row, int pos) {
  const int q = pos >> 3;
  const int r = pos & 7;
  const unsigned hi = (q >= 0 && q <= row.lastByte) ? row.bytes[q] : 0u;
  if (r == 0) return hi;
  const unsigned lo = (q + 1 <= row.lastByte) ? row.bytes[q + 1] : 0u;
  return (((hi << 8) | lo) >> (8 - r)) & 0xFFu;
}

// Where the source bits of destination byte 1 on begin: the byte, and the
// shift within it. Every byte the inner loops read from there holds bits of
// the run.
struct BitCursor {
  const unsigned char *p;
  int shift;
};

inline BitCursor innerCursor(const BitRow &row) {
  const int pos = 8 + row.shift;
  return {row.bytes + (pos >> 3), pos & 7};
}

// A source run read shift (0..7) bits on: byte k takes the low 8 - shift
// bits of byte k and the high shift bits of byte k + 1. In a 64-bit word each
// byte is shifted on its own and the bits crossing into a neighbour are
// masked off, so the word's byte order plays no part.
struct ShiftedBytes {
  const unsigned char *p;
  int shift;
  uint64_t high;  // every byte 0xFF << shift
  uint64_t low;   // every byte 0xFF >> (8 - shift)
};

inline ShiftedBytes shiftedBytes(const BitCursor &cursor) {
  constexpr uint64_t kEveryByte = 0x0101010101010101u;
  return {cursor.p, cursor.shift,
          ((0xFFu << cursor.shift) & 0xFFu) * kEveryByte,
          (0xFFu >> (8 - cursor.shift)) * kEveryByte};
}

// Eight bytes from byte k on; reads bytes k to k + 8.
inline uint64_t shiftedWord(const ShiftedBytes &s, int k) {
  return ((load<uint64_t>(reinterpret_cast<const char *>(s.p + k)) << s.shift) &
          s.high) |
         ((load<uint64_t>(reinterpret_cast<const char *>(s.p + k + 1)) >>
           (8 - s.shift)) &
          s.low);
}

// Byte k alone; reads bytes k and k + 1.
inline unsigned shiftedByte(const ShiftedBytes &s, int k) {
  return ((static_cast<unsigned>(s.p[k]) << 8 | s.p[k + 1]) >> (8 - s.shift)) &
         0xFFu;
}

inline void mergeByte(unsigned char *d, unsigned bits, unsigned keep) {
  *d = static_cast<unsigned char>((*d & keep) | (bits & ~keep));
}

// Writes width bits from destination bit dstPhase; bits outside the run keep
// their values. The first and last bytes are merged, the bytes between are
// written whole: as plain bytes when every phase agrees, else shifted into
// the destination's phase eight bytes at a time where they can.
template <VekSampleOp kOp>
void bitRun(const BitRow &a, const BitRow &b, unsigned char *d, int dstPhase,
            int width, uint32_t value) {
  const unsigned v8 = value & 0xFFu;
  const uint64_t v64 = uint64_t{value} << 32 | value;
  const int last = (dstPhase + width - 1) >> 3;
  const unsigned keepFirst = (0xFF00u >> dstPhase) & 0xFFu;
  const unsigned keepLast = 0xFFu >> (((dstPhase + width - 1) & 7) + 1);
  const unsigned first =
      apply<kOp, unsigned>(edgeByte(a, a.shift), edgeByte(b, b.shift), v8);
  if (last == 0) {
    mergeByte(d, first, keepFirst | keepLast);
    return;
  }
  const unsigned lastBits = apply<kOp, unsigned>(
      edgeByte(a, 8 * last + a.shift), edgeByte(b, 8 * last + b.shift), v8);
  mergeByte(d, first, keepFirst);
  const BitCursor ca = innerCursor(a);
  const BitCursor cb = innerCursor(b);
  const int inner = last - 1;
  if (ca.shift == 0 && cb.shift == 0) {
    combineRun<kOp, uint8_t>(reinterpret_cast<const char *>(ca.p),
                             reinterpret_cast<const char *>(cb.p),
                             reinterpret_cast<char *>(d + 1), inner, value);
  } else {
    const ShiftedBytes sa = shiftedBytes(ca);
    const ShiftedBytes sb = shiftedBytes(cb);
    int k = 0;
    for (; k + 8 <= inner; k += 8) {
      store<uint64_t>(
          reinterpret_cast<char *>(d + 1 + k),
          apply<kOp, uint64_t>(shiftedWord(sa, k), shiftedWord(sb, k), v64));
    }
    for (; k < inner; ++k) {
      d[1 + k] = static_cast<unsigned char>(
          apply<kOp, unsigned>(shiftedByte(sa, k), shiftedByte(sb, k), v8));
    }
  }
  mergeByte(d + last, lastBits, keepLast);
}

template <VekSampleOp kOp>
void bitRunKernel(const VekKernelJob &job) {
  const VekSpan &dst = job.dst;
  for (int r = 0; r < job.height; ++r) {
    const BitRow a = bitRow(rowOf(job.srcA, 0, r), job.srcA.bitOffset,
                            dst.bitOffset, job.width);
    const BitRow b = bitRow(rowOf(job.srcB, 0, r), job.srcB.bitOffset,
                            dst.bitOffset, job.width);
    bitRun<kOp>(a, b, reinterpret_cast<unsigned char *>(rowOf(dst, 0, r)),
                dst.bitOffset, job.width, job.value);
  }
}

// Pixel by pixel: under a set mask bit the destination bit takes the result.
template <VekSampleOp kOp>
void maskedBitKernel(const VekKernelJob &job) {
  const VekSpan &dst = job.dst;
  const unsigned value = job.value & 1u;
  for (int r = 0; r < job.height; ++r) {
    const char *m = rowOf(job.mask, 0, r);
    const char *a = rowOf(job.srcA, 0, r);
    const char *b = rowOf(job.srcB, 0, r);
    auto *d = reinterpret_cast<unsigned char *>(rowOf(dst, 0, r));
    for (int i = 0; i < job.width; ++i) {
      if (!testBit(m, job.mask.bitOffset + i)) continue;
      const unsigned bit =
          apply<kOp, unsigned>(testBit(a, job.srcA.bitOffset + i),
                               testBit(b, job.srcB.bitOffset + i), value);
      const int pos = dst.bitOffset + i;
      const unsigned char selector =
          static_cast<unsigned char>(0x80u >> (pos & 7));
      if ((bit & 1u) != 0) {
        d[pos >> 3] |= selector;
      } else {
        d[pos >> 3] &= static_cast<unsigned char>(~selector);
      }
    }
  }
}

template <VekSampleOp kOp>
constexpr VekKernelSet kKernelSet = {
    {bitRunKernel<kOp>, sampleKernel<kOp, uint8_t>, sampleKernel<kOp, uint16_t>,
     sampleKernel<kOp, uint32_t>},
    {maskedBitKernel<kOp>, maskedSampleKernel<kOp, uint8_t>,
     maskedSampleKernel<kOp, uint16_t>, maskedSampleKernel<kOp, uint32_t>}};

// Indexed by VekSampleOp.
constexpr const VekKernelSet *kKernelSets[] = {
    &kKernelSet<VekSampleOp::kAnd>, &kKernelSet<VekSampleOp::kOr>,
    &kKernelSet<VekSampleOp::kXor>, &kKernelSet<VekSampleOp::kCopy>,
    &kKernelSet<VekSampleOp::kFill>};

}  // namespace

const VekKernelSet &ownGetKernels(VekSampleOp op) {
  return *kKernelSets[static_cast<int>(op)];
}

VekSampleClass ownSampleClass(int depth) {
  switch (ownBytesPerSample(depth)) {
    case 0:
      return kSampleBits;
    case 1:
      return kSampleBytes;
    case 2:
      return kSampleShorts;
    default:
      return kSampleWords;
  }
}

uint32_t ownWidenValue(int depth, int value) {
  const auto bits = static_cast<uint32_t>(value);
  switch (ownSampleClass(depth)) {
    case kSampleBits:
      return (bits & 1u) != 0 ? 0xFFFFFFFFu : 0u;
    case kSampleBytes:
      return (bits & 0xFFu) * 0x01010101u;
    case kSampleShorts:
      return (bits & 0xFFFFu) * 0x00010001u;
    default:
      return bits;
  }
}

int ownGetSpan(const VekImage *image, bool planar, VekSpan *span,
               int *channels) {
  VekROILayout layout;
  if (ownGetRoiLayout(image, &layout, 1) == 0) return 0;
  span->start = layout.start + (layout.bitOffset >> 3);
  span->rowStep = layout.rowStep;
  span->planeStep = layout.planeSize;
  span->pixelStep = planar ? 1 : layout.nChannels;
  span->bitOffset = layout.bitOffset & 7;
  *channels = layout.channelsToProcess;
  return 1;
}

int ownGetMaskSpan(const VekImage *mask, VekSpan *span) {
  char *start = nullptr;
  int rowStep = 0;
  int bitOffset = 0;
  if (ownGetBitRoiStart(mask, &start, &rowStep, &bitOffset) == 0) return 0;
  *span = {start, rowStep, 0, 1, bitOffset};
  return 1;
}

void ownRunSampleKernel(const VekKernelSet &kernels, int depth, bool masked,
                        bool planar, int channels, VekKernelJob *job) {
  if (channels <= 0) return;
  job->planes = planar ? channels : 1;
  job->group = planar ? 1 : channels;
  const VekSampleClass sampleClass = ownSampleClass(depth);
  (masked ? kernels.masked : kernels.unmasked)[sampleClass](*job);
}
