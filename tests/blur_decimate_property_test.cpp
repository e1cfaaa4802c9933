// vekDecimateBlur on random cases against the plain model, every way: both
// untiled (box pixels outside the image count as 0), tiled source, tiled
// destination and both tiled (the source's border settings fill them in).
// The tile hosts check the protocol.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "models/decimate_blur.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"
#include "support/tilehost.h"

namespace {

// Runs vekDecimateBlur on 600 random cases drawn from one generator with a fixed seed. randomCase
// fills a DecimateCase, SideImages turns its two sides into pictures, and checkCase runs the call
// four times, with source and destination each untiled and tiled. Every run is compared byte for
// byte with one of two model results, chosen by whether a side is tiled. Case parameters and
// pixels come from the same generator, so adding or reordering a draw changes all the cases after
// it.
class DecimateBlurProperty : public ReportsTest {};

constexpr int kDepths[] = {VEK_DEPTH_1U, VEK_DEPTH_8U, VEK_DEPTH_16U,
                           VEK_DEPTH_32F};

// roi is filled in even when hasRoi is false; only dress decides whether the image gets it.
struct Side {
  int width;
  int height;
  bool hasRoi;
  VekROI roi;
};

struct DecimateCase {
  int depth;
  int channels;
  int order;
  int alpha;
  Side src;
  Side dst;
  model::DecimateBlur args;
  int modes[4];
  int consts[4];
  int tileWidth;
  int tileHeight;

  // Leaves out the border constants and the pixels, so a failing case is replayed by running from
  // the seed up to its number, not from this text alone.
  std::string describe() const {
    auto side = [](const Side &s) {
      std::string text =
          std::to_string(s.width) + "x" + std::to_string(s.height);
      if (s.hasRoi) {
        text += " ";
        text += describeRoi(s.roi);
      }
      return text;
    };
    const model::DecimateBlur &a = args;
    return "depth " + std::to_string(depth) + " channels " +
           std::to_string(channels) + " order " + std::to_string(order) +
           " alpha " + std::to_string(alpha) + " src " + side(src) + " dst " +
           side(dst) + " factors " + std::to_string(a.xDst) + "/" +
           std::to_string(a.xSrc) + ", " + std::to_string(a.yDst) + "/" +
           std::to_string(a.ySrc) + " inter " + std::to_string(a.interpolate) +
           " box " + std::to_string(a.xMaskSize) + "x" +
           std::to_string(a.yMaskSize) + " modes " + std::to_string(modes[0]) +
           std::to_string(modes[1]) + std::to_string(modes[2]) +
           std::to_string(modes[3]) + " tiles " + std::to_string(tileWidth) +
           "x" + std::to_string(tileHeight);
  }
};

// The region starts inside the image but may run up to 3 pixels past its right and bottom edges:
// with width 10 and x 4 its width is 1 to 9, though only 6 columns fit. A nonzero coi forces a
// region, because the region is what carries it.
Side randomSide(std::mt19937 &rng, int coi, int maxWidth, int maxHeight) {
  Side s{};
  s.width = pick(rng, 1, 3) == 1 ? pick(rng, 1, 8) : pick(rng, 8, maxWidth);
  s.height = pick(rng, 1, 3) == 1 ? pick(rng, 1, 8) : pick(rng, 8, maxHeight);
  s.hasRoi = coi != 0 || pick(rng, 0, 1) == 1;
  const int x = pick(rng, 0, s.width - 1);
  const int y = pick(rng, 0, s.height - 1);
  s.roi = {coi, x, y, pick(rng, 1, s.width + 3 - x),
           pick(rng, 1, s.height + 3 - y)};
  return s;
}

// Box sides: the default, small ones, and some beyond half the source.
int randomMask(std::mt19937 &rng) {
  switch (pick(rng, 0, 3)) {
    case 0:
      return 0;
    case 3:
      return pick(rng, 10, 60);
    default:
      return pick(rng, 1, 9);
  }
}

DecimateCase randomCase(std::mt19937 &rng) {
  DecimateCase c{};
  c.depth = kDepths[pick(rng, 0, 3)];
  c.channels = c.depth == VEK_DEPTH_1U ? 1 : pick(rng, 1, 4);
  c.order = pick(rng, 0, 1);
  c.alpha = c.channels > 1 && pick(rng, 0, 2) == 0 ? c.channels : 0;
  // Both sides get a channel of interest or neither does, though the two channels may differ.
  const bool coi = c.channels > 1 && pick(rng, 0, 2) == 0;
  c.src = randomSide(rng, coi ? pick(rng, 1, c.channels) : 0, 60, 44);
  c.dst = randomSide(rng, coi ? pick(rng, 1, c.channels) : 0, 36, 28);
  model::DecimateBlur &a = c.args;
  a.xSrc = pick(rng, 1, 6);
  // Drawing xDst no higher than xSrc keeps the factor at 1 or below: xSrc 4 gives 1/4 to 4/4.
  a.xDst = pick(rng, 1, a.xSrc);
  a.ySrc = pick(rng, 1, 6);
  a.yDst = pick(rng, 1, a.ySrc);
  a.interpolate = pick(rng, 0, 2);
  a.xMaskSize = randomMask(rng);
  a.yMaskSize = randomMask(rng);
  for (int i = 0; i < 4; ++i) {
    c.modes[i] = pick(rng, 0, 3);
    c.consts[i] = pick(rng, -70000, 70000);
  }
  c.tileWidth = 8 * pick(rng, 1, 3);
  c.tileHeight = 8 * pick(rng, 1, 3);
  return c;
}

struct SideImages {
  OwnedImage picture;
  VekROI roi;

  SideImages(const DecimateCase &c, const Side &s, std::mt19937 &rng)
      : picture({c.depth, c.channels, c.order, s.width, s.height,
                 4 << pick(rng, 0, 3), c.alpha}),
        roi(s.roi) {
    fillRandomBounded(picture.get(), rng, 1000);
  }

  // The image keeps a pointer to this object's roi, so the SideImages must outlive its use. Mode i
  // goes to the side with bit 1 << i, that is 1, 2, 4 or 8.
  void dress(VekImage *image, const DecimateCase &c, const Side &s) {
    image->roi = s.hasRoi ? &roi : nullptr;
    for (int i = 0; i < 4; ++i) {
      vekSetBorderMode(image, c.modes[i], 1 << i, c.consts[i]);
    }
  }
};

void decimate(VekImage *src, VekImage *dst, const model::DecimateBlur &a) {
  vekDecimateBlur(src, dst, a.xDst, a.xSrc, a.yDst, a.ySrc, a.interpolate,
                  a.xMaskSize, a.yMaskSize);
}

void checkCase(const DecimateCase &c, std::mt19937 &rng) {
  SideImages src(c, c.src, rng);
  SideImages dst(c, c.dst, rng);
  src.dress(src.picture.get(), c, c.src);
  dst.dress(dst.picture.get(), c, c.dst);
  const std::vector<unsigned char> original = dst.picture.bytes();
  std::vector<unsigned char> expected[2];
  // Index 0 holds the result with outside pixels as 0, index 1 the one with the border settings.
  for (const bool bordered : {false, true}) {
    OwnedImage out = OwnedImage::copyOf(dst.picture.get());
    model::decimateBlur(src.picture.get(), out.get(), c.args, bordered);
    expected[bordered] = out.bytes();
  }
  // The host has a header of its own, so the region and borders must be set on it again.
  TileHost srcTiles(*src.picture, c.tileWidth, c.tileHeight);
  src.dress(srcTiles.image(), c, c.src);
  for (const bool tiledSrc : {false, true}) {
    for (const bool tiledDst : {false, true}) {
      SCOPED_TRACE(std::string(tiledSrc ? "tiled" : "untiled") + " source, " +
                   (tiledDst ? "tiled" : "untiled") + " destination");
      // One tiled side is enough to bring in the border settings for the whole call.
      const bool bordered = tiledSrc || tiledDst;
      // An untiled run writes into this picture, so its starting bytes are put back before each
      // run; the comparison also covers pixels the call must leave alone.
      dst.picture.setBytes(original);
      VekImage *from = tiledSrc ? srcTiles.image() : src.picture.get();
      if (tiledDst) {
        TileHost dstTiles(*dst.picture, c.tileWidth, c.tileHeight);
        dst.dress(dstTiles.image(), c, c.dst);
        decimate(from, dstTiles.image(), c.args);
        // The results lie in the host's tiles, so they are gathered over a copy of the untouched
        // picture before comparing.
        OwnedImage out = OwnedImage::copyOf(dst.picture.get());
        dstTiles.gatherInto(out.get());
        EXPECT_EQ(firstDifference(expected[bordered], out.bytes()), "");
        EXPECT_TRUE(dstTiles.protocolErrors().empty());
      } else {
        decimate(from, dst.picture.get(), c.args);
        EXPECT_EQ(firstDifference(expected[bordered], dst.picture.bytes()), "");
      }
      EXPECT_TRUE(srcTiles.protocolErrors().empty());
    }
  }
}

TEST_F(DecimateBlurProperty, MatchesTheModelEveryWay) {
  std::mt19937 rng(20261224);
  for (int n = 0; n < 600; ++n) {
    const DecimateCase c = randomCase(rng);
    SCOPED_TRACE("case " + std::to_string(n) + ": " + c.describe());
    checkCase(c, rng);
    EXPECT_TRUE(reports().empty());
    // Stops at the first failing case.
    if (HasFailure()) break;
  }
}

}  // namespace
