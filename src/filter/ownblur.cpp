// Box blur kernels, written once over the sample type: column sums updated
// row by row and a window sliding along each output row, so that the cost per
// pixel does not grow with the box.
#include "filter/ownblur.h"

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace {

// Sample type of 1-bit images: the kernel counts set bits.
struct OwnBit {};

// Window sums: doubles over float column sums, 64-bit integers over integer
// ones, so that no box area overflows them.
template <typename Column>
using OwnWindow =
    std::conditional_t<std::is_floating_point_v<Column>, double, int64_t>;

// Where the processed channels' samples lie and how their column sums are
// kept: in groups of count x lanes sums. In pixel order without a COI one
// group holds all the samples of a row, interleaved as in the row (lanes =
// channel count), so that each column-sum update runs over contiguous
// samples; otherwise each processed channel is a group of its own (one
// lane), read every srcStep samples. Positions along a row are counted in
// samples, in bits for 1-bit rows.
struct OwnBlurLayout {
  const char *src;        // buffer row 0 of the first group
  intptr_t srcGroupStep;  // bytes from one group's samples to the next
  int srcRowStep;
  int srcStep;  // samples from one sum of a group to the next
  int lanes;
  int groups;
  char *dst;  // destination row of the first output pixel, first channel
  intptr_t dstChannelStep;
  int dstRowStep;
  int dstStep;
  int dstX;  // destination column of the first output pixel
  int channels;
};

// A floating-point value rounded to its type. Where the FPU computes wider
// (x87), only a store rounds, and the float kernels must round every step.
template <typename T>
T ownRounded(T value) {
  if constexpr (std::is_floating_point_v<T> && FLT_EVAL_METHOD == 2) {
    volatile T stored = value;
    return stored;
  } else {
    return value;
  }
}

bool ownBitAt(const char *row, int x) {
  return (static_cast<unsigned char>(row[x >> 3]) >> (7 - (x & 7))) & 1;
}

template <typename Sample, typename Column>
Column ownSampleAt(const char *row, int x) {
  if constexpr (std::is_same_v<Sample, OwnBit>) {
    return static_cast<Column>(ownBitAt(row, x));
  } else {
    return ownRounded(
        static_cast<Column>(reinterpret_cast<const Sample *>(row)[x]));
  }
}

// Writes the mean of a window sum: integers truncated, floats as they are,
// bits set when at least half the box is set.
template <typename Sample, typename Window>
void ownStoreMean(char *row, int x, Window sum, float inv) {
  if constexpr (std::is_same_v<Sample, OwnBit>) {
    const unsigned char bit = static_cast<unsigned char>(0x80 >> (x & 7));
    unsigned char &byte = reinterpret_cast<unsigned char &>(row[x >> 3]);
    if (static_cast<double>(sum) * inv >= 0.5) {
      byte = static_cast<unsigned char>(byte | bit);
    } else {
      byte = static_cast<unsigned char>(byte & ~bit);
    }
  } else if constexpr (std::is_floating_point_v<Sample>) {
    reinterpret_cast<Sample *>(row)[x] =
        static_cast<Sample>(static_cast<double>(sum) * inv);
  } else {
    reinterpret_cast<Sample *>(row)[x] = static_cast<Sample>(
        static_cast<int64_t>(static_cast<double>(sum) * inv));
  }
}

// sums[x] += sample x of row, over count sums.
template <typename Sample, typename Column>
void ownAddRowToSums(Column *sums, const char *row, int count, int step) {
  for (int x = 0; x < count; ++x) {
    sums[x] += ownSampleAt<Sample, Column>(row, x * step);
  }
}

// Moves the column sums one row down: adds the entering row, then subtracts
// the leaving one, each step rounded to the column type.
template <typename Sample, typename Column>
void ownSlideSamples(Column *sums, const char *entering, const char *leaving,
                     int count, int step) {
  for (int x = 0; x < count; ++x) {
    const Column added = ownRounded(static_cast<Column>(
        sums[x] + ownSampleAt<Sample, Column>(entering, x * step)));
    sums[x] = static_cast<Column>(
        added - ownSampleAt<Sample, Column>(leaving, x * step));
  }
}

// As ownSlideSamples; contiguous samples get a loop of their own, which the
// compiler can vectorize.
template <typename Sample, typename Column>
void ownSlideSums(Column *sums, const char *entering, const char *leaving,
                  int count, int step) {
  if (step == 1) {
    ownSlideSamples<Sample>(sums, entering, leaving, count, 1);
  } else {
    ownSlideSamples<Sample>(sums, entering, leaving, count, step);
  }
}

// One output row: the window over nCols column sums, lanes apart in sums,
// slides along the row.
template <typename Sample, typename Column>
void ownBlurRow(const Column *sums, int lanes, char *dst, int dstX, int dstStep,
                const char *maskRow, int width, int nCols, float inv) {
  using Window = OwnWindow<Column>;
  Window sum = 0;
  for (int x = 0; x < nCols; ++x) sum = ownRounded(sum + sums[x * lanes]);
  const Column *leaving = sums;
  const Column *entering = sums + nCols * lanes;
  for (int i = 0; i < width; ++i) {
    if (maskRow == nullptr || ownBitAt(maskRow, i)) {
      ownStoreMean<Sample>(dst, (dstX + i) * dstStep, sum, inv);
    }
    sum = ownRounded(sum + ownRounded(static_cast<Window>(entering[i * lanes]) -
                                      static_cast<Window>(leaving[i * lanes])));
  }
}

const char *ownSourceRow(const OwnBlurLayout &layout, int group, int y) {
  return layout.src + group * layout.srcGroupStep +
         y * intptr_t{layout.srcRowStep};
}

// Blurs every processed channel, row by row so that each buffer row is used
// for all channels while it is at hand; sums holds width + nCols buffer
// columns of sums per lane and group.
template <typename Sample, typename Column>
void ownBlurChannels(const OwnBlurLayout &layout, Column *sums,
                     const VekImage *mask, int width, int height, int nRows,
                     int nCols, float inv) {
  const int count = (width + nCols) * layout.lanes;
  for (int g = 0; g < layout.groups; ++g) {
    Column *groupSums = sums + g * count;
    for (int x = 0; x < count; ++x) groupSums[x] = 0;
    for (int y = 0; y < nRows; ++y) {
      ownAddRowToSums<Sample>(groupSums, ownSourceRow(layout, g, y), count,
                              layout.srcStep);
    }
  }
  for (int j = 0; j < height; ++j) {
    const char *maskRow =
        mask ? mask->imageData + j * intptr_t{mask->widthStep} : nullptr;
    char *dstRow = layout.dst + j * intptr_t{layout.dstRowStep};
    for (int c = 0; c < layout.channels; ++c) {
      const Column *channelSums =
          layout.groups > 1 ? sums + c * count : sums + c;
      ownBlurRow<Sample>(channelSums, layout.lanes,
                         dstRow + c * layout.dstChannelStep, layout.dstX,
                         layout.dstStep, maskRow, width, nCols, inv);
    }
    for (int g = 0; g < layout.groups && j + 1 < height; ++g) {
      ownSlideSums<Sample>(sums + g * count, ownSourceRow(layout, g, j + nRows),
                           ownSourceRow(layout, g, j), count, layout.srcStep);
    }
  }
}

int ownCoi(const VekImage *image) { return image->roi ? image->roi->coi : 0; }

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
OwnBlurLayout ownBlurLayoutOf(const VekImage *src, const VekImage *dst) {
  const int sampleBytes = ownBytesPerSample(src->depth);
  const int srcCoi = ownCoi(src);
  const int dstCoi = ownCoi(dst);
  const intptr_t srcChannelStep = ownChannelStep(src, sampleBytes);
  const intptr_t dstChannelStep = ownChannelStep(dst, sampleBytes);
  const int dstY = dst->roi ? dst->roi->yOffset : 0;
  const bool interleaved =
      srcCoi == 0 && src->dataOrder != VEK_DATA_ORDER_PLANE;
  OwnBlurLayout layout;
  layout.channels =
      srcCoi > 0 ? 1 : src->nChannels - (src->alphaChannel != 0 ? 1 : 0);
  layout.src = src->imageData + (srcCoi > 0 ? srcCoi - 1 : 0) * srcChannelStep;
  layout.srcGroupStep = srcChannelStep;
  layout.srcRowStep = src->widthStep;
  layout.srcStep = interleaved ? 1 : ownSampleStep(src);
  layout.lanes = interleaved ? src->nChannels : 1;
  layout.groups = interleaved ? 1 : layout.channels;
  layout.dst = dst->imageData + (dstCoi > 0 ? dstCoi - 1 : 0) * dstChannelStep +
               dstY * intptr_t{dst->widthStep};
  layout.dstChannelStep = dstChannelStep;
  layout.dstRowStep = dst->widthStep;
  layout.dstStep = ownSampleStep(dst);
  layout.dstX = dst->roi ? dst->roi->xOffset : 0;
  return layout;
}

template <typename Sample, typename Column>
int ownBlurWithSums(const VekImage *src, VekImage *dst, const VekImage *mask,
                    int width, int height, int nRows, int nCols, float inv) {
  const OwnBlurLayout layout = ownBlurLayoutOf(src, dst);
  const int64_t sumsBytes = (int64_t{width} + nCols) * layout.lanes *
                            layout.groups * int64_t{sizeof(Column)};
  if (sumsBytes > INT_MAX) return 0;
  Column *sums = static_cast<Column *>(ownMalloc(static_cast<int>(sumsBytes)));
  if (sums == nullptr) return 0;
  const int savedRounding = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  ownBlurChannels<Sample>(layout, sums, mask, width, height, nRows, nCols, inv);
  std::fesetround(savedRounding);
  ownFree(sums);
  return 1;
}

// Column sums by sample type: floats for 32-bit samples, counts for bits,
// and for 8- and 16-bit samples 32-bit integers wherever nRows + 1 samples
// cannot overflow them (the sum of a column plus its entering sample), 64-bit
// ones for taller boxes.
template <typename Sample>
int ownBlurImage(const VekImage *src, VekImage *dst, const VekImage *mask,
                 int width, int height, int nRows, int nCols, float inv) {
  if constexpr (std::is_same_v<Sample, OwnBit>) {
    return ownBlurWithSums<Sample, int32_t>(src, dst, mask, width, height,
                                            nRows, nCols, inv);
  } else if constexpr (sizeof(Sample) == 4) {
    return ownBlurWithSums<Sample, float>(src, dst, mask, width, height, nRows,
                                          nCols, inv);
  } else {
    using Limits = std::numeric_limits<Sample>;
    constexpr int64_t kLargest =
        std::max(-int64_t{Limits::min()}, int64_t{Limits::max()});
    if ((int64_t{nRows} + 1) * kLargest <= INT32_MAX) {
      return ownBlurWithSums<Sample, int32_t>(src, dst, mask, width, height,
                                              nRows, nCols, inv);
    }
    return ownBlurWithSums<Sample, int64_t>(src, dst, mask, width, height,
                                            nRows, nCols, inv);
  }
}

}  // namespace

int ownBlur1u(const VekImage *src, VekImage *dst, const VekImage *mask,
              int width, int height, int nRows, int nCols, int, int,
              float inv) {
  return ownBlurImage<OwnBit>(src, dst, mask, width, height, nRows, nCols, inv);
}

int ownBlur8u(const VekImage *src, VekImage *dst, const VekImage *mask,
              int width, int height, int nRows, int nCols, int, int,
              float inv) {
  return ownBlurImage<uint8_t>(src, dst, mask, width, height, nRows, nCols,
                               inv);
}

int ownBlur8s(const VekImage *src, VekImage *dst, const VekImage *mask,
              int width, int height, int nRows, int nCols, int, int,
              float inv) {
  return ownBlurImage<int8_t>(src, dst, mask, width, height, nRows, nCols, inv);
}

int ownBlur16u(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int, int,
               float inv) {
  return ownBlurImage<uint16_t>(src, dst, mask, width, height, nRows, nCols,
                                inv);
}

int ownBlur16s(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int, int,
               float inv) {
  return ownBlurImage<int16_t>(src, dst, mask, width, height, nRows, nCols,
                               inv);
}

int ownBlur32s(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int, int,
               float inv) {
  return ownBlurImage<int32_t>(src, dst, mask, width, height, nRows, nCols,
                               inv);
}

int ownBlur32f(const VekImage *src, VekImage *dst, const VekImage *mask,
               int width, int height, int nRows, int nCols, int, int,
               float inv) {
  return ownBlurImage<float>(src, dst, mask, width, height, nRows, nCols, inv);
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
