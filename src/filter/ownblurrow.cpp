// The tables of the box blur's row kernels at every dispatch level, the
// scalar level from the kernels of ownblurscalar.h, and the choice of class.
#include "filter/ownblurrow.h"

#include <array>
#include <bit>
#include <climits>
#include <cstring>

#include "filter/ownblurscalar.h"
#include "frame/owncpu.h"
#include "frame/ownframe.h"

namespace {

constexpr VekBlurRowTable kScalarRows = {{
    ownScalarRowKernels<VekBit, int32_t>(),
    ownScalarRowKernels<uint8_t, uint16_t>(),
    ownScalarRowKernels<uint8_t, int32_t>(),
    ownScalarRowKernels<uint8_t, int64_t>(),
    ownScalarRowKernels<int8_t, int32_t>(),
    ownScalarRowKernels<int8_t, int64_t>(),
    ownScalarRowKernels<uint16_t, int32_t>(),
    ownScalarRowKernels<uint16_t, int64_t>(),
    ownScalarRowKernels<int16_t, int32_t>(),
    ownScalarRowKernels<int16_t, int64_t>(),
    ownScalarRowKernels<int32_t, float>(),
    ownScalarRowKernels<float, float>(),
}};

const std::array<VekBlurRowTable, VEK_CPU_LEVELS> &ownBlurRowTables() {
  static const std::array<VekBlurRowTable, VEK_CPU_LEVELS> tables =
      ownBuildLevelTables(kScalarRows,
                          {nullptr, VEK_SSE2_FILL(ownFillBlurRowsSse2),
                           VEK_AVX2_FILL(ownFillBlurRowsAvx2)});
  return tables;
}

// Integer column sums: 16 bits for 8-bit samples up to 128 rows, so that
// two sums differ by less than 2^15, then 32 bits wherever nRows + 1 samples
// cannot overflow them (the sum of a column plus its entering sample), 64 bits
// for taller boxes.
int ownIntegerRowClass(int64_t largest, int nRows, int narrow, int wide) {
  if ((int64_t{nRows} + 1) * largest <= INT32_MAX) return narrow;
  return wide;
}

}  // namespace

int ownBlurRowClass(int depth, int nRows) {
  switch (depth) {
    case VEK_DEPTH_1U:
      return VEK_BLUR_ROWS_1U;
    case VEK_DEPTH_8U:
      if (nRows <= 128) return VEK_BLUR_ROWS_8U16;
      return ownIntegerRowClass(UINT8_MAX, nRows, VEK_BLUR_ROWS_8U32,
                                VEK_BLUR_ROWS_8U64);
    case VEK_DEPTH_8S:
      return ownIntegerRowClass(-INT8_MIN, nRows, VEK_BLUR_ROWS_8S32,
                                VEK_BLUR_ROWS_8S64);
    case VEK_DEPTH_16U:
      return ownIntegerRowClass(UINT16_MAX, nRows, VEK_BLUR_ROWS_16U32,
                                VEK_BLUR_ROWS_16U64);
    case VEK_DEPTH_16S:
      return ownIntegerRowClass(-INT16_MIN, nRows, VEK_BLUR_ROWS_16S32,
                                VEK_BLUR_ROWS_16S64);
    case VEK_DEPTH_32S:
      return VEK_BLUR_ROWS_32S;
    case VEK_DEPTH_32F:
      return VEK_BLUR_ROWS_32F;
    default:
      return -1;
  }
}

const VekBlurRowKernels &ownBlurRowKernels(int rowClass) {
  return ownTableForLevel(ownBlurRowTables()).classes[rowClass];
}

const VekBlurRowKernels &ownBlurRowKernelsAt(int level, int rowClass) {
  return ownBlurRowTables()[level].classes[rowClass];
}

VekBlurFraction ownBlurFraction(float inv) {
  uint32_t bits;
  std::memcpy(&bits, &inv, sizeof bits);
  const int exponent = static_cast<int>(bits >> 23);
  return {(bits & 0x7FFFFFu) | 0x800000u, 150 - exponent};
}

VekBlurMulHigh ownBlurMulHigh(float inv, int area, int maxSum) {
  VekBlurMulHigh form{};
  form.bias = static_cast<double>(inv) * area < 1.0 ? 1 : 0;
  // The largest t with ceil(2^t / area) <= 65535, that is 2^t <= 65535 area.
  const uint64_t limit = uint64_t{UINT16_MAX} * static_cast<uint64_t>(area);
  const int t = std::bit_width(limit) - 1;
  if (t < 16) return form;
  const int64_t multiplier = ((int64_t{1} << t) + area - 1) / area;
  const int64_t excess = multiplier * area - (int64_t{1} << t);
  form.multiplier = static_cast<uint16_t>(multiplier);
  form.shift = t - 16;
  form.exact =
      maxSum <= UINT16_MAX && (maxSum - form.bias) * excess < (int64_t{1} << t);
  return form;
}

VekBlurScales ownBlurScales(float inv, int nCols, int nRows) {
  VekBlurScales scales{};
  scales.fraction = ownBlurFraction(inv);
  const int64_t area = int64_t{nCols} * nRows;
  if (area * UINT8_MAX <= UINT16_MAX) {
    scales.mulHigh8 = ownBlurMulHigh(inv, static_cast<int>(area),
                                     static_cast<int>(area * UINT8_MAX));
  }
  return scales;
}
