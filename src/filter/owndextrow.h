// Row kernels of blur-and-decimate: the prefix sums along a row of column
// sums, from which each box sum is one difference, and the box sums taken
// from the column sums directly where boxes are narrow. One table per
// dispatch level, indexed by the column-sum type.
#ifndef VEK_OWNDEXTROW_H
#define VEK_OWNDEXTROW_H

#include <cstdint>

enum VekDextPrefixClass : int {
  VEK_DEXT_PREFIX_16,  // uint16 column sums
  VEK_DEXT_PREFIX_32,  // int32 column sums
  VEK_DEXT_PREFIX_CLASSES
};

// prefix[0 .. lanes - 1] = 0 and prefix[i + lanes] = prefix[i] + sums[i]
// for i < total, wrapping modulo 2^32: a difference of two prefixes is the
// exact sum between them whenever that sum is below 2^32.
using VekDextPrefix = void (*)(const void *sums, uint32_t *prefix, int total,
                               int lanes);

// Box sums of pixels whose lanes (3 or 4 interleaved channels) are all
// kept, for nearest neighbour and 8-bit linear interpolation.
enum VekDextTakeClass : int {
  VEK_DEXT_TAKE_NEAREST3,
  VEK_DEXT_TAKE_NEAREST4,
  VEK_DEXT_TAKE_LINEAR3,
  VEK_DEXT_TAKE_LINEAR4,
  VEK_DEXT_TAKE_CLASSES
};

// For pixel i < count and lane l < L, with o = offsets[i] + l and the box
// sum B(o) = prefix[o + box] - prefix[o] (modulo 2^32): nearest neighbour
// writes values[i L + l] = B(o); linear writes 256 B(o) + weights[i]
// (B(o + L) - B(o)). Every value fits 32 bits. The kernels may read up to
// 4 prefixes and write up to 4 values past the last ones they use.
using VekDextTake = void (*)(const uint32_t *prefix, const int *offsets,
                             const uint8_t *weights, int count, int box,
                             int32_t *values);

// The column sums that boxes are summed from directly or slid over.
enum VekDextSumsClass : int {
  VEK_DEXT_SUMS_16,        // uint16 below 2^15
  VEK_DEXT_SUMS_32,        // int32
  VEK_DEXT_SUMS_16_SHORT,  // uint16 whose boxes (linear: and the box one
                           // column on) sum below 2^15
  VEK_DEXT_SUMS_CLASSES
};

// The same values with each box summed from the column sums: B(o) = the
// sum of sums[o + k L] for k < box, box counted in columns; linear pixel i's
// weight stands four times from weights[4 i] on. Direct kernels sum every
// box afresh; slide kernels, for offsets that do not decrease, move the
// sums of the box before by the columns that enter and leave it. The
// kernels may read up to 4 sums past the last column a box covers and write
// up to 4 values past the last ones they use.
using VekDextDirect = void (*)(const void *sums, const int *offsets,
                               const int32_t *weights, int count, int box,
                               int32_t *values);

// Linear values of two rows of column sums over the same columns, upper and
// lower, in one pass: each as the direct or slide kernel of its class gives
// them for one row.
enum VekDextPairClass : int {
  VEK_DEXT_PAIR_LINEAR3,
  VEK_DEXT_PAIR_LINEAR4,
  VEK_DEXT_PAIR_CLASSES
};

using VekDextPair = void (*)(const void *upper, const void *lower,
                             const int *offsets, const int32_t *weights,
                             int count, int box, int32_t *upperValues,
                             int32_t *lowerValues);

// 8-bit destination samples of a run of values that lie as the samples do.
enum VekDextPutClass : int {
  VEK_DEXT_PUT_NEAREST8,  // (upper x m) >> shift
  VEK_DEXT_PUT_LINEAR8,   // (m x ((upper >> 2) + ((wy (lower - upper)) >> 10)))
                          // >> shift, for boxes of at most 127 pixels
  VEK_DEXT_PUT_CLASSES
};

// out[k] for k < count from upper[k] (and lower[k]); every product fits 31
// bits and every result 8 bits.
using VekDextPut8 = void (*)(const int32_t *upper, const int32_t *lower,
                             int count, int wy, uint32_t m, int shift,
                             uint8_t *out);

struct VekDextRowTable {
  VekDextPrefix prefix[VEK_DEXT_PREFIX_CLASSES];
  VekDextTake take[VEK_DEXT_TAKE_CLASSES];
  VekDextDirect direct[VEK_DEXT_SUMS_CLASSES][VEK_DEXT_TAKE_CLASSES];
  VekDextDirect slide[VEK_DEXT_SUMS_CLASSES][VEK_DEXT_TAKE_CLASSES];
  VekDextPair directPair[VEK_DEXT_SUMS_CLASSES][VEK_DEXT_PAIR_CLASSES];
  VekDextPair slidePair[VEK_DEXT_SUMS_CLASSES][VEK_DEXT_PAIR_CLASSES];
  VekDextPut8 put[VEK_DEXT_PUT_CLASSES];
};

// Slack that the take and direct kernels may read and write past their
// rows.
constexpr int VEK_DEXT_TAKE_SLACK = 4;

// The table at the dispatch level in force, and at a given one.
const VekDextRowTable &ownDextRows();
const VekDextRowTable &ownDextRowsAt(int level);

void ownFillDextRowsSse2(VekDextRowTable *table);
void ownFillDextRowsAvx2(VekDextRowTable *table);

#endif
