// Colour conversion: the checks of vekYUV2RGB's images, the conversion of
// strided pixel stores chosen by depth.
#ifndef VEK_OWNCOLOR_H
#define VEK_OWNCOLOR_H

#include "access/owntiles.h"
#include "color/ownyuv.h"

// True when both headers exist and have pixels or tiles; else false after a
// report.
bool ownCheckColorPointers(const VekImage *src, const VekImage *dst,
                           const char *funcName);
// True when src (of the given colour model and channel sequence, compared on
// their lengths) may be converted into dst; else false after the first
// fault's report.
bool ownCheckColorImages(const VekImage *src, const VekImage *dst,
                         const char *funcName, const char *colourModel,
                         int modelLength, const char *channelSeq,
                         int seqLength);
// The planes of a planar destination that R, G and B go to, found among its
// channel letters; false when a colour has no plane of the image.
bool ownFindRgbPlanes(const VekImage *dst, int plane[3]);

// Converts rows x width pixels of src's format at srcPixels into dst's format
// at dstPixels through the strided kernel of src's depth (reported when its
// depth has none, a null kernel). Planes lie srcPlaneRows (dstPlaneRows)
// rows apart.
void ownYUV2RGB(VekYuvRowKernel kernel, const VekImage *src,
                const VekImage *dst, const char *srcPixels, char *dstPixels,
                int srcRowStep, int rows, int width, int dstRowStep,
                int srcPlaneRows, int dstPlaneRows);
// The same from the first three planes of an 8-bit planar store into a
// pixel-order dst, through the planes-to-pixels kernel.
void ownYUV2RGBPlanar8u(VekYuvRowKernel kernel, const VekImage *dst,
                        const char *srcPixels, char *dstPixels, int srcRowStep,
                        int rows, int width, int dstRowStep, int srcPlaneRows);

#endif
