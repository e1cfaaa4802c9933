// Row kernels of the YUV to RGB conversion: one row of pixels between
// strided channels, one table of them per dispatch level.
#ifndef VEK_OWNYUV_H
#define VEK_OWNYUV_H

#include <cstdint>

// One row: width pixels, the first sample of each channel, and the samples
// from one pixel to the next on each side.
struct VekYuvRow {
  const char *y;
  const char *u;
  const char *v;
  char *r;
  char *g;
  char *b;
  intptr_t srcStep;
  intptr_t dstStep;
  int width;
};

using VekYuvRowKernel = void (*)(const VekYuvRow &row);

// The kernels: by depth, and the 8-bit planar fast path.
enum VekYuvKernel : int {
  VEK_YUV_8U,
  VEK_YUV_16U,
  VEK_YUV_32S,
  VEK_YUV_32F,
  VEK_YUV_PLANAR_8U,
  VEK_YUV_KERNELS
};

struct VekYuvRowTable {
  VekYuvRowKernel rows[VEK_YUV_KERNELS];
};

// The kernel at the dispatch level in force, and at a given one.
VekYuvRowKernel ownYuvRowKernel(int kernel);
VekYuvRowKernel ownYuvRowKernelAt(int level, int kernel);

// The fills of the wider instruction sets, in their own source files.
void ownFillYuvRowsSse2(VekYuvRowTable *table);
void ownFillYuvRowsAvx2(VekYuvRowTable *table);

#endif
