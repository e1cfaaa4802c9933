// The vector row kernels of the box blur, written once over the vector
// operations that each instruction-set file supplies and compiles with its
// own flags (internal linkage keeps the copies apart). Every result is the
// scalar kernels' to the bit; row tails go through the scalar kernels, built
// into the same object, so that no table is looked up per row.
#ifndef VEK_OWNBLURSIMD_H
#define VEK_OWNBLURSIMD_H

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "filter/ownblurrow.h"
#include "filter/ownblurscalar.h"
#include "frame/ownframe.h"

namespace {

// Column sums. C supplies for one (sample, sum) class: Sample, Column, the
// vector V of kCount sums, zero, widen (kCount samples to sums), load, store,
// add and sub.

// Sums of rows 0 .. nRows - 1, four vectors of columns at a time down the
// rows; strided samples and the columns left over go through the scalar
// kernel.
template <class C>
void ownSetupColumnsSimd(void *sums, const char *src, intptr_t srcRowStep,
                         int nRows, int count, int sampleStep) {
  using Column = typename C::Column;
  constexpr int kSampleBytes = sizeof(typename C::Sample);
  constexpr int kGroup = 4 * C::kCount;
  Column *columns = static_cast<Column *>(sums);
  int x = 0;
  if (sampleStep == kSampleBytes) {
    for (; x + kGroup <= count; x += kGroup) {
      typename C::V acc[4] = {C::zero(), C::zero(), C::zero(), C::zero()};
      const char *row = src + x * kSampleBytes;
      for (int y = 0; y < nRows; ++y, row += srcRowStep) {
        for (int v = 0; v < 4; ++v) {
          acc[v] = C::add(acc[v], C::widen(row + v * C::kCount * kSampleBytes));
        }
      }
      for (int v = 0; v < 4; ++v) C::store(columns + x + v * C::kCount, acc[v]);
    }
  }
  if (x < count) {
    ownSetupColumns<typename C::Sample, Column>(
        columns + x, src + intptr_t{x} * sampleStep, srcRowStep, nRows,
        count - x, sampleStep);
  }
}

template <class C>
void ownUpdateColumnsSimd(const void *sums, void *next, const char *entering,
                          const char *leaving, int count, int sampleStep) {
  using Column = typename C::Column;
  constexpr int kSampleBytes = sizeof(typename C::Sample);
  const Column *from = static_cast<const Column *>(sums);
  Column *to = static_cast<Column *>(next);
  int x = 0;
  if (sampleStep == kSampleBytes) {
    for (; x + C::kCount <= count; x += C::kCount) {
      const typename C::V added =
          C::add(C::load(from + x), C::widen(entering + x * kSampleBytes));
      C::store(to + x, C::sub(added, C::widen(leaving + x * kSampleBytes)));
    }
  }
  if (x < count) {
    const intptr_t at = intptr_t{x} * sampleStep;
    ownUpdateColumns<typename C::Sample, Column>(
        from + x, to + x, entering + at, leaving + at, count - x, sampleStep);
  }
}

// The integer window slide. Window sum k of a row of L interleaved channels
// is W[k] = W[k - L] + e[k] with e[k] = c[k - L + nCols L] - c[k - L]: a
// vector of window sums is the previous vector's last L sums, spread over
// the lanes of each channel, plus the in-vector prefix sums of e with stride
// L. Integer sums are exact in any order. The row's first pixels are cut
// into kSegments segments of equal length, each 128-bit part of a vector
// sliding along one of them, so that no carry crosses the parts.
//
// W supplies for one (sample, sum, window width) kind: Sample, Column, Lane
// (window sums), V holding kLanes window sums of each segment, kSegments,
// kBlockSteps vectors to a stored block, difference (e of each segment from
// its entering and leaving sums), Base with loadBase (the first base from
// the lanes of each segment), windowSums<L> (the window sums of a vector of
// e over the base, and the next base), Scale with makeScale, mean (truncated
// means in the lanes) and storeBlock (a block of each segment to its
// destination).

// The samples of a block whose pixel has its mask bit set.
template <typename Sample, int L>
void ownPutMasked(char *dst, int k0, const Sample *block, int count,
                  const char *mask) {
  for (int s = 0; s < count; ++s) {
    const int k = k0 + s;
    if (ownTestBit(mask, k / L)) {
      std::memcpy(dst + intptr_t{k} * sizeof(Sample), block + s,
                  sizeof(Sample));
    }
  }
}

// The first base of each segment: lane j holds a window sum of channel
// j mod L. The first segment's first vector has no leaving sums in its first
// L lanes, so its base is the sum of the channel's first nCols - 1 columns;
// the other segments start from the L windows just before them.
template <class W, int L>
typename W::Base ownFirstBase(const typename W::Column *c, int n, int segment) {
  using Lane = typename W::Lane;
  Lane spread[W::kSegments][W::kLanes];
  for (int s = 0; s < W::kSegments; ++s) {
    int64_t start[L] = {};
    for (int ch = 0; ch < L; ++ch) {
      const int first = s == 0 ? ch : s * segment - L + ch;
      const int columns = s == 0 ? n - 1 : n;
      for (int t = 0; t < columns; ++t) start[ch] += c[first + t * L];
    }
    for (int j = 0; j < W::kLanes; ++j) {
      spread[s][j] = static_cast<Lane>(start[j % L]);
    }
  }
  return W::loadBase(spread);
}

// The means of the block of each segment from sample k0 on. The first
// block of the first segment reads the lead for the leaving sums of its
// first vector.
template <class W, int L, bool kFirst>
[[gnu::always_inline]] inline void ownBlockMeans(const typename W::Column *c,
                                                 int n, int segment, int k0,
                                                 const typename W::Column *lead,
                                                 typename W::Base *base,
                                                 const typename W::Scale &scale,
                                                 typename W::V *means) {
  using Column = typename W::Column;
  constexpr int kSegments = W::kSegments;
  const Column *entering[kSegments];
  const Column *leaving[kSegments];
  for (int step = 0; step < W::kBlockSteps; ++step) {
    const int k = k0 + step * W::kLanes;
    for (int s = 0; s < kSegments; ++s) {
      entering[s] = c + s * segment + k + (n - 1) * L;
      leaving[s] = c + s * segment + k - L;
    }
    if constexpr (kFirst) {
      if (step == 0) leaving[0] = lead;
    }
    means[step] = W::mean(
        W::template windowSums<L>(W::difference(entering, leaving), base),
        scale);
  }
}

// Writes the block means of each segment from sample k0 on, where the mask
// allows when kMasked.
template <class W, int L, bool kMasked>
[[gnu::always_inline]] inline void ownStoreBlockMeans(
    char *dst, const char *mask, int segment, int k0,
    const typename W::V *means) {
  using Sample = typename W::Sample;
  constexpr int kSegments = W::kSegments;
  constexpr int kBlock = W::kBlockSteps * W::kLanes;
  char *out[kSegments];
  if constexpr (!kMasked) {
    for (int s = 0; s < kSegments; ++s) {
      out[s] = dst + intptr_t{s * segment + k0} * sizeof(Sample);
    }
    W::storeBlock(out, means);
  } else {
    alignas(32) Sample block[kSegments][kBlock];
    for (int s = 0; s < kSegments; ++s) {
      out[s] = reinterpret_cast<char *>(block[s]);
    }
    W::storeBlock(out, means);
    for (int s = 0; s < kSegments; ++s) {
      ownPutMasked<Sample, L>(dst, s * segment + k0, block[s], kBlock, mask);
    }
  }
}

// Writes the means of the first whole blocks of pixels of one row (a
// multiple of the block size, so that the rest starts at a mask byte) and
// returns their count.
template <class W, int L, bool kMasked, class Constants>
int ownSlideBlocks(const VekBlurWindow &window, const typename W::Column *c,
                   char *dst, const char *mask, const Constants &constants) {
  using Column = typename W::Column;
  constexpr int kSegments = W::kSegments;
  constexpr int kLanes = W::kLanes;
  constexpr int kBlock = W::kBlockSteps * kLanes;
  const int n = window.nCols;
  const int pixels = window.width / (kSegments * kBlock) * kBlock;
  const int segment = pixels * L;  // samples of each segment
  if (pixels == 0) return 0;
  const typename W::Scale scale = W::makeScale(constants);
  Column lead[kLanes] = {};
  std::memcpy(lead + L, c, (kLanes - L) * sizeof(Column));
  typename W::Base base = ownFirstBase<W, L>(c, n, segment);
  typename W::V means[W::kBlockSteps];
  ownBlockMeans<W, L, true>(c, n, segment, 0, lead, &base, scale, means);
  ownStoreBlockMeans<W, L, kMasked>(dst, mask, segment, 0, means);
  for (int k0 = kBlock; k0 < segment; k0 += kBlock) {
    ownBlockMeans<W, L, false>(c, n, segment, k0, lead, &base, scale, means);
    ownStoreBlockMeans<W, L, kMasked>(dst, mask, segment, k0, means);
  }
  return kSegments * pixels;
}

template <class W, int L, class Constants>
int ownSlideIntegerRow(const VekBlurWindow &window, const typename W::Column *c,
                       char *dst, const char *mask,
                       const Constants &constants) {
  if (mask == nullptr) {
    return ownSlideBlocks<W, L, false>(window, c, dst, mask, constants);
  }
  return ownSlideBlocks<W, L, true>(window, c, dst, mask, constants);
}

// The direct slide of boxes of few columns: each window sum is added up
// from its nCols column sums, L apart, with no carry from one window to the
// next, so that no vector waits for the one before it and no sums move
// across lanes. The blocks of a row's samples are W::kDirectSteps vectors of
// W::kDirectLanes sums in the row's order; the last block overlaps the one
// before it (its samples are written twice with the same means), so that
// the row has no scalar tail. W supplies directSums (a vector of consecutive
// sums), add and storeDirect. From about 9 columns on the carried slide is
// the faster one.
constexpr int VEK_BLUR_DIRECT_MAX_COLS = 5;

template <class W, int L, class Constants>
int ownSlideDirectRow(const VekBlurWindow &window, const typename W::Column *c,
                      char *dst, const char *mask, const Constants &constants) {
  using Sample = typename W::Sample;
  using V = typename W::V;
  constexpr int kBlock = W::kDirectSteps * W::kDirectLanes;
  const int total = window.width * L;
  const int n = window.nCols;
  if (total < kBlock) return 0;
  const typename W::Scale scale = W::makeScale(constants);
  V means[W::kDirectSteps];
  for (int next = 0; next < total; next += kBlock) {
    const int k = std::min(next, total - kBlock);
    for (int step = 0; step < W::kDirectSteps; ++step) {
      const typename W::Column *at = c + k + step * W::kDirectLanes;
      V sums = W::directSums(at);
      for (int t = 1; t < n; ++t) {
        sums = W::add(sums, W::directSums(at + t * L));
      }
      means[step] = W::mean(sums, scale);
    }
    if (mask == nullptr) {
      W::storeDirect(dst + intptr_t{k} * sizeof(Sample), means);
    } else {
      alignas(32) Sample block[kBlock];
      W::storeDirect(reinterpret_cast<char *>(block), means);
      ownPutMasked<Sample, L>(dst, k, block, kBlock, mask);
    }
  }
  return window.width;
}

// How the integer slide of a call runs: window sums in 16-bit lanes with a
// multiply-high, in 32-bit lanes with the exact integer product, or on the
// scalar kernel.
enum VekSlideRoute { VEK_SLIDE_SCALAR, VEK_SLIDE_NARROW, VEK_SLIDE_WIDE };

// The vector slides write the means one after the other: one or three
// channels, all of them written.
template <typename Sample>
bool ownSlideIsContiguous(const VekBlurWindow &window) {
  constexpr int kBytes = sizeof(Sample);
  return (window.lanes == 1 || window.lanes == 3) &&
         window.channels == window.lanes &&
         (window.channels == 1 || window.dstChannelStep == kBytes) &&
         window.dstPixelStep == window.lanes * kBytes;
}

// Besides contiguous means, the vector slides need a box of more than one
// pixel (the wide product shifts by at least 32) and a row of at least one
// block of each segment. Window sums bounded by the box and the largest
// sample pick the route; only 8-bit samples have a narrow one.
template <bool kNarrow, class Wide>
VekSlideRoute ownIntegerRoute(const VekBlurWindow &window) {
  using Sample = typename Wide::Sample;
  constexpr int64_t kLargest = Sample(~Sample{0});
  constexpr int kBlock = Wide::kSegments * Wide::kBlockSteps * Wide::kLanes;
  const int64_t area = int64_t{window.nCols} * window.nRows;
  const int64_t largestSum = area * kLargest;
  if (!ownSlideIsContiguous<Sample>(window) || area < 2 ||
      window.width < kBlock) {
    return VEK_SLIDE_SCALAR;
  }
  if constexpr (kNarrow) {
    if (largestSum <= UINT16_MAX && window.scales.mulHigh8.exact) {
      return VEK_SLIDE_NARROW;
    }
  }
  return largestSum < (int64_t{1} << 29) ? VEK_SLIDE_WIDE : VEK_SLIDE_SCALAR;
}

// Boxes of few columns sum their windows directly where the kind has a
// direct slide, wider ones carry each window sum into the next.
template <class W, class Constants>
int ownSlideIntegerChannels(const VekBlurWindow &window,
                            const typename W::Column *c, char *dst,
                            const char *mask, const Constants &constants) {
  if constexpr (W::kDirectSteps > 0) {
    if (window.nCols <= VEK_BLUR_DIRECT_MAX_COLS) {
      if (window.lanes == 1) {
        return ownSlideDirectRow<W, 1>(window, c, dst, mask, constants);
      }
      return ownSlideDirectRow<W, 3>(window, c, dst, mask, constants);
    }
  }
  if (window.lanes == 1) {
    return ownSlideIntegerRow<W, 1>(window, c, dst, mask, constants);
  }
  return ownSlideIntegerRow<W, 3>(window, c, dst, mask, constants);
}

// The narrow kinds, with and without a bias to subtract before the
// multiply-high; VekNoNarrow where no sums fit 16-bit lanes.
template <bool kBiased>
using VekNoNarrow = void;

template <template <bool> class Narrow, class Wide>
void ownSlideIntegerSimd(const VekBlurWindow &window, const void *const *sums,
                         int rows, char *dst, intptr_t dstRowStep,
                         const char *mask, intptr_t maskRowStep) {
  using Column = typename Wide::Column;
  constexpr bool kNarrow = !std::is_void_v<Narrow<false>>;
  const VekBlurSlide scalar = ownSlideWindows<typename Wide::Sample, Column>;
  const VekSlideRoute route = ownIntegerRoute<kNarrow, Wide>(window);
  if (route == VEK_SLIDE_SCALAR) {
    scalar(window, sums, rows, dst, dstRowStep, mask, maskRowStep);
    return;
  }
  const VekBlurScales &scales = window.scales;
  for (int r = 0; r < rows; ++r) {
    const Column *c = static_cast<const Column *>(sums[r]);
    char *dstRow = dst + r * dstRowStep;
    const char *maskRow = mask ? mask + r * maskRowStep : nullptr;
    int done = 0;
    if constexpr (kNarrow) {
      if (route == VEK_SLIDE_NARROW && scales.mulHigh8.bias != 0) {
        done = ownSlideIntegerChannels<Narrow<true>>(window, c, dstRow, maskRow,
                                                     scales.mulHigh8);
      } else if (route == VEK_SLIDE_NARROW) {
        done = ownSlideIntegerChannels<Narrow<false>>(window, c, dstRow,
                                                      maskRow, scales.mulHigh8);
      }
    }
    if (route == VEK_SLIDE_WIDE) {
      done = ownSlideIntegerChannels<Wide>(window, c, dstRow, maskRow,
                                           scales.fraction);
    }
    if (done < window.width) {
      VekBlurWindow tail = window;
      tail.width = window.width - done;
      const void *tailSums = c + done * window.lanes;
      scalar(tail, &tailSums, 1, dstRow + intptr_t{done} * window.dstPixelStep,
             0, maskRow ? maskRow + done / 8 : nullptr, 0);
    }
  }
}

// The float window slide, four output rows at once, one per lane of a
// vector of doubles, so that each row's window sum keeps the scalar order of
// additions. D supplies V (four doubles), zero, add, sub, mul, set1,
// widen (four floats to doubles), narrow (doubles to floats, rounded by
// the rounding mode in force), kTransposesDoubles and, where it is set,
// transpose (four vectors of four).
constexpr int VEK_FLOAT_SLIDE_ROWS = 4;

// Where the slide of one call reads and writes.
struct VekFloatRows {
  const float *sums[VEK_FLOAT_SLIDE_ROWS];  // missing rows repeat the last
  char *dst[VEK_FLOAT_SLIDE_ROWS];
  const char *mask[VEK_FLOAT_SLIDE_ROWS];  // null without a mask
  int rows;
};

__m128 ownGatherRows(const VekFloatRows &rows, int k) {
  return _mm_set_ps(rows.sums[3][k], rows.sums[2][k], rows.sums[1][k],
                    rows.sums[0][k]);
}

// What samples k .. k + 3 of every row add to their window sums, the
// entering sums (`entering` further on) less the leaving ones, exact in
// doubles, as four vectors of rows: each row's differences formed first and
// then transposed, so that few registers are live at once (32-bit hosts
// have eight).
template <class D>
void ownMovedColumnsOfRows(const VekFloatRows &rows, int k, int entering,
                           typename D::V out[4]) {
  for (int r = 0; r < 4; ++r) {
    const float *at = rows.sums[r] + k;
    out[r] = D::sub(D::widen(_mm_loadu_ps(at + entering)),
                    D::widen(_mm_loadu_ps(at)));
  }
  D::transpose(out);
}

// The window sums of samples k .. k + 3 of every row moved on, and their
// means; sample s is of channel (first + s) mod L, first being k's place in
// its block. Where D::kTransposesDoubles the
// differences are transposed as doubles; otherwise the floats are, which is
// cheaper where four doubles take two registers.
template <class D, int L>
[[gnu::always_inline]] inline void ownMoveFloatSums(const VekFloatRows &rows,
                                                    int k, int first, int n,
                                                    typename D::V sums[L],
                                                    typename D::V inv,
                                                    __m128 means[4]) {
  using V = typename D::V;
  if constexpr (D::kTransposesDoubles) {
    V moved[4];
    ownMovedColumnsOfRows<D>(rows, k - L, n * L, moved);
    for (int s = 0; s < 4; ++s) {
      V &sum = sums[(first + s) % L];
      sum = D::add(sum, moved[s]);
      means[s] = D::narrow(D::mul(sum, inv));
    }
  } else {
    __m128 entering[4];
    __m128 leaving[4];
    for (int r = 0; r < 4; ++r) {
      entering[r] = _mm_loadu_ps(rows.sums[r] + k - L + n * L);
      leaving[r] = _mm_loadu_ps(rows.sums[r] + k - L);
    }
    _MM_TRANSPOSE4_PS(entering[0], entering[1], entering[2], entering[3]);
    _MM_TRANSPOSE4_PS(leaving[0], leaving[1], leaving[2], leaving[3]);
    for (int s = 0; s < 4; ++s) {
      V &sum = sums[(first + s) % L];
      sum = D::add(sum, D::sub(D::widen(entering[s]), D::widen(leaving[s])));
      means[s] = D::narrow(D::mul(sum, inv));
    }
  }
}

// The means of sample k of every row, where the mask allows.
void ownPutFloatSample(const VekFloatRows &rows, int k, int lanes,
                       __m128 means) {
  alignas(16) float values[4];
  _mm_store_ps(values, means);
  for (int r = 0; r < rows.rows; ++r) {
    if (rows.mask[r] == nullptr || ownTestBit(rows.mask[r], k / lanes)) {
      std::memcpy(rows.dst[r] + intptr_t{k} * 4, values + r, 4);
    }
  }
}

// The means of samples k .. k + 3, one vector per sample, as rows.
void ownPutFloatSamples(const VekFloatRows &rows, int k, int lanes,
                        __m128 means[4]) {
  _MM_TRANSPOSE4_PS(means[0], means[1], means[2], means[3]);
  for (int r = 0; r < rows.rows; ++r) {
    char *at = rows.dst[r] + intptr_t{k} * 4;
    if (rows.mask[r] == nullptr) {
      _mm_storeu_ps(reinterpret_cast<float *>(at), means[r]);
      continue;
    }
    alignas(16) float values[4];
    _mm_store_ps(values, means[r]);
    for (int s = 0; s < 4; ++s) {
      if (ownTestBit(rows.mask[r], (k + s) / lanes)) {
        std::memcpy(at + 4 * s, values + s, 4);
      }
    }
  }
}

template <class D, int L>
void ownSlideFloatRows(const VekBlurWindow &window, const VekFloatRows &rows) {
  using V = typename D::V;
  const int n = window.nCols;
  const int total = window.width * L;
  const V inv = D::set1(window.inv);
  V sums[L];  // the window sums of the last sample of each channel
  for (int ch = 0; ch < L; ++ch) {
    sums[ch] = D::zero();
    for (int t = 0; t < n; ++t) {
      sums[ch] = D::add(sums[ch], D::widen(ownGatherRows(rows, ch + t * L)));
    }
  }
  // One sample at a time through the first blocks and the tail; in between
  // whole blocks of 4 L samples, so that the channel of each is fixed.
  auto one = [&](int k) {
    if (k >= L) {
      const V entering = D::widen(ownGatherRows(rows, k - L + n * L));
      const V leaving = D::widen(ownGatherRows(rows, k - L));
      sums[k % L] = D::add(sums[k % L], D::sub(entering, leaving));
    }
    ownPutFloatSample(rows, k, L, D::narrow(D::mul(sums[k % L], inv)));
  };
  constexpr int kBlock = 4 * L;
  int k = 0;
  for (; k < total && k < kBlock; ++k) one(k);
  for (; k + kBlock <= total; k += kBlock) {
    for (int part = 0; part < L; ++part) {
      const int at = k + 4 * part;
      __m128 means[4];
      ownMoveFloatSums<D, L>(rows, at, 4 * part, n, sums, inv, means);
      ownPutFloatSamples(rows, at, L, means);
    }
  }
  for (; k < total; ++k) one(k);
}

template <class D>
void ownSlideFloatSimd(const VekBlurWindow &window, const void *const *sums,
                       int rows, char *dst, intptr_t dstRowStep,
                       const char *mask, intptr_t maskRowStep) {
  if (!ownSlideIsContiguous<float>(window)) {
    ownSlideWindows<float, float>(window, sums, rows, dst, dstRowStep, mask,
                                  maskRowStep);
    return;
  }
  VekFloatRows at;
  at.rows = rows;
  for (int r = 0; r < VEK_FLOAT_SLIDE_ROWS; ++r) {
    at.sums[r] = static_cast<const float *>(sums[r < rows ? r : rows - 1]);
    at.dst[r] = dst + r * dstRowStep;
    at.mask[r] = mask ? mask + r * maskRowStep : nullptr;
  }
  if (window.lanes == 1) {
    ownSlideFloatRows<D, 1>(window, at);
  } else {
    ownSlideFloatRows<D, 3>(window, at);
  }
}

}  // namespace

#endif
