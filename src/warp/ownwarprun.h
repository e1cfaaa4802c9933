// The warp's kernels of 8-bit, 16-bit and float samples, written once: each
// row's source positions, then the row through the sampler. Everything here
// has internal linkage: the scalar tables are compiled with the baseline
// instruction set, and again with SSE2 where the baseline computes with x87
// (32-bit x86).
#ifndef VEK_OWNWARPRUN_H
#define VEK_OWNWARPRUN_H

#include <array>
#include <cstdint>
#include <type_traits>

#include "warp/ownwarp.h"
#include "warp/ownwarpsample.h"

namespace {

// The visit is a template parameter, so the choice between spans, full rows and clipped rows costs
// nothing inside the loops.
enum class VekVisit { kSpans, kRect, kClip };

// Runs the pixels of one row through the sampler: n positions in the
// buffer, destination pixels from dstPixel on, dstStep bytes apart.
template <typename T, bool kPlanar, int kInter, int kChannels, bool kClip>
void ownWarpRun(const VekWarpArgs &a, const VekWarpSource &source,
                char *dstPixel, int n) {
  const double *xs = a.buffer;
  // The y values start right after the n x values, so n must equal the count given to
  // ownPerspectiveRow for this row.
  const double *ys = a.buffer + n;
  // Interleaved strides count samples and are scaled to bytes; in planar order neighbouring pixels
  // are one sample apart.
  const intptr_t dstStep =
      static_cast<intptr_t>(sizeof(T)) * (kPlanar ? 1 : a.dstChannelStride);
  const intptr_t dstChannelStep =
      kPlanar ? a.dstChannelStride : static_cast<intptr_t>(sizeof(T));
  const double left = a.left, right = a.right, top = a.top, bottom = a.bottom;
  // Only 8-bit linear and cubic rows go to the row table. Nearest sampling of 8-bit data stays in
  // the loop below, along with the 16-bit and float types.
  if constexpr (std::is_same_v<T, uint8_t> && kInter != VEK_INTER_NN) {
    const double clip[4] = {left, top, right, bottom};
    const VekWarpRowTable &rows = ownWarpRowTable();
    (kInter == VEK_INTER_LINEAR ? rows.linear8u : rows.cubic8u)(
        &source, xs, ys, n, dstPixel, dstStep, dstChannelStep, a.channels,
        kClip ? clip : nullptr);
    return;
  }
  for (int k = 0; k < n; ++k, dstPixel += dstStep) {
    const double x = xs[k];
    const double y = ys[k];
    // The negated test also skips NaN positions. The skipped pixel is left unwritten, and dstPixel
    // still advances in the loop header.
    if (kClip && !(left <= x && x <= right && top <= y && y <= bottom)) {
      continue;
    }
    ownWarpSample<T, kInter, kChannels>(source, x, y, dstPixel, dstChannelStep,
                                        a.channels);
  }
}

template <typename T, bool kPlanar>
VekWarpSource ownSourceOf(const VekWarpArgs &a) {
  return {a.src,
          a.srcRowStep,
          kPlanar ? 1 : a.srcChannelStride,
          kPlanar ? a.srcChannelStride : static_cast<int>(sizeof(T)),
          a.maxX,
          a.maxY};
}

template <typename T, bool kPlanar, int kInter, int kChannels>
void ownWarpSpansAt(const VekWarpArgs &a) {
  const VekWarpSource source = ownSourceOf<T, kPlanar>(a);
  const double *m = a.m;
  // The size of one pixel step in bytes, used to reach column c0 from the start of the row.
  const intptr_t pixelBytes =
      static_cast<intptr_t>(sizeof(T)) * (kPlanar ? 1 : a.dstChannelStride);
  // The parts of the three linear forms that depend only on the row: ry belongs to the
  // denominator, rx to the source x numerator and rY to the source y numerator. The names ry and
  // rY differ only in case.
  double ry = m[7] * a.firstRow + m[8];
  double rx = m[1] * a.firstRow + m[2];
  double rY = m[4] * a.firstRow + m[5];
  // dst is taken as column 0 of row firstRow, which is why c0 is later applied without an offset.
  char *dstRow = a.dst;
  for (int y = a.firstRow; y <= a.lastRow; ++y) {
    const int c0 = a.firstColumns[y - a.firstRow];
    const int c1 = a.lastColumns[y - a.firstRow];
    // An empty span has its last column before its first and writes nothing.
    if (c1 >= c0) {
      const int n = c1 - c0 + 1;
      // The arguments come as start and step pairs: denominator, x numerator, y numerator. Each
      // start is the row part plus the coefficient times c0.
      ownPerspectiveRow(a.buffer, n, m[6] * c0 + ry, m[6], m[0] * c0 + rx, m[0],
                        m[3] * c0 + rY, m[3]);
      ownWarpRun<T, kPlanar, kInter, kChannels, false>(
          a, source, dstRow + c0 * pixelBytes, n);
    }
    // These sums advance outside the test for an empty span; moving them inside would give the
    // rows after an empty one the wrong positions and the wrong destination address.
    ry += m[7];
    rx += m[1];
    rY += m[4];
    dstRow += a.dstRowStep;
  }
}

template <typename T, bool kPlanar, int kInter, int kChannels, bool kClip>
void ownWarpRectAt(const VekWarpArgs &a) {
  const VekWarpSource source = ownSourceOf<T, kPlanar>(a);
  const double *m = a.m;
  // The area starts at column 0 and row 0 of the matrix's coordinates, so the row parts begin as
  // the constant terms and the column starts need no product.
  double ry = m[8];
  double rx = m[2];
  double rY = m[5];
  char *dstRow = a.dst;
  for (int y = 0; y < a.height; ++y) {
    ownPerspectiveRow(a.buffer, a.width, ry, m[6], rx, m[0], rY, m[3]);
    ownWarpRun<T, kPlanar, kInter, kChannels, kClip>(a, source, dstRow,
                                                     a.width);
    // The row parts grow by repeated addition instead of a product with y, so the rounding of a
    // row's positions depends on the rows before it.
    ry += m[7];
    rx += m[1];
    rY += m[4];
    dstRow += a.dstRowStep;
  }
}

template <typename T, bool kPlanar, VekVisit kVisit, int kInter, int kChannels>
void ownWarpVisitWith(const VekWarpArgs &a) {
  if constexpr (kVisit == VekVisit::kSpans) {
    ownWarpSpansAt<T, kPlanar, kInter, kChannels>(a);
  } else {
    ownWarpRectAt<T, kPlanar, kInter, kChannels, kVisit == VekVisit::kClip>(a);
  }
}

// The common channel counts get loops of a known length.
template <typename T, bool kPlanar, VekVisit kVisit, int kInter>
void ownWarpVisit(const VekWarpArgs &a) {
  // Counts other than 1 and 3 pass 0, which makes the samplers take the count from the arguments.
  switch (a.channels) {
    case 1:
      ownWarpVisitWith<T, kPlanar, kVisit, kInter, 1>(a);
      break;
    case 3:
      ownWarpVisitWith<T, kPlanar, kVisit, kInter, 3>(a);
      break;
    default:
      ownWarpVisitWith<T, kPlanar, kVisit, kInter, 0>(a);
      break;
  }
}

// One member of a family: the interpolation chosen once per call.
template <typename T, bool kPlanar, VekVisit kVisit>
void ownWarpKernel(const VekWarpArgs *a) {
  // Values other than nearest and linear fall through to cubic.
  switch (a->inter) {
    case VEK_INTER_NN:
      ownWarpVisit<T, kPlanar, kVisit, VEK_INTER_NN>(*a);
      break;
    case VEK_INTER_LINEAR:
      ownWarpVisit<T, kPlanar, kVisit, VEK_INTER_LINEAR>(*a);
      break;
    default:
      ownWarpVisit<T, kPlanar, kVisit, VEK_INTER_CUBIC>(*a);
      break;
  }
}

// The entries go by sample type (8-bit, 16-bit, float), interleaved before planar within each, so
// a kernel sits at 2 * type + planar: planar 16-bit is entry 3.
template <VekVisit kVisit>
constexpr std::array<VekWarpKernel, 6> ownFamily() {
  return {ownWarpKernel<uint8_t, false, kVisit>,
          ownWarpKernel<uint8_t, true, kVisit>,
          ownWarpKernel<uint16_t, false, kVisit>,
          ownWarpKernel<uint16_t, true, kVisit>,
          ownWarpKernel<float, false, kVisit>,
          ownWarpKernel<float, true, kVisit>};
}

// The three visits share the same index order, so one index picks matching kernels from spans,
// rect and rectClip.
constexpr VekWarpTables ownScalarTables() {
  VekWarpTables tables{};
  const auto spans = ownFamily<VekVisit::kSpans>();
  const auto rect = ownFamily<VekVisit::kRect>();
  const auto clip = ownFamily<VekVisit::kClip>();
  for (int i = 0; i < 6; ++i) {
    tables.spans[i] = spans[i];
    tables.rect[i] = rect[i];
    tables.rectClip[i] = clip[i];
  }
  return tables;
}

}  // namespace

#endif
