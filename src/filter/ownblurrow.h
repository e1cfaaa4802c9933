// Row kernels of the box blur: column sums kept down a bordered buffer and a
// window sliding along output rows, over pointers, byte steps and a width
// only. One table of them per dispatch level, indexed by row class.
#ifndef VEK_OWNBLURROW_H
#define VEK_OWNBLURROW_H

#include <cstdint>

// The sample type and column-sum type of a blur: the index of the tables.
// Integer sums are as narrow as the box height allows; 32-bit samples keep
// float column sums under a double window.
enum VekBlurRowClass : int {
  VEK_BLUR_ROWS_1U,    // counts of set bits, int32
  VEK_BLUR_ROWS_8U16,  // uint16: boxes of up to 128 rows
  VEK_BLUR_ROWS_8U32,
  VEK_BLUR_ROWS_8U64,
  VEK_BLUR_ROWS_8S32,
  VEK_BLUR_ROWS_8S64,
  VEK_BLUR_ROWS_16U32,
  VEK_BLUR_ROWS_16U64,
  VEK_BLUR_ROWS_16S32,
  VEK_BLUR_ROWS_16S64,
  VEK_BLUR_ROWS_32S,
  VEK_BLUR_ROWS_32F,
  VEK_BLUR_ROW_CLASSES
};

// Most output rows one slide call takes.
constexpr int VEK_BLUR_MAX_SLIDE_ROWS = 8;

// inv as factor x 2^-shift with factor an integer below 2^24. For a sum s
// below 2^29 the double product s x inv then has at most 53 significant bits
// and is exact in every rounding mode, so trunc(s x inv) = (s x factor) >>
// shift.
struct VekBlurFraction {
  uint32_t factor;
  int shift;
};
VekBlurFraction ownBlurFraction(float inv);

// trunc(s x inv) for 0 <= s <= maxSum (below 2^16) in 16-bit arithmetic:
// ((s - bias, at least 0) x multiplier) >> 16 >> shift. inv is rounded to
// single precision, so for these sums trunc(s x inv) is floor((s - bias) /
// area) with bias 1 when inv < 1 / area. The multiplier is ceil(2^t / area)
// for the largest t that keeps it below 2^16; exact is set when its excess
// cannot carry any sum in range across an integer, (maxSum - bias) x
// (multiplier x area - 2^t) < 2^t.
struct VekBlurMulHigh {
  uint16_t multiplier;
  int shift;
  int bias;
  bool exact;
};
VekBlurMulHigh ownBlurMulHigh(float inv, int area, int maxSum);

// The integer forms of a window's reciprocal that the vector slides
// multiply by, made once per call: the fraction, and the 16-bit form for
// the sums of 8-bit samples (not exact where they exceed 16 bits).
struct VekBlurScales {
  VekBlurFraction fraction;
  VekBlurMulHigh mulHigh8;
};
VekBlurScales ownBlurScales(float inv, int nCols, int nRows);

// The output of a window slide and the box it averages. Column sums of a
// buffer column lie `lanes` apart (the channels of a pixel-order row, else
// one), each the sum of nRows samples; output pixel i of channel c is the
// mean of the sums of lane c in buffer columns i .. i + nCols - 1.
struct VekBlurWindow {
  int width;  // output pixels of a row
  int nCols;  // the box: nCols x nRows buffer pixels
  int nRows;
  int lanes;
  int channels;  // channels written per pixel: lanes 0 .. channels - 1
  intptr_t dstChannelStep;  // bytes from one output channel to the next
  int dstPixelStep;         // bytes from one output pixel to the next
  int dstBit;               // 1-bit output: bit of pixel 0 in dst's first byte
  float inv;                // the single-precision reciprocal of the box area
  VekBlurScales scales;     // of inv, from ownBlurScales
};

// sums[x] = the sum over rows 0 .. nRows - 1 (srcRowStep bytes apart) of
// sample x, for count samples sampleStep bytes apart (1-bit rows: bit after
// bit).
using VekBlurColumnSetup = void (*)(void *sums, const char *src,
                                    intptr_t srcRowStep, int nRows, int count,
                                    int sampleStep);

// next[x] = (sums[x] + sample x of entering) - sample x of leaving, each step
// in the sum type; next may be sums.
using VekBlurColumnUpdate = void (*)(const void *sums, void *next,
                                     const char *entering, const char *leaving,
                                     int count, int sampleStep);

// Output rows 0 .. rows - 1: the window of row r slides over sums[r] and
// writes trunc(window sum x inv) (floats: the product as a float) to
// dst + r x dstRowStep, where the pixel's bit in mask row r
// (mask + r x maskRowStep) is set, or everywhere without a mask. Runs under
// round-toward-zero, set by the caller.
using VekBlurSlide = void (*)(const VekBlurWindow &window,
                              const void *const *sums, int rows, char *dst,
                              intptr_t dstRowStep, const char *mask,
                              intptr_t maskRowStep);

// The row kernels of one class.
struct VekBlurRowKernels {
  VekBlurColumnSetup setup;
  VekBlurColumnUpdate update;
  VekBlurSlide slide;
  int sumBytes;   // bytes of one column sum
  int slideRows;  // output rows the slide takes at once
};

struct VekBlurRowTable {
  VekBlurRowKernels classes[VEK_BLUR_ROW_CLASSES];
};

// The class of a depth for a box of nRows rows; -1 for an invalid depth.
int ownBlurRowClass(int depth, int nRows);

// The kernels of a class at the dispatch level in force, and at a given one.
const VekBlurRowKernels &ownBlurRowKernels(int rowClass);
const VekBlurRowKernels &ownBlurRowKernelsAt(int level, int rowClass);

// The fills of the wider instruction sets, in their own source files.
void ownFillBlurRowsSse2(VekBlurRowTable *table);
void ownFillBlurRowsAvx2(VekBlurRowTable *table);

#endif
