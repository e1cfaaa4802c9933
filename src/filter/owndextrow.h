// Row kernels of blur-and-decimate: the prefix sums along a row of column
// sums, from which each box sum is one difference. One table per dispatch
// level, indexed by the column-sum type.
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

struct VekDextRowTable {
  VekDextPrefix prefix[VEK_DEXT_PREFIX_CLASSES];
};

// The table at the dispatch level in force, and at a given one.
const VekDextRowTable &ownDextRows();
const VekDextRowTable &ownDextRowsAt(int level);

void ownFillDextRowsSse2(VekDextRowTable *table);
void ownFillDextRowsAvx2(VekDextRowTable *table);

#endif
