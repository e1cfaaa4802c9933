// The prefix rows of blur-and-decimate at every dispatch level against the
// scalar kernel: every lane count the vector kernels take and beyond, row
// lengths around the vector widths, sums that wrap 32 bits, and rows that
// end at a guard page.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filter/owndextrow.h"
#include "frame/owncpu.h"
#include "support/guarded.h"

namespace {

template <typename Column>
void checkClass(int prefixClass, std::mt19937 &rng) {
  for (int lanes = 1; lanes <= 9; ++lanes) {
    for (int pixels : {0, 1, 2, 3, 5, 8, 11, 16, 37}) {
      const int total = pixels * lanes;
      SCOPED_TRACE("lanes " + std::to_string(lanes) + " total " +
                   std::to_string(total));
      GuardedBytes sums(sizeof(Column) * (total + 1));
      Column *c = reinterpret_cast<Column *>(sums.data() + sizeof(Column));
      for (int i = 0; i < total; ++i) {
        c[i] = static_cast<Column>(rng());
      }
      std::vector<uint32_t> expected(total + lanes, 7);
      ownDextRowsAt(VEK_CPU_SCALAR)
          .prefix[prefixClass](c, expected.data(), total, lanes);
      for (int level = 1; level < VEK_CPU_LEVELS; ++level) {
        GuardedBytes out(sizeof(uint32_t) * (total + lanes));
        std::memset(out.data(), 0x5A, out.size());
        ownDextRowsAt(level).prefix[prefixClass](
            c, reinterpret_cast<uint32_t *>(out.data()), total, lanes);
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size()), 0)
            << "level " << level;
      }
    }
  }
}

TEST(DecimateBlurLevels, PrefixRowsMatchTheScalarKernel) {
  std::mt19937 rng(8);
  checkClass<uint16_t>(VEK_DEXT_PREFIX_16, rng);
  checkClass<int32_t>(VEK_DEXT_PREFIX_32, rng);
}

}  // namespace
