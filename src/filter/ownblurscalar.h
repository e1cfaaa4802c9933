// The scalar row kernels of the box blur, written once over the sample and
// column-sum types: the reference of the faster levels, which build them
// again with their own flags for the row tails they leave (internal linkage
// keeps the copies apart).
#ifndef VEK_OWNBLURSCALAR_H
#define VEK_OWNBLURSCALAR_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "filter/ownblurrow.h"
#include "frame/ownframe.h"

namespace {

// Sample type of 1-bit images: the kernels count set bits.
struct VekBit {};

// Window sums: doubles over float column sums, 64-bit integers over integer
// ones, so that no box area overflows them.
template <typename Column>
using VekWindowSum =
    std::conditional_t<std::is_floating_point_v<Column>, double, int64_t>;

template <typename Sample, typename Column>
Column ownSampleAt(const char *row, int x, int step) {
  if constexpr (std::is_same_v<Sample, VekBit>) {
    return static_cast<Column>(ownTestBit(row, x));
  } else {
    Sample sample;
    std::memcpy(&sample, row + intptr_t{x} * step, sizeof sample);
    return ownRoundToType(static_cast<Column>(sample));
  }
}

// sums[x] += sample x, each addition rounded to the column type.
template <typename Sample, typename Column>
void ownAddRow(Column *sums, const char *row, int count, int step) {
  for (int x = 0; x < count; ++x) {
    sums[x] = ownRoundToType(static_cast<Column>(
        sums[x] + ownSampleAt<Sample, Column>(row, x, step)));
  }
}

template <typename Sample, typename Column>
void ownSetupColumns(void *sums, const char *src, intptr_t srcRowStep,
                     int nRows, int count, int sampleStep) {
  Column *columns = static_cast<Column *>(sums);
  for (int x = 0; x < count; ++x) columns[x] = 0;
  for (int y = 0; y < nRows; ++y) {
    ownAddRow<Sample>(columns, src + y * srcRowStep, count, sampleStep);
  }
}

// next[x] = (sums[x] + entering x) - leaving x, where next is sums itself
// (in place) or another row: loops of their own, which the compiler can
// vectorize.
template <typename Sample, typename Column, bool kInPlace>
void ownMoveColumns(const Column *sums, Column *next, const char *entering,
                    const char *leaving, int count, int step) {
  for (int x = 0; x < count; ++x) {
    const Column from = kInPlace ? next[x] : sums[x];
    const Column added = ownRoundToType(static_cast<Column>(
        from + ownSampleAt<Sample, Column>(entering, x, step)));
    next[x] = ownRoundToType(static_cast<Column>(
        added - ownSampleAt<Sample, Column>(leaving, x, step)));
  }
}

// Contiguous samples get loops of their own too.
template <typename Sample, typename Column>
void ownUpdateColumns(const void *sums, void *next, const char *entering,
                      const char *leaving, int count, int sampleStep) {
  constexpr int kSampleBytes = static_cast<int>(sizeof(Sample));
  const Column *from = static_cast<const Column *>(sums);
  Column *to = static_cast<Column *>(next);
  if (from == to && sampleStep == kSampleBytes) {
    ownMoveColumns<Sample, Column, true>(from, to, entering, leaving, count,
                                         kSampleBytes);
  } else if (from == to) {
    ownMoveColumns<Sample, Column, true>(from, to, entering, leaving, count,
                                         sampleStep);
  } else if (sampleStep == kSampleBytes) {
    ownMoveColumns<Sample, Column, false>(from, to, entering, leaving, count,
                                          kSampleBytes);
  } else {
    ownMoveColumns<Sample, Column, false>(from, to, entering, leaving, count,
                                          sampleStep);
  }
}

// Writes the mean of a window sum to output pixel i, pixelStep bytes apart
// (bits: bit i from dst's bit `bit`): integers truncated, floats as they
// are, bits set when at least half the box is set.
template <typename Sample, typename Window>
void ownPutMean(char *dst, int i, int pixelStep, int bit, Window sum,
                float inv) {
  if constexpr (std::is_same_v<Sample, VekBit>) {
    if (static_cast<double>(sum) * inv >= 0.5) {
      ownSetBit(dst, bit + i);
    } else {
      ownClearBit(dst, bit + i);
    }
  } else {
    Sample mean;
    if constexpr (std::is_floating_point_v<Sample>) {
      mean = static_cast<Sample>(static_cast<double>(sum) * inv);
    } else {
      mean = static_cast<Sample>(
          static_cast<int64_t>(static_cast<double>(sum) * inv));
    }
    std::memcpy(dst + intptr_t{i} * pixelStep, &mean, sizeof mean);
  }
}

// One channel of one output row: the window over nCols column sums, lanes
// apart, slides along the row.
template <typename Sample, typename Column>
void ownSlideChannel(const VekBlurWindow &window, const Column *sums, char *dst,
                     const char *mask) {
  using Window = VekWindowSum<Column>;
  const int lanes = window.lanes;
  const int width = window.width;
  const int pixelStep = window.dstPixelStep;
  const int bit = window.dstBit;
  const float inv = window.inv;
  Window sum = 0;
  for (int x = 0; x < window.nCols; ++x) {
    sum = ownRoundToType(static_cast<Window>(sum + sums[x * lanes]));
  }
  const Column *leaving = sums;
  const Column *entering = sums + window.nCols * lanes;
  for (int i = 0; i < width; ++i) {
    if (mask == nullptr || ownTestBit(mask, i)) {
      ownPutMean<Sample>(dst, i, pixelStep, bit, sum, inv);
    }
    sum = ownRoundToType(
        sum + ownRoundToType(static_cast<Window>(entering[i * lanes]) -
                             static_cast<Window>(leaving[i * lanes])));
  }
}

// Out of line: the vector slides call it for the rows and tails they leave,
// and inlined into them it would take registers from their loops.
template <typename Sample, typename Column>
[[gnu::noinline]] void ownSlideWindows(const VekBlurWindow &window,
                                       const void *const *sums, int rows,
                                       char *dst, intptr_t dstRowStep,
                                       const char *mask, intptr_t maskRowStep) {
  for (int r = 0; r < rows; ++r) {
    const Column *rowSums = static_cast<const Column *>(sums[r]);
    const char *maskRow = mask ? mask + r * maskRowStep : nullptr;
    for (int c = 0; c < window.channels; ++c) {
      ownSlideChannel<Sample>(window, rowSums + c,
                              dst + r * dstRowStep + c * window.dstChannelStep,
                              maskRow);
    }
  }
}

template <typename Sample, typename Column>
constexpr VekBlurRowKernels ownScalarRowKernels() {
  return {ownSetupColumns<Sample, Column>, ownUpdateColumns<Sample, Column>,
          ownSlideWindows<Sample, Column>, static_cast<int>(sizeof(Column)), 1};
}

}  // namespace

#endif
