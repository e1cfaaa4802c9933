// The warp kernels: source positions along a row with grouped reciprocals,
// nearest, linear and cubic sampling for 8-bit, 16-bit and float samples in
// both data orders, and the 1-bit kernels.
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
  const double scaled = 16384.0 * w;
  return static_cast<short>(scaled >= 0.0 ? static_cast<int>(scaled + 0.5)
                                          : -static_cast<int>(-scaled + 0.5));
}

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

enum class VekVisit { kSpans, kRect, kClip };

// Runs the pixels of one row through the sampler: n positions in the
// buffer, destination pixels from dstPixel on, dstStep bytes apart.
template <typename T, bool kPlanar, int kInter, int kChannels, bool kClip>
void ownWarpRun(const VekWarpArgs &a, const VekWarpSource &source,
                char *dstPixel, int n) {
  const double *xs = a.buffer;
  const double *ys = a.buffer + n;
  const intptr_t dstStep =
      static_cast<intptr_t>(sizeof(T)) * (kPlanar ? 1 : a.dstChannelStride);
  const intptr_t dstChannelStep =
      kPlanar ? a.dstChannelStride : static_cast<intptr_t>(sizeof(T));
  const double left = a.left, right = a.right, top = a.top, bottom = a.bottom;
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
  const intptr_t pixelBytes =
      static_cast<intptr_t>(sizeof(T)) * (kPlanar ? 1 : a.dstChannelStride);
  double ry = m[7] * a.firstRow + m[8];
  double rx = m[1] * a.firstRow + m[2];
  double rY = m[4] * a.firstRow + m[5];
  char *dstRow = a.dst;
  for (int y = a.firstRow; y <= a.lastRow; ++y) {
    const int c0 = a.firstColumns[y - a.firstRow];
    const int c1 = a.lastColumns[y - a.firstRow];
    if (c1 >= c0) {
      const int n = c1 - c0 + 1;
      ownPerspectiveRow(a.buffer, n, m[6] * c0 + ry, m[6], m[0] * c0 + rx, m[0],
                        m[3] * c0 + rY, m[3]);
      ownWarpRun<T, kPlanar, kInter, kChannels, false>(
          a, source, dstRow + c0 * pixelBytes, n);
    }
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
  double ry = m[8];
  double rx = m[2];
  double rY = m[5];
  char *dstRow = a.dst;
  for (int y = 0; y < a.height; ++y) {
    ownPerspectiveRow(a.buffer, a.width, ry, m[6], rx, m[0], rY, m[3]);
    ownWarpRun<T, kPlanar, kInter, kChannels, kClip>(a, source, dstRow,
                                                     a.width);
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

template <VekVisit kVisit>
constexpr std::array<VekWarpKernel, 6> ownFamily() {
  return {ownWarpKernel<uint8_t, false, kVisit>,
          ownWarpKernel<uint8_t, true, kVisit>,
          ownWarpKernel<uint16_t, false, kVisit>,
          ownWarpKernel<uint16_t, true, kVisit>,
          ownWarpKernel<float, false, kVisit>,
          ownWarpKernel<float, true, kVisit>};
}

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

// Copies the source bit nearest to (x, y) to bit column dstColumn of dstRow.
void ownCopyNearestBit(const VekWarpArgs &a, double x, double y, int srcShift,
                       char *dstRow, int dstColumn) {
  const int ix = ownClampIndex(ownRoundNearest(x), a.maxX) + srcShift;
  const int iy = ownClampIndex(ownRoundNearest(y), a.maxY);
  if (ownTestBit(a.src + static_cast<intptr_t>(iy) * a.srcRowStep, ix)) {
    ownSetBit(dstRow, dstColumn);
  } else {
    ownClearBit(dstRow, dstColumn);
  }
}

template <bool kClip>
void ownWarpRectBits(const VekWarpArgs &a) {
  const double *m = a.m;
  double ry = m[8];
  double rx = m[2];
  double rY = m[5];
  char *dstRow = a.dst;
  for (int y = 0; y < a.height; ++y) {
    ownPerspectiveRow(a.buffer, a.width, ry, m[6], rx, m[0], rY, m[3]);
    for (int k = 0; k < a.width; ++k) {
      const double sx = a.buffer[k];
      const double sy = a.buffer[a.width + k];
      if (kClip &&
          !(a.left <= sx && sx <= a.right && a.top <= sy && sy <= a.bottom)) {
        continue;
      }
      ownCopyNearestBit(a, sx, sy, 0, dstRow, k + a.bitOffset);
    }
    ry += m[7];
    rx += m[1];
    rY += m[4];
    dstRow += a.dstRowStep;
  }
}

}  // namespace

constinit const std::array<VekCubicWeights, 1537> ownCubicTable8u =
    ownBuildCubicTable();

void ownPerspectiveRow(double *buffer, int n, double den0, double dDen,
                       double xNum0, double dXNum, double yNum0, double dYNum) {
  ownWarpRowTable().perspective(buffer, n, den0, dDen, xNum0, dXNum, yNum0,
                                dYNum);
}

const VekWarpRowTable &ownWarpRowTable() {
  static const std::array<VekWarpRowTable, VEK_CPU_LEVELS> kTables =
      ownBuildLevelTables<VekWarpRowTable>(
          {ownLinearRow8uScalar, ownCubicRow8uScalar, ownPerspectiveRowScalar},
          {nullptr, VEK_SSE2_FILL(ownFillWarpRowsSse2),
           VEK_AVX2_FILL(ownFillWarpRowsAvx2)});
  return ownTableForLevel(kTables);
}

const VekWarpTables &ownWarpTables() {
  static constexpr VekWarpTables kTables = ownScalarTables();
  return kTables;
}

void ownWarpSpans1u(const VekWarpArgs *args) {
  const VekWarpArgs &a = *args;
  const double *m = a.m;
  double ry = m[7] * a.firstRow + m[8];
  double rx = m[1] * a.firstRow + m[2];
  double rY = m[4] * a.firstRow + m[5];
  char *dstRow = a.dst;
  for (int y = a.firstRow; y <= a.lastRow; ++y) {
    const int c0 = a.firstColumns[y - a.firstRow];
    const int c1 = a.lastColumns[y - a.firstRow];
    if (c1 >= c0) {
      const int n = c1 - c0 + 1;
      ownPerspectiveRow(a.buffer, n, m[6] * c0 + ry, m[6], m[0] * c0 + rx, m[0],
                        m[3] * c0 + rY, m[3]);
      for (int k = 0; k < n; ++k) {
        ownCopyNearestBit(a, a.buffer[k], a.buffer[n + k], a.bitOffset, dstRow,
                          c0 + k);
      }
    }
    ry += m[7];
    rx += m[1];
    rY += m[4];
    dstRow += a.dstRowStep;
  }
}

void ownWarpRect1u(const VekWarpArgs *args) { ownWarpRectBits<false>(*args); }

void ownWarpRectClip1u(const VekWarpArgs *args) {
  ownWarpRectBits<true>(*args);
}
