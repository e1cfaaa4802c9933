// The sample kernels: runs of samples a 32-bit word at a time, strided pixels,
// masked pixels, and 1-bit runs at any bit phase.
#include "copy/ownkernels.h"

#include <bit>
#include <cstring>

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

// One contiguous run of count samples: single samples until the destination
// is word aligned, then 32-bit words, then the remaining samples.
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

// The processed samples of one pixel in every plane.
template <VekSampleOp kOp, class T>
inline void combinePixel(const VekKernelJob &job, const char *a, const char *b,
                         char *d, int pixel) {
  const T value = static_cast<T>(job.value);
  const intptr_t ia = intptr_t{pixel} * job.srcA.pixelStep * sizeof(T);
  const intptr_t ib = intptr_t{pixel} * job.srcB.pixelStep * sizeof(T);
  const intptr_t id = intptr_t{pixel} * job.dst.pixelStep * sizeof(T);
  for (int p = 0; p < job.planes; ++p) {
    for (int k = 0; k < job.group; ++k) {
      const intptr_t s = k * intptr_t{sizeof(T)};
      store<T>(
          d + id + p * job.dst.planeStep + s,
          apply<kOp, T>(load<T>(a + ia + p * job.srcA.planeStep + s),
                        load<T>(b + ib + p * job.srcB.planeStep + s), value));
    }
  }
}

template <VekSampleOp kOp, class T>
void sampleKernel(const VekKernelJob &job) {
  const bool contiguous = job.srcA.pixelStep == job.group &&
                          job.srcB.pixelStep == job.group &&
                          job.dst.pixelStep == job.group;
  VekKernelJob onePlane = job;
  onePlane.planes = 1;
  for (int p = 0; p < job.planes; ++p) {
    for (int r = 0; r < job.height; ++r) {
      const char *a = rowOf(job.srcA, p, r);
      const char *b = rowOf(job.srcB, p, r);
      char *d = rowOf(job.dst, p, r);
      if (contiguous) {
        combineRun<kOp, T>(a, b, d, job.width * job.group, job.value);
      } else {
        for (int i = 0; i < job.width; ++i) {
          combinePixel<kOp, T>(onePlane, a, b, d, i);
        }
      }
    }
  }
}

template <VekSampleOp kOp, class T>
void maskedSampleKernel(const VekKernelJob &job) {
  for (int r = 0; r < job.height; ++r) {
    const char *m = rowOf(job.mask, 0, r);
    const char *a = rowOf(job.srcA, 0, r);
    const char *b = rowOf(job.srcB, 0, r);
    char *d = rowOf(job.dst, 0, r);
    for (int i = 0; i < job.width; ++i) {
      if (testBit(m, job.mask.bitOffset + i)) {
        combinePixel<kOp, T>(job, a, b, d, i);
      }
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

// Eight bits inside the run: every byte read holds bits of it.
inline unsigned innerByte(const BitRow &row, int pos) {
  const unsigned char *p = row.bytes + (pos >> 3);
  const int r = pos & 7;
  if (r == 0) return p[0];
  return ((static_cast<unsigned>(p[0]) << 8 | p[1]) >> (8 - r)) & 0xFFu;
}

inline uint64_t loadBigEndian64(const unsigned char *p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    word = __builtin_bswap64(word);
  }
  return word;
}

inline void storeBigEndian64(unsigned char *p, uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    word = __builtin_bswap64(word);
  }
  std::memcpy(p, &word, sizeof word);
}

// Sixty-four bits inside the run, eight bytes or nine when shifted.
inline uint64_t innerWord(const BitRow &row, int pos) {
  const unsigned char *p = row.bytes + (pos >> 3);
  const int r = pos & 7;
  const uint64_t word = loadBigEndian64(p);
  if (r == 0) return word;
  return (word << r) | (p[8] >> (8 - r));
}

inline void mergeByte(unsigned char *d, unsigned bits, unsigned keep) {
  *d = static_cast<unsigned char>((*d & keep) | (bits & ~keep));
}

// Writes width bits from destination bit dstPhase; bits outside the run keep
// their values. The first and last bytes are merged, the bytes between are
// written whole, eight at a time where they can.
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
  int k = 1;
  for (; k + 8 <= last; k += 8) {
    const int pos = 8 * k;
    storeBigEndian64(d + k,
                     apply<kOp, uint64_t>(innerWord(a, pos + a.shift),
                                          innerWord(b, pos + b.shift), v64));
  }
  for (; k < last; ++k) {
    const int pos = 8 * k;
    d[k] = static_cast<unsigned char>(apply<kOp, unsigned>(
        innerByte(a, pos + a.shift), innerByte(b, pos + b.shift), v8));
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

void ownRunKernel(const VekKernelSet &kernels, int depth, bool masked,
                  bool planar, int channels, VekKernelJob *job) {
  if (channels <= 0) return;
  job->planes = planar ? channels : 1;
  job->group = planar ? 1 : channels;
  const VekSampleClass sampleClass = ownSampleClass(depth);
  (masked ? kernels.masked : kernels.unmasked)[sampleClass](*job);
}
