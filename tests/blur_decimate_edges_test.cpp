// vekDecimateBlur on cases whose results are known by hand: the unchanged
// copy at 1/1, the default box, the edges of the untiled and tiled ways,
// the box limits, the 8-bit fixed point at its extremes, wide sums, and
// faults of the tile host and of memory.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/reports.h"
#include "support/tilehost.h"

namespace {

class DecimateBlurEdges : public ReportsTest {};

double valueAt(const OwnedImage &image, int x, int y, int c = 0) {
  return sampleValue(image.get(), x, y, c);
}

// With equal factors the ROI comes through unchanged whatever the
// interpolation asked for: a 1 x 1 box, for 8-bit samples through m = 256
// and k = 0.
TEST_F(DecimateBlurEdges, OneToOneCopiesTheRegion) {
  std::mt19937 rng(11);
  for (const int depth :
       {VEK_DEPTH_1U, VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32F}) {
    for (const int inter : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
      SCOPED_TRACE("depth " + std::to_string(depth) + " inter " +
                   std::to_string(inter));
      const int channels = depth == VEK_DEPTH_1U ? 1 : 3;
      OwnedImage src({depth, channels, 0, 21, 13});
      OwnedImage dst({depth, channels, 0, 17, 11});
      fillRandomBounded(src.get(), rng, 100000);
      src.setRoi(0, 3, 2, 15, 9);
      dst.setRoi(0, 1, 1, 15, 9);
      vekDecimateBlur(src.get(), dst.get(), 3, 3, 5, 5, inter, 0, 0);
      for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 15; ++x) {
          for (int c = 0; c < channels; ++c) {
            ASSERT_EQ(sampleBits(dst.get(), 1 + x, 1 + y, c),
                      sampleBits(src.get(), 3 + x, 2 + y, c))
                << x << "," << y;
          }
        }
      }
      EXPECT_EQ(sampleBits(dst.get(), 0, 0, 0), 0u);
    }
  }
  EXPECT_TRUE(reports().empty());
}

// To half with the default box (2 x 2, from the pixel to the left and
// above): untiled, the box pixels outside the image count as 0, so the
// first row and column come out darker; tiled with replicated borders they
// keep the constant. Destination positions 0, 2, 5, 7 (steps of 7/3).
TEST_F(DecimateBlurEdges, DefaultBoxAtHalfAndTheEdges) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 8, 8});
  fillSamples(src.get(), 100);
  vekSetBorderMode(src.get(), VEK_BORDER_REPLICATE, 15, 0);
  const int expected[4][4] = {
      {25, 50, 50, 50},
      {50, 100, 100, 100},
      {50, 100, 100, 100},
      {50, 100, 100, 100},
  };
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 4, 4});
  vekDecimateBlur(src.get(), dst.get(), 1, 2, 1, 2, VEK_INTER_NN, 0, 0);
  TileHost tiled(*src, 8, 8);
  vekSetBorderMode(tiled.image(), VEK_BORDER_REPLICATE, 15, 0);
  OwnedImage fromTiles({VEK_DEPTH_8U, 1, 0, 4, 4});
  vekDecimateBlur(tiled.image(), fromTiles.get(), 1, 2, 1, 2, VEK_INTER_NN, 0,
                  0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(valueAt(dst, x, y), expected[y][x]) << x << "," << y;
      EXPECT_EQ(valueAt(fromTiles, x, y), 100) << x << "," << y;
    }
  }
  EXPECT_TRUE(tiled.protocolErrors().empty());
  EXPECT_TRUE(reports().empty());
}

// A destination of at most 4 columns or fewer than 5 rows is computed by
// nearest neighbour whatever was asked; one column and row more and linear
// and cubic differ from it.
TEST_F(DecimateBlurEdges, SmallDestinationsUseNearestNeighbour) {
  std::mt19937 rng(3);
  struct Size {
    int width;
    int height;
    bool nearest;
  };
  for (const Size s :
       {Size{8, 20, true}, Size{20, 9, true}, Size{10, 10, false}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    OwnedImage src({VEK_DEPTH_16U, 1, 0, s.width, s.height});
    fillRandom(src.get(), rng);
    const int w = (s.width + 1) / 2;
    const int h = (s.height + 1) / 2;
    OwnedImage nearest({VEK_DEPTH_16U, 1, 0, w, h});
    vekDecimateBlur(src.get(), nearest.get(), 1, 2, 1, 2, VEK_INTER_NN, 3, 3);
    for (const int inter : {VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
      OwnedImage other({VEK_DEPTH_16U, 1, 0, w, h});
      vekDecimateBlur(src.get(), other.get(), 1, 2, 1, 2, inter, 3, 3);
      EXPECT_EQ(other.bytes() == nearest.bytes(), s.nearest) << inter;
    }
  }
  EXPECT_TRUE(reports().empty());
}

// 8-bit nearest neighbour and linear cap a 200 x 200 box at 181 x 181: at
// the corner 91 x 91 of its pixels lie in the image (a mean of 64 from 255),
// where the whole box would hold 100 x 100 (63). Cubic keeps the box.
TEST_F(DecimateBlurEdges, EightBitBoxesAreCappedAt181) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 400, 400});
  fillSamples(src.get(), 255);
  for (const int inter : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
    OwnedImage dst({VEK_DEPTH_8U, 1, 0, 200, 200});
    vekDecimateBlur(src.get(), dst.get(), 1, 2, 1, 2, inter, 200, 200);
    EXPECT_EQ(valueAt(dst, 0, 0), inter == VEK_INTER_CUBIC ? 63 : 64) << inter;
    EXPECT_GE(valueAt(dst, 100, 100), 254) << inter;
  }
  EXPECT_TRUE(reports().empty());
}

// The cap lowers a side, never raises it: a 10 x 400 source at 1/2 with a
// 2 x 200 box keeps 2 columns (181 of them would average over 10 image
// columns only).
TEST_F(DecimateBlurEdges, CapNeverRaisesASide) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 10, 400});
  fillSamples(src.get(), 255);
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 5, 200});
  vekDecimateBlur(src.get(), dst.get(), 1, 2, 1, 2, VEK_INTER_NN, 2, 200);
  EXPECT_GE(valueAt(dst, 2, 100), 254);
  EXPECT_TRUE(reports().empty());
}

// A box wider than half the source is cut to that half: at 1/1 a 3 x 1
// source with a box of 9 averages 1 column (the half of 3).
TEST_F(DecimateBlurEdges, BoxIsCutToHalfTheSource) {
  OwnedImage src({VEK_DEPTH_16U, 1, 0, 3, 1});
  setSampleValue(src.get(), 0, 0, 0, 30);
  setSampleValue(src.get(), 1, 0, 0, 60);
  setSampleValue(src.get(), 2, 0, 0, 90);
  OwnedImage dst({VEK_DEPTH_16U, 1, 0, 3, 1});
  vekDecimateBlur(src.get(), dst.get(), 2, 2, 1, 1, VEK_INTER_NN, 9, 1);
  EXPECT_EQ(valueAt(dst, 0, 0), 30);
  EXPECT_EQ(valueAt(dst, 1, 0), 60);
  EXPECT_EQ(valueAt(dst, 2, 0), 90);
}

// A 27 x 19 box (area 513) normalises the reciprocal to 0xFF809E00, whose
// rounding carries into bit 32: m must be 256, not 0.
TEST_F(DecimateBlurEdges, MultiplierCarryKeepsTheMean) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 60, 40});
  fillSamples(src.get(), 200);
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 60, 40});
  vekDecimateBlur(src.get(), dst.get(), 1, 1, 1, 1, VEK_INTER_NN, 27, 19);
  EXPECT_EQ(valueAt(dst, 30, 20), 200);
  EXPECT_TRUE(reports().empty());
}

// Width 1000 at 1/3, linear: destination column 166 lies at a fraction of
// 0.997 past column 498, whose 8-bit weight must stay 255 (256 would wrap
// to 0 and take the box at 498 alone). Columns from 500 on hold 255.
TEST_F(DecimateBlurEdges, EightBitWeightsStayInRange) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 1000, 20});
  for (int y = 0; y < 20; ++y) {
    for (int x = 500; x < 1000; ++x) setSampleValue(src.get(), x, y, 0, 255);
  }
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 333, 20});
  vekDecimateBlur(src.get(), dst.get(), 1, 3, 1, 1, VEK_INTER_LINEAR, 3, 1);
  EXPECT_EQ(valueAt(dst, 165, 5), 0);
  EXPECT_GE(valueAt(dst, 166, 5), 84);
  EXPECT_TRUE(reports().empty());
}

// Linear reads the box at p + 1, cubic the boxes at p - 1 .. p + 2: a
// tiled destination fetches them all, so a constant source with replicated
// borders stays constant up to the last column and row.
TEST_F(DecimateBlurEdges, TiledWaysFetchWhatInterpolationReads) {
  for (const int inter : {VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
    for (const bool tiledSrc : {false, true}) {
      SCOPED_TRACE("inter " + std::to_string(inter) +
                   (tiledSrc ? " tiled source" : " untiled source"));
      OwnedImage src({VEK_DEPTH_16U, 1, 0, 40, 40});
      fillSamples(src.get(), 1000);
      vekSetBorderMode(src.get(), VEK_BORDER_REPLICATE, 15, 0);
      TileHost srcTiles(*src, 16, 16);
      vekSetBorderMode(srcTiles.image(), VEK_BORDER_REPLICATE, 15, 0);
      OwnedImage out({VEK_DEPTH_16U, 1, 0, 20, 20});
      TileHost dstTiles(*out, 8, 8);
      vekDecimateBlur(tiledSrc ? srcTiles.image() : src.get(), dstTiles.image(),
                      1, 2, 1, 2, inter, 0, 0);
      dstTiles.gatherInto(out.get());
      for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
          ASSERT_EQ(valueAt(out, x, y), 1000) << x << "," << y;
        }
      }
      EXPECT_TRUE(dstTiles.protocolErrors().empty());
      EXPECT_TRUE(srcTiles.protocolErrors().empty());
    }
  }
  EXPECT_TRUE(reports().empty());
}

// Box sums of 16-bit samples exceed 32 bits: 200 x 200 samples of 65535.
TEST_F(DecimateBlurEdges, SixteenBitSumsAreWide) {
  OwnedImage src({VEK_DEPTH_16U, 1, 0, 400, 400});
  fillSamples(src.get(), 65535);
  for (const int inter : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
    OwnedImage dst({VEK_DEPTH_16U, 1, 0, 200, 200});
    vekDecimateBlur(src.get(), dst.get(), 1, 2, 1, 2, inter, 200, 200);
    EXPECT_GE(valueAt(dst, 100, 100), 65534) << inter;
  }
  EXPECT_TRUE(reports().empty());
}

// A destination tile that cannot be had ends the call with "Error get tile
// to write": the tiles before it (tile columns first) are written, it and
// the ones after are not, and every tile got is released.
TEST_F(DecimateBlurEdges, NullDestinationTileEndsTheCall) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 64, 64});
  fillSamples(src.get(), 90);
  OwnedImage out({VEK_DEPTH_8U, 1, 0, 32, 32});
  TileHost dst(*out, 16, 16);
  dst.failTile(1, 0, VEK_GET_TILE_TO_WRITE);
  vekDecimateBlur(src.get(), dst.image(), 1, 2, 1, 2, VEK_INTER_LINEAR, 0, 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
  EXPECT_EQ(reports()[0].context, "Error get tile to write");
  EXPECT_EQ(reports()[0].funcName, "vekDecimateBlur");
  EXPECT_TRUE(dst.protocolErrors().empty());
  dst.gatherInto(out.get());
  EXPECT_EQ(valueAt(out, 5, 20), 90);
  EXPECT_EQ(valueAt(out, 20, 5), 0);
  EXPECT_EQ(valueAt(out, 20, 20), 0);
}

// Scratch that cannot be had (tables, or the sums of a source of 2^30
// columns) ends the call with "Allocation failure" before any pixel is read
// or written.
TEST_F(DecimateBlurEdges, AllocationFailureEndsTheCall) {
  struct AllocationCase {
    const char *name;
    int dstWidth;
    int xSrc;
  };
  const AllocationCase cases[] = {
      {"tables", 1 << 30, 1},
      {"column sums", 8, 1 << 27},
  };
  for (const AllocationCase &k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    char pixels[4] = {};
    VekImage *src =
        vekCreateImageHeader(1, 0, VEK_DEPTH_8U, "GRAY", "GRAY", 0, 0, 4,
                             1 << 30, 1, nullptr, nullptr, nullptr, nullptr);
    VekImage *dst =
        vekCreateImageHeader(1, 0, VEK_DEPTH_8U, "GRAY", "GRAY", 0, 0, 4,
                             k.dstWidth, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(src, nullptr);
    ASSERT_NE(dst, nullptr);
    src->imageData = pixels;
    dst->imageData = pixels;
    vekDecimateBlur(src, dst, 1, k.xSrc, 1, 1, VEK_INTER_NN, 0, 1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].status, VEK_STS_NO_MEM);
    EXPECT_EQ(reports()[0].context, "Allocation failure");
    EXPECT_EQ(std::string(pixels, 4), std::string(4, '\0'));
    src->imageData = nullptr;
    dst->imageData = nullptr;
    vekDeallocate(src, VEK_IMAGE_HEADER);
    vekDeallocate(dst, VEK_IMAGE_HEADER);
  }
}

}  // namespace
