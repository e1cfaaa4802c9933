// The tables of the row kernels of blur-and-decimate at every dispatch
// level, the scalar level from the kernels of owndextscalar.h.
#include "filter/owndextrow.h"

#include <array>

#include "filter/owndextscalar.h"
#include "frame/owncpu.h"

namespace {

// Row kernels are picked by table lookup: the scalar entries here seed the per-level tables, which
// are built once and then handed out by reference. Entries are positional and must follow the enum
// order of the header, so direct[VEK_DEXT_SUMS_32][VEK_DEXT_TAKE_LINEAR3] is ownDirectRow<int32_t,
// 3, true>. The third sums class repeats the uint16 kernels because the scalar code adds in 32
// bits and gains nothing from short sums. In the pair rows the last template argument selects
// sliding, not linear.
constexpr VekDextRowTable kScalarDextRows = {
    {ownPrefixRow<uint16_t>, ownPrefixRow<int32_t>},
    {ownTakeRow<3, false>, ownTakeRow<4, false>, ownTakeRow<3, true>,
     ownTakeRow<4, true>},
    {{ownDirectRow<uint16_t, 3, false>, ownDirectRow<uint16_t, 4, false>,
      ownDirectRow<uint16_t, 3, true>, ownDirectRow<uint16_t, 4, true>},
     {ownDirectRow<int32_t, 3, false>, ownDirectRow<int32_t, 4, false>,
      ownDirectRow<int32_t, 3, true>, ownDirectRow<int32_t, 4, true>},
     {ownDirectRow<uint16_t, 3, false>, ownDirectRow<uint16_t, 4, false>,
      ownDirectRow<uint16_t, 3, true>, ownDirectRow<uint16_t, 4, true>}},
    {{ownSlideRow<uint16_t, 3, false>, ownSlideRow<uint16_t, 4, false>,
      ownSlideRow<uint16_t, 3, true>, ownSlideRow<uint16_t, 4, true>},
     {ownSlideRow<int32_t, 3, false>, ownSlideRow<int32_t, 4, false>,
      ownSlideRow<int32_t, 3, true>, ownSlideRow<int32_t, 4, true>},
     {ownSlideRow<uint16_t, 3, false>, ownSlideRow<uint16_t, 4, false>,
      ownSlideRow<uint16_t, 3, true>, ownSlideRow<uint16_t, 4, true>}},
    {{ownPairRow<uint16_t, 3, false>, ownPairRow<uint16_t, 4, false>},
     {ownPairRow<int32_t, 3, false>, ownPairRow<int32_t, 4, false>},
     {ownPairRow<uint16_t, 3, false>, ownPairRow<uint16_t, 4, false>}},
    {{ownPairRow<uint16_t, 3, true>, ownPairRow<uint16_t, 4, true>},
     {ownPairRow<int32_t, 3, true>, ownPairRow<int32_t, 4, true>},
     {ownPairRow<uint16_t, 3, true>, ownPairRow<uint16_t, 4, true>}},
    {ownPutNearest8, ownPutLinear8}};

// The function-local static is built on the first call, and later calls, from other threads too,
// get the same finished array. Level 0 has no fill function.
const std::array<VekDextRowTable, VEK_CPU_LEVELS> &ownDextRowTables() {
  static const std::array<VekDextRowTable, VEK_CPU_LEVELS> tables =
      ownBuildLevelTables(kScalarDextRows,
                          {nullptr, VEK_SSE2_FILL(ownFillDextRowsSse2),
                           VEK_AVX2_FILL(ownFillDextRowsAvx2)});
  return tables;
}

}  // namespace

const VekDextRowTable &ownDextRows() {
  return ownTableForLevel(ownDextRowTables());
}

// The level indexes the array unchecked, so it must lie in 0 .. VEK_CPU_LEVELS - 1.
const VekDextRowTable &ownDextRowsAt(int level) {
  return ownDextRowTables()[level];
}
