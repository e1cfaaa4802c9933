// The warp kernels: source positions along a row with grouped reciprocals,
// nearest, linear and cubic sampling for 8-bit, 16-bit and float samples in
// both data orders, and the 1-bit kernels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/owncpu.h"
#include "warp/ownwarp.h"
#include "warp/ownwarpsample.h"

namespace {

// Q14 weight of a cubic Lagrange polynomial, rounded half away from zero.
constexpr short ownQ14(double w) {
  // The cast to int drops the fraction, so the half is added to the magnitude on either side of
  // zero. A weight of 1.0 becomes 16384 and -0.0625 becomes -1024.
  const double scaled = 16384.0 * w;
  return static_cast<short>(scaled >= 0.0 ? static_cast<int>(scaled + 0.5)
                                          : -static_cast<int>(-scaled + 0.5));
}

// Entry i holds the weights of the first two of four neighbouring samples for a position i / 512
// past the first one, so i runs over offsets 0 to 3. The other two weights are the same
// polynomials mirrored, read at 1536 - i. At i = 768 (offset 1.5) the entry is {-1024, 9216}, and
// with its mirror the four weights add up to 16384.
constexpr std::array<VekCubicWeights, 1537> ownBuildCubicTable() {
  std::array<VekCubicWeights, 1537> table{};
  for (int i = 0; i <= 1536; ++i) {
    const double a = i / 512.0;
    const double l0 = -(a - 1.0) * (a - 2.0) * (a - 3.0) / 6.0;
    const double l1 = a * (a - 2.0) * (a - 3.0) / 2.0;
    table[i] = {ownQ14(l0), ownQ14(l1)};
  }
  return table;
}

// kSpans visits a column range per row, kRect the whole destination area, and kClip the whole area
// but writes only pixels whose source position passes the bounds test.
enum class VekVisit { kSpans, kRect, kClip };

// Runs the pixels of one row through the sampler: n positions in the
// buffer, destination pixels from dstPixel on, dstStep bytes apart.
template <typename T, bool kPlanar, int kInter, int kChannels, bool kClip>
void ownWarpRun(const VekWarpArgs &a, const VekWarpSource &source,
                char *dstPixel, int n) {
  const double *xs = a.buffer;
  // The buffer holds n x values followed by n y values, so n must be the count the positions were
  // computed with; another n would read y values from the wrong place.
  const double *ys = a.buffer + n;
  // The interleaved stride counts samples, so it is scaled to bytes: 16-bit data with a stride of
  // 4 advances 8 bytes per pixel.
  const intptr_t dstStep =
      static_cast<intptr_t>(sizeof(T)) * (kPlanar ? 1 : a.dstChannelStride);
  // In planar order dstChannelStride is used as a byte distance between planes, unlike the sample
  // count it is in interleaved order.
  const intptr_t dstChannelStep =
      kPlanar ? a.dstChannelStride : static_cast<intptr_t>(sizeof(T));
  const double left = a.left, right = a.right, top = a.top, bottom = a.bottom;
  if constexpr (std::is_same_v<T, uint8_t>) {
    const double clip[4] = {left, top, right, bottom};
    const VekWarpRowTable &rows = *a.rows;
    const VekWarpRow8u row = kInter == VEK_INTER_NN       ? rows.nearest8u
                             : kInter == VEK_INTER_LINEAR ? rows.linear8u
                                                          : rows.cubic8u;
    // 8-bit rows go whole to the row function of the table in the arguments. A null clip means
    // that no position is tested.
    row(&source, xs, ys, n, dstPixel, dstStep, dstChannelStep, a.channels,
        kClip ? clip : nullptr);
    return;
  }
  for (int k = 0; k < n; ++k, dstPixel += dstStep) {
    const double x = xs[k];
    const double y = ys[k];
    // Bounds are inclusive, and the test is written as a negated conjunction so that a NaN
    // position fails it and is skipped. A skipped pixel keeps its old destination value, while the
    // loop header still advances dstPixel.
    if (kClip && !(left <= x && x <= right && top <= y && y <= bottom)) {
      continue;
    }
    ownWarpSample<T, kInter, kChannels>(source, x, y, dstPixel, dstChannelStep,
                                        a.channels);
  }
}

template <typename T, bool kPlanar>
VekWarpSource ownSourceOf(const VekWarpArgs &a) {
  // The pixel stride is in samples, because ownSourcePixel multiplies it by the sample size, while
  // the channel step is in bytes: one sample when interleaved, the distance between planes when
  // planar.
  return {a.src,
          a.srcRowStep,
          kPlanar ? 1 : a.srcChannelStride,
          kPlanar ? a.srcChannelStride : static_cast<int>(sizeof(T)),
          a.srcX,
          a.srcY,
          a.maxX,
          a.maxY};
}

// The part of a row's span inside the area; c1 < c0 when none.
struct VekRun {
  // Both ends are inclusive destination columns, so a run holds c1 - c0 + 1 pixels.
  int c0;
  int c1;
};

// The span arrays are indexed from firstRow, not from the top of the area, so y must lie in
// firstRow..lastRow. A span 3..20 in an area with dstX 5 and width 10 gives 5..14.
VekRun ownSpanInArea(const VekWarpArgs &a, int y) {
  return {std::max(a.firstColumns[y - a.firstRow], a.dstX),
          std::min(a.lastColumns[y - a.firstRow], a.dstX + a.width - 1)};
}

// Together with ownLastSpanRow this intersects the span rows with the area; when they do not meet,
// the first row exceeds the last and the callers' loops do not run.
int ownFirstSpanRow(const VekWarpArgs &a) {
  return std::max(a.firstRow, a.dstY);
}

int ownLastSpanRow(const VekWarpArgs &a) {
  return std::min(a.lastRow, a.dstY + a.height - 1);
}

template <typename T, bool kPlanar, int kInter, int kChannels>
void ownWarpSpansAt(const VekWarpArgs &a) {
  // Rows are handled one at a time: the span is cut to the area, its source positions fill the
  // buffer, and the sampler consumes them before the next row overwrites them.
  const VekWarpSource source = ownSourceOf<T, kPlanar>(a);
  const intptr_t pixelBytes =
      static_cast<intptr_t>(sizeof(T)) * (kPlanar ? 1 : a.dstChannelStride);
  for (int y = ownFirstSpanRow(a); y <= ownLastSpanRow(a); ++y) {
    const VekRun run = ownSpanInArea(a, y);
    if (run.c1 < run.c0) continue;
    const int n = run.c1 - run.c0 + 1;
    // The matrix works on absolute destination coordinates, so the column and row go in without
    // subtracting dstX and dstY.
    a.rows->perspective(a.buffer, n, a.m, run.c0, y);
    // dst addresses the pixel (dstX, dstY), so both offsets are taken relative to the area, in
    // contrast to the coordinates given to the matrix.
    char *dstRow = a.dst + static_cast<intptr_t>(y - a.dstY) * a.dstRowStep;
    ownWarpRun<T, kPlanar, kInter, kChannels, false>(
        a, source, dstRow + (run.c0 - a.dstX) * pixelBytes, n);
  }
}

template <typename T, bool kPlanar, int kInter, int kChannels, bool kClip>
void ownWarpRectAt(const VekWarpArgs &a) {
  const VekWarpSource source = ownSourceOf<T, kPlanar>(a);
  char *dstRow = a.dst;
  for (int r = 0; r < a.height; ++r, dstRow += a.dstRowStep) {
    // A full row puts a.width x values and as many y values in the buffer, so it must hold 2 *
    // width doubles. Span runs are cut to the area and need no more.
    a.rows->perspective(a.buffer, a.width, a.m, a.dstX, a.dstY + r);
    ownWarpRun<T, kPlanar, kInter, kChannels, kClip>(a, source, dstRow,
                                                     a.width);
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
  // A channel parameter of 0 makes the samplers read the count from the arguments at run time, so
  // other counts work through the default case.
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
  // An inter value other than nearest or linear is handled as cubic.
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

// Copies the source bit nearest to (x, y) to bit column dstColumn of dstRow.
void ownCopyNearestBit(const VekWarpArgs &a, double x, double y, char *dstRow,
                       int dstColumn) {
  // Clamping happens in source coordinates and srcX is subtracted afterwards, because a.src starts
  // at column srcX. With srcX 10 and maxX 50, a position of 60.2 clamps to 50 and reads bit 40.
  const int ix = ownClampIndex(ownRoundNearest(x), a.srcX, a.maxX) - a.srcX;
  const int iy = ownClampIndex(ownRoundNearest(y), a.srcY, a.maxY) - a.srcY;
  if (ownTestBit(a.src + static_cast<intptr_t>(iy) * a.srcRowStep, ix)) {
    ownSetBit(dstRow, dstColumn);
  } else {
    ownClearBit(dstRow, dstColumn);
  }
}

// The 1-bit kernels sample the nearest bit whatever inter says, and treat a pixel as one bit
// without looking at channels.
template <bool kClip>
void ownWarpRectBits(const VekWarpArgs &a) {
  char *dstRow = a.dst;
  for (int r = 0; r < a.height; ++r, dstRow += a.dstRowStep) {
    a.rows->perspective(a.buffer, a.width, a.m, a.dstX, a.dstY + r);
    for (int k = 0; k < a.width; ++k) {
      const double sx = a.buffer[k];
      const double sy = a.buffer[a.width + k];
      // A position outside the bounds, or a NaN one, leaves the destination bit as it was.
      if (kClip &&
          !(a.left <= sx && sx <= a.right && a.top <= sy && sy <= a.bottom)) {
        continue;
      }
      // bitOffset is the bit position of the area's first pixel within its row, so it is added to
      // every column written here.
      ownCopyNearestBit(a, sx, sy, dstRow, k + a.bitOffset);
    }
  }
}

void ownWarpSpans1u(const VekWarpArgs *args) {
  const VekWarpArgs &a = *args;
  for (int y = ownFirstSpanRow(a); y <= ownLastSpanRow(a); ++y) {
    const VekRun run = ownSpanInArea(a, y);
    if (run.c1 < run.c0) continue;
    const int n = run.c1 - run.c0 + 1;
    a.rows->perspective(a.buffer, n, a.m, run.c0, y);
    char *dstRow = a.dst + static_cast<intptr_t>(y - a.dstY) * a.dstRowStep;
    for (int k = 0; k < n; ++k) {
      // The run starts at absolute column c0, so it is moved to the area's left edge before the
      // bit offset is added.
      ownCopyNearestBit(a, a.buffer[k], a.buffer[n + k], dstRow,
                        run.c0 - a.dstX + k + a.bitOffset);
    }
  }
}

void ownWarpRect1u(const VekWarpArgs *args) { ownWarpRectBits<false>(*args); }

void ownWarpRectClip1u(const VekWarpArgs *args) {
  ownWarpRectBits<true>(*args);
}

// The kernels of a sample type and data order in VekWarpVisit order.
template <typename T, bool kPlanar>
constexpr VekWarpKernel kVisitsOf[VEK_WARP_VISITS] = {
    ownWarpKernel<T, kPlanar, VekVisit::kSpans>,
    ownWarpKernel<T, kPlanar, VekVisit::kRect>,
    ownWarpKernel<T, kPlanar, VekVisit::kClip>};

// The order must match VekWarpVisit, since ownChooseWarpKernel indexes the entries with it.
constexpr VekWarpKernel kBitVisits[VEK_WARP_VISITS] = {
    ownWarpSpans1u, ownWarpRect1u, ownWarpRectClip1u};

constexpr void ownCopyVisits(const VekWarpKernel *from, VekWarpKernel *to) {
  for (int v = 0; v < VEK_WARP_VISITS; ++v) to[v] = from[v];
}

// The indices are depth, then 0 for interleaved or 1 for planar, then visit. The 1-bit kernels
// have no separate planar form, so both slots hold the same functions and a lookup finds a kernel
// for either order.
constexpr VekWarpKernels ownMakeWarpKernels() {
  VekWarpKernels table{};
  ownCopyVisits(kBitVisits, table.kernels[VEK_WARP_1U][0]);
  ownCopyVisits(kBitVisits, table.kernels[VEK_WARP_1U][1]);
  ownCopyVisits(kVisitsOf<uint8_t, false>, table.kernels[VEK_WARP_8U][0]);
  ownCopyVisits(kVisitsOf<uint8_t, true>, table.kernels[VEK_WARP_8U][1]);
  ownCopyVisits(kVisitsOf<uint16_t, false>, table.kernels[VEK_WARP_16U][0]);
  ownCopyVisits(kVisitsOf<uint16_t, true>, table.kernels[VEK_WARP_16U][1]);
  ownCopyVisits(kVisitsOf<float, false>, table.kernels[VEK_WARP_32F][0]);
  ownCopyVisits(kVisitsOf<float, true>, table.kernels[VEK_WARP_32F][1]);
  return table;
}

// A depth other than the three named ones selects the float kernels.
VekWarpDepth ownWarpDepth(int depth) {
  switch (depth) {
    case VEK_DEPTH_1U:
      return VEK_WARP_1U;
    case VEK_DEPTH_8U:
      return VEK_WARP_8U;
    case VEK_DEPTH_16U:
      return VEK_WARP_16U;
    default:
      return VEK_WARP_32F;
  }
}

}  // namespace

#ifndef VEK_WARP_KERNELS_ONLY
// Constant initialization makes the table usable by code that runs during static initialization.
// It sits behind VEK_WARP_KERNELS_ONLY so that including this source a second time does not define
// it twice.
constinit const std::array<VekCubicWeights, 1537> ownCubicTable8u =
    ownBuildCubicTable();

// The tables are built on the first call, and C++ guarantees that concurrent first calls
// initialize the static once.
const VekWarpRowTable &ownWarpRowTable() {
  static const std::array<VekWarpRowTable, VEK_CPU_LEVELS> kTables =
      ownBuildLevelTables<VekWarpRowTable>(
          {ownNearestRow8uScalar, ownLinearRow8uScalar, ownCubicRow8uScalar,
           ownPerspectiveRowScalar},
          {nullptr, VEK_SSE2_FILL(ownFillWarpRowsSse2),
           VEK_AVX2_FILL(ownFillWarpRowsAvx2)});
  return ownTableForLevel(kTables);
}

// The kernels of each level: the SSE2 level's own build of them where the
// baseline computes with x87, else the scalar ones.
const VekWarpKernels &ownWarpKernels() {
  static const std::array<VekWarpKernels, VEK_CPU_LEVELS> kTables =
      ownBuildLevelTables<VekWarpKernels>(
          ownMakeWarpKernels(),
          {nullptr, VEK_SSE2_SCALAR_FILL(ownFillWarpKernelsSse2), nullptr});
  return ownTableForLevel(kTables);
}

// The row table is returned with the kernel because the kernels call their position and 8-bit row
// functions through the arguments' rows pointer, which must be set before the kernel runs.
VekWarpChoice ownChooseWarpKernel(int depth, bool planar, VekWarpVisit visit) {
  return {ownWarpKernels().kernels[ownWarpDepth(depth)][planar ? 1 : 0][visit],
          &ownWarpRowTable()};
}
#endif
