// The warp kernel tables of every level (the kernels of 8-bit, 16-bit and
// float samples in both data orders are in ownwarprun.h), the cubic weight
// table, source positions along a row with grouped reciprocals, and the 1-bit
// kernels.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/owncpu.h"
#include "warp/ownwarp.h"
#include "warp/ownwarprun.h"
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
  static const std::array<VekWarpTables, VEK_CPU_LEVELS> kTables =
      ownBuildLevelTables<VekWarpTables>(
          ownScalarTables(),
          {nullptr, VEK_SSE2_SCALAR_FILL(ownFillWarpTablesSse2), nullptr});
  return ownTableForLevel(kTables);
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
