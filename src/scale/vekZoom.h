// Resampling by any rational factors with nearest, linear or cubic
// interpolation; vekResize sends every request but super-sampling here, and
// the zoom brings a source mask to size through vekResize.
#ifndef VEK_VEKZOOM_H
#define VEK_VEKZOOM_H

#include "vek.h"

void vekZoom(VekImage *srcImage, VekImage *dstImage, int xDst, int xSrc,
             int yDst, int ySrc, int interpolate);

// What one call samples with: scales (source over destination), map steps,
// the remainders of the factors and the effective interpolation.
struct VekZoomPlan {
  double xScale;
  double yScale;
  double xMap;
  double yMap;
  int xRem;
  int yRem;
  int interpolation;
};

VekZoomPlan ownZoomPlan(const VekImage *srcImage, int xDst, int xSrc, int yDst,
                        int ySrc, int interpolate);

// Zooms the region of an untiled source into the region of an untiled
// destination; (xStart, yStart) is the source position of the first
// destination pixel relative to the source region, and clip 1 cuts the
// destination to what the source covers. Faults are reported; the result is
// negative after one.
int ownZoomArea(VekImage *srcImage, VekImage *dstImage, const VekZoomPlan *plan,
                double xStart, double yStart, int clip);

#endif
