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

#endif
