// vekDecimate with tiled images: the pieces of a tiled destination, the tile
// calls, and the faults of tiles that cannot be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/decimate.h"
#include "support/images.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

class DecimTiled : public ReportsTest {};

// 8 x 8 tiles and a region from (5, 3): the first tile column takes 3
// pixels of each row, the first tile row 5 rows, and the tiles are visited
// row by row, each got for writing and released once.
TEST_F(DecimTiled, PiecesOfATiledDestination) {
  std::mt19937 rng(3);
  Subject src({VEK_DEPTH_8U, 1, 0, 40, 40}, rng);
  Subject dst({VEK_DEPTH_8U, 1, 0, 24, 24}, rng);
  fillSamples(src.picture().get(), 200);
  fillSamples(dst.picture().get(), 0);
  dst.picture().setRoi(0, 5, 3, 12, 10);
  dst.tile(8, 8);
  ASSERT_EQ(vekDecimate(src.header(), dst.header(), 1, 2, 1, 2, VEK_INTER_NN),
            1);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(dst.protocolFaults(), "");
  dst.gather();
  auto written = [&](int x0, int y0) {
    int count = 0;
    for (int y = y0; y < y0 + 8; ++y) {
      for (int x = x0; x < x0 + 8; ++x) {
        count += sampleBits(dst.picture().get(), x, y, 0) == 200;
      }
    }
    return count;
  };
  EXPECT_EQ(written(0, 0), 3 * 5);
  EXPECT_EQ(written(8, 0), 8 * 5);
  EXPECT_EQ(written(16, 0), 1 * 5);
  EXPECT_EQ(written(0, 8), 3 * 5);
  EXPECT_EQ(written(8, 8), 8 * 5);
  std::vector<std::pair<int, int>> gets;
  for (const TileHost::Call &call : dst.host()->calls()) {
    if (call.mode == VEK_GET_TILE_TO_WRITE) {
      gets.push_back({call.xIndex, call.yIndex});
    }
  }
  const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 0},
                                                     {0, 1}, {1, 1}, {2, 1}};
  EXPECT_EQ(gets, expected);
}

// Tiled source and destination with the same content as untiled images:
// positions carried across tile rows and columns give the same pixels as
// one untiled call.
TEST_F(DecimTiled, TiledAndUntiledAgree) {
  std::mt19937 rng(9);
  for (int interpolate = 0; interpolate < 4; ++interpolate) {
    SCOPED_TRACE(interpolate);
    Subject src({VEK_DEPTH_16U, 3, 1, 45, 37}, rng);
    Subject dst({VEK_DEPTH_16U, 3, 1, 30, 30}, rng);
    Subject plain({VEK_DEPTH_16U, 3, 1, 30, 30}, rng);
    plain.picture().setBytes(dst.picture().bytes());
    src.picture().setRoi(0, 3, 2, 40, 33);
    dst.picture().setRoi(0, 5, 3, 24, 25);
    plain.picture().setRoi(0, 5, 3, 24, 25);
    const std::vector<unsigned char> before = dst.picture().bytes();
    ASSERT_EQ(
        vekDecimate(src.header(), plain.header(), 3, 5, 5, 7, interpolate), 1);
    src.tile(8, 16);
    dst.tile(16, 8);
    ASSERT_EQ(vekDecimate(src.header(), dst.header(), 3, 5, 5, 7, interpolate),
              1);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(src.protocolFaults() + dst.protocolFaults(), "");
    dst.gather();
    const std::vector<unsigned char> tiled = dst.picture().bytes();
    const std::vector<unsigned char> untiled = plain.picture().bytes();
    ASSERT_EQ(tiled.size(), untiled.size());
    for (size_t i = 0; i + 1 < tiled.size(); i += 2) {
      const int a = tiled[i] | tiled[i + 1] << 8;
      const int b = untiled[i] | untiled[i + 1] << 8;
      // Float positions relative to tiles stray by about 1e-6 pixels; on
      // 16-bit samples that moves a value by up to about 0.1, so a
      // truncation may land on the next integer.
      EXPECT_LE(std::abs(a - b), interpolate == VEK_INTER_NN ? 0 : 2) << i;
    }
    EXPECT_NE(dst.picture().bytes(), before);
  }
}

// Long axes: every piece samples where the untiled call does, its positions
// worked out from the call's start rather than carried from piece to piece
// in float, which strayed by pixels over thousands of tiles (and read past
// a 1-bit source tile), and over a few hundred pixels by enough to move a
// value by several steps.
TEST_F(DecimTiled, LongAxesSampleWhereUntiledDoes) {
  struct Case {
    Format format;
    int srcTileWidth, srcTileHeight;  // 0 for untiled
    int dstTileWidth, dstTileHeight;
    model::DecimFactors f;
    double tolerance;
  };
  const Case cases[] = {
      {{VEK_DEPTH_1U, 1, 0, 17, 65536}, 32, 16, 0, 0, {5, 8, 17, 57, 0}, 0},
      {{VEK_DEPTH_8U, 1, 0, 8, 65536}, 0, 0, 8, 8, {1, 2, 17, 57, 0}, 0},
      {{VEK_DEPTH_16U, 3, 0, 255, 12}, 8, 32, 0, 0, {17, 57, 3, 7, 2}, 1},
      {{VEK_DEPTH_32F, 3, 0, 255, 23}, 0, 0, 16, 16, {6, 8, 1, 1, 2}, 1e-3},
      // A tile row starting two rows from the bottom: the cubic window
      // moves back a row there, and still reads what the untiled call does.
      {{VEK_DEPTH_32F, 3, 0, 255, 23}, 0, 0, 16, 16, {6, 10, 3, 4, 2}, 1e-3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.format.depth << " " << c.format.width
                                    << " x " << c.format.height);
    std::mt19937 rng(11);
    Subject src(c.format, rng);
    Subject dst(c.format, rng);
    Subject plain(c.format, rng);
    // Samples at both ends of the range, so that a position astray by a
    // little moves a value by as much as it can.
    VekImage *picture = src.picture().get();
    const double high = c.format.depth == VEK_DEPTH_32F   ? 100000
                        : c.format.depth == VEK_DEPTH_16U ? 65535
                                                          : 255;
    for (int y = 0; y < picture->height && c.format.depth != VEK_DEPTH_1U;
         ++y) {
      for (int x = 0; x < picture->width; ++x) {
        for (int ch = 0; ch < picture->nChannels; ++ch)
          setSampleValue(picture, x, y, ch, rng() % 2 == 0 ? 0 : high);
      }
    }
    plain.picture().setBytes(dst.picture().bytes());
    const model::DecimFactors &f = c.f;
    ASSERT_EQ(vekDecimate(src.header(), plain.header(), f.xDst, f.xSrc, f.yDst,
                          f.ySrc, f.interpolate),
              1);
    if (c.srcTileWidth != 0) src.tile(c.srcTileWidth, c.srcTileHeight);
    if (c.dstTileWidth != 0) dst.tile(c.dstTileWidth, c.dstTileHeight);
    ASSERT_EQ(vekDecimate(src.header(), dst.header(), f.xDst, f.xSrc, f.yDst,
                          f.ySrc, f.interpolate),
              1);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(src.protocolFaults() + dst.protocolFaults(), "");
    dst.gather();
    const VekImage *tiled = dst.picture().get();
    const VekImage *untiled = plain.picture().get();
    int differing = 0;
    for (int y = 0; y < tiled->height; ++y) {
      for (int x = 0; x < tiled->width; ++x) {
        for (int ch = 0; ch < tiled->nChannels; ++ch) {
          const double a = sampleValue(tiled, x, y, ch);
          const double b = sampleValue(untiled, x, y, ch);
          differing +=
              std::abs(a - b) > c.tolerance * std::max(1.0, std::abs(b));
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// A source tile that cannot be had ends the call with result 0 and one
// report; the destination tile being written goes back to the host first.
TEST_F(DecimTiled, SourceTileFault) {
  std::mt19937 rng(4);
  for (int interpolate = 0; interpolate < 4; ++interpolate) {
    SCOPED_TRACE(interpolate);
    reset();
    Subject src({VEK_DEPTH_8U, 1, 0, 40, 40}, rng);
    Subject dst({VEK_DEPTH_8U, 1, 0, 24, 24}, rng);
    src.tile(8, 8);
    dst.tile(8, 8);
    src.host()->failTile(1, 2);
    EXPECT_EQ(vekDecimate(src.header(), dst.header(), 2, 3, 2, 3, interpolate),
              0);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].status, VEK_STS_INTERNAL);
    EXPECT_EQ(reports()[0].funcName, "vekDecimate");
    EXPECT_EQ(reports()[0].context, "srcImage->tileInfo->callBack crash");
    EXPECT_EQ(reports()[0].file, "vekdecim");
    EXPECT_EQ(src.protocolFaults() + dst.protocolFaults(), "");
  }
}

// A destination tile that cannot be had for writing: result 0, one report;
// the tiles before it stay written.
TEST_F(DecimTiled, DestinationTileFault) {
  std::mt19937 rng(6);
  Subject src({VEK_DEPTH_8U, 1, 0, 40, 40}, rng);
  Subject dst({VEK_DEPTH_8U, 1, 0, 24, 24}, rng);
  fillSamples(src.picture().get(), 9);
  fillSamples(dst.picture().get(), 0);
  dst.tile(8, 8);
  dst.host()->failTile(1, 0);
  EXPECT_EQ(vekDecimate(src.header(), dst.header(), 1, 2, 1, 2, VEK_INTER_NN),
            0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_INTERNAL);
  EXPECT_EQ(reports()[0].funcName, "vekDecimate");
  EXPECT_EQ(reports()[0].context, "dstImage->tileInfo->callBack crash");
  EXPECT_EQ(dst.protocolFaults(), "");
  dst.gather();
  EXPECT_EQ(sampleBits(dst.picture().get(), 7, 7, 0), 9u);
  EXPECT_EQ(sampleBits(dst.picture().get(), 8, 0, 0), 0u);
}

// Cubic windows move one pixel back at the source's far edge. A destination
// tile starting there must get its source from the tile that holds that
// pixel: with every source tile right after an inaccessible page, reading
// before one faults. The result is the model's, as untiled.
TEST_F(DecimTiled, CubicWindowAtTheFarEdgeStaysInItsBlock) {
  struct Case {
    int srcWidth, srcHeight, tileWidth, tileHeight;
    int dstWidth, dstHeight;
    model::DecimFactors f;
  };
  const Case cases[] = {
      {11, 12, 8, 32, 24, 4, {5, 6, 1, 5, VEK_INTER_CUBIC}},   // across
      {12, 11, 32, 8, 4, 24, {1, 5, 5, 6, VEK_INTER_CUBIC}},   // down
      {11, 11, 8, 8, 24, 24, {5, 6, 5, 6, VEK_INTER_CUBIC}},   // both
      {11, 12, 8, 32, 24, 4, {5, 6, 1, 1, VEK_INTER_CUBIC}},   // along x only
      {12, 11, 32, 8, 4, 24, {1, 1, 5, 6, VEK_INTER_CUBIC}}};  // along y only
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.srcWidth << " x " << c.srcHeight);
    std::mt19937 rng(5);
    Subject src({VEK_DEPTH_32F, 3, 0, c.srcWidth, c.srcHeight}, rng);
    Subject dst({VEK_DEPTH_32F, 3, 0, c.dstWidth, c.dstHeight}, rng);
    fillRandomBounded(src.picture().get(), rng, 1000);
    fillSamples(dst.picture().get(), 0);
    const OwnedImage before = OwnedImage::copyOf(dst.picture().get());
    src.tile(c.tileWidth, c.tileHeight, TileHost::Placement::kAfterGuard);
    dst.tile(8, 8, TileHost::Placement::kAfterGuard);
    ASSERT_EQ(vekDecimate(src.header(), dst.header(), c.f.xDst, c.f.xSrc,
                          c.f.yDst, c.f.ySrc, c.f.interpolate),
              1);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(src.protocolFaults() + dst.protocolFaults(), "");
    dst.gather();
    EXPECT_EQ(model::checkDecimated(src.picture().get(), before.get(),
                                    dst.picture().get(), c.f, 2000),
              "");
  }
}

// Super-sampling factors near INT_MAX on a tiled source: the margins are
// worked out without overflow and the result is the model's.
TEST_F(DecimTiled, SuperFactorsNearIntMax) {
  const model::DecimFactors cases[] = {
      {INT_MAX - 1, INT_MAX, 1, 12, VEK_INTER_SUPER},
      {1, 1, 1 << 30, 1 << 30, VEK_INTER_SUPER}};
  for (const model::DecimFactors &f : cases) {
    SCOPED_TRACE(f.xDst);
    std::mt19937 rng(3);
    Subject src({VEK_DEPTH_8U, 1, 0, 24, 12}, rng);
    Subject dst({VEK_DEPTH_8U, 1, 0, 24, 12}, rng);
    const OwnedImage before = OwnedImage::copyOf(dst.picture().get());
    src.tile(16, 16);
    EXPECT_EQ(vekDecimate(src.header(), dst.header(), f.xDst, f.xSrc, f.yDst,
                          f.ySrc, f.interpolate),
              1);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(src.protocolFaults(), "");
    EXPECT_EQ(model::checkDecimated(src.picture().get(), before.get(),
                                    dst.picture().get(), f, 255),
              "");
  }
}

// Super-sampling by more than a tile's size samples the nearest pixel.
TEST_F(DecimTiled, SuperBoxWiderThanATile) {
  std::mt19937 rng(2);
  Subject src({VEK_DEPTH_8U, 1, 0, 64, 16}, rng);
  Subject dst({VEK_DEPTH_8U, 1, 0, 8, 8}, rng);
  const OwnedImage before = OwnedImage::copyOf(dst.picture().get());
  src.tile(8, 8);
  ASSERT_EQ(
      vekDecimate(src.header(), dst.header(), 1, 9, 1, 2, VEK_INTER_SUPER), 1);
  // As nearest neighbour from (0.5, 0) untiled.
  const model::DecimFactors f = {1, 9, 1, 2, VEK_INTER_NN};
  EXPECT_EQ(model::checkDecimated(src.picture().get(), before.get(),
                                  dst.picture().get(), f),
            "");
}

}  // namespace
