// Box blur kernels: one per depth, each a driver that lays out the channels
// of a bordered source buffer and runs the row kernels of its depth
// (filter/ownblurrow.h) at the dispatch level in force; chosen through
// ownBlurKernelFor.
#ifndef VEK_OWNBLUR_H
#define VEK_OWNBLUR_H

#include "frame/ownframe.h"

// Blurs width x height pixels. src is a bordered buffer of
// (nCols + width) x (nRows + height) pixels read from its (0, 0); its ROI
// carries the COI, whose channels go to dst from dst's COI on, at dst's ROI
// offsets. mask, when given, is a 1-bit image of width x height read from its
// (0, 0): pixels with a clear bit are left alone. Returns 1, or 0 when the
// column sums cannot be allocated.
using OwnBlurKernel = int (*)(const VekImage *src, VekImage *dst,
                              const VekImage *mask, int width, int height,
                              int nRows, int nCols, int anchorX, int anchorY,
                              float inv);

int ownBlur1u(const VekImage *src, VekImage *dst, const VekImage *mask,
              int width, int height, int nRows, int nCols, int anchorX,
              int anchorY, float inv);
int ownBlur8u(const VekImage *src, VekImage *dst, const VekImage *mask,
              int width, int height, int nRows, int nCols, int anchorX,
              int anchorY, float inv);
int ownBlur8s(const VekImage *src, VekImage *dst, const VekImage *mask,
              int width, int height, int nRows, int nCols, int anchorX,
              int anchorY, float inv);
int ownBlur16u(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int anchorX,
               int anchorY, float inv);
int ownBlur16s(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int anchorX,
               int anchorY, float inv);
int ownBlur32s(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int anchorX,
               int anchorY, float inv);
int ownBlur32f(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int anchorX,
               int anchorY, float inv);

// The kernel of a depth; null for an invalid depth.
OwnBlurKernel ownBlurKernelFor(int depth);

// Blocks of the working rectangle along a tile grid: along each axis the
// first block ends at the first tile boundary after the rectangle's origin,
// the next ones are one tile long, the last holds what remains. Blocks are
// walked column by column, top to bottom within a column.
struct OwnBlurBlocks {
  int originX;  // image position of the rectangle's first pixel
  int originY;
  int width;  // size of the rectangle
  int height;
  int tileWidth;
  int tileHeight;
};

// End of the block that starts at start on an axis whose rectangle begins at
// image position origin.
int ownBlurBlockEnd(int start, int origin, int tile, int size);

// For every tile of a tiled image (tile row by tile row), the walk index of
// the last block whose bordered source fetch of (nCols + block width) x
// (nRows + block height) pixels may read it, or -1. Returns 0 when scratch
// memory cannot be had.
int ownBlurLastReaders(const VekImage *image, const OwnBlurBlocks *blocks,
                       int nCols, int nRows, int anchorX, int anchorY,
                       int *lastReader);

#endif
