// Blur-and-decimate kernels: box sums kept as running column sums down the
// source and prefix sums along each needed row, taken only at the positions
// that the row and column tables name, then placed by nearest-neighbour,
// linear or cubic interpolation. One kernel per sample type, column-sum type
// and interpolation, chosen through ownChooseDecimateBlurKernel.
#ifndef VEK_OWNDEXT_H
#define VEK_OWNDEXT_H

#include <cstdint>

#include "filter/ownblurrow.h"
#include "filter/owndextrow.h"
#include "frame/ownframe.h"

// The working values of one call, and of the block being computed. Source
// positions are counted from the source ROI's origin; the source pixels in
// [validX0, validX1) x [validY0, validY1) can be read, every other box pixel
// counts as 0.
struct VekDecimateBlurState {
  // Images: channel counts, processed channels and where they start.
  int srcChannels;
  int dstChannels;
  int srcFirstChannel;  // 0-based
  int dstFirstChannel;
  int channels;  // processed
  int srcOrder;  // data order of both images
  int depth;
  int interpolate;
  // Box: xMaskSize x yMaskSize pixels from p - xMaskSize / 2,
  // q - yMaskSize / 2; its reciprocal, and for 8-bit samples the multiplier
  // m and shift k.
  int xMaskSize;
  int yMaskSize;
  float inv;
  uint32_t m;
  int k;
  bool smallBox;  // 8-bit linear in 32-bit arithmetic
  // The block: its size, its slices of the tables.
  int width;
  int height;
  const int *cols;
  const int *rows;
  const float *colWeights;
  const float *rowWeights;
  const uint8_t *colWeights8;
  const uint8_t *rowWeights8;
  // Source of the block: sample (validX0, validY0) of the first processed
  // channel, its steps, and the bordered buffer when it was fetched.
  const char *src;
  intptr_t srcRowStep;
  intptr_t srcPlaneStep;  // planar order: from one channel to the next
  int srcPixelStep;       // bytes from one pixel to the next in a plane
  int validX0;
  int validX1;
  int validY0;
  int validY1;
  char *buffer;
  // Destination of the block: its first pixel in the first processed
  // channel (1-bit: the row start and the pixel's bit).
  char *dst;
  intptr_t dstRowStep;
  intptr_t dstChannelStep;
  int dstPixelStep;
  int dstBit;
  // The row kernels of the dispatch level, chosen with the kernel: column
  // sums down the source, and the prefix and box rows along it.
  const VekBlurRowKernels *columnKernels;
  const VekDextRowTable *rowKernels;
};

// Box positions that an interpolation reads before and after the position
// a table names: linear the next one, cubic one before and two after.
constexpr int ownReachBefore(int interpolate) {
  return interpolate == VEK_INTER_CUBIC ? 1 : 0;
}
constexpr int ownReachAfter(int interpolate) {
  return interpolate == VEK_INTER_NN       ? 0
         : interpolate == VEK_INTER_LINEAR ? 1
                                           : 2;
}

// Computes the block; false when its scratch rows cannot be allocated.
using VekDecimateBlurKernel = bool (*)(const VekDecimateBlurState &state);

// The index of the kernel table: the class of the depth and column-sum type
// (the blur's row class, 1-bit included), then the interpolation. The
// kernels serve both data orders through their steps, so the table has no
// layout index. 1-bit images have the nearest neighbour in every entry of
// their class; signed depths have no kernels.
enum VekDextMethod : int {
  VEK_DEXT_NN,
  VEK_DEXT_LINEAR,
  VEK_DEXT_CUBIC,
  VEK_DEXT_METHODS
};

struct VekDextKernels {
  VekDecimateBlurKernel kernels[VEK_BLUR_ROW_CLASSES][VEK_DEXT_METHODS];
};

// What a call runs: the kernel and the row kernels of the dispatch level in
// force, looked up together once and passed down in the state.
struct VekDextChoice {
  VekDecimateBlurKernel kernel;
  const VekBlurRowKernels *columnKernels;
  const VekDextRowTable *rowKernels;
};

// The choice for a depth, box height and interpolation; a null kernel for
// a depth without one.
VekDextChoice ownChooseDecimateBlurKernel(int depth, int yMaskSize,
                                          int interpolate);

// Whether the boxes of integer samples are summed from their column sums
// directly rather than through a prefix row over the span of columns the
// block reads: xMaskSize + reach sums per destination column against about
// two steps per column of the prefix row and two per box it takes.
bool ownDirectIsCheaper(int width, int xMaskSize, int span, int interpolate);

// Otherwise, whether sliding each box along the row from the one before
// (each column read twice) costs less than the prefix row: while the mean
// step between destination columns is at most 4 columns.
bool ownSlideIsCheaper(int width, int span);

// The cubic through s0..s3 at t in [0, 1) between s1 and s2:
// s1 + t (s2 - s1) + (t (t - 1) / 2) ((s3 - s2 - s1 + s0) / 2)
//    + (t (t - 1) (t - 0.5) / 2 x 0.33333) (s3 - 3 (s2 - s1) - s0),
// each step rounded to double.
inline double ownDecimateCubic(double t, double s0, double s1, double s2,
                               double s3) {
  auto r = ownRoundToType<double>;
  const double d21 = r(s2 - s1);
  const double tt = r(t * r(t - 1));
  const double even = r(r(r(s3 - s2) - s1) + s0);
  const double odd = r(r(s3 - r(3 * d21)) - s0);
  const double linear = r(s1 + r(t * d21));
  const double second = r(r(tt / 2) * r(even / 2));
  const double third = r(r(r(r(tt * r(t - 0.5)) / 2) * 0.33333) * odd);
  return r(r(linear + second) + third);
}

#endif
