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

#endif
