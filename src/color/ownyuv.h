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

// The index of the kernel table: the source depth's class, then the
// layout. Strided rows take channels at any step on both sides (pixel order
// or planes); the planes-to-pixels path takes the first three planes of an
// 8-bit planar source into pixel order with its own coefficients, and has
// no kernel at the other depths. The conversion has one method and 1-bit
// images have none, so neither takes an index.
enum VekYuvDepth : int {
  VEK_YUV_8U,
  VEK_YUV_16U,
  VEK_YUV_32S,
  VEK_YUV_32F,
  VEK_YUV_DEPTHS
};

enum VekYuvLayout : int {
  VEK_YUV_STRIDED,
  VEK_YUV_PLANES_TO_PIXELS,
  VEK_YUV_LAYOUTS
};

struct VekYuvRowTable {
  VekYuvRowKernel rows[VEK_YUV_DEPTHS][VEK_YUV_LAYOUTS];
};

// The kernel of an image depth and a layout at the dispatch level in force;
// null for a depth or layout without one. The kernel of a class at a given
// level, for the tests.
VekYuvRowKernel ownYuvRowKernel(int depth, VekYuvLayout layout);
VekYuvRowKernel ownYuvRowKernelAt(int level, VekYuvDepth depthClass,
                                  VekYuvLayout layout);

// The fills of the wider instruction sets, in their own source files.
void ownFillYuvRowsSse2(VekYuvRowTable *table);
void ownFillYuvRowsAvx2(VekYuvRowTable *table);

#endif
