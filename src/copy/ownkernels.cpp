// The sample kernels: the scalar row kernels (runs of samples a 32-bit word
// at a time, strided pixels, masked pixels, 1-bit runs at any bit phase), the
// row tables of the dispatch levels, and the jobs that walk rows and planes
// through the table of the level in force.
#include "copy/ownkernels.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "access/ownrect.h"
#include "copy/ownkernels_rows.h"
#include "frame/owncpu.h"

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
// then the remaining samples. A copy is one block move. Kept out of line:
// inlined into its row kernel, the word loops come out slower.
template <VekSampleOp kOp, class T>
[[gnu::noinline]] void combineRun(const char *a, const char *b, char *d,
                                  int count, uint32_t value) {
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

// The samples of a pixel: kGroup of them, or group when kGroup is 0. Fixing
// the common counts at compile time keeps these short loops plain.
template <int kGroup>
constexpr int groupSize(int group) {
  return kGroup > 0 ? kGroup : group;
}

// A row of width pixels lying apart by the images' pixel steps, as with a
// channel subset in pixel order.
template <VekSampleOp kOp, class T, int kGroup>
int stridedRow(const VekSampleRow &job) {
  const VekSampleRow row = job;  // a local copy: the stores cannot alias it
  const int samples = groupSize<kGroup>(row.group);
  const T value = static_cast<T>(row.value);
  const char *a = row.a;
  const char *b = row.b;
  char *d = row.d;
  for (int i = 0; i < row.width; ++i) {
    for (int k = 0; k < samples; ++k) {
      const int s = k * static_cast<int>(sizeof(T));
      store<T>(d + s, apply<kOp, T>(load<T>(a + s), load<T>(b + s), value));
    }
    a += row.stepA;
    b += row.stepB;
    d += row.stepD;
  }
  return row.width;
}

template <VekSampleOp kOp, class T>
int contiguousRow(const VekSampleRow &row) {
  combineRun<kOp, T>(row.a, row.b, row.d, row.width, row.value);
  return row.width;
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
void combineMaskedPixels(const VekSampleRow row, int from) {
  const int samples = groupSize<kGroup>(row.group);
  const T value = static_cast<T>(row.value);
  const char *m = row.mask;
  for (int i = from; i < row.width;) {
    const int bit = row.maskBit + i;
    if ((bit & 7) == 0 && i + 8 <= row.width && m[bit >> 3] == 0) {
      i += 8;
      continue;
    }
    const T selector =
        static_cast<T>(T{0} - static_cast<T>(ownTestBit(m, bit)));
    const char *pa = row.a + i * row.stepA;
    const char *pb = row.b + i * row.stepB;
    char *pd = row.d + i * row.stepD;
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
int combineMaskedBlocks(const VekSampleRow row, uint64_t value) {
  constexpr int kBytes = kGroup * static_cast<int>(sizeof(T));
  const char *a = row.a;
  const char *b = row.b;
  char *d = row.d;
  int i = 0;
  for (; i + 8 <= row.width; i += 8) {
    const unsigned bits = maskByteAt(row.mask, row.maskBit + i);
    if (bits != 0) {
      if constexpr (kAdjoining) {
        selectWords<kOp, kBytes>(bits, a, b, d, value);
      } else {
        char pa[8 * kBytes];
        char pb[8 * kBytes];
        char pd[8 * kBytes];
        gatherPixels<kBytes>(a, row.stepA, pa);
        gatherPixels<kBytes>(b, row.stepB, pb);
        gatherPixels<kBytes>(d, row.stepD, pd);
        selectWords<kOp, kBytes>(bits, pa, pb, pd, value);
        scatterPixels<kBytes>(pd, d, row.stepD);
      }
    }
    a += 8 * row.stepA;
    b += 8 * row.stepB;
    d += 8 * row.stepD;
  }
  return i;
}

// A row under the mask: eight pixels at a time while they last when the
// group size is fixed (masks of scattered bits, which defeat branch
// prediction, then cost no branch per pixel), the rest pixel by pixel.
template <VekSampleOp kOp, class T, int kGroup>
int maskedRow(const VekSampleRow &row) {
  int done = 0;
  if constexpr (kGroup > 0) {
    constexpr intptr_t kBytes = kGroup * static_cast<intptr_t>(sizeof(T));
    constexpr uint64_t kEverySample =
        ~uint64_t{0} / std::numeric_limits<T>::max();
    const uint64_t wideValue =
        uint64_t{static_cast<T>(row.value)} * kEverySample;
    const bool adjoining =
        row.stepA == kBytes && row.stepB == kBytes && row.stepD == kBytes;
    done = adjoining
               ? combineMaskedBlocks<kOp, T, kGroup, true>(row, wideValue)
               : combineMaskedBlocks<kOp, T, kGroup, false>(row, wideValue);
  }
  combineMaskedPixels<kOp, T, kGroup>(row, done);
  return row.width;
}

// The level's kernel does a prefix of the row, the scalar kernel the rest.
inline VekSampleRow restOf(const VekSampleRow &row, int done) {
  VekSampleRow rest = row;
  rest.a += done * row.stepA;
  rest.b += done * row.stepB;
  rest.d += done * row.stepD;
  rest.maskBit += done;
  rest.width -= done;
  return rest;
}

inline VekShiftedBytes restOf(const VekShiftedBytes &run, int done) {
  VekShiftedBytes rest = run;
  rest.a += done;
  rest.b += done;
  rest.d += done;
  rest.count -= done;
  return rest;
}

// A bit position moved on by done bits, kept within its first byte.
template <class Byte>
inline void skipBits(Byte **bytes, int *bit, int done) {
  *bytes += (*bit + done) >> 3;
  *bit = (*bit + done) & 7;
}

inline VekMaskedBits restOf(const VekMaskedBits &row, int done) {
  VekMaskedBits rest = row;
  skipBits(&rest.a, &rest.phaseA, done);
  skipBits(&rest.b, &rest.phaseB, done);
  skipBits(&rest.d, &rest.phaseD, done);
  skipBits(&rest.mask, &rest.maskBit, done);
  rest.width -= done;
  return rest;
}

inline int lengthOf(const VekSampleRow &row) { return row.width; }
inline int lengthOf(const VekShiftedBytes &run) { return run.count; }
inline int lengthOf(const VekMaskedBits &row) { return row.width; }

template <class Row>
inline void finishRow(int (*kernel)(const Row &), int (*scalar)(const Row &),
                      const Row &row) {
  const int done = kernel(row);
  if (done < lengthOf(row)) scalar(restOf(row, done));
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

inline ShiftedBytes shiftedBytes(const unsigned char *p, int shift) {
  constexpr uint64_t kEveryByte = 0x0101010101010101u;
  return {p, shift, ((0xFFu << shift) & 0xFFu) * kEveryByte,
          (0xFFu >> (8 - shift)) * kEveryByte};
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

// Whole destination bytes from shifted sources, eight at a time where they
// can.
template <VekSampleOp kOp>
int shiftedBytesRow(const VekShiftedBytes &job) {
  const VekShiftedBytes run = job;  // a local copy: the stores cannot alias it
  const unsigned v8 = run.value & 0xFFu;
  const uint64_t v64 = uint64_t{run.value} << 32 | run.value;
  const ShiftedBytes sa = shiftedBytes(run.a, run.shiftA);
  const ShiftedBytes sb = shiftedBytes(run.b, run.shiftB);
  int k = 0;
  for (; k + 8 <= run.count; k += 8) {
    store<uint64_t>(
        reinterpret_cast<char *>(run.d + k),
        apply<kOp, uint64_t>(shiftedWord(sa, k), shiftedWord(sb, k), v64));
  }
  for (; k < run.count; ++k) {
    run.d[k] = static_cast<unsigned char>(
        apply<kOp, unsigned>(shiftedByte(sa, k), shiftedByte(sb, k), v8));
  }
  return run.count;
}

// The operations that combine two sources; the others read A alone, or
// nothing.
template <VekSampleOp kOp>
constexpr bool readsB = kOp == VekSampleOp::kAnd || kOp == VekSampleOp::kOr;

inline void mergeByte(unsigned char *d, unsigned bits, unsigned keep) {
  *d = static_cast<unsigned char>((*d & keep) | (bits & ~keep));
}

// Writes width bits from destination bit dstPhase; bits outside the run keep
// their values. The first and last bytes are merged, the bytes between are
// written whole: as plain bytes when the phases of the sources read agree
// with the destination's, else shifted into the destination's phase.
template <VekSampleOp kOp>
void bitRun(const VekRowKernels &rows, const VekRowKernels &scalar,
            const BitRow &a, const BitRow &b, unsigned char *d, int dstPhase,
            int width, uint32_t value) {
  constexpr int kOpIndex = static_cast<int>(kOp);
  const unsigned v8 = value & 0xFFu;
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
  if (ca.shift == 0 && (cb.shift == 0 || !readsB<kOp>)) {
    const VekSampleRow run = {.a = reinterpret_cast<const char *>(ca.p),
                              .b = reinterpret_cast<const char *>(cb.p),
                              .d = reinterpret_cast<char *>(d + 1),
                              .stepA = 1,
                              .stepB = 1,
                              .stepD = 1,
                              .width = inner,
                              .group = 1,
                              .value = value,
                              .mask = nullptr,
                              .maskBit = 0};
    finishRow(rows.run[kSampleBytes][kOpIndex],
              scalar.run[kSampleBytes][kOpIndex], run);
  } else {
    const VekShiftedBytes run = {.a = ca.p,
                                 .b = cb.p,
                                 .d = d + 1,
                                 .shiftA = ca.shift,
                                 .shiftB = cb.shift,
                                 .count = inner,
                                 .value = value};
    finishRow(rows.shiftedBytes[kOpIndex], scalar.shiftedBytes[kOpIndex], run);
  }
  mergeByte(d + last, lastBits, keepLast);
}

// Bit by bit: under a set mask bit the destination bit takes the result.
template <VekSampleOp kOp>
int maskedBitsRow(const VekMaskedBits &job) {
  const VekMaskedBits row = job;  // a local copy: the stores cannot alias it
  const unsigned value = row.value & 1u;
  for (int i = 0; i < row.width; ++i) {
    if (!ownTestBit(row.mask, row.maskBit + i)) continue;
    const unsigned bit =
        apply<kOp, unsigned>(ownTestBit(row.a, row.phaseA + i),
                             ownTestBit(row.b, row.phaseB + i), value);
    if ((bit & 1u) != 0) {
      ownSetBit(row.d, row.phaseD + i);
    } else {
      ownClearBit(row.d, row.phaseD + i);
    }
  }
  return row.width;
}

// The scalar table: every entry does whole rows.
template <class T>
constexpr VekSampleClass kClassOf = sizeof(T) == 1   ? kSampleBytes
                                    : sizeof(T) == 2 ? kSampleShorts
                                                     : kSampleWords;

template <VekSampleOp kOp, class T, int... kGroups>
constexpr void addSampleRows(VekRowKernels *table,
                             std::integer_sequence<int, kGroups...>) {
  constexpr int op = static_cast<int>(kOp);
  constexpr int sampleClass = kClassOf<T>;
  table->run[sampleClass][op] = contiguousRow<kOp, T>;
  ((table->strided[sampleClass][kGroups][op] = stridedRow<kOp, T, kGroups>),
   ...);
  ((table->masked[sampleClass][kGroups][op] = maskedRow<kOp, T, kGroups>), ...);
}

template <VekSampleOp kOp>
constexpr void addOperationRows(VekRowKernels *table) {
  constexpr auto kGroups = std::make_integer_sequence<int, kGroupEntries>();
  addSampleRows<kOp, uint8_t>(table, kGroups);
  addSampleRows<kOp, uint16_t>(table, kGroups);
  addSampleRows<kOp, uint32_t>(table, kGroups);
  table->shiftedBytes[static_cast<int>(kOp)] = shiftedBytesRow<kOp>;
  table->maskedBits[static_cast<int>(kOp)] = maskedBitsRow<kOp>;
}

constexpr VekRowKernels makeScalarRows() {
  VekRowKernels table{};
  addOperationRows<VekSampleOp::kAnd>(&table);
  addOperationRows<VekSampleOp::kOr>(&table);
  addOperationRows<VekSampleOp::kXor>(&table);
  addOperationRows<VekSampleOp::kCopy>(&table);
  addOperationRows<VekSampleOp::kFill>(&table);
  return table;
}

const std::array<VekRowKernels, VEK_CPU_LEVELS> &rowTables() {
  static const std::array<VekRowKernels, VEK_CPU_LEVELS> tables =
      ownBuildLevelTables<VekRowKernels>(
          makeScalarRows(), {nullptr, VEK_SSE2_FILL(ownFillRowKernelsSse2),
                             VEK_AVX2_FILL(ownFillRowKernelsAvx2)});
  return tables;
}

// The job's kernels: the level's and the scalar ones that finish their rows.
struct LevelRows {
  const VekRowKernels &rows;
  const VekRowKernels &scalar;
};

LevelRows levelRows() {
  const auto &tables = rowTables();
  return {ownTableForLevel(tables), tables[VEK_CPU_SCALAR]};
}

VekSampleRow sampleRow(const VekKernelJob &job, int plane, int row,
                       intptr_t sampleBytes) {
  return {.a = rowOf(job.srcA, plane, row),
          .b = rowOf(job.srcB, plane, row),
          .d = rowOf(job.dst, plane, row),
          .stepA = job.srcA.pixelStep * sampleBytes,
          .stepB = job.srcB.pixelStep * sampleBytes,
          .stepD = job.dst.pixelStep * sampleBytes,
          .width = job.width,
          .group = job.group,
          .value = job.value,
          .mask = rowOf(job.mask, 0, row),
          .maskBit = job.mask.bitOffset};
}

// Contiguous rows: one run per row and plane, or one run for all rows of a
// plane when the rows of every image follow each other without a gap.
template <VekSampleOp kOp, class T>
void runContiguousRows(const VekKernelJob &job) {
  constexpr int kOpIndex = static_cast<int>(kOp);
  const LevelRows level = levelRows();
  const VekSampleRowKernel kernel = level.rows.run[kClassOf<T>][kOpIndex];
  const VekSampleRowKernel scalar = level.scalar.run[kClassOf<T>][kOpIndex];
  const int rowBytes = job.width * job.group * static_cast<int>(sizeof(T));
  const bool adjoining = job.srcA.rowStep == rowBytes &&
                         job.srcB.rowStep == rowBytes &&
                         job.dst.rowStep == rowBytes;
  const int rows = adjoining ? 1 : job.height;
  for (int p = 0; p < job.planes; ++p) {
    for (int r = 0; r < rows; ++r) {
      VekSampleRow run = sampleRow(job, p, r, sizeof(T));
      run.width = job.width * job.group * (adjoining ? job.height : 1);
      run.group = 1;
      run.stepA = run.stepB = run.stepD = sizeof(T);
      finishRow(kernel, scalar, run);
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
  constexpr int kOpIndex = static_cast<int>(kOp);
  const int group = ownGroupEntry(job.group);
  const LevelRows level = levelRows();
  const VekSampleRowKernel kernel =
      level.rows.strided[kClassOf<T>][group][kOpIndex];
  const VekSampleRowKernel scalar =
      level.scalar.strided[kClassOf<T>][group][kOpIndex];
  for (int p = 0; p < job.planes; ++p) {
    for (int r = 0; r < job.height; ++r) {
      finishRow(kernel, scalar, sampleRow(job, p, r, sizeof(T)));
    }
  }
}

template <VekSampleOp kOp, class T>
void maskedSampleKernel(const VekKernelJob &job) {
  constexpr int kOpIndex = static_cast<int>(kOp);
  const int group = ownGroupEntry(job.group);
  const LevelRows level = levelRows();
  const VekSampleRowKernel kernel =
      level.rows.masked[kClassOf<T>][group][kOpIndex];
  const VekSampleRowKernel scalar =
      level.scalar.masked[kClassOf<T>][group][kOpIndex];
  for (int p = 0; p < job.planes; ++p) {
    for (int r = 0; r < job.height; ++r) {
      finishRow(kernel, scalar, sampleRow(job, p, r, sizeof(T)));
    }
  }
}

template <VekSampleOp kOp>
void bitRunKernel(const VekKernelJob &job) {
  const LevelRows level = levelRows();
  const VekSpan &dst = job.dst;
  for (int r = 0; r < job.height; ++r) {
    const BitRow a = bitRow(rowOf(job.srcA, 0, r), job.srcA.bitOffset,
                            dst.bitOffset, job.width);
    const BitRow b = bitRow(rowOf(job.srcB, 0, r), job.srcB.bitOffset,
                            dst.bitOffset, job.width);
    bitRun<kOp>(level.rows, level.scalar, a, b,
                reinterpret_cast<unsigned char *>(rowOf(dst, 0, r)),
                dst.bitOffset, job.width, job.value);
  }
}

template <VekSampleOp kOp>
void maskedBitKernel(const VekKernelJob &job) {
  constexpr int kOpIndex = static_cast<int>(kOp);
  const LevelRows level = levelRows();
  const VekMaskedBitsKernel kernel = level.rows.maskedBits[kOpIndex];
  const VekMaskedBitsKernel scalar = level.scalar.maskedBits[kOpIndex];
  auto bytes = [](const char *p) {
    return reinterpret_cast<const unsigned char *>(p);
  };
  for (int r = 0; r < job.height; ++r) {
    const VekMaskedBits row = {
        .a = bytes(rowOf(job.srcA, 0, r)),
        .b = bytes(rowOf(job.srcB, 0, r)),
        .d = reinterpret_cast<unsigned char *>(rowOf(job.dst, 0, r)),
        .mask = bytes(rowOf(job.mask, 0, r)),
        .phaseA = job.srcA.bitOffset,
        .phaseB = job.srcB.bitOffset,
        .phaseD = job.dst.bitOffset,
        .maskBit = job.mask.bitOffset,
        .width = job.width,
        .value = job.value};
    finishRow(kernel, scalar, row);
  }
}

// Indexed by sample class, kPlain or kMasked, then VekSampleOp.
enum Masking { kPlain, kMasked, kMaskings };

struct KernelTable {
  VekKernel kernels[kSampleClasses][kMaskings][kSampleOps];
};

template <VekSampleOp kOp>
constexpr void addOperationKernels(KernelTable *table) {
  constexpr int op = static_cast<int>(kOp);
  auto &k = table->kernels;
  k[kSampleBits][kPlain][op] = bitRunKernel<kOp>;
  k[kSampleBits][kMasked][op] = maskedBitKernel<kOp>;
  k[kSampleBytes][kPlain][op] = sampleKernel<kOp, uint8_t>;
  k[kSampleBytes][kMasked][op] = maskedSampleKernel<kOp, uint8_t>;
  k[kSampleShorts][kPlain][op] = sampleKernel<kOp, uint16_t>;
  k[kSampleShorts][kMasked][op] = maskedSampleKernel<kOp, uint16_t>;
  k[kSampleWords][kPlain][op] = sampleKernel<kOp, uint32_t>;
  k[kSampleWords][kMasked][op] = maskedSampleKernel<kOp, uint32_t>;
}

constexpr KernelTable makeKernelTable() {
  KernelTable table{};
  addOperationKernels<VekSampleOp::kAnd>(&table);
  addOperationKernels<VekSampleOp::kOr>(&table);
  addOperationKernels<VekSampleOp::kXor>(&table);
  addOperationKernels<VekSampleOp::kCopy>(&table);
  addOperationKernels<VekSampleOp::kFill>(&table);
  return table;
}

constexpr KernelTable kKernelTable = makeKernelTable();

}  // namespace

VekKernel ownSampleKernel(VekSampleClass sampleClass, bool masked,
                          VekSampleOp op) {
  return kKernelTable
      .kernels[sampleClass][masked ? kMasked : kPlain][static_cast<int>(op)];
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

bool ownGetSpan(const VekImage *image, bool planar, VekSpan *span,
                int *channels) {
  VekROILayout layout;
  if (ownGetRoiLayout(image, &layout, 1) == 0) return false;
  span->start = layout.start + (layout.bitOffset >> 3);
  span->rowStep = layout.rowStep;
  span->planeStep = layout.planeSize;
  span->pixelStep = planar ? 1 : layout.nChannels;
  span->bitOffset = layout.bitOffset & 7;
  *channels = layout.channelsToProcess;
  return true;
}

bool ownGetMaskSpan(const VekImage *mask, VekSpan *span) {
  char *start = nullptr;
  int rowStep = 0;
  int bitOffset = 0;
  if (ownGetBitRoiStart(mask, &start, &rowStep, &bitOffset) == 0) return false;
  *span = {start, rowStep, 0, 1, bitOffset};
  return true;
}

void ownRunSampleKernel(VekSampleOp op, int depth, bool masked, bool planar,
                        int channels, VekKernelJob *job) {
  if (channels <= 0) return;
  job->planes = planar ? channels : 1;
  job->group = planar ? 1 : channels;
  ownSampleKernel(ownSampleClass(depth), masked, op)(*job);
}
