// vekZoom's checks and reports through vekResize, the routing of vekResize,
// and the cases whose results are known by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "models/zoom.h"
#include "support/images.h"
#include "support/reports.h"

namespace {

class ZoomFront : public ReportsTest {};

const ExpectedReport kBacktrace = {VEK_STS_BACKTRACE, "vekResize", "vekresiz",
                                   ""};

// The checks of the interpolation, the depths, the data orders and the
// factors report and go on, in their order; the gate then ends the call
// before anything is written, and vekResize adds its backtrace.
TEST_F(ZoomFront, ArgumentFaultsAreAllReportedInOrder) {
  OwnedImage src({VEK_DEPTH_8S, 1, VEK_DATA_ORDER_PLANE, 6, 6});
  OwnedImage dst({VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 6, 6});
  fillSamples(dst.get(), 9);
  const std::vector<unsigned char> before = dst.bytes();
  vekResize(src.get(), dst.get(), 0, 1, 1, -1, 9);
  expectReports(
      reports(),
      {{VEK_STS_BAD_ARG, "vekZoom", "vekZoom",
        "interpolate != VEK_INTER_NN && interpolate != VEK_INTER_LINEAR && "
        "interpolate != VEK_INTER_CUBIC"},
       {VEK_STS_BAD_ARG, "vekZoom", "vekZoom",
        "srcImage->depth != dstImage->depth"},
       {VEK_STS_BAD_ARG, "vekZoom", "vekZoom",
        "srcImage->depth != VEK_DEPTH_1U && srcImage->depth != VEK_DEPTH_8U "
        "&& srcImage->depth != VEK_DEPTH_16U && srcImage->depth != "
        "VEK_DEPTH_32F"},
       {VEK_STS_BAD_ARG, "vekZoom", "vekZoom",
        "srcImage->dataOrder != dstImage->dataOrder"},
       {VEK_STS_BAD_ARG, "vekZoom", "vekZoom", "xDst <= 0 || xSrc <= 0"},
       {VEK_STS_BAD_ARG, "vekZoom", "vekZoom", "yDst <= 0 || ySrc <= 0"},
       kBacktrace});
  EXPECT_EQ(dst.bytes(), before);
}

TEST_F(ZoomFront, HeaderFaultsEndTheCallAtOnce) {
  OwnedImage image({VEK_DEPTH_8U, 1, 0, 4, 4});
  OwnedImage bad({VEK_DEPTH_8U, 1, 0, 4, 4});
  bad->dataAlign = 3;
  vekResize(nullptr, image.get(), 0, 0, 0, 0, 9);
  expectReports(reports(),
                {{VEK_BAD_HEADER_NULL, "vekZoom", "vekZoom", "Incorrect Image"},
                 kBacktrace});
  reset();
  vekResize(image.get(), bad.get(), 1, 1, 1, 1, VEK_INTER_NN);
  expectReports(
      reports(),
      {{VEK_BAD_ALIGN, "vekZoom", "vekZoom", "Incorrect Image"}, kBacktrace});
}

// A stored negative status from an earlier call closes the gate too.
TEST_F(ZoomFront, EarlierFaultClosesTheGate) {
  OwnedImage src = gridImage(4, 4);
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 8, 8});
  ownSetStatus(VEK_STS_NO_MEM);
  vekResize(src.get(), dst.get(), 2, 1, 2, 1, VEK_INTER_NN);
  expectReports(reports(), {kBacktrace});
  EXPECT_EQ(dst.bytes(), zeroBytes(dst.get()));
}

TEST_F(ZoomFront, RefusesInPlaceAndChannelMismatch) {
  OwnedImage image({VEK_DEPTH_8U, 3, 0, 6, 6});
  vekResize(image.get(), image.get(), 1, 1, 1, 1, VEK_INTER_LINEAR);
  expectReports(reports(), {{VEK_STS_BAD_ARG, "vekZoom", "vekZoom",
                             "This function isn`t in-plase function"},
                            kBacktrace});
  reset();
  OwnedImage src({VEK_DEPTH_8U, 3, 0, 6, 6});
  fillSamples(src.get(), 200);
  src.setRoi(2, 0, 0, 6, 6);
  vekResize(src.get(), image.get(), 1, 1, 1, 1, VEK_INTER_NN);
  expectReports(reports(), {{VEK_STS_ERROR, "vekZoom", "vekZoom",
                             "srcImage COI != dstImage COI"},
                            kBacktrace});
  EXPECT_EQ(image.bytes(), zeroBytes(image.get()));
}

// Nothing to do: no report, nothing written, vekResize returns 0.
TEST_F(ZoomFront, SilentReturns) {
  OwnedImage src = gridImage(6, 6);
  OwnedImage alpha({VEK_DEPTH_8U, 1, 0, 6, 6, 4, 1});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 6, 6});
  EXPECT_EQ(vekResize(src.get(), alpha.get(), 1, 1, 1, 1, VEK_INTER_NN), 0);
  EXPECT_EQ(vekResize(alpha.get(), dst.get(), 1, 1, 1, 1, VEK_INTER_NN), 0);
  src.setRoi(0, 6, 0, 2, 2);
  EXPECT_EQ(vekResize(src.get(), dst.get(), 1, 1, 1, 1, VEK_INTER_NN), 0);
  src->roi = nullptr;
  dst.setRoi(0, 0, 6, 2, 2);
  EXPECT_EQ(vekResize(src.get(), dst.get(), 1, 1, 1, 1, VEK_INTER_NN), 0);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(dst.bytes(), zeroBytes(dst.get()));
  EXPECT_EQ(alpha.bytes(), zeroBytes(alpha.get()));
}

TEST_F(ZoomFront, ResizeRoutesByInterpolation) {
  OwnedImage src = gridImage(6, 6);
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 4, 4});
  // Super-sampling only shrinks: the factor check is vekResize's own.
  EXPECT_EQ(vekResize(src.get(), dst.get(), 3, 2, 1, 1, VEK_INTER_SUPER), 0);
  expectReports(reports(), {{VEK_STS_BAD_ARG, "vekResize", "vekresiz",
                             "(xDst > xSrc || yDst > ySrc)"}});
  reset();
  // Super-sampling with xDst 0 passes that check and goes to the
  // decimation, which reports it; the backtrace follows.
  vekResize(src.get(), dst.get(), 0, 2, 1, 2, VEK_INTER_SUPER);
  ASSERT_GE(reports().size(), 2u);
  EXPECT_EQ(reports().front().file, "vekdecim");
  EXPECT_EQ(reports().back().funcName, "vekResize");
  EXPECT_EQ(reports().back().status, VEK_STS_BACKTRACE);
  reset();
  // Valid super-sampling is the decimation's, result for result.
  OwnedImage viaResize({VEK_DEPTH_8U, 1, 0, 3, 2});
  OwnedImage viaDecimate({VEK_DEPTH_8U, 1, 0, 3, 2});
  EXPECT_EQ(vekResize(src.get(), viaResize.get(), 1, 2, 1, 3, VEK_INTER_SUPER),
            0);
  vekDecimate(src.get(), viaDecimate.get(), 1, 2, 1, 3, VEK_INTER_SUPER);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(viaResize.bytes(), viaDecimate.bytes());
  EXPECT_NE(viaResize.bytes(), zeroBytes(viaResize.get()));
  // One zoom pass handles an enlarged x and a shrunk y.
  OwnedImage wide({VEK_DEPTH_8U, 1, 0, 9, 3});
  EXPECT_EQ(vekResize(src.get(), wide.get(), 3, 2, 1, 2, VEK_INTER_LINEAR), 0);
  EXPECT_TRUE(reports().empty());
  OwnedImage expected({VEK_DEPTH_8U, 1, 0, 9, 3});
  model::zoom(src.get(), expected.get(), {3, 2, 1, 2}, VEK_INTER_LINEAR);
  EXPECT_EQ(firstDifference(expected.bytes(), wide.bytes()), "");
}

// One row of samples zoomed horizontally by xDst / xSrc with yDst = ySrc.
std::vector<double> zoomRow(int depth, const std::vector<double> &row, int rows,
                            int xDst, int xSrc, int width, int interpolate) {
  const int n = static_cast<int>(row.size());
  OwnedImage src({depth, 1, 0, n, rows});
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < n; ++x) setSampleValue(src.get(), x, y, 0, row[x]);
  }
  OwnedImage dst({depth, 1, 0, width, rows});
  vekResize(src.get(), dst.get(), xDst, xSrc, 1, 1, interpolate);
  std::vector<double> out;
  for (int x = 0; x < width; ++x)
    out.push_back(sampleValue(dst.get(), x, 0, 0));
  return out;
}

// A column whose value the case leaves open.
constexpr double kAny = -1e9;

struct RowCase {
  const char *name;
  int depth;
  std::vector<double> row;
  int rows;
  int xDst;
  int xSrc;
  int interpolate;
  std::vector<double> expected;
};

TEST_F(ZoomFront, RowsKnownByHand) {
  const RowCase cases[] = {
      // 2 columns to 3: map 0.5 with start 0.5, indices 0, 1, 1.
      {"nearest 2 to 3",
       VEK_DEPTH_8U,
       {10, 20},
       2,
       3,
       2,
       VEK_INTER_NN,
       {10, 20, 20}},
      // The last column lands on the last source column by the edge rule.
      {"linear 2 to 3",
       VEK_DEPTH_8U,
       {0, 90},
       2,
       3,
       2,
       VEK_INTER_LINEAR,
       {0, 45, 90}},
      // (8192 x 255) >> 8 = 8160, (16384 x 8160) >> 20 = 127: truncated.
      {"linear half way 8-bit",
       VEK_DEPTH_8U,
       {0, 255},
       2,
       3,
       2,
       VEK_INTER_LINEAR,
       {0, 127, 255}},
      {"linear half way 16-bit",
       VEK_DEPTH_16U,
       {0, 65535},
       2,
       3,
       2,
       VEK_INTER_LINEAR,
       {0, 32767, 65535}},
      {"linear half way float",
       VEK_DEPTH_32F,
       {0, 255},
       2,
       3,
       2,
       VEK_INTER_LINEAR,
       {0, 127.5, 255}},
      // Column 3 samples 0, 0, 255, 255 at t = 0.5: 127.5 floors to 127.
      {"cubic 8-bit middle",
       VEK_DEPTH_8U,
       {0, 0, 255, 255},
       4,
       7,
       4,
       VEK_INTER_CUBIC,
       {0, kAny, kAny, 127, kAny, kAny, 255}},
      // Column 1 lies half way between the first two columns: the window is
      // shifted right and the fraction is -0.5.
      {"cubic float first interval",
       VEK_DEPTH_32F,
       {0, 0, 255, 255},
       4,
       7,
       4,
       VEK_INTER_CUBIC,
       {0, -63.75, kAny, 127.5, kAny, kAny, 255}},
  };
  for (const RowCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> out =
        zoomRow(c.depth, c.row, c.rows, c.xDst, c.xSrc,
                static_cast<int>(c.expected.size()), c.interpolate);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      if (c.expected[i] != kAny) {
        EXPECT_DOUBLE_EQ(out[i], c.expected[i]) << "column " << i;
      }
    }
  }
  EXPECT_TRUE(reports().empty());
}

// Enlarging by 2 / 1 with nearest neighbour is exact: each source pixel
// becomes a 2 x 2 block.
TEST_F(ZoomFront, NearestDoublingMakesBlocks) {
  OwnedImage src = gridImage(2, 2);
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 4, 4});
  vekResize(src.get(), dst.get(), 2, 1, 2, 1, VEK_INTER_NN);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(sampleBits(dst.get(), x, y, 0),
                sampleBits(src.get(), x / 2, y / 2, 0));
    }
  }
}

// Sources too small for the interpolation asked fall back: cubic on a
// 3-pixel-wide image is linear, anything on a 1-bit image is nearest.
TEST_F(ZoomFront, SmallSourcesFallBack) {
  OwnedImage src = gridImage(3, 5);
  OwnedImage cubic({VEK_DEPTH_8U, 1, 0, 7, 9});
  OwnedImage linear({VEK_DEPTH_8U, 1, 0, 7, 9});
  vekResize(src.get(), cubic.get(), 7, 3, 9, 5, VEK_INTER_CUBIC);
  vekResize(src.get(), linear.get(), 7, 3, 9, 5, VEK_INTER_LINEAR);
  EXPECT_EQ(cubic.bytes(), linear.bytes());
  OwnedImage bits({VEK_DEPTH_1U, 1, 0, 9, 5});
  std::mt19937 rng(3);
  fillRandom(bits.get(), rng);
  OwnedImage viaLinear({VEK_DEPTH_1U, 1, 0, 14, 8});
  OwnedImage viaNearest({VEK_DEPTH_1U, 1, 0, 14, 8});
  vekResize(bits.get(), viaLinear.get(), 3, 2, 3, 2, VEK_INTER_LINEAR);
  vekResize(bits.get(), viaNearest.get(), 3, 2, 3, 2, VEK_INTER_NN);
  EXPECT_EQ(viaLinear.bytes(), viaNearest.bytes());
  EXPECT_TRUE(reports().empty());
}

// A destination mask passes bit (mask ROI xOffset + i) of each mask row,
// the most significant bit first; a mask of zeros passes nothing.
TEST_F(ZoomFront, DestinationMaskSelectsPixels) {
  OwnedImage src = gridImage(4, 4);
  fillSamples(src.get(), 50);
  OwnedImage mask({VEK_DEPTH_1U, 1, 0, 16, 4});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 8, 4});
  dst->maskImage = mask.get();
  for (int interpolate : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
    vekResize(src.get(), dst.get(), 2, 1, 1, 1, interpolate);
    EXPECT_EQ(dst.bytes(), zeroBytes(dst.get()));
  }
  mask.setRoi(0, 3, 0, 8, 4);
  mask->imageData[0] = 0x10;
  vekResize(src.get(), dst.get(), 2, 1, 1, 1, VEK_INTER_LINEAR);
  std::vector<uint32_t> expected(32, 0);
  expected[0] = 50;
  EXPECT_EQ(samplesOf(dst.get()), expected);
}

// A linear fraction is never negative, even where the tolerance of the floor
// puts the index above the position: column 161 of 1920 columns zoomed by
// 57 / 17 samples one source column, not a blend that overflows.
TEST_F(ZoomFront, LinearWeightsStayInRange) {
  for (int depth : {VEK_DEPTH_8U, VEK_DEPTH_16U}) {
    SCOPED_TRACE(depth);
    const double high = depth == VEK_DEPTH_8U ? 255 : 65535;
    std::vector<double> row(1920);
    for (int x = 0; x < 1920; ++x) row[x] = x % 2 == 0 ? high : 0;
    const int width = 1920 * 57 / 17;
    const std::vector<double> out =
        zoomRow(depth, row, 2, 57, 17, width, VEK_INTER_LINEAR);
    OwnedImage src({depth, 1, 0, 1920, 2});
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 1920; ++x) setSampleValue(src.get(), x, y, 0, row[x]);
    }
    OwnedImage expected({depth, 1, 0, width, 2});
    model::zoom(src.get(), expected.get(), {57, 17, 1, 1}, VEK_INTER_LINEAR);
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(out[x], sampleValue(expected.get(), x, 0, 0)) << "column " << x;
    }
    // The position of column 161 floors to a column just above it.
    EXPECT_EQ(out[161], sampleValue(src.get(), 48, 0, 0));
  }
}

// Enlarging 10 x into a 5-wide area reads source mask column 0 only; the
// mask is brought to size by the same factor, so every pixel under a set
// bit is written and no pixel under an unset or unwritten one.
TEST_F(ZoomFront, SourceMaskFollowsTheFactor) {
  OwnedImage src = gridImage(20, 20);
  OwnedImage mask({VEK_DEPTH_1U, 1, 0, 20, 20});
  for (int y = 0; y < 20; ++y) mask->imageData[y * mask->widthStep] = '\x80';
  src->maskImage = mask.get();
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 12, 12});
  fillSamples(dst.get(), 7);
  dst.setRoi(0, 2, 2, 5, 5);
  OwnedImage expected = OwnedImage::copyOf(dst.get());
  vekResize(src.get(), dst.get(), 10, 1, 10, 1, VEK_INTER_NN);
  for (int y = 2; y < 7; ++y) {
    for (int x = 2; x < 7; ++x) setSampleBits(expected.get(), x, y, 0, 0);
  }
  EXPECT_EQ(firstDifference(expected.bytes(), dst.bytes()), "");
  EXPECT_TRUE(reports().empty());
}

// A mask is read as it is, as the copy and the blur read it: the own masks
// of the source's and the destination's masks, here all clear, change
// nothing.
TEST_F(ZoomFront, MasksOwnMasksPlayNoPart) {
  std::mt19937 rng(15);
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 10, 10});
  fillRandom(src.get(), rng);
  OwnedImage srcMask({VEK_DEPTH_1U, 1, 0, 10, 10});
  OwnedImage dstMask({VEK_DEPTH_1U, 1, 0, 20, 20});
  fillRandom(srcMask.get(), rng);
  fillRandom(dstMask.get(), rng);
  OwnedImage clear({VEK_DEPTH_1U, 1, 0, 20, 20});
  OwnedImage plain({VEK_DEPTH_8U, 1, 0, 20, 20});
  src->maskImage = srcMask.get();
  plain->maskImage = dstMask.get();
  OwnedImage dst = OwnedImage::copyOf(plain.get());
  dst->maskImage = dstMask.get();
  vekResize(src.get(), plain.get(), 2, 1, 2, 1, VEK_INTER_NN);
  srcMask->maskImage = clear.get();
  dstMask->maskImage = clear.get();
  vekResize(src.get(), dst.get(), 2, 1, 2, 1, VEK_INTER_NN);
  EXPECT_EQ(firstDifference(plain.bytes(), dst.bytes()), "");
  EXPECT_TRUE(reports().empty());
}

// A one-column, one-row region at the image's first column and row: the
// linear pair slides inside the image and the result is the pixel itself.
TEST_F(ZoomFront, OnePixelRegionAtTheCorner) {
  OwnedImage src = gridImage(5, 5);
  src.setRoi(0, 0, 0, 1, 1);
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 3, 3});
  vekResize(src.get(), dst.get(), 3, 1, 3, 1, VEK_INTER_LINEAR);
  EXPECT_EQ(samplesOf(dst.get()), std::vector<uint32_t>(9, 0));
  src.setRoi(0, 4, 4, 1, 1);
  vekResize(src.get(), dst.get(), 3, 1, 3, 1, VEK_INTER_LINEAR);
  EXPECT_EQ(samplesOf(dst.get()), std::vector<uint32_t>(9, 16 * 4 + 4));
  EXPECT_TRUE(reports().empty());
}

// Sizes from huge factors do not fit an int: they saturate, and the call
// samples source column 0 for every column.
TEST_F(ZoomFront, HugeFactorsSaturate) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 4000, 2});
  for (int x = 0; x < 4000; ++x) setSampleBits(src.get(), x, 0, 0, x % 200 + 1);
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 8, 1});
  vekResize(src.get(), dst.get(), 600000, 1, 1, 1, VEK_INTER_NN);
  EXPECT_EQ(samplesOf(dst.get()), std::vector<uint32_t>(8, 1));
  EXPECT_TRUE(reports().empty());
}

// Tables that do not fit an int are refused with a report, before anything
// is allocated or written.
TEST_F(ZoomFront, ScratchTooLargeIsReported) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 4000, 2});
  char pixels[4] = {1, 2, 3, 4};
  VekImage huge = hugeHeader(VEK_DEPTH_8U, pixels);
  vekResize(src.get(), &huge, 600000, 1, 1, 1, VEK_INTER_NN);
  expectReports(reports(),
                {{VEK_STS_NO_MEM, "vekZoom", "vekZoom", "Allocation failure"},
                 kBacktrace});
  EXPECT_EQ(std::string(pixels, 4), std::string("\x01\x02\x03\x04", 4));
}

}  // namespace
