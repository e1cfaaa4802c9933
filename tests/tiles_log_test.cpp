// The tile calls of the copy, the fill, the logical operations, the blur and
// decimation,
// call by call: which tiles each walk gets in which mode and when it releases
// them, across images, with regions that do not start on tile boundaries.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "copy/owncopy.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

// Records the tile calls of several tiled images in the order they are made,
// each as a token: the image's letter, r (get to read), w (get to write) or x
// (release), and the tile's column and row, as in "Dw1,0".
class CallLog {
 public:
  CallLog() { active_ = this; }
  ~CallLog() { active_ = nullptr; }
  CallLog(const CallLog &) = delete;
  CallLog &operator=(const CallLog &) = delete;

  // Routes the calls of a tiled subject through the log under a letter.
  void watch(const Subject &s, char letter) {
    VekImage *image = s.header();
    watched_.push_back({image, s.host(), image->tileInfo->callBack, letter});
    image->tileInfo->callBack = record;
  }

  std::string text() const { return text_; }

  // Every host's own record holds exactly its part of the log.
  std::string hostsDisagree() const {
    std::string faults;
    for (const Watched &w : watched_) {
      std::string own;
      for (const TileHost::Call &call : w.host->calls()) {
        own += token(w.letter, call.mode, call.xIndex, call.yIndex);
      }
      if (own != partOf(w.letter)) faults += std::string(1, w.letter) + " ";
      faults += w.host->protocolErrors().empty() ? "" : "protocol ";
    }
    return faults;
  }

 private:
  struct Watched {
    const VekImage *image;
    const TileHost *host;
    VekTileCallBack forward;
    char letter;
  };

  static std::string token(char letter, int mode, int x, int y) {
    const char name = mode == VEK_GET_TILE_TO_READ    ? 'r'
                      : mode == VEK_GET_TILE_TO_WRITE ? 'w'
                      : mode == VEK_RELEASE_TILE      ? 'x'
                                                      : '?';
    return std::string(1, letter) + name + std::to_string(x) + "," +
           std::to_string(y) + " ";
  }

  static void record(const VekImage *image, int x, int y, int mode) {
    for (const Watched &w : active_->watched_) {
      if (w.image != image) continue;
      active_->text_ += token(w.letter, mode, x, y);
      w.forward(image, x, y, mode);
      return;
    }
    ADD_FAILURE() << "a call for an image not watched";
  }

  std::string partOf(char letter) const {
    std::string part;
    for (size_t at = 0; at < text_.size();) {
      const size_t end = text_.find(' ', at) + 1;
      if (text_[at] == letter) part += text_.substr(at, end - at);
      at = end;
    }
    return part;
  }

  static CallLog *active_;
  std::vector<Watched> watched_;
  std::string text_;
};

CallLog *CallLog::active_ = nullptr;

// A log literal written over several lines, its tokens joined by spaces.
std::string joined(std::initializer_list<const char *> lines) {
  std::string text;
  for (const char *line : lines) text += std::string(line) + " ";
  return text;
}

Format gray8(int width, int height) {
  return {VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, width, height, 4};
}

struct Tiling {
  int width;  // 0: untiled
  int height;
  VekROI roi;
};

using TilesLog = ReportsTest;

// A tiled destination is written piece by piece along its own grid; a tiled
// source into an untiled destination is read along the source's grid; with
// both tiled each destination piece fetches its source through the bordered
// fetch while the destination tile is held.
TEST_F(TilesLog, CopyPieces) {
  struct Case {
    const char *name;
    Tiling src;
    Tiling dst;
    std::string expected;
  };
  const Case cases[] = {
      {"into tiles",
       {0, 0, {0, 1, 2, 20, 12}},
       {16, 8, {0, 5, 3, 20, 12}},
       joined({"Dw0,0 Dx0,0 Dw1,0 Dx1,0 Dw0,1 Dx0,1 Dw1,1 Dx1,1"})},
      {"from tiles",
       {8, 16, {0, 3, 10, 14, 10}},
       {0, 0, {0, 2, 1, 14, 10}},
       joined({"Sr0,0 Sx0,0 Sr1,0 Sx1,0 Sr2,0 Sx2,0",
               "Sr0,1 Sx0,1 Sr1,1 Sx1,1 Sr2,1 Sx2,1"})},
      {"between tiles",
       {8, 8, {0, 2, 6, 20, 10}},
       {16, 8, {0, 5, 3, 20, 10}},
       joined({"Dw0,0 Sr0,0 Sr1,0 Sx1,0 Sx0,0 Sr0,1 Sr1,1 Sx1,1 Sx0,1 Dx0,0",
               "Dw1,0 Sr1,0 Sr2,0 Sx2,0 Sx1,0 Sr1,1 Sr2,1 Sx2,1 Sx1,1 Dx1,0",
               "Dw0,1 Sr0,1 Sr1,1 Sx1,1 Sx0,1 Dx0,1",
               "Dw1,1 Sr1,1 Sr2,1 Sx2,1 Sx1,1 Dx1,1"})},
  };
  std::mt19937 rng(11);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Subject src(gray8(32, 24), rng);
    Subject dst(gray8(32, 24), rng);
    CallLog log;
    for (auto [s, t, letter] :
         {std::tuple{&src, c.src, 'S'}, std::tuple{&dst, c.dst, 'D'}}) {
      s->picture().setRoi(t.roi.coi, t.roi.xOffset, t.roi.yOffset, t.roi.width,
                          t.roi.height);
      if (t.width == 0) continue;
      s->tile(t.width, t.height);
      log.watch(*s, letter);
    }
    vekCopy(src.header(), dst.header());
    EXPECT_EQ(log.text(), c.expected);
    EXPECT_EQ(log.hostsDisagree(), "");
    EXPECT_TRUE(reports().empty());
  }
}

TEST_F(TilesLog, FillPieces) {
  std::mt19937 rng(12);
  Subject image(gray8(32, 24), rng);
  image.picture().setRoi(0, 3, 5, 14, 6);
  image.tile(8, 8);
  CallLog log;
  log.watch(image, 'D');
  vekSet(image.header(), 7);
  EXPECT_EQ(log.text(), joined({"Dw0,0 Dx0,0 Dw1,0 Dx1,0 Dw2,0 Dx2,0",
                                "Dw0,1 Dx0,1 Dw1,1 Dx1,1 Dw2,1 Dx2,1"}));
  EXPECT_EQ(log.hostsDisagree(), "");
  EXPECT_TRUE(reports().empty());
}

// Three tile sizes: every band (two lines below) gets each image's tiles
// from the left, changes an image's tile where a run crosses its tile edge
// and releases what it holds at its end, destination first.
TEST_F(TilesLog, LogicBandsAndRuns) {
  std::mt19937 rng(13);
  Subject a(gray8(40, 32), rng);
  Subject b(gray8(40, 32), rng);
  Subject d(gray8(40, 32), rng);
  a.picture().setRoi(0, 3, 2, 20, 14);
  b.picture().setRoi(0, 5, 7, 20, 14);
  d.picture().setRoi(0, 1, 4, 20, 14);
  a.tile(16, 8);
  b.tile(8, 16);
  d.tile(16, 16);
  CallLog log;
  log.watch(a, 'A');
  log.watch(b, 'B');
  log.watch(d, 'D');
  vekAnd(a.header(), b.header(), d.header());
  EXPECT_EQ(log.text(),
            joined({"Ar0,0 Br0,0 Dw0,0 Bx0,0 Br1,0 Bx1,0 Br2,0 Ax0,0",
                    "Ar1,0 Dx0,0 Dw1,0 Bx2,0 Br3,0 Dx1,0 Bx3,0 Ax1,0",
                    "Ar0,1 Br0,0 Dw0,0 Bx0,0 Br1,0 Bx1,0 Br2,0 Ax0,1",
                    "Ar1,1 Dx0,0 Dw1,0 Bx2,0 Br3,0 Dx1,0 Bx3,0 Ax1,1",
                    "Ar0,1 Br0,1 Dw0,0 Bx0,1 Br1,1 Bx1,1 Br2,1 Ax0,1",
                    "Ar1,1 Dx0,0 Dw1,0 Bx2,1 Br3,1 Dx1,0 Bx3,1 Ax1,1",
                    "Ar0,1 Br0,1 Dw0,1 Bx0,1 Br1,1 Bx1,1 Br2,1 Ax0,1",
                    "Ar1,1 Dx0,1 Dw1,1 Bx2,1 Br3,1 Dx1,1 Bx3,1 Ax1,1"}));
  EXPECT_EQ(log.hostsDisagree(), "");
  EXPECT_TRUE(reports().empty());
}

// The blur's tiles: a tiled source is fetched band by band, each band a
// tile row of the rows the boxes reach, once; a tiled destination holds the
// tiles of one tile row while its rows are written, got once its first
// row's source is fetched. In place the same, each band fetched before its
// rows are written; the rows below the image, which wrap onto the rows
// written first, are fetched before anything else. The in-place box is
// larger than a tile.
TEST_F(TilesLog, BlurBlocks) {
  struct Case {
    const char *name;
    bool srcTiled;
    bool dstTiled;
    bool inPlace;
    int nCols;
    int nRows;
    int anchorX;
    int anchorY;
    int bottomMode;
    std::string expected;
  };
  const Case cases[] = {
      {"tiled source", true, false, false, 3, 3, 1, 1, VEK_BORDER_CONSTANT,
       joined({"Sr0,0 Sr1,0 Sr2,0 Sx2,0 Sx1,0 Sx0,0",
               "Sr0,1 Sr1,1 Sr2,1 Sx2,1 Sx1,1 Sx0,1"})},
      {"tiled destination", false, true, false, 3, 3, 1, 1, VEK_BORDER_CONSTANT,
       joined({"Dw0,0 Dw1,0 Dx1,0 Dx0,0 Dw0,1 Dw1,1 Dx1,1 Dx0,1"})},
      {"both tiled", true, true, false, 3, 3, 1, 1, VEK_BORDER_CONSTANT,
       joined({"Sr0,0 Sr1,0 Sr2,0 Sx2,0 Sx1,0 Sx0,0 Dw0,0 Dw1,0",
               "Sr0,1 Sr1,1 Sr2,1 Sx2,1 Sx1,1 Sx0,1 Dx1,0 Dx0,0",
               "Dw0,1 Dw1,1 Dx1,1 Dx0,1"})},
      {"in place", true, true, true, 11, 9, 5, 4, VEK_BORDER_CONSTANT,
       joined({"Sr0,0 Sx0,0 Sr0,0 Sr1,0 Sr2,0 Sx2,0 Sx1,0 Sx0,0 Sr2,0 Sx2,0",
               "Sr0,0 Sx0,0 Sr0,0 Sr1,0 Sr2,0 Sx2,0 Sx1,0 Sx0,0",
               "Sw0,0 Sw1,0 Sw2,0",
               "Sr0,1 Sx0,1 Sr0,1 Sr1,1 Sr2,1 Sx2,1 Sx1,1 Sx0,1",
               "Sx2,0 Sx1,0 Sx0,0 Sw0,1 Sw1,1 Sw2,1 Sx2,1 Sx1,1 Sx0,1"})},
      {"in place, wrapping at the bottom", true, true, true, 11, 9, 5, 4,
       VEK_BORDER_WRAP,
       joined({"Sr2,0 Sx2,0 Sr0,0 Sr1,0 Sr2,0 Sx2,0 Sx1,0 Sx0,0",
               "Sr0,0 Sx0,0 Sr0,0 Sr1,0 Sr2,0 Sx2,0 Sx1,0 Sx0,0 Sr2,0 Sx2,0",
               "Sr0,0 Sx0,0 Sr0,0 Sr1,0 Sr2,0 Sx2,0 Sx1,0 Sx0,0",
               "Sw0,0 Sw1,0 Sw2,0",
               "Sr0,1 Sx0,1 Sr0,1 Sr1,1 Sr2,1 Sx2,1 Sx1,1 Sx0,1",
               "Sx2,0 Sx1,0 Sx0,0 Sw0,1 Sw1,1 Sw2,1 Sx2,1 Sx1,1 Sx0,1"})},
  };
  std::mt19937 rng(14);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Subject src(gray8(24, 16), rng);
    Subject dst(gray8(24, 16), rng);
    src.picture().setRoi(0, 3, 5, 14, 10);
    dst.picture().setRoi(0, 2, 1, 14, 10);
    if (c.inPlace) src.picture().setRoi(0, 3, 2, 18, 12);
    CallLog log;
    if (c.srcTiled) {
      src.tile(8, 8);
      log.watch(src, 'S');
    }
    if (c.dstTiled && !c.inPlace) {
      dst.tile(8, 8);
      log.watch(dst, 'D');
    }
    VekImage *from = src.header();
    VekImage *to = c.inPlace ? from : dst.header();
    vekSetBorderMode(from, VEK_BORDER_REPLICATE, VEK_SIDE_LEFT, 0);
    vekSetBorderMode(from, VEK_BORDER_REFLECT, VEK_SIDE_TOP, 0);
    vekSetBorderMode(from, c.bottomMode, VEK_SIDE_BOTTOM, 0);
    vekBlur(from, to, c.nCols, c.nRows, c.anchorX, c.anchorY);
    EXPECT_EQ(log.text(), c.expected);
    EXPECT_EQ(log.hostsDisagree(), "");
    EXPECT_TRUE(reports().empty());
  }
}

// Decimation's tiles: a tiled source is read piece by piece where the sample
// positions pass its tiles, each piece from its own tile (linear and cubic
// from the block their reach needs, fetched across tiles where it leaves
// the tile); a tiled destination is written tile by tile, each tile held
// while its source pieces are read.
TEST_F(TilesLog, DecimationCells) {
  struct Case {
    const char *name;
    int interpolate;
    int tileHeight;
    bool dstTiled;
    std::string expected;
  };
  const Case cases[] = {
      {"nearest into tiles", VEK_INTER_NN, 8, true,
       joined({"Dw0,0 Sr0,0 Sx0,0 Sr1,0 Sx1,0 Sr0,1 Sx0,1 Sr1,1",
               "Sx1,1 Sr0,2 Sx0,2 Sr1,2 Sx1,2 Dx0,0 Dw1,0 Sr1,0",
               "Sx1,0 Sr2,0 Sx2,0 Sr1,1 Sx1,1 Sr2,1 Sx2,1 Sr1,2",
               "Sx1,2 Sr2,2 Sx2,2 Dx1,0 Dw0,1 Sr0,2 Sx0,2 Sr1,2",
               "Sx1,2 Sr0,3 Sx0,3 Sr1,3 Sx1,3 Dx0,1 Dw1,1 Sr1,2",
               "Sx1,2 Sr2,2 Sx2,2 Sr1,3 Sx1,3 Sr2,3 Sx2,3 Dx1,1"})},
      {"linear", VEK_INTER_LINEAR, 16, false,
       joined({"Sr0,0 Sr1,0 Sx1,0 Sx0,0 Sr0,1 Sr1,1 Sx1,1 Sx0,1",
               "Sr1,0 Sr2,0 Sx2,0 Sx1,0 Sr1,1 Sr2,1 Sx2,1 Sx1,1",
               "Sr2,0 Sx2,0 Sr2,1 Sx2,1 Sr0,1 Sr1,1 Sx1,1 Sx0,1",
               "Sr1,1 Sr2,1 Sx2,1 Sx1,1 Sr2,1 Sx2,1"})},
      {"cubic", VEK_INTER_CUBIC, 8, false,
       joined({"Sr0,0 Sr1,0 Sx1,0 Sx0,0 Sr1,0 Sr2,0 Sx2,0 Sx1,0",
               "Sr0,1 Sr1,1 Sx1,1 Sx0,1 Sr0,2 Sr1,2 Sx1,2 Sx0,2",
               "Sr1,1 Sr2,1 Sx2,1 Sx1,1 Sr1,2 Sr2,2 Sx2,2 Sx1,2",
               "Sr0,2 Sr1,2 Sx1,2 Sx0,2 Sr0,3 Sr1,3 Sx1,3 Sx0,3",
               "Sr1,2 Sr2,2 Sx2,2 Sx1,2 Sr1,3 Sr2,3 Sx2,3 Sx1,3",
               "Sr0,3 Sr1,3 Sx1,3 Sx0,3 Sr1,3 Sr2,3 Sx2,3 Sx1,3"})},
  };
  std::mt19937 rng(15);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Subject src(gray8(40, 32), rng);
    Subject dst(gray8(20, 20), rng);
    src.picture().setRoi(0, 3, 2, 37, 30);
    dst.picture().setRoi(0, 1, 1, 16, 12);
    CallLog log;
    src.tile(16, c.tileHeight);
    log.watch(src, 'S');
    if (c.dstTiled) {
      dst.tile(8, 8);
      log.watch(dst, 'D');
    }
    EXPECT_EQ(
        vekDecimate(src.header(), dst.header(), 2, 5, 1, 3, c.interpolate), 1);
    EXPECT_EQ(log.text(), c.expected);
    EXPECT_EQ(log.hostsDisagree(), "");
    EXPECT_TRUE(reports().empty());
  }
}

}  // namespace
