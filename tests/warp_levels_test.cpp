// Every dispatch level gives the scalar warp's bytes, over the cases that
// send groups of pixels down the vector path and back to the scalar one:
// clipped positions, the last source rows, planar and pixel-order sources,
// channels of interest and alpha; and the level's row kernels give the
// scalar rows' bits on memory that ends at an inaccessible page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/owncpu.h"
#include "support/guarded.h"
#include "support/images.h"
#include "support/random.h"
#include "warp/ownwarp.h"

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
  // The kernels run as the warp runs them: double arithmetic rounded to
  // double on x87.
  OwnDoubleRounding doubleRounding_;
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

// Positions at every phase of a group and run lengths around the vector
// body, for matrices whose groups take one division and ones whose
// denominators leave the normal range (a division per pixel), the buffer
// ending at the guard page.
TEST_F(WarpLevels, PerspectiveRowsGiveTheScalarBits) {
  const double matrices[][9] = {
      {0.98, -0.17, 95.3, 0.17, 0.98, -160.1, 2e-5, -1.5e-5, 1.01},
      {1.25, 0.5, 3.5, 0.75, -0.25, -2.0, 0.013, 0.002, 0.9},
      {-0.7, 1.3, 0.2, 2.1, 0.4, -7.5, -0.031, 0.017, 0.35},
      {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1e-160, 0.0, 1e-160},
      {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1e160, 0.0, 1e160},
      {2.0, 1.0, 0.5, 1.0, 3.0, 0.0, -0.25, 0.0, 4.0}};
  ownLimitCpuLevel(VEK_CPU_SCALAR);
  const VekWarpRowTable &scalar = ownWarpRowTable();
  for (int level = VEK_CPU_SSE2; level <= suiteLevel_; ++level) {
    ownLimitCpuLevel(level);
    const VekWarpRowTable &rows = ownWarpRowTable();
    for (const auto &m : matrices) {
      for (int x0 = -9; x0 < 9; ++x0) {
        for (int n = 0; n <= 70; n += n < 20 ? 1 : 7) {
          const int y = x0 * 3 + 5;
          std::vector<double> expected(2 * n);
          scalar.perspective(expected.data(), n, m, x0, y);
          const size_t bytes = 2 * n * sizeof(double);
          GuardedBytes actual(std::max<size_t>(bytes, 1));
          double *buffer =
              reinterpret_cast<double *>(actual.data() + actual.size() - bytes);
          rows.perspective(buffer, n, m, x0, y);
          // An empty vector's data may be null, which memcmp must not get.
          ASSERT_TRUE(n == 0 ||
                      std::memcmp(expected.data(), buffer, bytes) == 0)
              << "level " << level << " m[6] " << m[6] << " x0 " << x0 << " n "
              << n;
        }
      }
    }
  }
}

// A source laid out as the samplers read it, its last sample just before
// the guard page.
struct RowLayout {
  int channels;     // processed channels
  int pixelStride;  // samples per pixel, 1 for planes
  int planes;       // planes of the planar layout, else 1
};

struct GuardedSource {
  GuardedSource(const RowLayout &l, int width, int height, std::mt19937 &rng)
      : rowStep(width * l.pixelStride),
        planeBytes(height * rowStep),
        bytes(static_cast<size_t>(l.planes) * planeBytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes.data()[i] = static_cast<char>(rng());
  }
  int rowStep;
  int planeBytes;
  GuardedBytes bytes;
};

// Positions over the source and beyond it, on its last rows and columns,
// and now and then not a number or far out.
double randomPosition(std::mt19937 &rng, int min, int max) {
  switch (pick(rng, 0, 9)) {
    case 0:
      return max - pick(rng, 0, 1) * 0.25;
    case 1:
      return min + pick(rng, -1, 1) * 0.5;
    case 2:
      return pick(rng, 0, 1) == 0 ? std::numeric_limits<double>::quiet_NaN()
                                  : pick(rng, -1, 1) * 3e9;
    default:
      return std::uniform_real_distribution<double>(min - 1.5, max + 1.5)(rng);
  }
}

// The nearest, linear and cubic runs of each level against the scalar runs
// over sources whose last row ends at the guard page, into destinations
// that end there too: contiguous pixels of 1, 3 and 4 channels, 3 of 4
// (alpha left alone), 1 of 3, 2 channels, planes.
TEST_F(WarpLevels, SampleRowsGiveTheScalarBytes) {
  const RowLayout layouts[] = {{1, 1, 1}, {3, 3, 1}, {4, 4, 1}, {3, 4, 1},
                               {1, 3, 1}, {2, 2, 1}, {3, 1, 3}};
  std::mt19937 rng(5);
  ownLimitCpuLevel(VEK_CPU_SCALAR);
  const VekWarpRowTable scalar = ownWarpRowTable();
  for (int level = VEK_CPU_SSE2; level <= suiteLevel_; ++level) {
    ownLimitCpuLevel(level);
    const VekWarpRowTable &rows = ownWarpRowTable();
    const VekWarpRow8u scalarRuns[] = {scalar.nearest8u, scalar.linear8u,
                                       scalar.cubic8u};
    const VekWarpRow8u levelRuns[] = {rows.nearest8u, rows.linear8u,
                                      rows.cubic8u};
    for (const RowLayout &l : layouts) {
      for (int trial = 0; trial < 40; ++trial) {
        const int width = pick(rng, 1, 12), height = pick(rng, 1, 9);
        GuardedSource src(l, width, height, rng);
        const int minX = pick(rng, 0, 3), minY = pick(rng, 0, 3);
        const VekWarpSource source{src.bytes.data(),
                                   src.rowStep,
                                   l.pixelStride,
                                   l.planes > 1 ? src.planeBytes : 1,
                                   minX,
                                   minY,
                                   minX + width - 1,
                                   minY + height - 1};
        const int n = pick(rng, 0, 40);
        std::vector<double> xs(n), ys(n);
        for (int k = 0; k < n; ++k) {
          xs[k] = randomPosition(rng, source.minX, source.maxX);
          ys[k] = randomPosition(rng, source.minY, source.maxY);
        }
        const bool planar = l.planes > 1;
        const intptr_t dstStep = planar ? 1 : l.pixelStride;
        const intptr_t dstChannelStep = planar ? n : 1;
        const size_t dstBytes =
            planar ? size_t(l.planes) * n : size_t(n) * l.pixelStride;
        const double clip[4] = {minX + 0.5, minY - 0.5, minX + width - 0.75,
                                minY + height - 1.0};
        for (int inter = 0; inter < 3; ++inter) {
          // Linear needs two samples along each axis, cubic four.
          const int least = inter == 0 ? 1 : inter == 1 ? 2 : 4;
          if (width < least || height < least) continue;
          const bool clipped = trial % 3 == 0;
          std::vector<char> expected(dstBytes);
          for (char &c : expected) c = static_cast<char>(rng());
          GuardedBytes guarded(std::max<size_t>(dstBytes, 1));
          char *actual = guarded.data() + guarded.size() - dstBytes;
          std::copy(expected.begin(), expected.end(), actual);
          scalarRuns[inter](&source, xs.data(), ys.data(), n, expected.data(),
                            dstStep, dstChannelStep, l.channels,
                            clipped ? clip : nullptr);
          levelRuns[inter](&source, xs.data(), ys.data(), n, actual, dstStep,
                           dstChannelStep, l.channels,
                           clipped ? clip : nullptr);
          ASSERT_TRUE(std::equal(expected.begin(), expected.end(), actual))
              << "level " << level << " inter " << inter << " channels "
              << l.channels << " of " << l.pixelStride << " planes " << l.planes
              << " " << width << " x " << height << " n " << n << " clipped "
              << clipped;
        }
      }
    }
  }
}

}  // namespace
