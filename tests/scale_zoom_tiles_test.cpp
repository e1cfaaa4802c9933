// vekResize on tiled images: every tiled way gives the untiled result, the
// tile host sees a clean protocol, and failed tiles end the call with a
// report and every tile released.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "models/zoom.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

// Compares vekResize on tiled images with the same call on untiled ones, byte for byte, where the
// two must agree. A Subject supplies a picture, the header handed to vekResize and, once tile() is
// called, a host that serves tiles and logs protocol faults. The comparing tests save the
// destination's starting bytes, run the untiled reference, tile the source, and then start further
// destinations from those saved bytes. A tiled destination has to be gathered before its picture
// is read. Two more tests check that pixels outside the area survive a source mask, and that
// failed tiles are reported and released.
class ZoomTiles : public ReportsTest {};

constexpr int kDepths[] = {VEK_DEPTH_1U, VEK_DEPTH_8U, VEK_DEPTH_16U,
                           VEK_DEPTH_32F};
// Pairs of destination and source size, so {3, 7} shrinks to three sevenths. randomCase picks an
// index from 0 to 6, a range that has to follow the length of this table.
constexpr int kFactors[][2] = {{2, 1}, {3, 2}, {5, 3},  {1, 2},
                               {2, 3}, {3, 7}, {57, 17}};

struct TiledCase {
  Format src;
  Format dst;
  VekROI srcRoi;
  VekROI dstRoi;
  bool dstMask;
  model::Factors factors;
  int interpolate;
  int tileWidth;
  int tileHeight;

  // Goes into the trace of a failing case, so a field added to the case belongs here too. Factors
  // print as destination/source: {57, 17} reads 57/17.
  std::string describe() const {
    return "depth " + std::to_string(src.depth) + " channels " +
           std::to_string(src.channels) + " order " +
           std::to_string(src.order) + " src " + std::to_string(src.width) +
           "x" + std::to_string(src.height) + " " + describeRoi(srcRoi) +
           " dst " + std::to_string(dst.width) + "x" +
           std::to_string(dst.height) + " " + describeRoi(dstRoi) + " mask " +
           std::to_string(dstMask) + " factors " +
           std::to_string(factors.xDst) + "/" + std::to_string(factors.xSrc) +
           " x " + std::to_string(factors.yDst) + "/" +
           std::to_string(factors.ySrc) + " interpolate " +
           std::to_string(interpolate) + " tiles " + std::to_string(tileWidth) +
           "x" + std::to_string(tileHeight);
  }
};

// The origin lies inside the image, but the region may run up to two pixels past the right and
// bottom edges, so clipping is exercised too. With width 10 and x 7 the region is 1 to 5 pixels
// wide and ends at column 12 at the latest.
VekROI randomRoi(std::mt19937 &rng, const Format &f) {
  const int x = pick(rng, 0, f.width - 1);
  const int y = pick(rng, 0, f.height - 1);
  return {0, x, y, pick(rng, 1, f.width + 2 - x),
          pick(rng, 1, f.height + 2 - y)};
}

TiledCase randomCase(std::mt19937 &rng) {
  TiledCase c{};
  const int depth = kDepths[pick(rng, 0, 3)];
  // 1-bit images are kept to one channel, as in the other tests here.
  const int channels = depth == VEK_DEPTH_1U ? 1 : pick(rng, 1, 4);
  const int order = pick(rng, 0, 1);
  const bool tiny = pick(rng, 0, 4) == 0;
  c.src = {depth,
           channels,
           order,
           tiny ? pick(rng, 1, 4) : pick(rng, 1, 40),
           tiny ? pick(rng, 1, 4) : pick(rng, 1, 30),
           8};
  // Destinations past 64 pixels take several blocks of the tiled-source way.
  c.dst = {depth, channels, order, pick(rng, 1, 150), pick(rng, 1, 80), 8};
  // About half of the cases name the whole image as an explicit region, so a region record is
  // present either way.
  c.srcRoi = pick(rng, 0, 1) ? randomRoi(rng, c.src)
                             : VekROI{0, 0, 0, c.src.width, c.src.height};
  c.dstRoi = pick(rng, 0, 1) ? randomRoi(rng, c.dst)
                             : VekROI{0, 0, 0, c.dst.width, c.dst.height};
  c.dstMask = pick(rng, 0, 3) == 0;
  const auto &fx = kFactors[pick(rng, 0, 6)];
  const auto &fy = kFactors[pick(rng, 0, 6)];
  c.factors = {fx[0], fx[1], fy[0], fy[1]};
  c.interpolate = pick(rng, 0, 2);
  // Tile sides are 8, 16 or 24 pixels. Image sizes are drawn independently, so the last tile of a
  // row or column is often only partly covered by the image.
  c.tileWidth = 8 * pick(rng, 1, 3);
  c.tileHeight = 8 * pick(rng, 1, 3);
  return c;
}

int resize(VekImage *src, VekImage *dst, const model::Factors &f,
           int interpolate) {
  return vekResize(src, dst, f.xDst, f.xSrc, f.yDst, f.ySrc, interpolate);
}

// Tiled source, tiled destination and both give the bytes of the untiled
// call; the caller's region records stay where they were.
TEST_F(ZoomTiles, EveryWayGivesTheUntiledResult) {
  const unsigned seed = 1212;
  // One generator feeds both the case parameters and the pixels, so case n depends on the draws of
  // the cases before it. To repeat a failing case, run the loop from the start with the same seed.
  std::mt19937 rng(seed);
  for (int n = 0; n < 300; ++n) {
    const TiledCase c = randomCase(rng);
    SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(n) +
                 ": " + c.describe());
    // Large enough for the biggest destination, 150 by 80, even with a region that hangs two
    // pixels over its edges.
    OwnedImage mask({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, 160, 90});
    fillRandom(mask.get(), rng);
    Subject reference(c.dst, rng);
    reference.picture().setRoi(c.dstRoi);
    if (c.dstMask) reference.setMask(mask.get());
    // Saved before the reference call writes into the picture. Starting the later destinations
    // from the same bytes lets the comparison cover pixels outside the region and under a cleared
    // mask as well.
    const std::vector<unsigned char> original = reference.picture().bytes();
    Subject src(c.src, rng);
    fillRandomBounded(src.picture().get(), rng, 1000);
    src.picture().setRoi(c.srcRoi);
    reset();
    resize(src.header(), reference.header(), c.factors, c.interpolate);
    // Stops the test here, because a reference call that reported an error leaves no result worth
    // comparing with.
    ASSERT_TRUE(reports().empty());
    const std::vector<unsigned char> expected = reference.picture().bytes();
    // Comes after the reference call, which needs the source untiled. The tiling then serves the
    // three combinations below.
    src.tile(c.tileWidth, c.tileHeight);
    for (const bool tiledSrc : {false, true}) {
      for (const bool tiledDst : {false, true}) {
        // Neither side tiled is the reference call itself.
        if (!tiledSrc && !tiledDst) continue;
        SCOPED_TRACE(std::string(tiledSrc ? "tiled" : "untiled") + " source, " +
                     (tiledDst ? "tiled" : "untiled") + " destination");
        Subject dst(c.dst, rng);
        dst.picture().setBytes(original);
        VekROI *roi = dst.picture().setRoi(c.dstRoi);
        if (c.dstMask) dst.setMask(mask.get());
        if (tiledDst) dst.tile(c.tileWidth, c.tileHeight);
        // After tile() the header stands for the tiled source, while the picture is still there as
        // a plain image for the untiled combinations.
        VekImage *from = tiledSrc ? src.header() : &*src.picture();
        EXPECT_EQ(resize(from, dst.header(), c.factors, c.interpolate), 0);
        EXPECT_TRUE(reports().empty());
        // Compares the address of the region record, not its fields: a call that puts a temporary
        // region into the header must put the caller's pointer back.
        EXPECT_EQ(dst.header()->roi, roi);
        // Brings the tiles' pixels back into the picture; comparing earlier would miss what the
        // call wrote to them.
        dst.gather();
        EXPECT_EQ(firstDifference(expected, dst.picture().bytes()), "");
        EXPECT_EQ(dst.protocolFaults(), "");
        EXPECT_EQ(src.protocolFaults(), "");
      }
    }
    if (HasFailure()) break;
  }
}

// A shrink of a wide source in narrow tiles: a destination block's rows read
// more tile runs than the horizontal steps take in one batch, and still
// give the untiled result by every interpolation and depth.
TEST_F(ZoomTiles, RowsOfManyTileRunsGiveTheUntiledResult) {
  std::mt19937 rng(12);
  for (const int depth : {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32F}) {
    for (const int interpolate :
         {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
      for (const int channels : {1, 3}) {
        SCOPED_TRACE("depth " + std::to_string(depth) + " interpolate " +
                     std::to_string(interpolate) + " channels " +
                     std::to_string(channels));
        // At 3/7, 400 by 20 pixels become about 171 by 9. In tiles 8 pixels wide a source row
        // crosses 50 tiles, and 64 destination pixels alone draw on about 149 source pixels, or
        // some 19 tiles.
        const Format srcFormat{depth, channels, VEK_DATA_ORDER_PIXEL,
                               400,   20,       8};
        const Format dstFormat{depth, channels, VEK_DATA_ORDER_PIXEL,
                               171,   9,        8};
        const model::Factors factors{3, 7, 3, 7};
        Subject reference(dstFormat, rng);
        const std::vector<unsigned char> original = reference.picture().bytes();
        Subject src(srcFormat, rng);
        fillRandomBounded(src.picture().get(), rng, 1000);
        reset();
        resize(src.header(), reference.header(), factors, interpolate);
        ASSERT_TRUE(reports().empty());
        src.tile(8, 8);
        // The destination stays untiled, so its picture can be compared below without a gather.
        Subject dst(dstFormat, rng);
        dst.picture().setBytes(original);
        EXPECT_EQ(resize(src.header(), dst.header(), factors, interpolate), 0);
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(
            firstDifference(reference.picture().bytes(), dst.picture().bytes()),
            "");
        EXPECT_EQ(src.protocolFaults(), "");
      }
    }
  }
}

// A source mask on tiled images is brought to each piece's size: the
// protocol stays clean and only pixels under the destination area change.
TEST_F(ZoomTiles, SourceMaskOnTiledImages) {
  std::mt19937 rng(5);
  OwnedImage mask({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, 24, 24});
  fillRandom(mask.get(), rng);
  Subject src({VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 24, 24, 8}, rng);
  src.setMask(mask.get());
  src.tile(8, 16);
  Subject dst({VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 50, 40, 8}, rng);
  const std::vector<unsigned char> before = dst.picture().bytes();
  dst.picture().setRoi(0, 5, 5, 30, 30);
  dst.tile(16, 8);
  // 24 pixels at 3/2 make 36, more than the 30 by 30 region, so the region's edges do the clipping
  // and a write past them would show up below.
  resize(src.header(), dst.header(), {3, 2, 3, 2}, VEK_INTER_LINEAR);
  EXPECT_TRUE(reports().empty());
  dst.gather();
  const std::vector<unsigned char> after = dst.picture().bytes();
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 50; ++x) {
      // Pixels inside the region are not compared. The mask is scaled separately for each piece,
      // so the result there need not equal an untiled call's.
      if (x >= 5 && x < 35 && y >= 5 && y < 35) continue;
      for (int ch = 0; ch < 3; ++ch) {
        // Rows are widthStep bytes apart and a pixel is three interleaved bytes, so this visits
        // the pixels and leaves out row padding.
        const size_t at =
            static_cast<size_t>(y * dst.picture()->widthStep + x * 3 + ch);
        ASSERT_EQ(after[at], before[at]) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(dst.protocolFaults(), "");
  EXPECT_EQ(src.protocolFaults(), "");
}

// Nearest neighbour by whole factors samples a source mask at the same
// positions in every piece as in the whole area, so tiled calls with a
// source mask, and a destination mask too, give the untiled bytes.
TEST_F(ZoomTiles, SourceMaskByWholeFactorsGivesTheUntiledResult) {
  std::mt19937 rng(31);
  for (int n = 0; n < 60; ++n) {
    // The remainders by 3 and by 2 combine independently, so six cases in a row cover both depths
    // in both directions: case 0 enlarges 1-bit, 1 shrinks 8-bit, 2 enlarges 8-bit and 3 shrinks
    // 1-bit.
    const int depth = n % 3 == 0 ? VEK_DEPTH_1U : VEK_DEPTH_8U;
    const int channels = depth == VEK_DEPTH_1U ? 1 : 3;
    const bool enlarge = n % 2 == 0;
    const model::Factors factors =
        enlarge ? model::Factors{2, 1, 2, 1} : model::Factors{1, 2, 1, 2};
    const int tile = 8 * pick(rng, 1, 2);
    const bool dstMask = pick(rng, 0, 1) == 1;
    SCOPED_TRACE("case " + std::to_string(n) + " depth " +
                 std::to_string(depth) + (enlarge ? " enlarge" : " shrink") +
                 " tiles " + std::to_string(tile) + " mask " +
                 std::to_string(dstMask));
    OwnedImage srcMask({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, 40, 40});
    OwnedImage mask({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, 80, 80});
    fillRandom(srcMask.get(), rng);
    fillRandom(mask.get(), rng);
    // The mask region has the source's own size of 30 by 30, and its offset of up to 3 keeps it
    // inside the 40 by 40 mask. An offset other than 0 shows whether pieces add it to their own
    // position.
    srcMask.setRoi(0, pick(rng, 0, 3), pick(rng, 0, 3), 30, 30);
    const Format srcFormat{depth, channels, VEK_DATA_ORDER_PIXEL, 30, 30, 8};
    // The 30 pixels become 60 or 15, both short of 70, so a border remains that must keep its
    // original bytes.
    const Format dstFormat{depth, channels, VEK_DATA_ORDER_PIXEL, 70, 70, 8};
    Subject reference(dstFormat, rng);
    if (dstMask) reference.setMask(mask.get());
    const std::vector<unsigned char> original = reference.picture().bytes();
    Subject src(srcFormat, rng);
    // Set before the reference call, so that the untiled result is masked in the same way as the
    // tiled ones.
    src.setMask(srcMask.get());
    reset();
    resize(src.header(), reference.header(), factors, VEK_INTER_NN);
    ASSERT_TRUE(reports().empty());
    const std::vector<unsigned char> expected = reference.picture().bytes();
    src.tile(tile, tile);
    for (const bool tiledSrc : {false, true}) {
      for (const bool tiledDst : {false, true}) {
        if (!tiledSrc && !tiledDst) continue;
        SCOPED_TRACE(std::string(tiledSrc ? "tiled" : "untiled") + " source, " +
                     (tiledDst ? "tiled" : "untiled") + " destination");
        Subject dst(dstFormat, rng);
        dst.picture().setBytes(original);
        if (dstMask) dst.setMask(mask.get());
        if (tiledDst) dst.tile(tile, tile);
        VekImage *from = tiledSrc ? src.header() : &*src.picture();
        EXPECT_EQ(resize(from, dst.header(), factors, VEK_INTER_NN), 0);
        EXPECT_TRUE(reports().empty());
        dst.gather();
        EXPECT_EQ(firstDifference(expected, dst.picture().bytes()), "");
        EXPECT_EQ(dst.protocolFaults(), "");
        EXPECT_EQ(src.protocolFaults(), "");
      }
    }
    if (HasFailure()) break;
  }
}

// A destination tile that cannot be had for writing ends the call with its
// report; a source tile that cannot be read ends it too, reported as a
// failed allocation of the source rectangle. Every tile got is released.
TEST_F(ZoomTiles, FailedTilesAreReportedAndReleased) {
  std::mt19937 rng(8);
  for (const bool failSource : {false, true}) {
    SCOPED_TRACE(failSource ? "source tile" : "destination tile");
    reset();
    // Built anew in each pass, so the failure set up for one side does not carry over to the
    // other.
    Subject src({VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 32, 32, 8}, rng);
    Subject dst({VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 64, 64, 8}, rng);
    src.tile(16, 16);
    dst.tile(16, 16);
    // The source has 2 by 2 tiles and the destination 4 by 4. Doubling 32 pixels fills all 64, so
    // the failing tile is needed on either side, and neither one is the first tile of its image.
    if (failSource) {
      src.host()->failTile(1, 1);
    } else {
      dst.host()->failTile(2, 1);
    }
    resize(src.header(), dst.header(), {2, 1, 2, 1}, VEK_INTER_CUBIC);
    // The entries are indexed below, so a wrong count has to end the test here. The error itself
    // comes first and the backtrace entry follows it.
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].funcName, "vekZoom");
    EXPECT_EQ(reports()[0].status, failSource ? VEK_STS_NO_MEM : VEK_STS_ERROR);
    EXPECT_EQ(reports()[0].context,
              failSource ? "Allocation failure" : "Error get tile to write");
    EXPECT_EQ(reports()[1].status, VEK_STS_BACKTRACE);
    // A tile taken but not given back would show up here. Pixels are not compared, since the call
    // ended early.
    EXPECT_EQ(dst.protocolFaults(), "");
    EXPECT_EQ(src.protocolFaults(), "");
  }
}

}  // namespace
