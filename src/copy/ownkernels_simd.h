// Row kernels written once over a vector register type, for the SSE2 and the
// AVX2 files to instantiate with their own registers (type V below). All of
// it is local to the including file, so every instantiation is compiled with
// that file's instruction set and no other file links to it.
//
// V provides: Reg; kBytes (bytes of a register, also the pixels of a masked
// block); load, store, bitAnd, bitOr, bitXor, bitAndNot (the bits of v
// outside mask); select (bytes of x under 0xFF
// selector bytes, else of y); broadcast8, broadcast32; lessThan8 (signed
// bytes, 0xFF where true); shiftLeft16, shiftRight16 (each 16-bit lane by a
// count); pixelSelectors<P> (0xFF bytes under the set bits of a masked block,
// see maskedBlocks).
#ifndef VEK_OWNKERNELS_SIMD_H
#define VEK_OWNKERNELS_SIMD_H

#include <cstdint>
#include <cstring>

#include "copy/ownkernels_rows.h"

namespace {

// The operation on whole registers; a source the operation does not read is
// never loaded.
template <class V, VekSampleOp kOp>
inline typename V::Reg applyAt(const char *a, const char *b,
                               typename V::Reg value) {
  if constexpr (kOp == VekSampleOp::kAnd) {
    return V::bitAnd(V::load(a), V::load(b));
  } else if constexpr (kOp == VekSampleOp::kOr) {
    return V::bitOr(V::load(a), V::load(b));
  } else if constexpr (kOp == VekSampleOp::kXor) {
    return V::bitXor(V::load(a), value);
  } else if constexpr (kOp == VekSampleOp::kCopy) {
    return V::load(a);
  } else {
    return value;
  }
}

// A contiguous run of samples of kSize bytes, four registers at a time, then
// one at a time. The value's 4-byte pattern, laid from the run's first
// sample on, stays in step with samples of every size.
template <class V, VekSampleOp kOp, int kSize>
int vectorRun(const VekSampleRow &job) {
  const VekSampleRow row = job;  // a local copy: the stores cannot alias it
  constexpr int kStep = V::kBytes;
  const char *a = row.a;
  const char *b = row.b;
  char *d = row.d;
  const int bytes = row.width * kSize;
  const typename V::Reg value = V::broadcast32(row.value);
  int k = 0;
  for (; k + 4 * kStep <= bytes; k += 4 * kStep) {
    const typename V::Reg r0 = applyAt<V, kOp>(a + k, b + k, value);
    const typename V::Reg r1 =
        applyAt<V, kOp>(a + k + kStep, b + k + kStep, value);
    const typename V::Reg r2 =
        applyAt<V, kOp>(a + k + 2 * kStep, b + k + 2 * kStep, value);
    const typename V::Reg r3 =
        applyAt<V, kOp>(a + k + 3 * kStep, b + k + 3 * kStep, value);
    V::store(d + k, r0);
    V::store(d + k + kStep, r1);
    V::store(d + k + 2 * kStep, r2);
    V::store(d + k + 3 * kStep, r3);
  }
  for (; k + kStep <= bytes; k += kStep) {
    V::store(d + k, applyAt<V, kOp>(a + k, b + k, value));
  }
  return k / kSize;
}

// Pixel sizes in bytes that the blocks below serve: each divides 48, so a
// block of three registers holds whole pixels, and 16 registers at most make
// a masked block.
constexpr bool isBlockPixel(intptr_t bytes) {
  return bytes == 1 || bytes == 2 || bytes == 3 || bytes == 4 || bytes == 6 ||
         bytes == 8 || bytes == 12 || bytes == 16;
}

// Byte j of a run of pixels of P bytes lies j % P bytes into its pixel: a
// ramp for each pixel size the blocks serve, long enough for three registers
// and for a masked block.
constexpr int kBlockPixelSizes[] = {1, 2, 3, 4, 6, 8, 12, 16};

constexpr int rampLength(int pixelBytes) {
  return pixelBytes * 32 > 96 ? pixelBytes * 32 : 96;
}

constexpr int rampOffset(int pixelBytes) {
  int offset = 0;
  for (int size : kBlockPixelSizes) {
    if (size == pixelBytes) break;
    offset += rampLength(size);
  }
  return offset;
}

// All ramps, one after the other.
constexpr int kRampBytes = [] {
  int total = 0;
  for (int size : kBlockPixelSizes) total += rampLength(size);
  return total;
}();

struct PixelRamps {
  unsigned char bytes[kRampBytes];
};

constexpr PixelRamps makePixelRamps() {
  PixelRamps ramps{};
  for (int size : kBlockPixelSizes) {
    for (int j = 0; j < rampLength(size); ++j) {
      ramps.bytes[rampOffset(size) + j] = static_cast<unsigned char>(j % size);
    }
  }
  return ramps;
}

constexpr PixelRamps kPixelRamps = makePixelRamps();

// 0xFF on the bytes of register q of a run of pixels of pixelBytes bytes
// that lie within the first groupBytes bytes of their pixel.
template <class V>
inline typename V::Reg groupSelector(int pixelBytes, int groupBytes, int q) {
  return V::lessThan8(
      V::load(kPixelRamps.bytes + rampOffset(pixelBytes) + q * V::kBytes),
      V::broadcast8(groupBytes));
}

// The pixels of a row whose whole step lies within the row: all but the
// last when the group leaves bytes of the pixel out.
inline int wholePixels(int width, intptr_t step, int groupBytes) {
  return groupBytes < step ? width - 1 : width;
}

// Copies in blocks of kPixels pixels over the first pixels of a row, the
// last block ending at pixel `pixels` and overlapping the one before it: a
// copy writes those samples twice over with the same values. Returns the
// pixels done.
template <int kPixels, class Block>
inline int overlappingCopyBlocks(int pixels, const Block &block) {
  if (pixels < kPixels) return 0;
  for (int i = 0; i + kPixels <= pixels; i += kPixels) block(i);
  block(pixels - kPixels);
  return pixels;
}

// Channel subsets where every image steps alike from pixel to pixel: blocks
// of three registers hold whole pixels; the results replace the subset's
// bytes, the other bytes are written back as they were read.
template <class V, VekSampleOp kOp, int kSize>
int sameStepBlocks(const VekSampleRow &job) {
  const VekSampleRow row = job;  // a local copy: the stores cannot alias it
  const intptr_t step = row.stepD;
  if (row.stepA != step || row.stepB != step || !isBlockPixel(step)) return 0;
  constexpr int kBlock = 3 * V::kBytes;
  const int pixelBytes = static_cast<int>(step);
  const int groupBytes = row.group * kSize;
  const int blockPixels = kBlock / pixelBytes;
  const int whole = wholePixels(row.width, step, groupBytes);
  if (whole < blockPixels) return 0;
  const typename V::Reg value = V::broadcast32(row.value);
  typename V::Reg keep[3];
  for (int q = 0; q < 3; ++q) {
    keep[q] = groupSelector<V>(pixelBytes, groupBytes, q);
  }
  const char *a = row.a;
  const char *b = row.b;
  char *d = row.d;
  int i = 0;
  for (; i + blockPixels <= whole; i += blockPixels) {
    const intptr_t o = i * step;
    for (int q = 0; q < 3; ++q) {
      const intptr_t at = o + q * V::kBytes;
      V::store(d + at,
               V::select(keep[q], applyAt<V, kOp>(a + at, b + at, value),
                         V::load(d + at)));
    }
  }
  return i;
}

// kPixels mask bits from bit on, in memory order: byte k holds the bits of
// pixels 8k to 8k + 7, the first in the most significant place. Reads only
// the bytes holding those bits.
template <int kPixels>
inline uint32_t maskBitsAt(const char *mask, int bit) {
  constexpr int kBytes = kPixels / 8;
  const auto *m = reinterpret_cast<const unsigned char *>(mask) + (bit >> 3);
  const int shift = bit & 7;
  uint32_t bits = 0;
  if (shift == 0) {
    std::memcpy(&bits, m, kBytes);
    return bits;
  }
  uint64_t wide = 0;
  for (int k = 0; k <= kBytes; ++k) wide = wide << 8 | m[k];
  const auto first = static_cast<uint32_t>(wide >> (8 - shift));
  for (int k = 0; k < kBytes; ++k) {
    bits |= ((first >> (8 * (kBytes - 1 - k))) & 0xFFu) << (8 * k);
  }
  return bits;
}

// Masked pixels of P bytes in blocks of V::kBytes pixels (P registers): the
// selectors of the block's mask bits pick the results, cut to the group's
// bytes of each pixel when kSubset. Blocks without a set bit are skipped;
// blocks of whole pixels with every bit set take the results as they are.
template <class V, VekSampleOp kOp, int P, bool kSubset>
int maskedBlocks(const VekSampleRow row, int groupBytes) {
  constexpr int kPixels = V::kBytes;
  constexpr uint32_t kEveryBit = kPixels == 32 ? ~0u : (1u << kPixels) - 1;
  const int whole = wholePixels(row.width, P, groupBytes);
  const typename V::Reg value = V::broadcast32(row.value);
  typename V::Reg group[kSubset ? P : 1];
  if constexpr (kSubset) {
    for (int q = 0; q < P; ++q) group[q] = groupSelector<V>(P, groupBytes, q);
  }
  int i = 0;
  for (; i + kPixels <= whole; i += kPixels) {
    const uint32_t bits = maskBitsAt<kPixels>(row.mask, row.maskBit + i);
    if (bits == 0) continue;
    const intptr_t o = intptr_t{i} * P;
    if (!kSubset && bits == kEveryBit) {
      for (int q = 0; q < P; ++q) {
        const intptr_t at = o + q * V::kBytes;
        V::store(row.d + at, applyAt<V, kOp>(row.a + at, row.b + at, value));
      }
      continue;
    }
    typename V::Reg selectors[P];
    V::template pixelSelectors<P>(bits, selectors);
    for (int q = 0; q < P; ++q) {
      const intptr_t at = o + q * V::kBytes;
      typename V::Reg selector = selectors[q];
      if constexpr (kSubset) selector = V::bitAnd(selector, group[q]);
      V::store(
          row.d + at,
          V::select(selector, applyAt<V, kOp>(row.a + at, row.b + at, value),
                    V::load(row.d + at)));
    }
  }
  return i;
}

template <class V, VekSampleOp kOp, int P>
int maskedBlocksOf(const VekSampleRow &row, int groupBytes) {
  if constexpr (P > 1) {
    if (groupBytes < P) return maskedBlocks<V, kOp, P, true>(row, groupBytes);
  }
  return maskedBlocks<V, kOp, P, false>(row, groupBytes);
}

// Masked rows whose images step alike, pixels of a size the blocks serve.
template <class V, VekSampleOp kOp, int kSize>
int vectorMasked(const VekSampleRow &row) {
  const intptr_t step = row.stepD;
  if (row.stepA != step || row.stepB != step) return 0;
  const int groupBytes = row.group * kSize;
  switch (step) {
    case 1:
      return maskedBlocksOf<V, kOp, 1>(row, groupBytes);
    case 2:
      return maskedBlocksOf<V, kOp, 2>(row, groupBytes);
    case 3:
      return maskedBlocksOf<V, kOp, 3>(row, groupBytes);
    case 4:
      return maskedBlocksOf<V, kOp, 4>(row, groupBytes);
    case 6:
      return maskedBlocksOf<V, kOp, 6>(row, groupBytes);
    case 8:
      return maskedBlocksOf<V, kOp, 8>(row, groupBytes);
    case 12:
      return maskedBlocksOf<V, kOp, 12>(row, groupBytes);
    case 16:
      return maskedBlocksOf<V, kOp, 16>(row, groupBytes);
    default:
      return 0;
  }
}

// A source of a 1-bit run read shift bits on, a register of bytes at a
// time: each byte takes the low 8 - shift bits of its own byte and the high
// shift bits of the next, in 16-bit lanes with the bits crossing into the
// neighbouring byte masked off. One mask serves both halves, as the bits
// of the next byte are those outside it (fewer registers held on 32-bit x86).
template <class V>
struct ShiftedSource {
  const unsigned char *p;
  int shift;
  typename V::Reg high;
};

template <class V>
inline ShiftedSource<V> shiftedSource(const unsigned char *p, int shift) {
  return {p, shift, V::broadcast8((0xFF << shift) & 0xFF)};
}

// Bytes k to k + V::kBytes - 1; reads bytes k to k + V::kBytes.
template <class V>
inline typename V::Reg shiftedAt(const ShiftedSource<V> &s, int k) {
  return V::bitOr(
      V::bitAnd(V::shiftLeft16(V::load(s.p + k), s.shift), s.high),
      V::bitAndNot(s.high, V::shiftRight16(V::load(s.p + k + 1), 8 - s.shift)));
}

template <class V, VekSampleOp kOp>
inline typename V::Reg shiftedResult(const ShiftedSource<V> &a,
                                     const ShiftedSource<V> &b, int k,
                                     typename V::Reg value) {
  if constexpr (kOp == VekSampleOp::kAnd) {
    return V::bitAnd(shiftedAt(a, k), shiftedAt(b, k));
  } else if constexpr (kOp == VekSampleOp::kOr) {
    return V::bitOr(shiftedAt(a, k), shiftedAt(b, k));
  } else if constexpr (kOp == VekSampleOp::kXor) {
    return V::bitXor(shiftedAt(a, k), value);
  } else if constexpr (kOp == VekSampleOp::kCopy) {
    return shiftedAt(a, k);
  } else {
    return value;
  }
}

// Whole registers, the last one ending at the run's end and overlapping the
// one before it. The bytes written twice get the same values again: only
// AND and OR may work in place, and they give their own result back.
template <class V, VekSampleOp kOp>
int vectorShiftedBytes(const VekShiftedBytes &job) {
  const VekShiftedBytes run = job;  // a local copy: the stores cannot alias it
  if (run.count < V::kBytes) return 0;
  const ShiftedSource<V> a = shiftedSource<V>(run.a, run.shiftA);
  const ShiftedSource<V> b = shiftedSource<V>(run.b, run.shiftB);
  const typename V::Reg value = V::broadcast32(run.value);
  int k = 0;
  for (; k + V::kBytes <= run.count; k += V::kBytes) {
    V::store(run.d + k, shiftedResult<V, kOp>(a, b, k, value));
  }
  if (k == run.count) return k;
  const int last = run.count - V::kBytes;
  V::store(run.d + last, shiftedResult<V, kOp>(a, b, last, value));
  return run.count;
}

}  // namespace

#endif
