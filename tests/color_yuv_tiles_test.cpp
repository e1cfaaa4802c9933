// vekYUV2RGB against the plain model over every depth, channel sequence and
// layout, untiled and through the tile host; the tile walk and its faults:
// missing destination tiles, failed source reads, the per-tile depth report.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "access/owntiles.h"
#include "color/owncolor.h"
#include "models/yuv.h"
#include "support/random.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

void setCodes(VekImage *image, const char *model, const char *seq) {
  std::memcpy(image->colorModel, model, 4);
  std::memcpy(image->channelSeq, seq, 4);
}

// Random samples; 32F ones bounded, so that none is NaN.
void fillSource(VekImage *image, std::mt19937 &rng) {
  if (image->depth == VEK_DEPTH_32F) {
    fillRandomBounded(image, rng, 1 << 20);
  } else {
    fillRandom(image, rng);
  }
}

std::string describe(const VekImage *image, bool tiled) {
  return std::to_string(image->width) + "x" + std::to_string(image->height) +
         " depth " + std::to_string(image->depth & 0xFF) + " channels " +
         std::to_string(image->nChannels) + " order " +
         std::to_string(image->dataOrder) + " seq " +
         std::string(image->channelSeq, 3) + (tiled ? " tiled" : "");
}

// Every destination pixel against the model: the common area of untiled
// images (the rest untouched), the whole destination otherwise.
void expectConverted(const VekImage *src, const VekImage *dst,
                     const std::vector<uint32_t> &before, bool bordered,
                     const std::string &what) {
  int channel[3];
  model::rgbChannels(dst, channel);
  int mismatches = 0;
  for (int y = 0; y < dst->height; ++y) {
    for (int x = 0; x < dst->width; ++x) {
      const bool written = bordered || (x < src->width && y < src->height);
      model::Rgb e{};
      if (written) e = model::expectedPixel(src, dst, x, y, bordered);
      const double colours[3] = {e.r, e.g, e.b};
      for (int c = 0; c < 3; ++c) {
        const size_t index =
            (static_cast<size_t>(y) * dst->width + x) * 3 + channel[c];
        const bool ok =
            written ? sampleValue(dst, x, y, channel[c]) == colours[c]
                    : sampleBits(dst, x, y, channel[c]) == before[index];
        if (!ok && mismatches++ < 3) {
          ADD_FAILURE() << what << ": pixel " << x << "," << y << " colour "
                        << c << " is " << sampleValue(dst, x, y, channel[c])
                        << (written ? ", model " + std::to_string(colours[c])
                                    : " but was not to be written");
        }
      }
    }
  }
}

using Yuv2RgbProperty = ReportsTest;

TEST_F(Yuv2RgbProperty, RandomImagesMatchTheModel) {
  const int depths[] = {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32S,
                        VEK_DEPTH_32F};
  const char *const pixelSeqs[] = {"RGB\0", "BGR\0", "RGBA"};
  const char *const planeSeqs[] = {"RGB\0", "BGR\0", "GRB\0", "BRG\0"};
  std::mt19937 rng(1507);
  for (int round = 0; round < 160; ++round) {
    const int depth = depths[pick(rng, 0, 3)];
    int srcOrder = pick(rng, 0, 1);
    int dstOrder = srcOrder;
    if (depth == VEK_DEPTH_8U && srcOrder == VEK_DATA_ORDER_PLANE &&
        pick(rng, 0, 1) == 0) {
      dstOrder = VEK_DATA_ORDER_PIXEL;  // the fast path
    }
    const int srcChannels = pick(rng, 3, 4);
    const int align = 4 << pick(rng, 0, 3);
    Subject src({depth, srcChannels, srcOrder, pick(rng, 1, 40),
                 pick(rng, 1, 30), align},
                rng);
    Subject dst({depth, 3, dstOrder, pick(rng, 1, 40), pick(rng, 1, 30),
                 4 << pick(rng, 0, 3)},
                rng);
    fillSource(src.picture().get(), rng);
    setCodes(src.picture().get(), "YUV\0", "YUV\0");
    setCodes(dst.picture().get(), "RGB\0",
             dstOrder == VEK_DATA_ORDER_PIXEL ? pixelSeqs[pick(rng, 0, 2)]
                                              : planeSeqs[pick(rng, 0, 3)]);
    for (int side = 0; side < 4; ++side) {
      src.picture()->borderMode[side] = pick(rng, 0, 3);
      // Constants a float holds exactly, so that 32F borders are the same
      // value wherever they are computed.
      src.picture()->borderConst[side] = pick(rng, -(1 << 24), 1 << 24);
    }
    const int tiling = pick(rng, 0, 3);  // bit 0: source tiled, bit 1: dest
    if (tiling & 1) src.tile(8 * pick(rng, 1, 3), 8 * pick(rng, 1, 2));
    if (tiling & 2) dst.tile(8 * pick(rng, 1, 3), 8 * pick(rng, 1, 2));
    const std::vector<uint32_t> before = samplesOf(dst.picture().get());
    vekYUV2RGB(src.header(), dst.header());
    dst.gather();
    const std::string what = describe(src.picture().get(), src.tiled()) +
                             " into " +
                             describe(dst.picture().get(), dst.tiled());
    EXPECT_TRUE(reports().empty()) << what;
    EXPECT_EQ(src.protocolFaults() + dst.protocolFaults(), "") << what;
    expectConverted(src.picture().get(), dst.picture().get(), before,
                    tiling != 0, what);
    reset();
  }
}

class Yuv2RgbTiles : public ReportsTest {
 protected:
  // A 20 x 12 8-bit source with random pixels and a 30 x 20 destination on
  // 8 x 8 tiles: 4 x 3 tiles, the last column and row cut at the edges.
  Yuv2RgbTiles()
      : rng_(9),
        src_({VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 20, 12}, rng_),
        dst_({VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 30, 20}, rng_) {
    setCodes(src_.picture().get(), "YUV\0", "YUV\0");
    setCodes(dst_.picture().get(), "RGB\0", "RGB\0");
  }
  // The destination tiles got for writing, as "column,row" in call order.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const TileHost::Call &c : dst_.host()->calls()) {
      if (c.mode == VEK_GET_TILE_TO_WRITE) {
        out.push_back(std::to_string(c.xIndex) + "," +
                      std::to_string(c.yIndex));
      }
    }
    return out;
  }
  std::mt19937 rng_;
  Subject src_;
  Subject dst_;
};

TEST_F(Yuv2RgbTiles, WholeDestinationWrittenTileByTileFromTheSourcesBorders) {
  vekSetBorderMode(src_.picture().get(), VEK_BORDER_REFLECT, 0xF, 0);
  src_.tile(8, 8);
  dst_.tile(8, 8);
  vekYUV2RGB(src_.header(), dst_.header());
  dst_.gather();
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(writes(), (std::vector<std::string>{"0,0", "1,0", "2,0", "3,0",
                                                "0,1", "1,1", "2,1", "3,1",
                                                "0,2", "1,2", "2,2", "3,2"}));
  EXPECT_EQ(src_.protocolFaults() + dst_.protocolFaults(), "");
  expectConverted(src_.picture().get(), dst_.picture().get(), {}, true,
                  "tiled");
}

// A tiled source into an untiled destination: the whole destination in one
// piece, which is not a tile and is not released.
TEST_F(Yuv2RgbTiles, TiledSourceFillsTheWholeUntiledDestination) {
  src_.tile(8, 8);
  vekYUV2RGB(src_.header(), dst_.header());
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(src_.protocolFaults(), "");
  expectConverted(src_.picture().get(), dst_.picture().get(), {}, true,
                  "tiled source");
}

// A missing tile is reported, the rest of its tile row skipped and the walk
// goes on; a missing first tile of a row ends it.
TEST_F(Yuv2RgbTiles, MissingDestinationTilesAreReportedAndSkipTheirRow) {
  dst_.tile(8, 8);
  dst_.host()->failTile(1, 0);
  dst_.host()->failTile(0, 2);
  vekYUV2RGB(src_.header(), dst_.header());
  EXPECT_EQ(writes(), (std::vector<std::string>{"0,0", "1,0", "0,1", "1,1",
                                                "2,1", "3,1", "0,2"}));
  ASSERT_EQ(reports().size(), 2u);
  for (const Report &r : reports()) {
    EXPECT_EQ(r.status, VEK_STS_ERROR);
    EXPECT_EQ(r.context, "Error get tile to write");
    EXPECT_EQ(r.funcName, "vekYUV2RGB");
    EXPECT_EQ(r.file, "vekcolor");
  }
  EXPECT_EQ(dst_.protocolFaults(), "");
}

// A source that cannot be read ends the conversion with a report; the
// destination tile held is released unwritten.
TEST_F(Yuv2RgbTiles, FailedSourceReadEndsTheConversion) {
  src_.tile(8, 8);
  dst_.tile(8, 8);
  src_.host()->failTile(1, 0);
  const std::vector<uint32_t> before = samplesOf(dst_.picture().get());
  vekYUV2RGB(src_.header(), dst_.header());
  dst_.gather();
  EXPECT_EQ(writes(), (std::vector<std::string>{"0,0", "1,0"}));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
  EXPECT_EQ(reports()[0].context, "Error get tile to read");
  EXPECT_EQ(src_.protocolFaults() + dst_.protocolFaults(), "");
  // Tile (1, 0) keeps its pixels.
  for (int y = 0; y < 8; ++y) {
    for (int x = 8; x < 16; ++x) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(sampleBits(dst_.picture().get(), x, y, c),
                  before[(static_cast<size_t>(y) * 30 + x) * 3 + c]);
      }
    }
  }
}

TEST_F(Yuv2RgbTiles, DepthWithoutAKernelIsReportedForEachTile) {
  Subject src({VEK_DEPTH_16S, 3, VEK_DATA_ORDER_PIXEL, 20, 12}, rng_);
  Subject dst({VEK_DEPTH_16S, 3, VEK_DATA_ORDER_PIXEL, 20, 12}, rng_);
  setCodes(src.picture().get(), "YUV\0", "YUV\0");
  dst.tile(8, 8);
  const std::vector<uint32_t> before = samplesOf(dst.picture().get());
  vekYUV2RGB(src.header(), dst.header());
  dst.gather();
  ASSERT_EQ(reports().size(), 6u);
  for (const Report &r : reports()) {
    EXPECT_EQ(r.funcName, "ownYUV2RGB");
    EXPECT_EQ(r.context, "Error input depth. 32F, 32S ,16U,8U are valid now");
  }
  EXPECT_EQ(dst.protocolFaults(), "");
  EXPECT_EQ(samplesOf(dst.picture().get()), before);
}

TEST(Yuv2RgbTileWalk, UntiledImageIsOnePieceOfItsOwnPixels) {
  OwnedImage image({VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 9, 5});
  VekPieceGrid grid;
  ownWholeImageGrid(image.get(), &grid);
  const VekPieceWalk walk = {&grid, image.get(), nullptr, false, {}};
  VekPiece piece{};
  ASSERT_TRUE(ownNextPiece(&grid, &piece));
  VekOpenPiece open{};
  ASSERT_TRUE(ownOpenWritten(&walk, &piece, &open));
  EXPECT_EQ(open.written.header.imageData, image->imageData);
  EXPECT_EQ(piece.width, 9);
  EXPECT_EQ(piece.height, 5);
  ownClosePiece(&open);
  EXPECT_FALSE(ownNextPiece(&grid, &piece));
}

}  // namespace
