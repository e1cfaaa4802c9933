// The row kernels of blur-and-decimate at every dispatch level against the
// scalar ones. Prefix rows: every lane count the vector kernels take and
// beyond, row lengths around the vector widths, sums that wrap 32 bits, and
// rows that end at a guard page.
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
    for (int pixels : {0, 1, 2, 3, 5, 8, 11, 16, 37, 64, 97, 300}) {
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

// The box sums of pixels with all lanes kept: random offsets into a prefix
// row, boxes of every width up to 40 columns, weights 0 .. 255, values and
// prefixes that wrap 32 bits; the slack past the rows at a guard page.
TEST(DecimateBlurLevels, TakeRowsMatchTheScalarKernel) {
  std::mt19937 rng(9);
  struct Kind {
    int take;
    int lanes;
  };
  for (const Kind k :
       {Kind{VEK_DEXT_TAKE_NEAREST3, 3}, Kind{VEK_DEXT_TAKE_NEAREST4, 4},
        Kind{VEK_DEXT_TAKE_LINEAR3, 3}, Kind{VEK_DEXT_TAKE_LINEAR4, 4}}) {
    for (const int count : {0, 1, 2, 7, 30}) {
      const int box = (1 + static_cast<int>(rng() % 40)) * k.lanes;
      const int span = 60 * k.lanes + box + VEK_DEXT_TAKE_SLACK + k.lanes;
      SCOPED_TRACE("kind " + std::to_string(k.take) + " count " +
                   std::to_string(count));
      GuardedBytes prefixBytes(sizeof(uint32_t) * span);
      auto *prefix = reinterpret_cast<uint32_t *>(prefixBytes.data());
      for (int i = 0; i < span; ++i) prefix[i] = rng();
      std::vector<int> offsets(count);
      std::vector<uint8_t> weights(count);
      for (int i = 0; i < count; ++i) {
        offsets[i] = static_cast<int>(rng() % 60) * k.lanes;
        weights[i] = static_cast<uint8_t>(rng());
      }
      const size_t valueBytes =
          sizeof(int32_t) * (count * k.lanes + VEK_DEXT_TAKE_SLACK);
      std::vector<int32_t> expected(valueBytes / 4, 0);
      ownDextRowsAt(VEK_CPU_SCALAR)
          .take[k.take](prefix, offsets.data(), weights.data(), count, box,
                        expected.data());
      for (int level = 1; level < VEK_CPU_LEVELS; ++level) {
        GuardedBytes out(valueBytes);
        std::memset(out.data(), 0, out.size());
        ownDextRowsAt(level).take[k.take](
            prefix, offsets.data(), weights.data(), count, box,
            reinterpret_cast<int32_t *>(out.data()));
        EXPECT_EQ(std::memcmp(out.data(), expected.data(),
                              sizeof(int32_t) * count * k.lanes),
                  0)
            << "level " << level;
      }
    }
  }
}

// 8-bit samples of nearest neighbour (sums below 2^23) and of small linear
// boxes (horizontal mixes below 256 x 127 x 255), multipliers of 128 .. 256
// and their shifts, run lengths around the vector widths.
TEST(DecimateBlurLevels, EightBitPutsMatchTheScalarKernel) {
  std::mt19937 rng(10);
  for (const int put : {VEK_DEXT_PUT_NEAREST8, VEK_DEXT_PUT_LINEAR8}) {
    for (const int count : {0, 1, 7, 8, 9, 31, 100}) {
      SCOPED_TRACE("put " + std::to_string(put) + " count " +
                   std::to_string(count));
      const int64_t limit = put == VEK_DEXT_PUT_NEAREST8 ? 1 << 23 : 8290000;
      std::vector<int32_t> upper(count);
      std::vector<int32_t> lower(count);
      for (int k = 0; k < count; ++k) {
        upper[k] = static_cast<int32_t>(rng() % limit);
        lower[k] = static_cast<int32_t>(rng() % limit);
      }
      const int wy = static_cast<int>(rng() % 256);
      const auto m = static_cast<uint32_t>(128 + rng() % 129);
      // The shift that brings the largest result to at most 255.
      const int shift = put == VEK_DEXT_PUT_NEAREST8 ? 23 : 21;
      std::vector<uint8_t> expected(count + 1);
      ownDextRowsAt(VEK_CPU_SCALAR)
          .put[put](upper.data(), lower.data(), count, wy, m, shift,
                    expected.data());
      for (int level = 1; level < VEK_CPU_LEVELS; ++level) {
        GuardedBytes out(static_cast<size_t>(count) + 1);
        ownDextRowsAt(level).put[put](upper.data(), lower.data(), count, wy, m,
                                      shift,
                                      reinterpret_cast<uint8_t *>(out.data()));
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), count), 0)
            << "level " << level;
      }
    }
  }
}

}  // namespace
