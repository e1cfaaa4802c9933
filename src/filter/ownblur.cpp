// The box blur kernels of every depth: a driver that works out where the
// processed channels lie, keeps the column sums and calls the row kernels of
// the depth's class through the table of the dispatch level in force.
#include "filter/ownblur.h"

#include <cfenv>
#include <climits>
#include <cstdint>

#include "filter/ownblurrow.h"

namespace {

// Where the processed channels' samples lie and how their column sums are
// kept: in groups of count x lanes sums. In pixel order without a COI one
// group holds all the samples of a row, interleaved as in the row (lanes =
// channel count), so that each column-sum update runs over contiguous
// samples; otherwise each processed channel is a group of its own (one
// lane), read every srcStep bytes.
struct VekBlurLayout {
  const char *src;        // buffer row 0 of the first group
  intptr_t srcGroupStep;  // bytes from one group's samples to the next
  intptr_t srcRowStep;
  int srcStep;  // bytes from one sum's sample to the next in a group
  int lanes;
  int groups;
  char *dst;  // first output pixel, first channel
  intptr_t dstChannelStep;
  intptr_t dstRowStep;
  int dstPixelStep;
  int dstBit;  // 1-bit output: bit of the first output pixel in dst's byte
  int channels;
};

// Bytes from one channel to the next: one sample in pixel order, one plane
// in planar order.
intptr_t ownChannelStep(const VekImage *image, int sampleBytes) {
  if (image->dataOrder == VEK_DATA_ORDER_PLANE) {
    return intptr_t{image->widthStep} * image->height;
  }
  return sampleBytes;
}

int ownSampleStep(const VekImage *image) {
  return image->dataOrder == VEK_DATA_ORDER_PLANE ? 1 : image->nChannels;
}

// The channels of src's range (its COI, or all but an alpha channel), how
// their sums are grouped, and where they go in dst (from its COI on, at its
// ROI).
VekBlurLayout ownBlurLayoutOf(const VekImage *src, const VekImage *dst) {
  const int sampleBytes = ownBytesPerSample(src->depth);
  const int srcCoi = ownRoiCoi(src);
  const int dstCoi = ownRoiCoi(dst);
  const intptr_t srcChannelStep = ownChannelStep(src, sampleBytes);
  const intptr_t dstChannelStep = ownChannelStep(dst, sampleBytes);
  const bool interleaved =
      srcCoi == 0 && src->dataOrder != VEK_DATA_ORDER_PLANE;
  const int dstX = ownRoiLeft(dst);
  VekBlurLayout layout;
  layout.channels =
      srcCoi > 0 ? 1 : src->nChannels - (src->alphaChannel != 0 ? 1 : 0);
  layout.src = src->imageData + (srcCoi > 0 ? srcCoi - 1 : 0) * srcChannelStep;
  layout.srcGroupStep = srcChannelStep;
  layout.srcRowStep = src->widthStep;
  layout.srcStep = interleaved ? sampleBytes : ownSampleStep(src) * sampleBytes;
  layout.lanes = interleaved ? src->nChannels : 1;
  layout.groups = interleaved ? 1 : layout.channels;
  layout.dstPixelStep = ownSampleStep(dst) * sampleBytes;
  layout.dstBit = sampleBytes == 0 ? dstX % 8 : 0;
  layout.dst =
      dst->imageData + (dstCoi > 0 ? dstCoi - 1 : 0) * dstChannelStep +
      ownRoiTop(dst) * intptr_t{dst->widthStep} +
      (sampleBytes == 0 ? dstX / 8 : intptr_t{dstX} * layout.dstPixelStep);
  layout.dstChannelStep = dstChannelStep;
  layout.dstRowStep = dst->widthStep;
  return layout;
}

const char *ownSourceRow(const VekBlurLayout &layout, int group, int y) {
  return layout.src + group * layout.srcGroupStep + y * layout.srcRowStep;
}

// The column sums of the driver: per group, one row of sums for each output
// row that a slide call takes.
struct VekBlurSums {
  char *block;
  intptr_t rowBytes;  // one row of sums, rounded up to 32 bytes
  int rows;
};

void *ownSumsRow(const VekBlurSums &sums, int group, int row) {
  return sums.block + (intptr_t{group} * sums.rows + row) * sums.rowBytes;
}

// Moves the column sums of every group from output row j (held in row
// `from`) to output row j + 1 (into row `to`).
void ownMoveSumsDown(const VekBlurRowKernels &kernels,
                     const VekBlurLayout &layout, const VekBlurSums &sums,
                     int count, int nRows, int j, int from, int to) {
  for (int g = 0; g < layout.groups; ++g) {
    kernels.update(ownSumsRow(sums, g, from), ownSumsRow(sums, g, to),
                   ownSourceRow(layout, g, j + nRows),
                   ownSourceRow(layout, g, j), count, layout.srcStep);
  }
}

// Blurs every processed channel, `slideRows` output rows at a time: the
// column sums of the block's rows are made one from the other, then each
// channel's windows slide along them.
void ownBlurChannels(const VekBlurRowKernels &kernels,
                     const VekBlurLayout &layout, const VekBlurSums &sums,
                     const VekBlurWindow &window, const VekImage *mask,
                     int height, int count) {
  for (int g = 0; g < layout.groups; ++g) {
    kernels.setup(ownSumsRow(sums, g, 0), ownSourceRow(layout, g, 0),
                  layout.srcRowStep, window.nRows, count, layout.srcStep);
  }
  const void *rowSums[VEK_BLUR_MAX_SLIDE_ROWS];
  for (int j = 0; j < height; j += sums.rows) {
    const int rows = height - j < sums.rows ? height - j : sums.rows;
    for (int r = 1; r < rows; ++r) {
      ownMoveSumsDown(kernels, layout, sums, count, window.nRows, j + r - 1,
                      r - 1, r);
    }
    const char *maskRows =
        mask ? mask->imageData + j * intptr_t{mask->widthStep} : nullptr;
    const intptr_t maskStep = mask ? mask->widthStep : 0;
    char *dstRows = layout.dst + j * layout.dstRowStep;
    for (int g = 0; g < layout.groups; ++g) {
      for (int r = 0; r < rows; ++r) rowSums[r] = ownSumsRow(sums, g, r);
      kernels.slide(window, rowSums, rows, dstRows + g * layout.dstChannelStep,
                    layout.dstRowStep, maskRows, maskStep);
    }
    if (j + rows < height) {
      ownMoveSumsDown(kernels, layout, sums, count, window.nRows, j + rows - 1,
                      rows - 1, 0);
    }
  }
}

VekBlurWindow ownBlurWindowOf(const VekBlurLayout &layout, int width, int nRows,
                              int nCols, float inv) {
  VekBlurWindow window;
  window.width = width;
  window.nCols = nCols;
  window.nRows = nRows;
  window.lanes = layout.lanes;
  window.channels = layout.groups > 1 ? 1 : layout.channels;
  window.dstChannelStep = layout.dstChannelStep;
  window.dstPixelStep = layout.dstPixelStep;
  window.dstBit = layout.dstBit;
  window.inv = inv;
  return window;
}

// Blurs with the row kernels of the depth's class under round-toward-zero,
// restoring the caller's rounding mode. Returns 0 when the column sums
// cannot be allocated.
int ownBlurWithRows(int depth, const VekImage *src, VekImage *dst,
                    const VekImage *mask, int width, int height, int nRows,
                    int nCols, float inv) {
  const VekBlurRowKernels &kernels =
      ownBlurRowKernels(ownBlurRowClass(depth, nRows));
  const VekBlurLayout layout = ownBlurLayoutOf(src, dst);
  const int64_t count = (int64_t{width} + nCols) * layout.lanes;
  VekBlurSums sums;
  sums.rows = kernels.slideRows;
  sums.rowBytes =
      static_cast<intptr_t>((count * kernels.sumBytes + 31) / 32 * 32);
  const int64_t bytes = int64_t{sums.rowBytes} * sums.rows * layout.groups;
  if (count > INT_MAX || bytes > INT_MAX) return 0;
  sums.block = static_cast<char *>(ownMalloc(static_cast<int>(bytes)));
  if (sums.block == nullptr) return 0;
  const VekBlurWindow window =
      ownBlurWindowOf(layout, width, nRows, nCols, inv);
  const int savedRounding = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  ownBlurChannels(kernels, layout, sums, window, mask, height,
                  static_cast<int>(count));
  std::fesetround(savedRounding);
  ownFree(sums.block);
  return 1;
}

}  // namespace

int ownBlur1u(const VekImage *src, VekImage *dst, const VekImage *mask,
              int width, int height, int nRows, int nCols, int, int,
              float inv) {
  return ownBlurWithRows(VEK_DEPTH_1U, src, dst, mask, width, height, nRows,
                         nCols, inv);
}

int ownBlur8u(const VekImage *src, VekImage *dst, const VekImage *mask,
              int width, int height, int nRows, int nCols, int, int,
              float inv) {
  return ownBlurWithRows(VEK_DEPTH_8U, src, dst, mask, width, height, nRows,
                         nCols, inv);
}

int ownBlur8s(const VekImage *src, VekImage *dst, const VekImage *mask,
              int width, int height, int nRows, int nCols, int, int,
              float inv) {
  return ownBlurWithRows(VEK_DEPTH_8S, src, dst, mask, width, height, nRows,
                         nCols, inv);
}

int ownBlur16u(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int, int,
               float inv) {
  return ownBlurWithRows(VEK_DEPTH_16U, src, dst, mask, width, height, nRows,
                         nCols, inv);
}

int ownBlur16s(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int, int,
               float inv) {
  return ownBlurWithRows(VEK_DEPTH_16S, src, dst, mask, width, height, nRows,
                         nCols, inv);
}

int ownBlur32s(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int, int,
               float inv) {
  return ownBlurWithRows(VEK_DEPTH_32S, src, dst, mask, width, height, nRows,
                         nCols, inv);
}

int ownBlur32f(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int, int,
               float inv) {
  return ownBlurWithRows(VEK_DEPTH_32F, src, dst, mask, width, height, nRows,
                         nCols, inv);
}

OwnBlurKernel ownBlurKernelFor(int depth) {
  switch (depth) {
    case VEK_DEPTH_1U:
      return ownBlur1u;
    case VEK_DEPTH_8U:
      return ownBlur8u;
    case VEK_DEPTH_8S:
      return ownBlur8s;
    case VEK_DEPTH_16U:
      return ownBlur16u;
    case VEK_DEPTH_16S:
      return ownBlur16s;
    case VEK_DEPTH_32S:
      return ownBlur32s;
    case VEK_DEPTH_32F:
      return ownBlur32f;
    default:
      return nullptr;
  }
}
