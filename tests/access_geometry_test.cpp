// Row lengths, sample addresses and the region, channel and tile-grid
// helpers.
#include <gtest/gtest.h>

#include <memory>

#include "access/ownrect.h"
#include "support/images.h"

namespace {

// Addresses are compared as offsets from this fake pixel base.
char kBaseBlock[4096];
// Points to the middle of the block, so an offset can go up to 2048 bytes either way and its
// address still lies inside the array.
char *const kBase = kBaseBlock + 2048;

// A header without pixels: the helpers only read its fields, and imageData
// is set to a fake base so that addresses can be compared as offsets.
ImagePtr header(int depth, int nChannels, int order, int align, int width,
                int height, VekROI *roi = nullptr, int alpha = 0) {
  ImagePtr image(vekCreateImageHeader(nChannels, alpha, depth, "RGB", "RGB",
                                      order, VEK_ORIGIN_TL, align, width,
                                      height, roi, nullptr, nullptr, nullptr));
  // Helpers that look for a tiled image need this set back to null, as the tile row test does,
  // because a header with pixel data counts as untiled.
  image->imageData = kBase;
  return image;
}

TEST(AccessGeometry, RowBytesRoundsBitsUpToTheAlignment) {
  struct Case {
    int order, depth, align, nChannels, width, expected;
  };
  // The bits of one row are rounded up to whole bytes and then to the alignment: 11 one-bit pixels
  // take 2 bytes and become 4, and 33 take 5 and become 8. Planar rows leave the channel count
  // out, so 5 samples of 16 bits are 10 bytes and become 12 even with 3 channels. A length that
  // already fits stays as it is, as with 5 * 4 * 4 = 80 at alignment 16.
  const Case cases[] = {
      {VEK_DATA_ORDER_PIXEL, VEK_DEPTH_8U, 8, 3, 7, 24},
      {VEK_DATA_ORDER_PIXEL, VEK_DEPTH_1U, 4, 1, 11, 4},
      {VEK_DATA_ORDER_PIXEL, VEK_DEPTH_1U, 32, 1, 1, 32},
      {VEK_DATA_ORDER_PLANE, VEK_DEPTH_16U, 4, 3, 5, 12},
      {VEK_DATA_ORDER_PIXEL, VEK_DEPTH_16S, 8, 3, 3, 24},
      {VEK_DATA_ORDER_PIXEL, VEK_DEPTH_32F, 16, 4, 5, 80},
      {VEK_DATA_ORDER_PLANE, VEK_DEPTH_32S, 32, 4, 9, 64},
      {VEK_DATA_ORDER_PIXEL, VEK_DEPTH_1U, 4, 1, 33, 8},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ownRowBytes(c.order, c.depth, c.align, c.nChannels, c.width),
              c.expected)
        << "order " << c.order << " depth " << c.depth << " align " << c.align
        << " channels " << c.nChannels << " width " << c.width;
  }
}

TEST(AccessGeometry, TileRowBytesNeedsAValidTiledHeader) {
  EXPECT_EQ(ownTileRowBytes(nullptr), 0);
  ImagePtr untiled = header(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 4, 20, 20);
  EXPECT_EQ(ownTileRowBytes(untiled.get()), 0);

  VekTileInfo tiles{[](const VekImage *, int, int, int) {}, nullptr, nullptr,
                    24, 16};
  ImagePtr tiled = header(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 32, 50, 50);
  // Takes away the fake base that header() sets, since only an image without pixel data of its own
  // is treated as tiled.
  tiled->imageData = nullptr;
  tiled->tileInfo = &tiles;
  EXPECT_EQ(ownTileRowBytes(tiled.get()), 96);  // 72 bytes rounded up to 32
  // A planar tile row holds one channel: 24 bytes round up to 32, where the interleaved row needed
  // 24 * 3 = 72.
  tiled->dataOrder = VEK_DATA_ORDER_PLANE;
  EXPECT_EQ(ownTileRowBytes(tiled.get()), 32);
  // The header points to this struct, so changing it here changes the image that the next call
  // checks.
  tiles.height = 12;  // not a multiple of 8: the header check fails
  EXPECT_EQ(ownTileRowBytes(tiled.get()), 0);
  // Puts the status back to OK after the refused header, so that nothing later in this process
  // starts from an error left here.
  ownSetStatus(VEK_STS_OK);
}

TEST(AccessGeometry, PixelAddressFollowsTheDataOrder) {
  ImagePtr pixel = header(VEK_DEPTH_16U, 3, VEK_DATA_ORDER_PIXEL, 8, 3, 4);
  // Three 16-bit channels over 3 pixels are 18 bytes, which alignment 8 makes a row of 24. Row 3
  // starts at 72, and sample 2 * 3 + 1 = 7 lies 14 bytes further, at 86.
  EXPECT_EQ(ownPixelAddress(pixel.get(), 2, 3, 1) - kBase,
            3 * 24 + (2 * 3 + 1) * 2);
  ImagePtr planar = header(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PLANE, 4, 10, 4);
  // Planes follow each other at row length times height. Ten bytes round up to 12, times 4 rows is
  // 48, so plane 2 starts at 96.
  EXPECT_EQ(ownPixelAddress(planar.get(), 0, 0, 2) - kBase, 96);
  EXPECT_EQ(ownPixelAddress(planar.get(), 7, 2, 1) - kBase, 48 + 2 * 12 + 7);
}

struct RoiCase {
  // The initializers give the channel of interest first, then the x and y offsets, the width and
  // the height.
  VekROI roi;
  int clip;
  int ok;
  // These stay zero and are not compared in the rows where ok is 0.
  int x0, y0, x1, y1;  // expected inclusive corners when ok
};

// One table for the size and the rectangle of a region on a 10 x 8 image.
const RoiCase kRoiCases[] = {
    {{0, 2, 3, 4, 2}, 1, 1, 2, 3, 5, 4},   {{0, 2, 3, 4, 2}, 0, 1, 2, 3, 5, 4},
    {{0, 7, 6, 5, 5}, 1, 1, 7, 6, 9, 7},    // cut at the right and bottom
    {{0, 7, 6, 5, 5}, 0, 1, 7, 6, 11, 10},  // not cut without clipping
    {{0, -3, -2, 5, 4}, 1, 1, 0, 0, 1, 1},  // negative offsets shorten it
    {{0, 10, 0, 2, 2}, 1, 0, 0, 0, 0, 0},   // starts past the right edge
    {{0, 0, 8, 2, 2}, 1, 0, 0, 0, 0, 0},    // starts past the bottom edge
    {{0, -5, 0, 5, 2}, 1, 0, 0, 0, 0, 0},   // ends left of the image
    {{0, 1, 1, 0, 2}, 0, 0, 0, 0, 0, 0},    // no width
    {{0, 1, 1, 2, -1}, 0, 0, 0, 0, 0, 0},   // negative height
};

TEST(AccessGeometry, RoiSizeAndRectAgreeOnEveryRegion) {
  for (const RoiCase &c : kRoiCases) {
    // The header takes a pointer to a region that can be changed, while the table is const. The
    // copy is declared before the image, so it outlives it.
    VekROI roi = c.roi;
    ImagePtr image =
        header(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 4, 10, 8, &roi);
    SCOPED_TRACE(testing::Message()
                 << "roi " << roi.xOffset << "," << roi.yOffset << " "
                 << roi.width << "x" << roi.height << " clip " << c.clip);
    int width = -1, height = -1;
    ASSERT_EQ(ownGetRoiSize(image.get(), c.clip, &width, &height), c.ok);
    int x0, y0, x1, y1;
    ASSERT_EQ(ownGetRoiRect(image.get(), c.clip, &x0, &y0, &x1, &y1), c.ok);
    // After a refusal the output values are left unchecked, so the test sets no rule for what they
    // hold.
    if (c.ok == 0) continue;
    // The corners are inclusive, hence the + 1. The region at x = -3 with width 5 covers columns
    // -3 to 1, and clipping leaves 0 to 1, a width of 2.
    EXPECT_EQ(width, c.x1 - c.x0 + 1);
    EXPECT_EQ(height, c.y1 - c.y0 + 1);
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(y0, c.y0);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
  }
}

TEST(AccessGeometry, WithoutRoiTheWholeImage) {
  ImagePtr image = header(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 4, 10, 8);
  int width, height, x0, y0, x1, y1;
  EXPECT_EQ(ownGetRoiSize(image.get(), 1, &width, &height), 1);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, 8);
  EXPECT_EQ(ownGetRoiRect(image.get(), 1, &x0, &y0, &x1, &y1), 1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(x1, 9);
  EXPECT_EQ(y1, 7);
}

// Width and height are reduced separately, so they can come from different images: the 3 x 7
// region with the 6 x 5 image gives 3 x 5. Offsets play no part, a null image is passed over, and
// one empty region makes the whole call return 0, whether it comes first or last.
TEST(AccessGeometry, CommonRoiSizeIsTheSmallestOfEach) {
  VekROI wide{0, 0, 0, 9, 3};
  VekROI tall{0, 4, 0, 3, 7};
  VekROI empty{0, 0, 0, 0, 3};
  ImagePtr a = header(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 4, 10, 8, &wide);
  ImagePtr b = header(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 4, 10, 8, &tall);
  ImagePtr c = header(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 4, 6, 5);
  ImagePtr bad = header(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 4, 6, 5, &empty);
  int width, height;
  ASSERT_EQ(ownGetCommonRoiSize2(a.get(), nullptr, 1, &width, &height), 1);
  EXPECT_EQ(width, 9);
  EXPECT_EQ(height, 3);
  ASSERT_EQ(ownGetCommonRoiSize2(a.get(), b.get(), 1, &width, &height), 1);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 3);
  ASSERT_EQ(ownGetCommonRoiSize3(b.get(), c.get(), nullptr, 1, &width, &height),
            1);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 5);
  ASSERT_EQ(ownGetCommonRoiSize3(a.get(), b.get(), c.get(), 1, &width, &height),
            1);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(ownGetCommonRoiSize2(bad.get(), a.get(), 1, &width, &height), 0);
  EXPECT_EQ(
      ownGetCommonRoiSize3(a.get(), b.get(), bad.get(), 1, &width, &height), 0);
}

TEST(AccessGeometry, TileGridOfUntiledAndTiledImages) {
  VekROI roi{0, 300, 130, 20, 200};
  ImagePtr untiled =
      header(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 4, 400, 400, &roi);
  VekTileGrid grid;
  // The size goes in height first, then width. An untiled image is cut into 128 x 128 blocks
  // counted from the image origin: x = 300 is column 2 at 44, and 44 + 20 = 64 still fits in one
  // block. y = 130 is row 1 at 2, and 2 + 200 = 202 runs into a second one.
  ownGetTileGrid(untiled.get(), roi.height, roi.width, &grid);
  EXPECT_EQ(grid.tileWidth, 128);
  EXPECT_EQ(grid.tileHeight, 128);
  EXPECT_EQ(grid.firstColumn, 2);
  EXPECT_EQ(grid.inTileX, 44);
  EXPECT_EQ(grid.columns, 1);
  EXPECT_EQ(grid.firstRow, 1);
  EXPECT_EQ(grid.inTileY, 2);
  EXPECT_EQ(grid.rows, 2);  // rows 130 .. 329

  VekTileInfo tiles{nullptr, nullptr, nullptr, 16, 24};
  VekROI negative{0, -5, 50, 33, 2};
  ImagePtr tiled =
      header(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 4, 100, 100, &negative);
  tiled->tileInfo = &tiles;
  // A negative offset moves the start to 0 but does not shorten the size passed in. All 33 columns
  // count from 0 and touch 3 tiles of width 16, whereas taking off the 5 cut columns would leave
  // 28 and only 2 tiles. Vertically, 50 = 2 * 24 + 2.
  ownGetTileGrid(tiled.get(), negative.height, negative.width, &grid);
  EXPECT_EQ(grid.tileWidth, 16);
  EXPECT_EQ(grid.tileHeight, 24);
  EXPECT_EQ(grid.firstColumn, 0);
  EXPECT_EQ(grid.inTileX, 0);
  EXPECT_EQ(grid.columns, 3);  // columns 0 .. 32
  EXPECT_EQ(grid.firstRow, 2);
  EXPECT_EQ(grid.inTileY, 2);
  EXPECT_EQ(grid.rows, 1);
}

TEST(AccessGeometry, BitRoiStartIsForOneBitImagesOnly) {
  VekROI roi{0, 13, 2, 5, 5};
  ImagePtr bits = header(VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, 8, 40, 9, &roi);
  char *start;
  int rowStep, bitOffset;
  // The column is split into whole bytes and remaining bits: 13 is 1 byte and 5 bits. The 40-pixel
  // row is 5 bytes, padded to 8, so row 2 starts at 16 and the region at byte 17.
  ASSERT_EQ(ownGetBitRoiStart(bits.get(), &start, &rowStep, &bitOffset), 1);
  EXPECT_EQ(start - kBase, 2 * 8 + 1);
  EXPECT_EQ(rowStep, 8);
  EXPECT_EQ(bitOffset, 5);
  ImagePtr bytes = header(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 8, 40, 9);
  EXPECT_EQ(ownGetBitRoiStart(bytes.get(), &start, &rowStep, &bitOffset), 0);
}

TEST(AccessGeometry, RoiLayoutSelectsStartAndChannels) {
  struct Case {
    const char *name;
    // Here alpha is the channel's number counted from 1, with 0 for none, and order is 0 for
    // interleaved and 1 for planar data.
    int depth, nChannels, alpha, order;
    bool hasRoi;
    VekROI roi;
    int clip;
    // Bytes from kBase to the first sample to process. With channel 3 selected, the interleaved
    // 16-bit case has 80 for row 1, 16 for two pixels and 4 for two samples, 100 in total. The
    // planar case adds two whole planes of 72 instead.
    long startOffset;
    // firstChannel counts from 0 while the region's channel of interest counts from 1, so 3
    // becomes 2. bitOffset is the whole left column of a 1-bit region, 13 here, with the start
    // left at the beginning of the row. That differs from ownGetBitRoiStart, which moves the start
    // by whole bytes.
    int channels, firstChannel, bitOffset;
  };
  // Images are 10 x 6 with alignment 4; a 16-bit 4-channel pixel row is 80
  // bytes, a planar 8-bit plane is 12 x 6 = 72 bytes.
  const Case cases[] = {
      {"all channels", VEK_DEPTH_16U, 4, 0, 0, false, {}, 1, 0, 4, 0, 0},
      {"alpha left out", VEK_DEPTH_16U, 4, 4, 0, false, {}, 1, 0, 3, 0, 0},
      {"pixel coi 3",
       VEK_DEPTH_16U,
       4,
       4,
       0,
       true,
       {3, 2, 1, 3, 3},
       1,
       80 + 2 * 8 + 2 * 2,
       1,
       2,
       0},
      {"planar coi 3",
       VEK_DEPTH_8U,
       3,
       0,
       1,
       true,
       {3, 2, 1, 3, 3},
       1,
       12 + 2 + 2 * 72,
       1,
       2,
       0},
      {"alpha roi no coi",
       VEK_DEPTH_8U,
       3,
       3,
       1,
       true,
       {0, 2, 1, 3, 3},
       1,
       12 + 2,
       2,
       0,
       0},
      {"negative offsets clipped",
       VEK_DEPTH_16U,
       4,
       0,
       0,
       true,
       {0, -3, -1, 3, 3},
       1,
       0,
       4,
       0,
       0},
      {"negative offsets kept",
       VEK_DEPTH_8U,
       1,
       0,
       0,
       true,
       {0, -3, 2, 3, 3},
       0,
       2 * 12 - 3,
       1,
       0,
       0},
      {"one bit",
       VEK_DEPTH_1U,
       1,
       0,
       0,
       true,
       {1, 13, 2, 3, 3},
       1,
       2 * 4,
       1,
       0,
       13},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    VekROI roi = c.roi;
    // One-bit images are 20 pixels wide so that the region at columns 13 to 15 lies inside. Their
    // rows take 3 bytes, padded to 4.
    ImagePtr image =
        header(c.depth, c.nChannels, c.order, 4, c.depth == 1 ? 20 : 10, 6,
               c.hasRoi ? &roi : nullptr, c.alpha);
    VekROILayout layout;
    ASSERT_EQ(ownGetRoiLayout(image.get(), &layout, c.clip), 1);
    EXPECT_EQ(layout.start - kBase, c.startOffset);
    EXPECT_EQ(layout.rowStep, image->widthStep);
    // The plane size is row step times image height for interleaved images too, and it does not
    // shrink with the region.
    EXPECT_EQ(layout.planeSize, image->widthStep * 6);
    EXPECT_EQ(layout.channelsToProcess, c.channels);
    // The full channel count is kept even when alpha is left out or one channel is selected; only
    // channelsToProcess shrinks.
    EXPECT_EQ(layout.nChannels, c.nChannels);
    EXPECT_EQ(layout.firstChannel, c.firstChannel);
    EXPECT_EQ(layout.bitOffset, c.bitOffset);
    // ownGetRoiStart has no clip argument and agrees with the clipped layout, so the unclipped
    // case has nothing to be compared with.
    if (c.clip == 0) continue;
    char *start;
    int rowStep, channels, planeSize, leftColumn;
    ASSERT_EQ(ownGetRoiStart(image.get(), &start, &rowStep, &channels,
                             &planeSize, &leftColumn),
              1);
    EXPECT_EQ(start, layout.start);
    EXPECT_EQ(rowStep, layout.rowStep);
    EXPECT_EQ(channels, layout.channelsToProcess);
    EXPECT_EQ(planeSize, layout.planeSize);
    EXPECT_EQ(leftColumn, layout.bitOffset);
  }
}

// The only channel is the alpha channel. Without a region that selects it, it is left out, which
// leaves no channel to process, and both functions return 0.
TEST(AccessGeometry, RoiLayoutRefusesALoneAlphaChannelWithoutRoi) {
  ImagePtr image =
      header(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 4, 5, 5, nullptr, 1);
  VekROILayout layout;
  EXPECT_EQ(ownGetRoiLayout(image.get(), &layout, 1), 0);
  char *start;
  int rowStep, channels, planeSize, leftColumn;
  EXPECT_EQ(ownGetRoiStart(image.get(), &start, &rowStep, &channels, &planeSize,
                           &leftColumn),
            0);
}

}  // namespace
