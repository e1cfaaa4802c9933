// vekBlur on random cases against the per-pixel model, run every way: both
// untiled, tiled source, tiled destination, in place untiled and tiled. The
// tile host checks the protocol.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "blur_model.h"
#include "support/reports.h"
#include "support/tilehost.h"

namespace {

using blurtest::Box;
using blurtest::Image;

class BlurProperty : public ReportsTest {};

constexpr int kDepths[] = {VEK_DEPTH_1U,  VEK_DEPTH_8U,  VEK_DEPTH_8S,
                           VEK_DEPTH_16U, VEK_DEPTH_16S, VEK_DEPTH_32S,
                           VEK_DEPTH_32F};

struct Side {
  int width;
  int height;
  bool hasRoi;
  VekROI roi;
  bool hasMask;
  VekROI maskRoi;
};

struct BlurCase {
  int depth;
  int channels;
  int order;
  int alpha;
  Side src;
  Side dst;
  Box box;
  int modes[4];
  int consts[4];
  int tileWidth;
  int tileHeight;

  std::string describe() const {
    auto side = [](const Side &s) {
      std::string text =
          std::to_string(s.width) + "x" + std::to_string(s.height);
      if (s.hasRoi) {
        text += " roi(coi " + std::to_string(s.roi.coi) + " at " +
                std::to_string(s.roi.xOffset) + "," +
                std::to_string(s.roi.yOffset) + " size " +
                std::to_string(s.roi.width) + "x" +
                std::to_string(s.roi.height) + ")";
      }
      if (s.hasMask) {
        text += " mask(at " + std::to_string(s.maskRoi.xOffset) + "," +
                std::to_string(s.maskRoi.yOffset) + ")";
      }
      return text;
    };
    return "depth " + std::to_string(depth) + " channels " +
           std::to_string(channels) + " order " + std::to_string(order) +
           " alpha " + std::to_string(alpha) + " src " + side(src) + " dst " +
           side(dst) + " box " + std::to_string(box.nCols) + "x" +
           std::to_string(box.nRows) + " anchor " +
           std::to_string(box.anchorX) + "," + std::to_string(box.anchorY) +
           " modes " + std::to_string(modes[0]) + std::to_string(modes[1]) +
           std::to_string(modes[2]) + std::to_string(modes[3]) + " tiles " +
           std::to_string(tileWidth) + "x" + std::to_string(tileHeight);
  }
};

int pick(std::mt19937 &rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

Side randomSide(std::mt19937 &rng, int coi) {
  Side s{};
  s.width = pick(rng, 1, 34);
  s.height = pick(rng, 1, 26);
  s.hasRoi = coi != 0 || pick(rng, 0, 1) == 1;
  const int x = pick(rng, 0, s.width - 1);
  const int y = pick(rng, 0, s.height - 1);
  s.roi = {coi, x, y, pick(rng, 1, s.width + 4 - x),
           pick(rng, 1, s.height + 4 - y)};
  s.hasMask = pick(rng, 0, 3) == 0;
  s.maskRoi = {0, pick(rng, 0, 5), pick(rng, 0, 5), 40, 30};
  return s;
}

BlurCase randomCase(std::mt19937 &rng) {
  BlurCase c{};
  c.depth = kDepths[pick(rng, 0, 6)];
  c.channels = c.depth == VEK_DEPTH_1U ? 1 : pick(rng, 1, 4);
  c.order = pick(rng, 0, 1);
  c.alpha = c.channels > 1 && pick(rng, 0, 2) == 0 ? c.channels : 0;
  const bool coi = pick(rng, 0, 2) == 0;
  c.src = randomSide(rng, coi ? pick(rng, 1, c.channels) : 0);
  c.dst = randomSide(rng, coi ? pick(rng, 1, c.channels) : 0);
  c.box.nCols = pick(rng, 1, 15);
  c.box.nRows = pick(rng, 1, 15);
  if (c.box.nCols == 1 && c.box.nRows == 1) c.box.nCols = 2;
  c.box.anchorX = pick(rng, 0, c.box.nCols - 1);
  c.box.anchorY = pick(rng, 0, c.box.nRows - 1);
  for (int i = 0; i < 4; ++i) {
    c.modes[i] = pick(rng, 0, 3);
    c.consts[i] = pick(rng, -70000, 70000);
  }
  c.tileWidth = 8 * pick(rng, 1, 2);
  c.tileHeight = 8 * pick(rng, 1, 2);
  return c;
}

// One side of a case: its picture with random pixels and, when asked, a
// random mask; the ROI records live here too.
struct SideImages {
  std::unique_ptr<Image> picture;
  std::unique_ptr<Image> mask;
  VekROI roi;
  VekROI maskRoi;

  SideImages(const BlurCase &c, const Side &s, std::mt19937 &rng)
      : roi(s.roi), maskRoi(s.maskRoi) {
    picture = std::make_unique<Image>(c.depth, c.channels, c.order, s.width,
                                      s.height, 8, c.alpha);
    blurtest::fillRandom(picture->h, rng);
    if (s.hasMask) {
      mask = std::make_unique<Image>(VEK_DEPTH_1U, 1, 1, 46, 36);
      blurtest::fillRandom(mask->h, rng);
      mask->h->roi = &maskRoi;
    }
  }

  // Gives a header (the picture's or a tiled one) this side's ROI, mask and
  // border settings.
  void dress(VekImage *image, const BlurCase &c, const Side &s) {
    image->roi = s.hasRoi ? &roi : nullptr;
    image->maskImage = mask ? mask->h : nullptr;
    for (int i = 0; i < 4; ++i) {
      vekSetBorderMode(image, c.modes[i], 1 << i, c.consts[i]);
    }
  }
};

// The model's result for the destination side dst, described by dstSide.
std::vector<unsigned char> expectedBlur(const BlurCase &c, SideImages &src,
                                        SideImages &dst, const Side &dstSide) {
  Image expected(c.depth, c.channels, c.order, dstSide.width, dstSide.height, 8,
                 c.alpha);
  std::memcpy(expected->imageData, dst.picture->h->imageData,
              static_cast<size_t>(expected->dataSize));
  dst.dress(expected.h, c, dstSide);
  blurtest::modelBlur(src.picture->h, expected.h, c.box);
  return expected.bytes();
}

void blur(VekImage *src, VekImage *dst, const Box &box) {
  vekBlur(src, dst, box.nCols, box.nRows, box.anchorX, box.anchorY);
}

std::vector<unsigned char> gathered(const TileHost &host, const BlurCase &c,
                                    const SideImages &side) {
  Image out(c.depth, c.channels, c.order, side.picture->h->width,
            side.picture->h->height, 8, c.alpha);
  std::memcpy(out->imageData, side.picture->h->imageData,
              static_cast<size_t>(out->dataSize));
  host.gatherInto(out.h);
  return out.bytes();
}

// Source and destination differ: untiled, tiled source, tiled destination,
// tiled both.
void checkTwoImages(const BlurCase &c, std::mt19937 &rng) {
  SideImages src(c, c.src, rng);
  SideImages dst(c, c.dst, rng);
  src.dress(src.picture->h, c, c.src);
  dst.dress(dst.picture->h, c, c.dst);
  const std::vector<unsigned char> expected = expectedBlur(c, src, dst, c.dst);
  const std::vector<unsigned char> original = dst.picture->bytes();

  TileHost srcTiles(*src.picture->h, c.tileWidth, c.tileHeight);
  src.dress(srcTiles.image(), c, c.src);
  for (const bool tiledSrc : {false, true}) {
    for (const bool tiledDst : {false, true}) {
      SCOPED_TRACE(std::string(tiledSrc ? "tiled" : "untiled") + " source, " +
                   (tiledDst ? "tiled" : "untiled") + " destination");
      std::memcpy(dst.picture->h->imageData, original.data(), original.size());
      VekImage *from = tiledSrc ? srcTiles.image() : src.picture->h;
      if (tiledDst) {
        TileHost dstTiles(*dst.picture->h, c.tileWidth, c.tileHeight);
        dst.dress(dstTiles.image(), c, c.dst);
        blur(from, dstTiles.image(), c.box);
        EXPECT_EQ(
            blurtest::firstDifference(expected, gathered(dstTiles, c, dst)),
            "");
        EXPECT_TRUE(dstTiles.protocolErrors().empty());
      } else {
        blur(from, dst.picture->h, c.box);
        EXPECT_EQ(blurtest::firstDifference(expected, dst.picture->bytes()),
                  "");
      }
      EXPECT_TRUE(srcTiles.protocolErrors().empty());
    }
  }
}

// Source and destination are one image: untiled and tiled in place equal
// the model run on the image as it was.
void checkInPlace(const BlurCase &c, std::mt19937 &rng) {
  SideImages side(c, c.src, rng);
  side.dress(side.picture->h, c, c.src);
  const std::vector<unsigned char> expected =
      expectedBlur(c, side, side, c.src);
  const std::vector<unsigned char> original = side.picture->bytes();

  TileHost tiles(*side.picture->h, c.tileWidth, c.tileHeight);
  side.dress(tiles.image(), c, c.src);
  blur(tiles.image(), tiles.image(), c.box);
  EXPECT_EQ(blurtest::firstDifference(expected, gathered(tiles, c, side)), "")
      << "tiled in place";
  EXPECT_TRUE(tiles.protocolErrors().empty());

  blur(side.picture->h, side.picture->h, c.box);
  EXPECT_EQ(blurtest::firstDifference(expected, side.picture->bytes()), "")
      << "untiled in place";
}

TEST_F(BlurProperty, EveryWayMatchesTheModel) {
  const unsigned seed = 5151;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int i = 0; i < 120; ++i) {
    const BlurCase c = randomCase(rng);
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.describe());
    checkTwoImages(c, rng);
    checkInPlace(c, rng);
    EXPECT_TRUE(reports().empty());
    if (HasFailure()) return;
  }
}

// Boxes far larger than the tiles, with borders that read distant tiles: in
// place still reads every tile as it was before the call.
TEST_F(BlurProperty, InPlaceWithBoxesBeyondTheTiles) {
  struct RingCase {
    Box box;
    int modes[4];
  };
  const RingCase cases[] = {
      {{21, 19, 10, 9}, {3, 3, 3, 3}},  {{25, 3, 0, 2}, {3, 3, 3, 3}},
      {{3, 25, 2, 24}, {2, 2, 2, 2}},   {{31, 31, 30, 0}, {2, 3, 3, 2}},
      {{17, 17, 16, 16}, {1, 3, 0, 2}}, {{40, 40, 20, 20}, {3, 2, 2, 3}},
  };
  std::mt19937 rng(99);
  for (const RingCase &k : cases) {
    BlurCase c{};
    c.depth = VEK_DEPTH_8U;
    c.channels = 3;
    c.src = {37, 29, true, {0, 3, 2, 31, 26}, false, {}};
    c.box = k.box;
    for (int i = 0; i < 4; ++i) c.modes[i] = k.modes[i];
    c.tileWidth = c.tileHeight = 8;
    SCOPED_TRACE(c.describe());
    checkInPlace(c, rng);
    EXPECT_TRUE(reports().empty());
  }
}

// A destination tile that cannot be had ends the blur with a report; the
// blocks already written stay written and the tile protocol holds. In place,
// a tile is asked for reading before its block and for writing when its
// result goes back.
TEST_F(BlurProperty, MissingTileEndsTheBlur) {
  Image src(VEK_DEPTH_8U, 1, 0, 24, 16);
  Image dst(VEK_DEPTH_8U, 1, 0, 24, 16);
  std::mt19937 rng(5);
  blurtest::fillRandom(src.h, rng);
  Image expected(VEK_DEPTH_8U, 1, 0, 24, 16);
  blurtest::modelBlur(src.h, expected.h, {3, 3, 1, 1});

  TileHost out(*dst.h, 8, 8);
  out.failTile(1, 0);
  vekBlur(src.h, out.image(), 3, 3, 1, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
  EXPECT_EQ(reports()[0].context, "Error get tile to write");
  EXPECT_TRUE(out.protocolErrors().empty());
  Image result(VEK_DEPTH_8U, 1, 0, 24, 16);
  out.gatherInto(result.h);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      const double want = x < 8 ? blurtest::getSample(expected.h, x, y, 0) : 0;
      ASSERT_EQ(blurtest::getSample(result.h, x, y, 0), want) << x << "," << y;
    }
  }

  reset();
  TileHost inPlace(*src.h, 8, 8);
  inPlace.failTile(0, 0);
  vekBlur(inPlace.image(), inPlace.image(), 3, 3, 1, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
  EXPECT_EQ(reports()[0].context, "Error get tile to read");
  EXPECT_TRUE(inPlace.protocolErrors().empty());

  reset();
  TileHost writeBack(*src.h, 8, 8);
  writeBack.failTile(0, 0, VEK_GET_TILE_TO_WRITE);
  vekBlur(writeBack.image(), writeBack.image(), 3, 3, 1, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
  EXPECT_EQ(reports()[0].context, "Error get tile to write");
  EXPECT_TRUE(writeBack.protocolErrors().empty());
  Image after(VEK_DEPTH_8U, 1, 0, 24, 16);
  writeBack.gatherInto(after.h);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(blurtest::getSample(after.h, x, y, 0),
                blurtest::getSample(src.h, x, y, 0))
          << x << "," << y;
    }
  }
}

}  // namespace
