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
// position after the last column and row. False when scratch memory could
// not be had (reported).
// rows are the row kernels of the level the call chose (scale/owndecimrows.h).
struct VekDecimRows;
using VekDecimKernel =
    bool (*)(const VekDecimRows &rows, const void *src, void *dst,
             VekSampleSpan dstChannelStep, VekSampleSpan dstChannelExtent,
             VekSampleSpan dstPixelStep, VekSampleSpan dstRowExtent,
             VekSampleSpan dstRowStep, VekSampleSpan dstHeightExtent,
             VekSampleSpan srcChannelStep, VekSampleSpan srcPixelStep,
             VekSampleSpan srcWidthExtent, VekSampleSpan srcRowStep,
             VekSampleSpan srcHeightExtent, float xStep, float yStep,
             float *xStart, float *yStart);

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

// The index of the kernel table: the depth's class, then the method. The
// kernels serve both data orders through their steps, so the table has no
// layout index. 1-bit images sample the nearest pixel for linear and cubic
// too.
enum VekDecimClass : int {
  VEK_DECIM_1U,
  VEK_DECIM_8U,
  VEK_DECIM_16U,
  VEK_DECIM_32F,
  VEK_DECIM_CLASSES
};

enum VekDecimMethod : int {
  VEK_DECIM_NN,
  VEK_DECIM_LINEAR,    // both directions
  VEK_DECIM_LINEAR_X,  // along rows only
  VEK_DECIM_LINEAR_Y,  // along columns only
  VEK_DECIM_CUBIC,
  VEK_DECIM_CUBIC_X,
  VEK_DECIM_CUBIC_Y,
  VEK_DECIM_SUPER,
  VEK_DECIM_METHODS
};

struct VekDecimKernels {
  VekDecimKernel kernels[VEK_DECIM_CLASSES][VEK_DECIM_METHODS];
};

// What a decimation call runs: the kernel and the row kernels of the
// dispatch level in force, looked up together once and passed down.
struct VekDecimChoice {
  VekDecimKernel kernel;
  const VekDecimRows *rows;
};

// The choice for a depth and an effective interpolation; on one exact axis
// linear and cubic interpolate along the other only (yExact is looked at
// first). A null kernel for a depth or interpolation without kernels.
VekDecimChoice ownChooseDecimKernel(int depth, int interpolation, bool xExact,
                                    bool yExact);

#endif
