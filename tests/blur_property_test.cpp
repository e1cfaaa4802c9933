// vekBlur on random cases against the per-pixel model, run every way: both
// untiled, tiled source, tiled destination, in place untiled and tiled. The
// tile host checks the protocol.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "models/blur.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"
#include "support/tilehost.h"

namespace {

using model::Box;

class BlurProperty : public ReportsTest {};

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
        text += " ";
        text += describeRoi(s.roi);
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
  c.depth = kAllDepths[pick(rng, 0, 6)];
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
// random mask; the ROI record that the picture and its tiled header share
// lives here too.
struct SideImages {
  OwnedImage picture;
  std::optional<OwnedImage> mask;
  VekROI roi;

  SideImages(const BlurCase &c, const Side &s, std::mt19937 &rng)
      : picture({c.depth, c.channels, c.order, s.width, s.height, 8, c.alpha}),
        roi(s.roi) {
    fillRandomBounded(picture.get(), rng, model::kBlurSampleLimit);
    if (s.hasMask) {
      mask.emplace(Format{VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 46, 36});
      fillRandom(mask->get(), rng);
      mask->setRoi(s.maskRoi);
    }
  }

  // Gives a header (the picture's or a tiled one) this side's ROI, mask and
  // border settings.
  void dress(VekImage *image, const BlurCase &c, const Side &s) {
    image->roi = s.hasRoi ? &roi : nullptr;
    image->maskImage = mask ? mask->get() : nullptr;
    for (int i = 0; i < 4; ++i) {
      vekSetBorderMode(image, c.modes[i], 1 << i, c.consts[i]);
    }
  }
};

// The model's result for a dressed destination, from a dressed source.
std::vector<unsigned char> expectedBlur(const BlurCase &c,
                                        const SideImages &src,
                                        const SideImages &dst) {
  OwnedImage expected = OwnedImage::copyOf(dst.picture.get());
  model::blur(src.picture.get(), expected.get(), c.box);
  return expected.bytes();
}

void blur(VekImage *src, VekImage *dst, const Box &box) {
  vekBlur(src, dst, box.nCols, box.nRows, box.anchorX, box.anchorY);
}

// The side's pixels with the tiles' pixels gathered over them.
std::vector<unsigned char> gathered(const TileHost &host,
                                    const SideImages &side) {
  OwnedImage out = OwnedImage::copyOf(side.picture.get());
  host.gatherInto(out.get());
  return out.bytes();
}

// Source and destination differ: untiled, tiled source, tiled destination,
// tiled both.
void checkTwoImages(const BlurCase &c, std::mt19937 &rng) {
  SideImages src(c, c.src, rng);
  SideImages dst(c, c.dst, rng);
  src.dress(src.picture.get(), c, c.src);
  dst.dress(dst.picture.get(), c, c.dst);
  const std::vector<unsigned char> expected = expectedBlur(c, src, dst);
  const std::vector<unsigned char> original = dst.picture.bytes();

  TileHost srcTiles(*src.picture, c.tileWidth, c.tileHeight);
  src.dress(srcTiles.image(), c, c.src);
  for (const bool tiledSrc : {false, true}) {
    for (const bool tiledDst : {false, true}) {
      SCOPED_TRACE(std::string(tiledSrc ? "tiled" : "untiled") + " source, " +
                   (tiledDst ? "tiled" : "untiled") + " destination");
      dst.picture.setBytes(original);
      VekImage *from = tiledSrc ? srcTiles.image() : src.picture.get();
      if (tiledDst) {
        TileHost dstTiles(*dst.picture, c.tileWidth, c.tileHeight);
        dst.dress(dstTiles.image(), c, c.dst);
        blur(from, dstTiles.image(), c.box);
        EXPECT_EQ(firstDifference(expected, gathered(dstTiles, dst)), "");
        EXPECT_TRUE(dstTiles.protocolErrors().empty());
      } else {
        blur(from, dst.picture.get(), c.box);
        EXPECT_EQ(firstDifference(expected, dst.picture.bytes()), "");
      }
      EXPECT_TRUE(srcTiles.protocolErrors().empty());
    }
  }
}

// Source and destination are one image: untiled and tiled in place equal
// the model run on the image as it was.
void checkInPlace(const BlurCase &c, std::mt19937 &rng) {
  SideImages side(c, c.src, rng);
  side.dress(side.picture.get(), c, c.src);
  const std::vector<unsigned char> expected = expectedBlur(c, side, side);

  TileHost tiles(*side.picture, c.tileWidth, c.tileHeight);
  side.dress(tiles.image(), c, c.src);
  blur(tiles.image(), tiles.image(), c.box);
  EXPECT_EQ(firstDifference(expected, gathered(tiles, side)), "")
      << "tiled in place";
  EXPECT_TRUE(tiles.protocolErrors().empty());

  blur(side.picture.get(), side.picture.get(), c.box);
  EXPECT_EQ(firstDifference(expected, side.picture.bytes()), "")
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

// Rows above and below the image take their columns by the top and bottom
// modes. Where such a mode wraps or reflects and the left and right modes do
// not, a block at one edge reads tiles at the far edge through those rows:
// in place, those tiles keep their pixels until that block has read them,
// so the result equals the blur into another image.
TEST_F(BlurProperty, InPlaceRowsBeyondTheEdgesReadFarTilesAsTheyWere) {
  struct EdgeCase {
    const char *name;
    int modes[4];
    Box box;
  };
  const EdgeCase cases[] = {
      {"top wrap, sides constant", {3, 0, 0, 0}, {17, 17, 8, 8}},
      {"top reflect, sides replicate", {2, 1, 1, 1}, {13, 13, 0, 12}},
      {"top wrap, sides reflect", {3, 2, 2, 2}, {9, 9, 4, 4}},
      {"bottom wrap, sides replicate", {1, 3, 1, 1}, {17, 17, 8, 8}},
      {"bottom reflect, sides constant", {0, 2, 0, 0}, {13, 13, 0, 0}},
      {"bottom wrap, sides reflect", {2, 3, 2, 2}, {9, 9, 4, 0}},
  };
  std::mt19937 rng(23);
  for (const EdgeCase &k : cases) {
    SCOPED_TRACE(k.name);
    OwnedImage image({VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 24, 24});
    fillRandom(image.get(), rng);
    for (int i = 0; i < 4; ++i) {
      vekSetBorderMode(image.get(), k.modes[i], 1 << i, 0);
    }
    OwnedImage expected = OwnedImage::copyOf(image.get());
    blur(image.get(), expected.get(), k.box);
    TileHost tiles(*image, 8, 8);
    blur(tiles.image(), tiles.image(), k.box);
    OwnedImage result = OwnedImage::copyOf(image.get());
    tiles.gatherInto(result.get());
    EXPECT_EQ(firstDifference(expected.bytes(), result.bytes()), "");
    EXPECT_TRUE(tiles.protocolErrors().empty());
  }
  EXPECT_TRUE(reports().empty());
}

// A destination tile that cannot be had ends the blur with a report; the
// tile rows already written stay written, the tiles got for the failing
// tile row are released unwritten, and the tile protocol holds. In place,
// a tile is asked for reading before its block and for writing when its
// result goes back.
TEST_F(BlurProperty, MissingTileEndsTheBlur) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 24, 16});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 24, 16});
  std::mt19937 rng(5);
  fillRandom(src.get(), rng);
  OwnedImage expected({VEK_DEPTH_8U, 1, 0, 24, 16});
  model::blur(src.get(), expected.get(), {3, 3, 1, 1});

  TileHost out(*dst.get(), 8, 8);
  out.failTile(1, 1);
  vekBlur(src.get(), out.image(), 3, 3, 1, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
  EXPECT_EQ(reports()[0].context, "Error get tile to write");
  EXPECT_TRUE(out.protocolErrors().empty());
  OwnedImage result({VEK_DEPTH_8U, 1, 0, 24, 16});
  out.gatherInto(result.get());
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      const double want = y < 8 ? sampleValue(expected.get(), x, y, 0) : 0;
      ASSERT_EQ(sampleValue(result.get(), x, y, 0), want) << x << "," << y;
    }
  }

  reset();
  TileHost inPlace(*src.get(), 8, 8);
  inPlace.failTile(0, 0);
  vekBlur(inPlace.image(), inPlace.image(), 3, 3, 1, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
  EXPECT_EQ(reports()[0].context, "Error get tile to read");
  EXPECT_TRUE(inPlace.protocolErrors().empty());

  reset();
  TileHost writeBack(*src.get(), 8, 8);
  writeBack.failTile(0, 0, VEK_GET_TILE_TO_WRITE);
  vekBlur(writeBack.image(), writeBack.image(), 3, 3, 1, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
  EXPECT_EQ(reports()[0].context, "Error get tile to write");
  EXPECT_TRUE(writeBack.protocolErrors().empty());
  OwnedImage after({VEK_DEPTH_8U, 1, 0, 24, 16});
  writeBack.gatherInto(after.get());
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(sampleValue(after.get(), x, y, 0),
                sampleValue(src.get(), x, y, 0))
          << x << "," << y;
    }
  }
}

}  // namespace

// Rows so long that each tile row of the source is fetched in several bands,
// with boxes taller than a band and top and bottom modes that read the far
// bands: the tiled source gives the untiled source's pixels, into an
// untiled and a tiled destination.
TEST_F(BlurProperty, TiledSourceFetchedInPartsOfTileRows) {
  struct BandCase {
    Box box;
    int topMode;
    int bottomMode;
  };
  const BandCase cases[] = {
      {{7, 37, 3, 20}, VEK_BORDER_REFLECT, VEK_BORDER_WRAP},
      {{3, 5, 1, 4}, VEK_BORDER_WRAP, VEK_BORDER_REPLICATE},
      {{2, 60, 0, 59}, VEK_BORDER_CONSTANT, VEK_BORDER_REFLECT},
  };
  std::mt19937 rng(41);
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 20000, 48});
  fillRandom(src.get(), rng);
  src.setRoi(0, 5, 3, 19990, 40);
  TileHost srcTiles(*src.get(), 32, 16);
  srcTiles.image()->roi = src->roi;
  for (const BandCase &k : cases) {
    SCOPED_TRACE("box " + std::to_string(k.box.nCols) + "x" +
                 std::to_string(k.box.nRows));
    for (VekImage *image : {src.get(), srcTiles.image()}) {
      vekSetBorderMode(image, k.topMode, VEK_SIDE_TOP, 9);
      vekSetBorderMode(image, k.bottomMode, VEK_SIDE_BOTTOM, 9);
    }
    OwnedImage expected({VEK_DEPTH_8U, 1, 0, 19990, 40});
    blur(src.get(), expected.get(), k.box);
    OwnedImage untiled({VEK_DEPTH_8U, 1, 0, 19990, 40});
    blur(srcTiles.image(), untiled.get(), k.box);
    EXPECT_EQ(firstDifference(expected.bytes(), untiled.bytes()), "");
    OwnedImage tiled({VEK_DEPTH_8U, 1, 0, 19990, 40});
    TileHost dstTiles(*tiled.get(), 64, 8);
    blur(srcTiles.image(), dstTiles.image(), k.box);
    dstTiles.gatherInto(tiled.get());
    EXPECT_EQ(firstDifference(expected.bytes(), tiled.bytes()), "");
    EXPECT_TRUE(srcTiles.protocolErrors().empty());
    EXPECT_TRUE(dstTiles.protocolErrors().empty());
  }
  EXPECT_TRUE(reports().empty());
}

// Two headers over the same pixels, the destination's rows below the
// source's: every box reads the pixels as they were before the call.
TEST_F(BlurProperty, HeadersSharingPixelsReadThemAsTheyWere) {
  std::mt19937 rng(43);
  OwnedImage image({VEK_DEPTH_8U, 3, 0, 40, 30});
  fillRandom(image.get(), rng);
  image.setRoi(0, 2, 0, 30, 20);
  VekImage lower = *image.get();
  VekROI lowerRoi = {0, 6, 7, 30, 20};
  lower.roi = &lowerRoi;
  OwnedImage expected = OwnedImage::copyOf(image.get());
  expected.setRoi(lowerRoi);
  model::blur(image.get(), expected.get(), {5, 9, 2, 4});
  blur(image.get(), &lower, {5, 9, 2, 4});
  EXPECT_EQ(firstDifference(expected.bytes(), image.bytes()), "");
  EXPECT_TRUE(reports().empty());
}
