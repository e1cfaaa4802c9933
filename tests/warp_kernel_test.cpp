// The warp kernels' sampling rules at chosen positions, the cubic weight
// table, the row positions, and the edge blending.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/images.h"
#include "support/reports.h"
#include "warp/ownwarp.h"

namespace {

class WarpKernel : public ReportsTest {};

TEST_F(WarpKernel, CubicTableEntries) {
  struct Entry {
    int i;
    int w0;
    int w1;
  } entries[] = {{0, 16384, 0},      {256, 5120, 15360}, {512, 0, 16384},
                 {768, -1024, 9216}, {1024, 0, 0},       {1536, 0, 0}};
  for (const Entry &e : entries) {
    EXPECT_EQ(ownCubicTable8u[e.i].w0, e.w0) << e.i;
    EXPECT_EQ(ownCubicTable8u[e.i].w1, e.w1) << e.i;
  }
}

// The vector cubic kernels multiply weights and the sums of block rows
// ((sum of w s) >> 8 over samples of 0..255) as 16-bit values: every entry's
// weights and every such sum fit 16 bits.
TEST_F(WarpKernel, CubicWeightsAndRowSumsFitSixteenBits) {
  for (int i = 0; i <= 1536; ++i) {
    const int w[4] = {ownCubicTable8u[i].w0, ownCubicTable8u[i].w1,
                      ownCubicTable8u[1536 - i].w1,
                      ownCubicTable8u[1536 - i].w0};
    int positive = 0, negative = 0;
    for (int v : w) {
      ASSERT_GE(v, -32768) << i;
      ASSERT_LE(v, 32767) << i;
      (v > 0 ? positive : negative) += v;
    }
    EXPECT_LE((255 * positive) >> 8, 32767) << i;
    EXPECT_GE((255 * negative) >> 8, -32768) << i;
  }
}

// Grouped reciprocals agree with one division per pixel in the last bits,
// and a pixel's position is the same bits whichever run it lies in: runs
// shorter and longer than a group, starting at every phase of one.
TEST_F(WarpKernel, RowPositionsMatchDivisionWhereverARunStarts) {
  const double m[9] = {1.25, 0.5, 3.5, 0.75, -0.25, -2.0, 0.013, 0.002, 0.9};
  const int y = 7;
  std::vector<double> whole(2 * 40);
  ownWarpRowTable().perspective(whole.data(), 20, m, 0, y);
  for (int x = 0; x < 20; ++x) {
    const double den = m[6] * x + m[7] * y + m[8];
    EXPECT_NEAR(whole[x], (m[0] * x + m[1] * y + m[2]) / den, 1e-13) << x;
    EXPECT_NEAR(whole[20 + x], (m[3] * x + m[4] * y + m[5]) / den, 1e-13);
  }
  std::vector<double> part(2 * 20);
  for (int x0 = 0; x0 < 8; ++x0) {
    for (int n = 0; x0 + n <= 20; ++n) {
      ownWarpRowTable().perspective(part.data(), n, m, x0, y);
      for (int k = 0; k < n; ++k) {
        ASSERT_EQ(part[k], whole[x0 + k]) << x0 << " " << n << " " << k;
        ASSERT_EQ(part[n + k], whole[20 + x0 + k]) << x0 << " " << n;
      }
    }
  }
}

// A one-pixel rectangle kernel call sampling at (x, y) from an image of one
// row of the given samples repeated over four rows.
double sampleOne(int depth, const std::vector<double> &row, double x, double y,
                 int inter, bool clip = false) {
  const int width = static_cast<int>(row.size());
  OwnedImage src({depth, 1, 0, width, 4});
  OwnedImage dst({depth, 1, 0, 1, 1});
  setSampleValue(dst.get(), 0, 0, 0, 77);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < width; ++c) setSampleValue(src.get(), c, r, 0, row[c]);
  double buffer[2];
  VekWarpArgs a{};
  a.src = src->imageData;
  a.dst = dst->imageData;
  a.srcRowStep = src->widthStep;
  a.dstRowStep = dst->widthStep;
  a.srcChannelStride = 1;
  a.dstChannelStride = 1;
  a.channels = 1;
  a.width = 1;
  a.height = 1;
  a.left = 0;
  a.top = 0;
  a.right = width - 1;
  a.bottom = 3;
  const double m[9] = {0, 0, x, 0, 0, y, 0, 0, 1};
  std::copy(m, m + 9, a.m);
  a.maxX = width - 1;
  a.maxY = 3;
  a.inter = inter;
  a.buffer = buffer;
  const VekWarpChoice choice = ownChooseWarpKernel(
      depth, false, clip ? VEK_WARP_RECT_CLIP : VEK_WARP_RECT);
  a.rows = choice.rows;
  choice.kernel(&a);
  return sampleValue(dst.get(), 0, 0, 0);
}

TEST_F(WarpKernel, LinearAtTheLastColumns) {
  const std::vector<double> row = {0, 0, 10, 20};
  EXPECT_EQ(sampleOne(VEK_DEPTH_8U, row, 3.0, 1.0, 1), 20);
  EXPECT_EQ(sampleOne(VEK_DEPTH_8U, row, 2.5, 1.0, 1), 15);
  EXPECT_EQ(sampleOne(VEK_DEPTH_16U, row, 3.0, 1.0, 1), 20);
  EXPECT_EQ(sampleOne(VEK_DEPTH_16U, row, 2.5, 1.0, 1), 15);
  EXPECT_EQ(sampleOne(VEK_DEPTH_32F, row, 2.75, 1.0, 1), 17.5);
}

TEST_F(WarpKernel, NearestRoundsHalvesToEven) {
  const std::vector<double> row = {0, 1, 2, 3, 4, 5};
  for (int depth : {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32F}) {
    EXPECT_EQ(sampleOne(depth, row, 2.5, 1.0, 0), 2);
    EXPECT_EQ(sampleOne(depth, row, 3.5, 1.0, 0), 4);
  }
}

// On a sample the cubic gives the sample itself; near an edge of high
// contrast integer depths clamp the overshoot and float keeps it.
TEST_F(WarpKernel, CubicOnSamplesAndOvershoots) {
  const std::vector<double> row = {7, 9, 30, 11, 5, 2};
  for (int depth : {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32F}) {
    for (double x : {0.0, 1.0, 2.0, 3.0, 5.0}) {
      EXPECT_EQ(sampleOne(depth, row, x, 1.0, 2), row[int(x)])
          << depth << " " << x;
    }
  }
  const std::vector<double> high = {0, 0, 0, 255, 255, 255};
  EXPECT_EQ(sampleOne(VEK_DEPTH_8U, high, 3.4, 1.0, 2), 255);
  EXPECT_EQ(sampleOne(VEK_DEPTH_8U, high, 1.5, 1.0, 2), 0);
  const std::vector<double> high16 = {0, 0, 0, 65535, 65535, 65535};
  EXPECT_EQ(sampleOne(VEK_DEPTH_16U, high16, 3.4, 1.0, 2), 65535);
  EXPECT_EQ(sampleOne(VEK_DEPTH_16U, high16, 1.5, 1.0, 2), 0);
  EXPECT_GT(sampleOne(VEK_DEPTH_32F, high, 3.4, 1.0, 2), 255.0);
  EXPECT_LT(sampleOne(VEK_DEPTH_32F, high, 1.5, 1.0, 2), 0.0);
  // Within one column of the left edge the block starts at column 0 and the
  // offset from it is below 1: the cubic through samples 0..3 at 0.5.
  const std::vector<double> ramp = {0, 16, 64, 144, 0, 0};  // 16 x^2
  EXPECT_NEAR(sampleOne(VEK_DEPTH_32F, ramp, 0.5, 1.0, 2), 4.0, 1e-6);
}

// The clipped kernels keep the old value of a pixel whose source position
// lies just outside the source rectangle.
TEST_F(WarpKernel, ClippedKernelsSkipPositionsOutside) {
  const std::vector<double> row = {50, 60, 70};
  EXPECT_EQ(sampleOne(VEK_DEPTH_8U, row, -1e-9, 1.0, 1, true), 77);
  EXPECT_EQ(sampleOne(VEK_DEPTH_8U, row, 0.0, 1.0, 1, true), 50);
  EXPECT_EQ(sampleOne(VEK_DEPTH_8U, row, 2.0 + 1e-9, 1.0, 1, true), 77);
}

// A 1-bit warp samples the nearest bit whatever the interpolation.
TEST_F(WarpKernel, BitWarpIsNearest) {
  std::mt19937 rng(8);
  OwnedImage src({VEK_DEPTH_1U, 1, 0, 37, 21});
  fillRandom(src.get(), rng);
  double quad[4][2] = {{3.3, 1.2}, {30.1, 2.7}, {33.4, 19.6}, {1.9, 17.2}};
  for (int warpFlag = 0; warpFlag < 2; ++warpFlag) {
    OwnedImage cubic({VEK_DEPTH_1U, 1, 0, 37, 21});
    OwnedImage nearest({VEK_DEPTH_1U, 1, 0, 37, 21});
    cubic.setRoi(0, 3, 2, 30, 17);
    nearest.setRoi(0, 3, 2, 30, 17);
    vekWarpPerspectiveQ(src.get(), cubic.get(), quad, warpFlag, 2);
    vekWarpPerspectiveQ(src.get(), nearest.get(), quad, warpFlag, 0);
    EXPECT_EQ(cubic.bytes(), nearest.bytes());
    EXPECT_NE(cubic.bytes(), zeroBytes(cubic.get()));
  }
  EXPECT_TRUE(reports().empty());
}

// Edge blending: along the edge (10, 10)-(20, 15) the pixel above each
// column takes the pixel below it in the measure of the edge's distance.
TEST_F(WarpKernel, SmoothingBlendsAcrossSlantedEdges) {
  OwnedImage image({VEK_DEPTH_8U, 1, 0, 32, 36});
  fillSamples(image.get(), 100);
  setSampleBits(image.get(), 11, 10, 0, 13);
  setSampleBits(image.get(), 11, 11, 0, 20);
  setSampleBits(image.get(), 12, 10, 0, 50);
  setSampleBits(image.get(), 12, 11, 0, 60);
  const std::vector<unsigned char> before = image.bytes();
  double quad[4][2] = {{10, 10}, {20, 15}, {20, 30}, {10, 30}};
  ownSmoothQuadEdges(image.get(), quad, 0, 0, 31, 35, 1);
  // (13 + 20) / 2 = 16.5, rounded to even.
  EXPECT_EQ(sampleBits(image.get(), 11, 10, 0), 16u);
  EXPECT_EQ(sampleBits(image.get(), 11, 11, 0), 20u);
  // yv = 11 at column 12: nothing happens.
  EXPECT_EQ(sampleBits(image.get(), 12, 10, 0), 50u);
  // Every other pixel keeps its value: the other pairs along the edge hold
  // equal values, and the other edges run along rows and columns.
  std::vector<unsigned char> expected = before;
  expected[static_cast<size_t>(10) * image->widthStep + 11] = 16;
  EXPECT_EQ(image.bytes(), expected);
}

TEST_F(WarpKernel, SmoothingLeavesSomeImagesAlone) {
  double rect[4][2] = {{2, 3}, {20, 3}, {20, 15}, {2, 15}};
  double slanted[4][2] = {{2, 3}, {20, 5}, {18, 15}, {3, 13}};
  OwnedImage gray({VEK_DEPTH_8U, 1, 0, 24, 18});
  std::mt19937 rng(2);
  fillRandom(gray.get(), rng);
  std::vector<unsigned char> before = gray.bytes();
  ownSmoothQuadEdges(gray.get(), rect, 0, 0, 23, 17, 1);
  EXPECT_EQ(gray.bytes(), before);

  OwnedImage bits({VEK_DEPTH_1U, 1, 0, 24, 18});
  fillRandom(bits.get(), rng);
  before = bits.bytes();
  ownSmoothQuadEdges(bits.get(), slanted, 0, 0, 23, 17, 1);
  EXPECT_EQ(bits.bytes(), before);

  OwnedImage alpha({VEK_DEPTH_8U, 1, 0, 24, 18, 4, 1});
  fillRandom(alpha.get(), rng);
  before = alpha.bytes();
  ownSmoothQuadEdges(alpha.get(), slanted, 0, 0, 23, 17, 1);
  EXPECT_EQ(alpha.bytes(), before);

  // Pixels outside the rectangle are never touched.
  fillRandom(gray.get(), rng);
  before = gray.bytes();
  ownSmoothQuadEdges(gray.get(), slanted, 5, 5, 15, 12, 1);
  for (int y = 0; y < 18; ++y) {
    for (int x = 0; x < 24; ++x) {
      if (x >= 5 && x <= 15 && y >= 5 && y <= 12) continue;
      EXPECT_EQ(sampleBits(gray.get(), x, y, 0),
                before[static_cast<size_t>(y) * gray->widthStep + x]);
    }
  }
}

}  // namespace
