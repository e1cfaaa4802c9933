// The zoom kernels: one destination area filled from one source area through
// the row and column tables and weights that the zoom driver prepared.
#ifndef VEK_OWNZOOM_H
#define VEK_OWNZOOM_H

#include <array>

#include "frame/owncpu.h"
#include "frame/ownframe.h"
#include "scale/ownzoomrows.h"

// Q14 fixed point of the 8- and 16-bit linear weights: kZoomOne stands for 1.
constexpr int kZoomOne = 16384;

// Everything a zoom kernel reads. Steps and plane sizes are in samples (bytes
// for 1-bit images); column entries are source column indices times the
// source pixel step.
struct VekZoomArgs {
  const char *src;  // first processed sample of the source area
  char *dst;        // first processed sample of the destination area
  int srcStep;
  int dstStep;
  int width;  // destination area
  int height;
  const int *rows;     // per destination row: source row index x srcStep
  const int *columns;  // per destination column
  // Linear 8/16-bit: Q14 row fractions and (1 - f, f) column pairs as
  // int16_t; otherwise float fractions.
  const void *rowWeights;
  const void *columnWeights;
  void *buffers[4];  // horizontally interpolated rows (linear 2, cubic 4)
  const unsigned char *mask;  // first mask row, or null
  int maskStep;               // bytes
  int maskBit;                // bit of destination column 0 in each mask row
  int channels;  // pixel order: channels processed; planar: planes processed
  int srcPixel;  // pixel order: the images' nChannels
  int dstPixel;
  int srcPlane;  // planar: plane sizes
  int dstPlane;
  int srcRowSamples;  // samples of a source row from the area's start
  int srcBit;         // 1-bit: bit offset of the areas' first column
  int dstBit;
};

using VekZoomKernel = void (*)(const VekZoomArgs *args);

enum VekZoomDepth : int {
  VEK_ZOOM_8U = 0,
  VEK_ZOOM_16U = 1,
  VEK_ZOOM_32F = 2,
  VEK_ZOOM_DEPTHS = 3
};

// Kernels by depth, data order (0 pixel, 1 planar) and interpolation.
struct VekZoomKernels {
  VekZoomKernel nn1u;
  VekZoomKernel kernels[VEK_ZOOM_DEPTHS][2][3];
  VekZoomRowKernels rows;
};

// The table of the process's CPU level.
const VekZoomKernels &ownZoomKernels();
// The table of every level, for the tests.
const std::array<VekZoomKernels, VEK_CPU_LEVELS> &ownZoomLevelTables();

// The level fills, where this build has them.
void ownFillZoomSse2(VekZoomKernels *table);
void ownFillZoomAvx2(VekZoomKernels *table);

// Floor with tolerance: the largest integer not above v + 0.00001,
// saturated to the int range.
int ownZoomFloor(double v);

#endif
