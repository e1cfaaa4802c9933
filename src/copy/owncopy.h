// Fill and the logical operations that copy, fill, blur and zoom use for
// masks and 1-bit images. vekCopy itself is exported from vek.h.
#ifndef VEK_OWNCOPY_H
#define VEK_OWNCOPY_H

#include "frame/ownframe.h"

void vekSet(VekImage *image, int fillValue);
void vekAnd(VekImage *srcImageA, VekImage *srcImageB, VekImage *dstImage);
void vekOr(VekImage *srcImageA, VekImage *srcImageB, VekImage *dstImage);
void vekXorS(VekImage *srcImage, VekImage *dstImage, int value);

#endif
