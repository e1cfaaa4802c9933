// The dispatch level and the tables built per level.
#include <gtest/gtest.h>

#include "frame/owncpu.h"

namespace {

// Builds tables level by level from a base value and a list of fill functions, then lowers and
// restores the dispatch level that the rest of the test process shares.
struct Table {
  int a;
  int b;
};

void fillSse2(Table *table) { table->a = 20; }
void fillAvx2(Table *table) { table->b = 30; }

TEST(CpuDispatch, EachLevelOverridesOnlyItsEntriesOverTheLevelBelow) {
  const auto tables =
      ownBuildLevelTables<Table>({1, 2}, {nullptr, fillSse2, fillAvx2});
  EXPECT_EQ(tables[VEK_CPU_SCALAR].a, 1);
  EXPECT_EQ(tables[VEK_CPU_SCALAR].b, 2);
  EXPECT_EQ(tables[VEK_CPU_SSE2].a, 20);
  EXPECT_EQ(tables[VEK_CPU_SSE2].b, 2);
  EXPECT_EQ(tables[VEK_CPU_AVX2].a, 20);
  EXPECT_EQ(tables[VEK_CPU_AVX2].b, 30);
  // A null entry changes nothing, so AVX2 builds on the scalar values: a stays 1 and b becomes 30.
  const auto withoutSse2 =
      ownBuildLevelTables<Table>({1, 2}, {nullptr, nullptr, fillAvx2});
  EXPECT_EQ(withoutSse2[VEK_CPU_AVX2].a, 1);
  EXPECT_EQ(withoutSse2[VEK_CPU_AVX2].b, 30);
}

TEST(CpuDispatch, ALimitLowersTheLevelButNeverRaisesIt) {
  const int suiteLevel = ownCpuLevel();
  const int detected = ownDetectCpuLevel();
  ownLimitCpuLevel(VEK_CPU_SCALAR);
  EXPECT_EQ(ownCpuLevel(), VEK_CPU_SCALAR);
  ownLimitCpuLevel(VEK_CPU_LEVELS + 5);
  EXPECT_EQ(ownCpuLevel(), detected);
  // The level on entry may already be limited, so that one is put back, not the detected one.
  ownLimitCpuLevel(suiteLevel);
  EXPECT_EQ(ownCpuLevel(), suiteLevel);
}

}  // namespace
