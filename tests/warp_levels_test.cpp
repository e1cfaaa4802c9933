// Every dispatch level gives the scalar warp's bytes, over the cases that
// send groups of pixels down the vector path and back to the scalar one:
// clipped positions, the last source rows, planar and pixel-order sources,
// channels of interest and alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "frame/owncpu.h"
#include "support/images.h"
#include "support/random.h"

namespace {

class WarpLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    suiteLevel_ = ownCpuLevel();
    if (suiteLevel_ == VEK_CPU_SCALAR) {
      GTEST_SKIP() << "the scalar kernels are the reference";
    }
  }
  void TearDown() override { ownLimitCpuLevel(suiteLevel_); }
  int suiteLevel_ = 0;
};

struct LevelCase {
  int channels;
  int alpha;
  int order;
  int coi;
};

TEST_F(WarpLevels, EveryLevelGivesTheScalarBytes) {
  const LevelCase cases[] = {{1, 0, 0, 0}, {3, 0, 0, 0}, {4, 4, 0, 0},
                             {3, 0, 0, 2}, {3, 0, 1, 0}, {3, 0, 1, 3},
                             {2, 0, 0, 0}};
  std::mt19937 rng(31);
  for (const LevelCase &c : cases) {
    for (int trial = 0; trial < 6; ++trial) {
      OwnedImage src({VEK_DEPTH_8U, c.channels, c.order, pick(rng, 20, 70),
                      pick(rng, 12, 50), 4, c.alpha});
      OwnedImage dst({VEK_DEPTH_8U, c.channels, c.order, pick(rng, 20, 70),
                      pick(rng, 12, 50), 4, c.alpha});
      fillRandom(src.get(), rng);
      fillRandom(dst.get(), rng);
      if (c.coi != 0) {
        src.setRoi(c.coi, 0, 0, src->width, src->height);
        dst.setRoi(c.coi, 0, 0, dst->width, dst->height);
      }
      // Quadrangles reaching past the source on some trials, so that
      // clipped groups and the last rows are met.
      const double reach = trial % 2 == 0 ? 0.9 : 1.15;
      const double w = src->width * reach, h = src->height * reach;
      double quad[4][2] = {{pick(rng, 0, 3) + 0.37, pick(rng, 0, 3) + 0.21},
                           {w - 0.6, 1.3},
                           {w - 2.4, h - 0.45},
                           {0.8, h - 1.7}};
      for (int job = 0; job < 6; ++job) {
        const int warpFlag = job % 2;
        const int inter = job / 2;
        SCOPED_TRACE("channels " + std::to_string(c.channels) + " order " +
                     std::to_string(c.order) + " coi " + std::to_string(c.coi) +
                     " flag " + std::to_string(warpFlag) + " inter " +
                     std::to_string(inter));
        OwnedImage scalar = OwnedImage::copyOf(dst.get());
        ownLimitCpuLevel(VEK_CPU_SCALAR);
        vekWarpPerspectiveQ(src.get(), scalar.get(), quad, warpFlag, inter);
        for (int level = VEK_CPU_SSE2; level <= suiteLevel_; ++level) {
          OwnedImage vector = OwnedImage::copyOf(dst.get());
          ownLimitCpuLevel(level);
          vekWarpPerspectiveQ(src.get(), vector.get(), quad, warpFlag, inter);
          EXPECT_EQ(firstDifference(scalar.bytes(), vector.bytes()), "")
              << "level " << level;
        }
      }
    }
  }
}

}  // namespace
