// Decimation kernels: one source area resampled into one destination area,
// both given by pointers and by steps and extents in samples (bits for
// 1-bit images), with the source positions of the first destination column
// and row carried in and out.
#ifndef VEK_OWNDECIM_H
#define VEK_OWNDECIM_H

#include <cstdint>

// Steps and extents in samples. 1-bit extents count bits, which outgrow an
// int once an image holds more than 2^28 bytes, so they are kept wide.
using VekSampleSpan = int64_t;

// An extent is a count times its step: an axis is walked from offset 0 in
// steps of the step while the offset is below the extent. For 1-bit images
// dstChannelStep and srcChannelStep carry the bit number (0 = most
// significant) of the area's first pixel in its byte. srcWidthExtent and
// srcHeightExtent reach from the area's left and top edge to the edge of
// what may be read. xStep and yStep are source pixels per destination
// pixel; *xStart and *yStart the source position of the first destination
// column and row, relative to the source area, replaced on return by the
// position after the last column and row. Returns 1, or 0 when scratch
// memory could not be had (reported).
using VekDecimKernel =
    int (*)(const void *src, void *dst, VekSampleSpan dstChannelStep,
            VekSampleSpan dstChannelExtent, VekSampleSpan dstPixelStep,
            VekSampleSpan dstRowExtent, VekSampleSpan dstRowStep,
            VekSampleSpan dstHeightExtent, VekSampleSpan srcChannelStep,
            VekSampleSpan srcPixelStep, VekSampleSpan srcWidthExtent,
            VekSampleSpan srcRowStep, VekSampleSpan srcHeightExtent,
            float xStep, float yStep, float *xStart, float *yStart);

// The four-point Lagrange cubic through p(-1), p(0), p(1), p(2) at fraction
// t (0 <= t < 2), as the sample of the node nearest t plus the differences
// of the other three from it, weighted: a constant comes back exactly however
// the weights round, and near a node the value keeps that node's sample
// however far the others lie. Nodes 0 .. 3 are p(-1) .. p(2).
struct VekCubicTaps {
  int nodes[4];  // the nearest node, then the other three in rising order
  float w[3];    // the weights of the other three
};

inline VekCubicTaps ownCubicWeights(float t) {
  const float sixth = 1.0f / 6.0f;
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float basis[4] = {sixth * (3.0f * t2 - 2.0f * t - t3),
                          sixth * (6.0f - 3.0f * t - 6.0f * t2 + 3.0f * t3),
                          sixth * (6.0f * t + 3.0f * t2 - 3.0f * t3),
                          sixth * (t3 - t)};
  const int nearest = t < 0.5f ? 1 : t < 1.5f ? 2 : 3;
  VekCubicTaps taps;
  taps.nodes[0] = nearest;
  int other = 0;
  for (int k = 0; k < 4; ++k) {
    if (k == nearest) continue;
    taps.nodes[1 + other] = k;
    taps.w[other] = basis[k];
    ++other;
  }
  return taps;
}

// The kernels of one depth. 1-bit images sample the nearest pixel for
// linear and cubic too.
struct VekDecimDepthKernels {
  VekDecimKernel nn;
  VekDecimKernel linear;   // both directions
  VekDecimKernel linearX;  // along rows only
  VekDecimKernel linearY;  // along columns only
  VekDecimKernel cubic;
  VekDecimKernel cubicX;
  VekDecimKernel cubicY;
  VekDecimKernel super;
};

struct VekDecimKernels {
  VekDecimDepthKernels bits;
  VekDecimDepthKernels bytes;
  VekDecimDepthKernels shorts;
  VekDecimDepthKernels floats;
};

const VekDecimKernels &ownDecimKernels();

// The kernel for a depth and an effective interpolation; on one exact axis
// linear and cubic interpolate along the other only (yExact is looked at
// first). Null for a depth without kernels.
VekDecimKernel ownDecimateKernel(int depth, int interpolation, bool xExact,
                                 bool yExact);

#endif
