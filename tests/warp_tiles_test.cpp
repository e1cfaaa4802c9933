// Warps of tiled images: parts along the destination's tiles or 128 x 128
// blocks, each from its fetched source rectangle, giving the pixels of the
// untiled warp; the tile protocol kept on every path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/images.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

class WarpTiles : public ReportsTest {};

enum Tiling { kDst = 1, kSrc = 2, kBoth = 3 };

struct Scene {
  Format srcFormat;
  Format dstFormat;
  VekROI srcRoi;  // width 0: none
  VekROI dstRoi;
  double quad[4][2];
};

// The first sample whose bits differ between two destinations, as a
// message. Float samples that are both not a number count as equal: the
// payload that arithmetic on two such operands keeps is the compiler's.
std::string firstSampleDifference(const VekImage *expected,
                                  const VekImage *actual) {
  for (int y = 0; y < expected->height; ++y) {
    for (int x = 0; x < expected->width; ++x) {
      for (int c = 0; c < expected->nChannels; ++c) {
        const uint32_t want = sampleBits(expected, x, y, c);
        const uint32_t got = sampleBits(actual, x, y, c);
        if (want == got) continue;
        if (expected->depth == VEK_DEPTH_32F &&
            std::isnan(sampleValue(expected, x, y, c)) &&
            std::isnan(sampleValue(actual, x, y, c))) {
          continue;
        }
        return "at " + std::to_string(x) + "," + std::to_string(y) +
               " channel " + std::to_string(c) + ": expected bits " +
               std::to_string(want) + ", got " + std::to_string(got);
      }
    }
  }
  return "";
}

// How a warp is called: the quadrangle, or a matrix through the matrix
// warp.
struct Entry {
  bool matrix;
  double coeffs[3][3];
};

constexpr Entry kByQuad{false, {}};

// The scene warped untiled and with the chosen images tiled; the two
// destinations must agree bit for bit and the host see a clean protocol.
void expectSameAsUntiled(const Scene &scene, int tiling, int tileWidth,
                         int tileHeight, int warpFlag, int interpolate,
                         uint32_t seed, const Entry &entry = kByQuad) {
  std::mt19937 rng(seed);
  Subject src(scene.srcFormat, rng);
  Subject dst(scene.dstFormat, rng);
  if (scene.srcRoi.width > 0) src.picture().setRoi(scene.srcRoi);
  if (scene.dstRoi.width > 0) dst.picture().setRoi(scene.dstRoi);
  OwnedImage plainDst = OwnedImage::copyOf(dst.picture().get());
  const auto warp = [&](VekImage *from, VekImage *to) {
    double quad[4][2];
    double coeffs[3][3];
    std::memcpy(quad, scene.quad, sizeof quad);
    std::memcpy(coeffs, entry.coeffs, sizeof coeffs);
    if (entry.matrix) {
      vekWarpPerspective(from, to, coeffs, warpFlag, interpolate);
    } else {
      vekWarpPerspectiveQ(from, to, quad, warpFlag, interpolate);
    }
  };
  warp(src.picture().get(), plainDst.get());
  if ((tiling & kSrc) != 0) src.tile(tileWidth, tileHeight);
  if ((tiling & kDst) != 0) dst.tile(tileWidth, tileHeight);
  warp(src.header(), dst.header());
  dst.gather();
  EXPECT_EQ(firstSampleDifference(plainDst.get(), dst.picture().get()), "");
  EXPECT_EQ(src.protocolFaults() + dst.protocolFaults(), "");
}

void expectSameAsUntiled(const Scene &scene, int tiling, int tileSize,
                         int warpFlag, int interpolate, uint32_t seed) {
  expectSameAsUntiled(scene, tiling, tileSize, tileSize, warpFlag, interpolate,
                      seed);
}

// A rotation by 10 degrees with small perspective terms of an image's
// region around its centre.
void rotatedQuad(double x0, double y0, double x1, double y1,
                 double quad[4][2]) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double a = 10.0 * 3.14159265358979 / 180.0;
  const double corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int k = 0; k < 4; ++k) {
    const double dx = corners[k][0] - cx, dy = corners[k][1] - cy;
    const double w = 1.0 + 0.0008 * dx - 0.0005 * dy;
    quad[k][0] = cx + (std::cos(a) * dx - std::sin(a) * dy) / w;
    quad[k][1] = cy + (std::sin(a) * dx + std::cos(a) * dy) / w;
  }
}

TEST_F(WarpTiles, TiledGivesTheUntiledPixels) {
  Scene scene{{VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 150, 140},
              {VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 170, 150},
              {0, 6, 4, 130, 120},
              {0, 3, 5, 160, 140},
              {}};
  rotatedQuad(12, 10, 150, 135, scene.quad);
  const int depths[] = {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32F,
                        VEK_DEPTH_1U};
  uint32_t seed = 1;
  for (int depth : depths) {
    for (int order : {VEK_DATA_ORDER_PIXEL, VEK_DATA_ORDER_PLANE}) {
      if (depth == VEK_DEPTH_1U && order == VEK_DATA_ORDER_PLANE) continue;
      const int channels = depth == VEK_DEPTH_1U ? 1 : 3;
      scene.srcFormat = {depth, channels, order, 150, 140};
      scene.dstFormat = {depth, channels, order, 170, 150};
      for (int tiling : {kDst, kSrc, kBoth}) {
        for (int warpFlag : {0, 1}) {
          for (int inter : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC,
                            VEK_INTER_CUBIC | VEK_EDGE_SMOOTH}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + " order " +
                         std::to_string(order) + " tiling " +
                         std::to_string(tiling) + " flag " +
                         std::to_string(warpFlag) + " inter " +
                         std::to_string(inter));
            expectSameAsUntiled(scene, tiling, 64, warpFlag, inter, seed++);
            ASSERT_TRUE(reports().empty()) << reports()[0].context;
          }
        }
      }
    }
  }
}

// Tiling is a matter of memory: every part takes its positions from the one
// transform of the call, so that a tiled warp gives the untiled bytes,
// pixels on the quadrangle's edges and blended ones included, for both entry
// points and directions, every interpolation and tiles that do not divide
// the image.
TEST_F(WarpTiles, TiledGivesTheUntiledBytesAlongTheEdges) {
  struct Case {
    Scene scene;
    int tileWidth;
    int tileHeight;
    bool byMatrixToo;  // the large picture is warped by its quadrangle only
  };
  const Case cases[] = {
      {{{VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 640, 480},
        {VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 640, 480},
        {},
        {},
        {{40, 20}, {600, 60}, {560, 440}, {20, 400}}},
       64,
       64,
       false},
      {{{VEK_DEPTH_16U, 1, VEK_DATA_ORDER_PIXEL, 210, 150},
        {VEK_DEPTH_16U, 1, VEK_DATA_ORDER_PIXEL, 230, 170},
        {0, 3, 2, 200, 140},
        {0, 5, 7, 220, 160},
        {{13.3, 9.1}, {211.7, 21.9}, {199.2, 160.4}, {7.6, 149.8}}},
       24,
       40,
       true},
      {{{VEK_DEPTH_32F, 3, VEK_DATA_ORDER_PLANE, 150, 120},
        {VEK_DEPTH_32F, 3, VEK_DATA_ORDER_PLANE, 170, 130},
        {},
        {},
        {{140.5, 8.25}, {160.1, 117.3}, {9.7, 125.6}, {3.2, 4.9}}},
       40,
       24,
       true},
      {{{VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, 130, 90},
        {VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, 140, 100},
        {},
        {0, 3, 2, 130, 95},
        {{6.4, 4.1}, {128.8, 14.7}, {120.3, 96.6}, {2.2, 85.5}}},
       24,
       8,
       true},
  };
  const Entry byMatrix{
      true, {{0.95, -0.17, 18.5}, {0.15, 0.93, -6.25}, {2e-4, -3e-4, 1.0}}};
  uint32_t seed = 40;
  for (const Case &c : cases) {
    for (const Entry &entry : {kByQuad, byMatrix}) {
      if (entry.matrix && !c.byMatrixToo) continue;
      for (int tiling : {kDst, kSrc, kBoth}) {
        for (int warpFlag : {0, 1}) {
          for (int inter : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC,
                            VEK_INTER_NN | VEK_EDGE_SMOOTH,
                            VEK_INTER_LINEAR | VEK_EDGE_SMOOTH,
                            VEK_INTER_CUBIC | VEK_EDGE_SMOOTH}) {
            SCOPED_TRACE("depth " + std::to_string(c.scene.srcFormat.depth) +
                         (entry.matrix ? " matrix" : " quad") + " tiling " +
                         std::to_string(tiling) + " flag " +
                         std::to_string(warpFlag) + " inter " +
                         std::to_string(inter));
            expectSameAsUntiled(c.scene, tiling, c.tileWidth, c.tileHeight,
                                warpFlag, inter, seed++, entry);
            ASSERT_TRUE(reports().empty()) << reports()[0].context;
          }
        }
      }
    }
  }
}

// A quadrangle that the call accepts, with a vertex all but on the line of
// two others: no part refuses it on geometry of its own, and the tiled warp
// gives what the untiled one gives.
TEST_F(WarpTiles, NoPartRefusesWhatTheCallAccepted) {
  const Scene scene{
      {VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 12, 11},
      {VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 18, 31},
      {},
      {},
      {{0, 0}, {17, 0}, {16.733333333333334, 0.47058823529411764}, {0, 30}}};
  for (int tileSize : {8, 16, 24}) {
    for (int tiling : {kDst, kSrc, kBoth}) {
      for (int inter : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC,
                        VEK_INTER_NN | VEK_EDGE_SMOOTH}) {
        SCOPED_TRACE("tile " + std::to_string(tileSize) + " tiling " +
                     std::to_string(tiling) + " inter " +
                     std::to_string(inter));
        expectSameAsUntiled(scene, tiling, tileSize, 0, inter, 3);
        ASSERT_TRUE(reports().empty()) << reports()[0].context;
      }
    }
  }
}

// Each destination tile of the region is got for writing once and released
// once; the first parts are cut at the region's start.
TEST_F(WarpTiles, EachTileWrittenOnce) {
  std::mt19937 rng(5);
  Subject src({VEK_DEPTH_8U, 1, 0, 200, 160}, rng);
  Subject dst({VEK_DEPTH_8U, 1, 0, 256, 160}, rng);
  dst.picture().setRoi(0, 100, 30, 120, 100);
  dst.tile(64, 64);
  double quad[4][2];
  rotatedQuad(20, 10, 180, 150, quad);
  vekWarpPerspectiveQ(src.header(), dst.header(), quad, 1, 1);
  EXPECT_TRUE(reports().empty());
  std::map<std::pair<int, int>, int> writes;
  for (const TileHost::Call &c : dst.host()->calls()) {
    EXPECT_NE(c.mode, VEK_GET_TILE_TO_READ);
    if (c.mode == VEK_GET_TILE_TO_WRITE) ++writes[{c.xIndex, c.yIndex}];
  }
  EXPECT_EQ(writes.size(), 9u);
  for (const auto &[tile, count] : writes) {
    EXPECT_GE(tile.first, 1);
    EXPECT_LE(tile.first, 3);
    EXPECT_LE(tile.second, 2);
    EXPECT_EQ(count, 1);
  }
  EXPECT_EQ(dst.protocolFaults(), "");
}

// A quadrangle whose transform's denominator changes sign inside a tile:
// the tile's corners say nothing of the pixels it covers.
TEST_F(WarpTiles, FootprintFollowsTheCoveredPixels) {
  Scene scene{{VEK_DEPTH_8U, 1, 0, 100, 100},
              {VEK_DEPTH_8U, 1, 0, 128, 128},
              {},
              {},
              {{0, 0}, {100, 0}, {60, 10}, {40, 10}}};
  for (int inter : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
    expectSameAsUntiled(scene, kDst, 64, 0, inter, 7);
    expectSameAsUntiled(scene, kSrc, 64, 0, inter, 8);
  }
  EXPECT_TRUE(reports().empty());
}

// A vertex so far out that the transform's denominator comes to zero at the
// region's edge: the positions there are ratios of rounding errors, which
// the part's corners do not bound, so the part reads the whole source and
// gives the untiled pixels.
TEST_F(WarpTiles, FootprintOfPositionsNearTheHorizon) {
  const Scene scene{{VEK_DEPTH_8U, 4, VEK_DATA_ORDER_PIXEL, 255, 34, 32},
                    {VEK_DEPTH_8U, 4, VEK_DATA_ORDER_PIXEL, 255, 34, 32},
                    {},
                    {0, 7, 25, 134, 7},
                    {{20, 20}, {33, 14}, {39, 1e160}, {20, 25}}};
  for (int inter : {0, 1, 2}) {
    SCOPED_TRACE(inter);
    expectSameAsUntiled(scene, kSrc, 16, 32, 1, inter, 4);
    expectSameAsUntiled(scene, kBoth, 16, 32, 1, inter, 4);
  }
  EXPECT_TRUE(reports().empty());
}

// The same horizon with the covered pixels chosen by the quadrangle.
TEST_F(WarpTiles, FootprintOfCoveredPixelsNearTheHorizon) {
  const Scene scene{{VEK_DEPTH_16U, 4, VEK_DATA_ORDER_PIXEL, 38, 38},
                    {VEK_DEPTH_16U, 4, VEK_DATA_ORDER_PIXEL, 38, 38},
                    {},
                    {},
                    {{18, 15}, {44, 15}, {44, 1e160}, {18, 41}}};
  for (int inter : {0, 1, 2}) {
    SCOPED_TRACE(inter);
    expectSameAsUntiled(scene, kSrc, 32, 32, 0, inter, 5);
    expectSameAsUntiled(scene, kBoth, 32, 32, 0, inter, 5);
  }
  EXPECT_TRUE(reports().empty());
}

// A vertex so far out that the covered pixels of whole parts take positions
// beyond the source's last row: those parts still write the clamped edge
// samples that the untiled warp writes.
TEST_F(WarpTiles, PartsWhosePositionsFallBeyondTheSource) {
  const Scene scene{{VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 32, 32},
                    {VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 32, 32},
                    {},
                    {},
                    {{35, -1.5}, {3, -1}, {-0.75, 5}, {41, 1e160}}};
  for (int inter : {0, 1, 2}) {
    SCOPED_TRACE(inter);
    expectSameAsUntiled(scene, kDst, 8, 16, 0, inter, 6);
    expectSameAsUntiled(scene, kBoth, 8, 16, 0, inter, 6);
  }
  EXPECT_TRUE(reports().empty());
}

// A source region reaching past the image is cut to it at every level.
TEST_F(WarpTiles, RegionPastTheImage) {
  Scene down{{VEK_DEPTH_8U, 1, 0, 100, 100},
             {VEK_DEPTH_8U, 1, 0, 120, 120},
             {0, 0, 0, 200, 200},
             {},
             {{5, 3}, {150, 8}, {145, 150}, {2, 140}}};
  for (int tiling : {kDst, kSrc, kBoth}) {
    expectSameAsUntiled(down, tiling, 64, 1, 1, 11);
  }
  Scene across{{VEK_DEPTH_8U, 1, 0, 100, 100},
               {VEK_DEPTH_8U, 1, 0, 400, 100},
               {0, 0, 0, 300, 100},
               {},
               {{10.3, 5.2}, {390.1, 20.7}, {380.4, 90.3}, {5.6, 95.1}}};
  for (int tiling : {kDst, kSrc, kBoth}) {
    expectSameAsUntiled(across, tiling, 64, 0, 1, 12);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(WarpTiles, TileFaultsReportAndReleaseAll) {
  std::mt19937 rng(6);
  double quad[4][2];
  rotatedQuad(10, 10, 140, 110, quad);
  {
    Subject src({VEK_DEPTH_8U, 1, 0, 150, 120}, rng);
    Subject dst({VEK_DEPTH_8U, 1, 0, 150, 120}, rng);
    dst.tile(64, 64);
    dst.host()->failTile(1, 0, VEK_GET_TILE_TO_WRITE);
    vekWarpPerspectiveQ(src.header(), dst.header(), quad, 0, 1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
    EXPECT_EQ(reports()[0].funcName, "vekWarpPerspectiveQ");
    EXPECT_EQ(reports()[0].context, "Error get tile to write");
    EXPECT_EQ(reports()[0].file, "vekwarp");
    EXPECT_EQ(dst.protocolFaults(), "");
  }
  reset();
  {
    Subject src({VEK_DEPTH_8U, 1, 0, 150, 120}, rng);
    Subject dst({VEK_DEPTH_8U, 1, 0, 150, 120}, rng);
    src.tile(64, 64);
    src.host()->failTile(0, 0);
    vekWarpPerspectiveQ(src.header(), dst.header(), quad, 1, 1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
    EXPECT_EQ(reports()[0].context, "Error get tile to read");
    EXPECT_EQ(ownGetStatus(), VEK_STS_ERROR);
    EXPECT_EQ(src.protocolFaults(), "");
  }
  // A source tile missing under a tiled destination: the tile got for
  // writing is released, and the call ends there, in both directions.
  for (int warpFlag : {0, 1}) {
    reset();
    Subject src({VEK_DEPTH_8U, 1, 0, 150, 120}, rng);
    Subject dst({VEK_DEPTH_8U, 1, 0, 150, 120}, rng);
    const std::vector<unsigned char> before = dst.picture().bytes();
    src.tile(64, 64);
    dst.tile(64, 64);
    src.host()->failTile(0, 0);
    vekWarpPerspectiveQ(src.header(), dst.header(), quad, warpFlag,
                        VEK_INTER_LINEAR | VEK_EDGE_SMOOTH);
    ASSERT_EQ(reports().size(), 1u) << warpFlag;
    EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
    EXPECT_EQ(reports()[0].context, "Error get tile to read");
    EXPECT_EQ(reports()[0].file, "vekwarp");
    EXPECT_EQ(ownGetStatus(), VEK_STS_ERROR);
    EXPECT_EQ(src.protocolFaults() + dst.protocolFaults(), "");
    dst.gather();
    EXPECT_EQ(dst.picture().bytes(), before);
  }
}

// Blending on tiles stops at a tile that cannot be had and reports it: no
// pixel takes a blend with a missing value, each is the untiled warp's
// with or without its blend, and every tile got is released.
TEST_F(WarpTiles, BlendingReportsMissingTiles) {
  std::mt19937 rng(14);
  Subject src({VEK_DEPTH_8U, 1, 0, 150, 120}, rng);
  Subject dst({VEK_DEPTH_8U, 1, 0, 150, 120}, rng);
  OwnedImage warped = OwnedImage::copyOf(dst.picture().get());
  OwnedImage blended = OwnedImage::copyOf(dst.picture().get());
  double quad[4][2];
  rotatedQuad(10, 10, 140, 110, quad);
  vekWarpPerspectiveQ(src.header(), warped.get(), quad, 0, 1);
  vekWarpPerspectiveQ(src.header(), blended.get(), quad, 0,
                      VEK_INTER_LINEAR | VEK_EDGE_SMOOTH);
  dst.tile(64, 64);
  dst.host()->failTile(0, 0, VEK_GET_TILE_TO_READ);
  vekWarpPerspectiveQ(src.header(), dst.header(), quad, 0,
                      VEK_INTER_LINEAR | VEK_EDGE_SMOOTH);
  dst.gather();
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
  EXPECT_EQ(reports()[0].funcName, "vekWarpPerspectiveQ");
  EXPECT_EQ(reports()[0].context, "Error get tile to write");
  EXPECT_EQ(reports()[0].file, "vekwarp");
  EXPECT_EQ(dst.protocolFaults(), "");
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 150; ++x) {
      const uint32_t got = sampleBits(dst.picture().get(), x, y, 0);
      ASSERT_TRUE(got == sampleBits(warped.get(), x, y, 0) ||
                  got == sampleBits(blended.get(), x, y, 0))
          << x << "," << y;
    }
  }
}

}  // namespace
