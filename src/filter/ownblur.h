// The box blur's core: column sums kept down the rows of a bordered source
// and windows sliding along the output rows, with the row kernels of the
// depth's class at the dispatch level in force (filter/ownblurrow.h). The
// rows come from a feed and go to a sink (filter/ownblurio.h), so that one
// core serves a fetched buffer, an image read in place, a tiled source read
// band by band, and an untiled or tiled destination.
#ifndef VEK_OWNBLUR_H
#define VEK_OWNBLUR_H

#include "filter/ownblurio.h"
#include "filter/ownblurrow.h"
#include "frame/ownframe.h"

// What a blur call decides once: the row kernels and the box over an output
// of width x height pixels.
struct VekBlurPlan {
  const VekBlurRowKernels *kernels;
  int width;
  int height;
  int nCols;
  int nRows;
  int anchorX;
  int anchorY;
  float inv;
};

// The plan of a depth; its kernels are null for an invalid depth.
VekBlurPlan ownPlanBlur(int depth, int width, int height, int nCols, int nRows,
                        int anchorX, int anchorY, float inv);

// Blurs from a bordered buffer: src describes (nCols + width) x
// (nRows + height) pixels read from its (0, 0), its ROI carrying the COI,
// whose channels go to dst from dst's COI on, at dst's ROI offsets. mask,
// when given, is a 1-bit image of width x height read from its (0, 0):
// pixels with a clear bit are left alone. False when memory cannot be had.
bool ownBlurBuffer(const VekBlurPlan &plan, const VekImage *src, VekImage *dst,
                   const VekImage *mask);

// Blurs the region of src, read in place when untiled and band by band when
// tiled, into the region of dst, untiled or tiled: a different image, or
// src itself, whose rows are then each fetched band by band before they are
// written. On a fault the rows already written stay written.
VekBlurFault ownBlurImage(const VekBlurPlan &plan, const VekImage *src,
                          VekImage *dst, const VekImage *mask);

#endif
