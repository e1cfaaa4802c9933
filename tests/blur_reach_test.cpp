// The in-place blur on tiled images at the ends of the coordinate range: it
// reports and writes what the blur into another image does.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/images.h"
#include "support/reports.h"
#include "support/tilehost.h"

namespace {

class BlurReach : public ReportsTest {};

// A 1-bit tiled image too large to hold: every tile not yet written reads as
// the same random pattern; a tile got for writing keeps what it is given
// back.
class PatternTiles {
 public:
  PatternTiles(int width, int height, int tileWidth, int tileHeight)
      : tileWidth_(tileWidth),
        tileHeight_(tileHeight),
        rowBytes_(tileWidth / 8),
        pattern_(static_cast<size_t>(rowBytes_) * tileHeight) {
    std::mt19937 rng(17);
    for (char &byte : pattern_) byte = static_cast<char>(rng());
    tileInfo_ = {callBack, this, nullptr, tileWidth, tileHeight};
    header_.nChannels = 1;
    header_.depth = VEK_DEPTH_1U;
    header_.dataAlign = 4;
    header_.width = width;
    header_.height = height;
    header_.tileInfo = &tileInfo_;
  }
  PatternTiles(const PatternTiles &) = delete;
  PatternTiles &operator=(const PatternTiles &) = delete;

  VekImage *image() { return &header_; }
  bool allReleased() const { return held_.empty(); }

  bool pixel(int x, int y) const {
    const auto written = written_.find({x / tileWidth_, y / tileHeight_});
    const std::vector<char> &tile =
        written == written_.end() ? pattern_ : written->second;
    return bitAt(tile.data() + (y % tileHeight_) * rowBytes_, x % tileWidth_);
  }

 private:
  using Index = std::pair<int, int>;
  struct Held {
    std::vector<char> pixels;
    bool forWriting;
  };

  static void callBack(const VekImage *image, int xIndex, int yIndex,
                       int mode) {
    static_cast<PatternTiles *>(image->tileInfo->id)
        ->serve({xIndex, yIndex}, mode);
  }

  void serve(Index index, int mode) {
    if (mode == VEK_RELEASE_TILE) {
      const auto held = held_.find(index);
      ASSERT_NE(held, held_.end()) << "release of a tile not held";
      if (held->second.forWriting) written_[index] = held->second.pixels;
      held_.erase(held);
      return;
    }
    ASSERT_EQ(held_.count(index), 0u) << "tile got twice";
    const auto written = written_.find(index);
    Held &held = held_[index];
    held.pixels = written == written_.end() ? pattern_ : written->second;
    held.forWriting = mode == VEK_GET_TILE_TO_WRITE;
    tileInfo_.tileData = held.pixels.data();
  }

  int tileWidth_;
  int tileHeight_;
  int rowBytes_;
  std::vector<char> pattern_;
  std::map<Index, Held> held_;
  std::map<Index, std::vector<char>> written_;
  VekTileInfo tileInfo_;
  VekImage header_{};
};

// A 3 x 3 box at the right or bottom edge of a 1-bit image 2^31 - 1 wide or
// high reaches one column or row beyond the last: in place, the blur plans
// that reach like the tiled-source and tiled-destination blurs and gives
// their pixels, with the pixels beyond the edge constant, reflected or
// wrapped around to the first tile. A box of 100 rows under the last row
// reaches rows beyond the int range.
TEST_F(BlurReach, BoxAtTheFarEdgeOfTheLargestImage) {
  struct EdgeCase {
    const char *name;
    int width;
    int height;
    int tileWidth;
    int tileHeight;
    VekROI roi;
    int nRows;
    int anchorY;
  };
  const EdgeCase cases[] = {
      {"right edge", INT_MAX, 16, 65536, 8, {0, INT_MAX - 40, 0, 40, 16}, 3, 1},
      {"bottom edge",
       32,
       INT_MAX,
       32,
       65536,
       {0, 0, INT_MAX - 40, 32, 40},
       3,
       1},
      {"rows beyond the int range",
       32,
       INT_MAX,
       32,
       65536,
       {0, 0, INT_MAX - 40, 32, 40},
       100,
       0},
  };
  for (const EdgeCase &k : cases) {
    for (int mode :
         {VEK_BORDER_CONSTANT, VEK_BORDER_REFLECT, VEK_BORDER_WRAP}) {
      SCOPED_TRACE(std::string(k.name) + ", mode " + std::to_string(mode));
      reset();
      VekROI roi = k.roi;
      PatternTiles source(k.width, k.height, k.tileWidth, k.tileHeight);
      source.image()->roi = &roi;
      vekSetBorderMode(source.image(), mode, 15, 0);
      OwnedImage expected({VEK_DEPTH_1U, 1, 0, roi.width, roi.height});
      vekBlur(source.image(), expected.get(), 3, k.nRows, 1, k.anchorY);
      PatternTiles target(k.width, k.height, k.tileWidth, k.tileHeight);
      target.image()->roi = &roi;
      vekBlur(source.image(), target.image(), 3, k.nRows, 1, k.anchorY);
      vekBlur(source.image(), source.image(), 3, k.nRows, 1, k.anchorY);
      EXPECT_TRUE(reports().empty());
      EXPECT_TRUE(source.allReleased());
      for (int y = 0; y < roi.height; ++y) {
        for (int x = 0; x < roi.width; ++x) {
          const bool want = sampleBits(expected.get(), x, y, 0) != 0;
          const int atX = roi.xOffset + x;
          const int atY = roi.yOffset + y;
          ASSERT_EQ(target.pixel(atX, atY), want) << x << "," << y;
          ASSERT_EQ(source.pixel(atX, atY), want) << x << "," << y;
        }
      }
    }
  }
}

// A box far larger than the image, its far edge up to beyond the int range
// (or, over one row, at its very end):
// its fetch cannot be made, so the blur refuses at its first block. In place
// it plans in a time that does not grow with the box, then refuses as the
// untiled and tiled-destination blurs do, tiles unchanged.
TEST_F(BlurReach, HugeBoxIsRefusedAsByTheOtherWays) {
  struct HugeCase {
    const char *name;
    int nCols;
    int nRows;
    int anchorX;
    int anchorY;
    int mode;
    int height = 8;
  };
  const HugeCase cases[] = {
      {"tall box, rows reflected", 3, 300000000, 1, 1, VEK_BORDER_REFLECT},
      {"tall box, rows constant", 3, 300000000, 1, 299999999,
       VEK_BORDER_CONSTANT},
      {"widest box, columns wrapped", INT_MAX, 3, 0, 1, VEK_BORDER_WRAP},
      {"tallest box over one row", 3, INT_MAX, 1, 0, VEK_BORDER_REFLECT, 1},
  };
  std::mt19937 rng(29);
  for (const HugeCase &k : cases) {
    SCOPED_TRACE(k.name);
    OwnedImage image({VEK_DEPTH_8U, 1, 0, 8, k.height});
    fillRandom(image.get(), rng);
    vekSetBorderMode(image.get(), k.mode, 15, 0);
    const auto blurInto = [&](VekImage *src, VekImage *dst) {
      reset();
      vekBlur(src, dst, k.nCols, k.nRows, k.anchorX, k.anchorY);
      return reports();
    };
    OwnedImage untiled = OwnedImage::copyOf(image.get());
    const std::vector<Report> refused = blurInto(image.get(), untiled.get());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].status, VEK_STS_NO_MEM);
    EXPECT_EQ(refused[0].context, "Allocation failure");
    TileHost target(*image, 8, 8);
    TileHost inPlace(*image, 8, 8);
    for (const std::vector<Report> &other :
         {blurInto(image.get(), target.image()),
          blurInto(inPlace.image(), inPlace.image())}) {
      ASSERT_EQ(other.size(), 1u);
      EXPECT_EQ(other[0].status, refused[0].status);
      EXPECT_EQ(other[0].context, refused[0].context);
    }
    EXPECT_TRUE(inPlace.protocolErrors().empty());
    OwnedImage result = OwnedImage::copyOf(image.get());
    inPlace.gatherInto(result.get());
    EXPECT_EQ(firstDifference(image.bytes(), result.bytes()), "");
  }
}

}  // namespace
