// The zoom kernels: one destination area filled from one source area through
// the row and column tables and weights that the zoom driver prepared.
#ifndef VEK_OWNZOOM_H
#define VEK_OWNZOOM_H

#include <array>
#include <climits>

#include "frame/owncpu.h"
#include "frame/ownframe.h"
#include "scale/ownzoomrows.h"

struct VekTileWindow;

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
  VekCubicColumns cubicColumns;  // cubic: the columns' coefficients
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
  // The level's row steps, looked up with the kernel.
  const VekZoomRowKernels *rowKernels;
  // A tiled source read in place, or null when src holds the source.
  const struct VekZoomTiledSource *tiled;
};

// A run of a piece's destination columns whose source pixels lie in one
// tile of a tiled source, or that reach across tiles and read a seam: those
// columns copied out of the tiles into a scratch row.
struct VekZoomRun {
  int first;  // destination columns first .. end - 1 of the piece
  int end;
  int baseX;       // image column that the run's column entries count from
  int seamEnd;     // a seam: the last image column copied; -1 for a tile
  int rowSamples;  // samples that may be read from the run's base
  int tileColumn;  // a tile: its column in the window
};

// A tiled source read in place: row entries are row indices (srcStep 1) and
// each row is read run by run, the column entries counting from each run's
// base. 1-bit sources, without runs, copy the columns held into the scratch
// row instead. src and srcPlane are then unused.
struct VekZoomTiledSource {
  const VekTileWindow *window;
  int top;            // image row of row entry 0
  int plane;          // image plane of pass 0
  int channelOffset;  // bytes from a pixel to its first processed sample
  const VekZoomRun *runs;
  int runCount;
  const int *columns;  // the piece's column entries, from each run's base
  char *row;           // scratch of one image row
  int rowBytes;
};

using VekZoomKernel = void (*)(const VekZoomArgs *args);

enum VekZoomDepth : int {
  VEK_ZOOM_1U = 0,
  VEK_ZOOM_8U = 1,
  VEK_ZOOM_16U = 2,
  VEK_ZOOM_32F = 3,
  VEK_ZOOM_DEPTHS = 4
};

// Kernels by depth class, data order (0 pixel, 1 planar) and interpolation;
// 1-bit images have the nearest neighbour only, in every entry of their
// class. The row steps of the level go with them.
struct VekZoomKernels {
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
// saturated to the int range. Truncation moved down for negative fractions
// floors without a call of the C library, as the tables take it once or
// twice an entry.
inline int ownZoomFloor(double v) {
  const double w = ownRoundToType(v + VEK_FLOOR_TOLERANCE);
  // Truncation floors the values that are not negative, most of a table's.
  if (w >= 0 && w < static_cast<double>(INT_MAX) + 1) {
    return static_cast<int>(w);
  }
  if (!(w >= static_cast<double>(INT_MIN) + 1)) return INT_MIN;
  if (w >= static_cast<double>(INT_MAX) + 1) return INT_MAX;
  const int t = static_cast<int>(w);
  return static_cast<double>(t) > w ? t - 1 : t;
}

#endif
