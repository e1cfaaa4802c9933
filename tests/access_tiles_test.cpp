// The shared tile walk: pieces along tile grids and chosen blocks in both
// orders, the piece headers, and opened pieces holding their tile until they
// are closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/owntiles.h"
#include "copy/owncopy.h"
#include "support/images.h"
#include "support/reports.h"
#include "support/tilehost.h"

namespace {

// The pieces of a grid as "x,y:wxh" in walk order, checking the indices.
std::string piecesOf(const VekPieceGrid &grid) {
  std::string text;
  VekPiece p{};
  int index = 0;
  while (ownNextPiece(&grid, &p)) {
    EXPECT_EQ(p.index, index++);
    text += std::to_string(p.x) + "," + std::to_string(p.y) + ":" +
            std::to_string(p.width) + "x" + std::to_string(p.height) + " ";
  }
  EXPECT_EQ(ownCountPieces(&grid), index);
  return text;
}

VekPieceGrid blocks(int width, int height, VekPieceOrder order, int grids,
                    const int (*split)[4]) {
  VekPieceGrid grid;
  ownStartPieceGrid(&grid, width, height, order);
  for (int g = 0; g < grids; ++g) {
    ownSplitPieceGrid(&grid, split[g][0], split[g][1], split[g][2],
                      split[g][3]);
  }
  return grid;
}

TEST(AccessTiles, PiecesEndAtTheNearestBlockEdgeOfAnyGrid) {
  const int tiles64[][4] = {{100, 30, 64, 64}};
  const int twoGrids[][4] = {{3, 0, 8, 8}, {5, 6, 16, 4}};
  struct Case {
    const char *name;
    VekPieceGrid grid;
    std::string expected;
  };
  const Case cases[] = {
      {"64 x 64 blocks from (100, 30), rows",
       blocks(150, 100, VekPieceOrder::kRows, 1, tiles64),
       "0,0:28x34 28,0:64x34 92,0:58x34 0,34:28x64 28,34:64x64 92,34:58x64 "
       "0,98:28x2 28,98:64x2 92,98:58x2 "},
      {"the same blocks, columns",
       blocks(150, 100, VekPieceOrder::kColumns, 1, tiles64),
       "0,0:28x34 0,34:28x64 0,98:28x2 28,0:64x34 28,34:64x64 28,98:64x2 "
       "92,0:58x34 92,34:58x64 92,98:58x2 "},
      {"no grid", blocks(150, 100, VekPieceOrder::kRows, 0, nullptr),
       "0,0:150x100 "},
      {"two grids laid over each other",
       blocks(20, 7, VekPieceOrder::kRows, 2, twoGrids),
       "0,0:5x2 5,0:6x2 11,0:2x2 13,0:7x2 0,2:5x4 5,2:6x4 11,2:2x4 13,2:7x4 "
       "0,6:5x1 5,6:6x1 11,6:2x1 13,6:7x1 "},
      {"empty rectangle", blocks(0, 5, VekPieceOrder::kRows, 1, tiles64), ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(piecesOf(c.grid), c.expected) << c.name;
  }
}

TEST(AccessTiles, DividedGridsGiveTheRemainderToTheLastBlock) {
  VekPieceGrid grid;
  ownStartPieceGrid(&grid, 50, 21, VekPieceOrder::kRows);
  ownDividePieceGrid(&grid, 3, 2);
  EXPECT_EQ(piecesOf(grid),
            "0,0:16x10 16,0:16x10 32,0:18x10 0,10:16x11 16,10:16x11 "
            "32,10:18x11 ");
}

// The cells of sample cuts against the walk over tile indices that they
// stand for: tile by tile from the first, each tile taking the pixels whose
// positions lie before its end and past the pixels of the tiles before it.
std::string cellsByTiles(const VekSampleCuts &c, int size) {
  std::string text;
  int64_t done = 0;
  for (int64_t t = c.firstTile; done < size; ++t) {
    const int64_t end =
        ownPositionsBefore(double{1.0} * (t + 1) * c.tile + c.reach, c.start,
                           c.step, size, c.nearest);
    if (end <= done) continue;
    text += std::to_string(t) + ":" + std::to_string(done) + "-" +
            std::to_string(end) + " ";
    done = end;
  }
  return text;
}

std::string cellsByPieces(const VekSampleCuts &c, int size) {
  VekPieceGrid grid;
  ownStartPieceGrid(&grid, size, 1, VekPieceOrder::kRows);
  ownSampleCutsX(&grid, c);
  std::string text;
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    text += std::to_string(ownPieceCell(&grid, &p).column) + ":" +
            std::to_string(p.x) + "-" + std::to_string(p.x + p.width) + " ";
  }
  return text;
}

TEST(AccessTiles, SampleCutsFollowThePositionsOverTheTiles) {
  const struct Case {
    const char *name;
    VekSampleCuts cuts;
    int size;
  } cases[] = {
      {"nearest, a third", {0.5, 3.0f, 0.0, 8, 0, true}, 40},
      {"nearest, steps longer than tiles", {0.5, 19.5f, 0.0, 8, 0, true}, 12},
      {"linear from a later tile", {37.25, 1.75f, 0.0, 16, 2, false}, 50},
      {"cubic reach", {3.0, 2.5f, 5.0, 8, 0, false}, 30},
      {"positions in float", {0.0, 1.1f, 0.0, 7, 0, false}, 200},
      {"one pixel", {5.0, 4.0f, 0.0, 8, 0, true}, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(cellsByPieces(c.cuts, c.size), cellsByTiles(c.cuts, c.size))
        << c.name;
  }
}

TEST(AccessTiles, EndingABandStartsTheNextOne) {
  const int tiles8[][4] = {{0, 0, 8, 8}};
  for (VekPieceOrder order : {VekPieceOrder::kRows, VekPieceOrder::kColumns}) {
    const VekPieceGrid grid = blocks(20, 20, order, 1, tiles8);
    VekPiece p{};
    ownNextPiece(&grid, &p);
    ownEndBand(&grid, &p);
    ASSERT_TRUE(ownNextPiece(&grid, &p));
    EXPECT_EQ(order == VekPieceOrder::kRows ? p.y : p.x, 8);
    EXPECT_EQ(order == VekPieceOrder::kRows ? p.x : p.y, 0);
  }
}

TEST(AccessTiles, ImageGridsAreTheTilesOr128Blocks) {
  VekROI roi{0, 300, 130, 20, 200};
  OwnedImage untiled({VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 400, 400, 4});
  untiled->roi = &roi;
  VekPieceGrid grid;
  ownImagePieceGrid(untiled.get(), 20, 200, VekPieceOrder::kRows, &grid);
  EXPECT_EQ(piecesOf(grid), "0,0:20x126 0,126:20x74 ");
  VekPiece second{};
  ownNextPiece(&grid, &second);
  ownNextPiece(&grid, &second);
  const VekTilePlace place = ownPlacePiece(&grid, 0, &second);
  EXPECT_EQ(place.column, 2);
  EXPECT_EQ(place.row, 2);
  EXPECT_EQ(place.x, 44);
  EXPECT_EQ(place.y, 0);

  TileHost host(*untiled, 16, 24);
  host.image()->roi = &roi;
  ownImagePieceGrid(host.image(), 20, 10, VekPieceOrder::kColumns, &grid);
  EXPECT_EQ(piecesOf(grid), "0,0:4x10 4,0:16x10 ");
}

char pixelOf(const VekImage &view, int x, int y) {
  return view.imageData[(view.roi->yOffset + y) * view.widthStep +
                        view.roi->xOffset + x];
}

// A view shows the piece under a region of its own and nothing else: no
// mask, no tiles, no pixels of its own to free.
TEST(AccessTiles, ViewsShowThePieceUnderTheirOwnRegion) {
  OwnedImage image = gridImage(12, 10);
  OwnedImage mask({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 12, 10, 4});
  VekROI roi{1, 3, 2, 8, 6};
  image->roi = &roi;
  image->maskImage = mask.get();
  const VekPiece p{2, 1, 4, 3, 0};

  VekPieceView region;
  ownViewPieceRegion(image.get(), ownRoiCoi(image.get()), &p, &region);
  EXPECT_EQ(region.header.roi, &region.roi);
  EXPECT_EQ(region.roi.coi, 1);
  EXPECT_EQ(region.roi.xOffset, 5);
  EXPECT_EQ(region.roi.yOffset, 3);
  EXPECT_EQ(region.roi.width, 4);
  EXPECT_EQ(region.roi.height, 3);
  EXPECT_EQ(region.header.imageData, image->imageData);
  EXPECT_EQ(region.header.maskImage, nullptr);
  EXPECT_EQ(region.header.dataBlock, nullptr);

  VekPieceView fetched;
  const VekMargins margins{2, 1, 3, 4};
  BufferPtr buffer(ownFetchView(image.get(), 5, 3, 4, 3, margins, &fetched));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(fetched.header.imageData, buffer.get());
  EXPECT_EQ(fetched.header.width, 9);
  EXPECT_EQ(fetched.header.height, 8);
  EXPECT_EQ(fetched.header.widthStep, 12);
  EXPECT_EQ(fetched.header.dataSize, 96);
  EXPECT_EQ(fetched.roi.xOffset, 2);
  EXPECT_EQ(fetched.roi.yOffset, 1);
  EXPECT_EQ(fetched.roi.width, 4);
  EXPECT_EQ(fetched.roi.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(pixelOf(fetched.header, x, y), pixelOf(region.header, x, y));
    }
  }
  EXPECT_EQ(ownFetchView(image.get(), 0, 0, 0x7FFFFFF0, 1, margins, &fetched),
            nullptr);
}

// The written part is got for writing, a direct read of a tiled source for
// reading; the tile stays held until the piece is closed, and a tile that
// comes back null leaves nothing held.
TEST(AccessTiles, OpenedPiecesHoldTheirTileUntilClosed) {
  OwnedImage picture = gridImage(24, 16);
  OwnedImage other = gridImage(24, 16);
  TileHost host(*picture, 8, 8);
  VekROI roi{0, 3, 2, 18, 12};
  host.image()->roi = &roi;
  VekPieceGrid grid;
  ownImagePieceGrid(host.image(), 18, 12, VekPieceOrder::kRows, &grid);
  VekPiece p{};
  ownNextPiece(&grid, &p);
  ownNextPiece(&grid, &p);  // the second piece: tile (1, 0), 8 x 6 from (0, 2)

  const VekPieceWalk writing = {&grid, host.image(), other.get(), false, {}};
  VekOpenPiece open{};
  ASSERT_TRUE(ownOpenWritten(&writing, &p, &open));
  ASSERT_TRUE(ownOpenRead(&writing, &p, &open));
  EXPECT_EQ(open.written.roi.xOffset, 0);
  EXPECT_EQ(open.written.roi.yOffset, 2);
  EXPECT_EQ(open.written.header.width, 8);
  EXPECT_EQ(open.read.roi.xOffset, 5);  // the piece in the untiled image
  EXPECT_EQ(pixelOf(open.written.header, 0, 0), 16 * 2 + 8);
  ASSERT_EQ(host.calls().size(), 1u);
  EXPECT_EQ(host.calls()[0].mode, VEK_GET_TILE_TO_WRITE);
  ownClosePiece(&open);
  ownClosePiece(&open);
  ASSERT_EQ(host.calls().size(), 2u);
  EXPECT_EQ(host.calls()[1].mode, VEK_RELEASE_TILE);

  const VekPieceWalk reading = {&grid, other.get(), host.image(), false, {}};
  VekOpenPiece read{};
  ASSERT_TRUE(ownOpenRead(&reading, &p, &read));
  EXPECT_EQ(host.calls()[2].mode, VEK_GET_TILE_TO_READ);
  EXPECT_EQ(pixelOf(read.read.header, 7, 5), 16 * 7 + 15);
  ownClosePiece(&read);

  host.failTile(1, 0);
  host.clearCalls();
  VekOpenPiece failed{};
  EXPECT_FALSE(ownOpenWritten(&writing, &p, &failed));
  ownClosePiece(&failed);
  EXPECT_EQ(host.calls().size(), 1u);
  EXPECT_TRUE(host.protocolErrors().empty());
}

// A held tile is got when a piece first lies in it and released when a
// piece lies in another or the walk drops it; an untiled image is viewed in
// its own pixels.
TEST(AccessTiles, HeldTilesStayHeldWhilePiecesLieInThem) {
  OwnedImage picture = gridImage(24, 16);
  OwnedImage other = gridImage(24, 16);
  TileHost host(*picture, 8, 8);
  VekROI roi{0, 4, 1, 16, 4};
  host.image()->roi = &roi;
  other->roi = &roi;
  VekPieceGrid grid;
  ownStartPieceGrid(&grid, 16, 4, VekPieceOrder::kRows);
  ownSplitPieceGrid(&grid, 0, 0, 2, 4);  // pieces two pixels wide
  VekHeldTile tiled;
  VekHeldTile untiled;
  ownHoldImage(&tiled, host.image(), VEK_GET_TILE_TO_READ, &grid);
  ownHoldImage(&untiled, other.get(), VEK_GET_TILE_TO_WRITE, &grid);
  EXPECT_EQ(grid.grids, 2);
  VekPiece p{};
  std::string seen;
  while (ownNextPiece(&grid, &p)) {
    ASSERT_TRUE(ownViewHeld(&tiled, &grid, &p));
    ASSERT_TRUE(ownViewHeld(&untiled, &grid, &p));
    EXPECT_EQ(pixelOf(tiled.view.header, 0, 0), 16 + 4 + p.x);
    EXPECT_EQ(pixelOf(untiled.view.header, 1, 0), 16 + 5 + p.x);
    seen += std::to_string(host.calls().size()) + " ";
  }
  ownDropHeld(&tiled);
  ownDropHeld(&untiled);
  EXPECT_EQ(seen, "1 1 3 3 3 3 5 5 ");
  ASSERT_EQ(host.calls().size(), 6u);
  const int columns[] = {0, 0, 1, 1, 2, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(host.calls()[i].mode,
              i % 2 == 0 ? VEK_GET_TILE_TO_READ : VEK_RELEASE_TILE);
    EXPECT_EQ(host.calls()[i].xIndex, columns[i]);
    EXPECT_EQ(host.calls()[i].yIndex, 0);
  }
  EXPECT_TRUE(host.protocolErrors().empty());

  host.failTile(1, 0);
  host.clearCalls();
  p = VekPiece{};
  bool failed = false;
  while (!failed && ownNextPiece(&grid, &p)) {
    failed = !ownViewHeld(&tiled, &grid, &p);
  }
  EXPECT_EQ(p.x, 4);
  ownDropHeld(&tiled);
  EXPECT_TRUE(host.protocolErrors().empty());
}

// The source tile of a piece's cell is viewed whole and held until closed.
TEST(AccessTiles, CellTilesAreTheTilesOfTheSampleCuts) {
  OwnedImage picture = gridImage(24, 16);
  TileHost host(*picture, 8, 8);
  VekPieceGrid grid;
  ownStartPieceGrid(&grid, 6, 3, VekPieceOrder::kRows);
  ownSampleCutsX(&grid, {0.5, 4.0f, 0.0, 8, 0, true});
  ownSampleCutsY(&grid, {0.5, 5.0f, 0.0, 8, 0, true});
  VekPiece p{};
  ownNextPiece(&grid, &p);
  ownNextPiece(&grid, &p);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.height, 2);
  VekOpenPiece open{};
  ASSERT_TRUE(ownOpenCellTile(&grid, &p, host.image(), &open));
  EXPECT_EQ(open.read.header.width, 8);
  EXPECT_EQ(open.read.header.imageData[1], 9);
  ASSERT_EQ(host.calls().size(), 1u);
  EXPECT_EQ(host.calls()[0].xIndex, 1);
  EXPECT_EQ(host.calls()[0].yIndex, 0);
  ownClosePiece(&open);
  EXPECT_TRUE(host.protocolErrors().empty());
}

}  // namespace

namespace {

// A host for tiles far larger than a test can hold: every get hands out one
// small buffer, enough for the first pixels of a tile's first row.
struct SmallTileHost {
  std::vector<char> buffer = std::vector<char>(64, 0);
  int gets = 0;
  int releases = 0;

  static void callBack(const VekImage *image, int, int, int mode) {
    auto *host = static_cast<SmallTileHost *>(image->tileInfo->id);
    if (mode == VEK_RELEASE_TILE) {
      ++host->releases;
      return;
    }
    ++host->gets;
    image->tileInfo->tileData = host->buffer.data();
  }
};

using AccessTileSize = ReportsTest;

// A tile of 2^31 bytes or more cannot be shown through a piece header, whose
// dataSize is an int: every operation refuses it alike before any tile call.
// A tile 8 pixels narrower is worked on, over the region's 8 x 1
// pixels at the image's origin.
TEST_F(AccessTileSize, TilesBeyondAnIntAreRefusedByEveryOperation) {
  struct Case {
    const char *funcName;
    void (*run)(VekImage *tiled, VekImage *plain);
  };
  const Case cases[] = {
      {"vekCopy", [](VekImage *t, VekImage *p) { vekCopy(p, t); }},
      {"vekCopy", [](VekImage *t, VekImage *p) { vekCopy(t, p); }},
      {"vekSet", [](VekImage *t, VekImage *) { vekSet(t, 7); }},
      {"vekAnd", [](VekImage *t, VekImage *p) { vekAnd(p, p, t); }},
      {"vekXorS", [](VekImage *t, VekImage *) { vekXorS(t, t, 1); }},
      {"vekBlur", [](VekImage *t, VekImage *p) { vekBlur(p, t, 3, 3, 1, 1); }},
      {"vekBlur", [](VekImage *t, VekImage *p) { vekBlur(t, p, 3, 3, 1, 1); }},
  };
  // 8-bit tiles of 8 rows: 2^28 bytes a row is 2^31 bytes a tile.
  const int kTooWide = 1 << 28;
  const int kWidest = kTooWide - 8;
  for (const Case &c : cases) {
    for (const int tileWidth : {kTooWide, kWidest}) {
      reset();
      SmallTileHost host;
      VekTileInfo info{SmallTileHost::callBack, &host, nullptr, tileWidth, 8};
      VekROI region{0, 0, 0, 8, 1};
      ImagePtr tiled(vekCreateImageHeader(1, 0, VEK_DEPTH_8U, "G", "G", 0, 0, 4,
                                          tileWidth, 1, &region, nullptr,
                                          nullptr, &info));
      ASSERT_NE(tiled, nullptr);
      OwnedImage plain({VEK_DEPTH_8U, 1, 0, 8, 1});
      c.run(tiled.get(), plain.get());
      const std::string what =
          std::string(c.funcName) + " tile width " + std::to_string(tileWidth);
      if (tileWidth == kTooWide) {
        EXPECT_EQ(reports().size(), 1u) << what;
        if (reports().empty()) continue;
        EXPECT_EQ(reports()[0].status, VEK_BAD_IMAGE_SIZE) << what;
        EXPECT_EQ(reports()[0].funcName, c.funcName) << what;
        EXPECT_EQ(reports()[0].context, "Tile too large") << what;
        EXPECT_EQ(host.gets, 0) << what;
      } else {
        EXPECT_TRUE(reports().empty()) << what;
        EXPECT_GT(host.gets, 0) << what;
        EXPECT_EQ(host.releases, host.gets) << what;
      }
    }
  }
}

}  // namespace
