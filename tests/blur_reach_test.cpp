// The in-place blur on tiled images at the ends of the coordinate range: it
// reports and writes what the blur into another image does.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "support/images.h"
#include "support/reports.h"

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

// A 3 x 3 box at the right edge of a 1-bit image 2^31 - 1 wide reaches one
// column beyond the last: in place, the blur plans that reach like the
// tiled-source and tiled-destination blurs and gives their pixels, with the
// columns beyond the edge as constant, reflected or wrapped around to the
// first tile.
TEST_F(BlurReach, BoxAtTheRightEdgeOfTheWidestImage) {
  const int width = INT_MAX;
  const int height = 16;
  VekROI roi = {0, width - 40, 0, 40, height};
  for (int mode : {VEK_BORDER_CONSTANT, VEK_BORDER_REFLECT, VEK_BORDER_WRAP}) {
    SCOPED_TRACE(mode);
    reset();
    PatternTiles source(width, height, 65536, 8);
    source.image()->roi = &roi;
    vekSetBorderMode(source.image(), mode, 15, 0);
    OwnedImage expected({VEK_DEPTH_1U, 1, 0, 40, height});
    vekBlur(source.image(), expected.get(), 3, 3, 1, 1);
    PatternTiles target(width, height, 65536, 8);
    target.image()->roi = &roi;
    vekBlur(source.image(), target.image(), 3, 3, 1, 1);
    vekBlur(source.image(), source.image(), 3, 3, 1, 1);
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(source.allReleased());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool want = sampleBits(expected.get(), x, y, 0) != 0;
        ASSERT_EQ(target.pixel(roi.xOffset + x, y), want) << x << "," << y;
        ASSERT_EQ(source.pixel(roi.xOffset + x, y), want) << x << "," << y;
      }
    }
  }
}

}  // namespace
