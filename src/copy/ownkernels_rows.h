// Row kernels of the sample kernels, one table per dispatch level. A row
// kernel does a prefix of its row, as much as it speeds up, and returns the
// pixels (runs: samples, shifted runs: bytes) it did; the scalar kernel of
// the same entry finishes the row. The scalar kernels do whole rows.
#ifndef VEK_OWNKERNELS_ROWS_H
#define VEK_OWNKERNELS_ROWS_H

#include <cstdint>

#include "copy/ownkernels.h"

// Pixels of up to this many samples have kernels of their own; the entry of
// group 0 serves larger groups.
constexpr int kMaxFixedGroup = 4;
constexpr int kGroupEntries = kMaxFixedGroup + 1;

constexpr int ownGroupEntry(int group) {
  return group <= kMaxFixedGroup ? group : 0;
}

// One row of samples: width pixels of group samples, each image's pixels
// step bytes apart (a contiguous run: width samples, steps of one sample).
struct VekSampleRow {
  const char *a;
  const char *b;
  char *d;
  intptr_t stepA;
  intptr_t stepB;
  intptr_t stepD;
  int width;
  int group;
  uint32_t value;    // the sample value repeated over 32 bits
  const char *mask;  // masked rows: the mask row
  int maskBit;       // masked rows: the mask bit of pixel 0
};

// count whole destination bytes of a 1-bit run: byte k takes the bits of
// source byte k and the next, read shift (0..7) bits on. The sources' bytes
// 0 to count are readable. A source read at shift 0 may be the destination
// (in place) only for AND and OR.
struct VekShiftedBytes {
  const unsigned char *a;
  const unsigned char *b;
  unsigned char *d;
  int shiftA;
  int shiftB;
  int count;
  uint32_t value;
};

// One 1-bit row under a mask: width bits from each image's bit phase.
struct VekMaskedBits {
  const unsigned char *a;
  const unsigned char *b;
  unsigned char *d;
  const unsigned char *mask;
  int phaseA;
  int phaseB;
  int phaseD;
  int maskBit;
  int width;
  uint32_t value;
};

using VekSampleRowKernel = int (*)(const VekSampleRow &row);
using VekShiftedBytesKernel = int (*)(const VekShiftedBytes &run);
using VekMaskedBitsKernel = int (*)(const VekMaskedBits &row);

// Indexed as every family's table: the sample class (the bit class has the
// rows of its own below), then the layout (ownGroupEntry), then the
// operation (VekSampleOp).
struct VekRowKernels {
  VekSampleRowKernel run[kSampleClasses][kSampleOps];
  VekSampleRowKernel strided[kSampleClasses][kGroupEntries][kSampleOps];
  VekSampleRowKernel masked[kSampleClasses][kGroupEntries][kSampleOps];
  VekShiftedBytesKernel shiftedBytes[kSampleOps];
  VekMaskedBitsKernel maskedBits[kSampleOps];
};

// Each level's fill overrides the entries that level speeds up.
void ownFillRowKernelsSse2(VekRowKernels *table);
void ownFillRowKernelsAvx2(VekRowKernels *table);

#endif
