// Every operation family at the far end of images whose rows or data come
// up to the int limit: only the last pixels of a row or the last rows are
// worked on, in memory mapped without reserve so that untouched pages cost
// nothing.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "access/ownborder.h"
#include "access/ownrect.h"
#include "copy/owncopy.h"
#include "models/blur.h"
#include "models/border.h"
#include "models/copy.h"
#include "support/images.h"
#include "support/reports.h"

namespace {

// Anonymous memory of a given size whose pages are made only when touched.
class LazyPages {
 public:
  explicit LazyPages(size_t bytes) : bytes_(bytes) {
    void *at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    data_ = at == MAP_FAILED ? nullptr : static_cast<char *>(at);
  }
  ~LazyPages() {
    if (data_ != nullptr) munmap(data_, bytes_);
  }
  LazyPages(const LazyPages &) = delete;
  LazyPages &operator=(const LazyPages &) = delete;
  char *data() const { return data_; }

 private:
  size_t bytes_;
  char *data_;
};

struct HeaderDeleter {
  void operator()(VekImage *image) const { vekDeallocateHeader(image); }
};
// A header made by the library over pixels it does not own.
using HeaderPtr = std::unique_ptr<VekImage, HeaderDeleter>;

// A huge image: a header made by the library over lazy pages, its region
// the last pixels of its last rows.
struct Layout {
  const char *name;
  Format format;
  VekROI region;
};

constexpr int kWidestStep = INT_MAX - 3;  // the largest multiple of 4
const Layout kLayouts[] = {
    {"8-bit row of INT_MAX - 3 bytes",
     {VEK_DEPTH_8U, 1, 0, kWidestStep, 1},
     {0, kWidestStep - 13, 0, 13, 1}},
    {"1-bit rows INT_MAX pixels wide, last two rows",
     {VEK_DEPTH_1U, 1, 0, INT_MAX, 7},
     {0, INT_MAX - 37, 5, 37, 2}},
    {"four 32F channels, a row of INT_MAX - 15 bytes",
     {VEK_DEPTH_32F, 4, 0, kWidestStep / 16, 1},
     {0, kWidestStep / 16 - 3, 0, 3, 1}},
    {"16S rows of 12 bytes up to INT_MAX - 7 bytes",
     {VEK_DEPTH_16S, 3, 0, 2, INT_MAX / 12},
     {0, 0, INT_MAX / 12 - 3, 2, 3}},
    {"three 8-bit planes up to INT_MAX - 8191 bytes",
     {VEK_DEPTH_8U, 3, 1, 4096, 174762},
     {0, 4096 - 9, 174762 - 3, 9, 3}},
    {"the last of three 8-bit planes",
     {VEK_DEPTH_8U, 3, 1, 4096, 174762},
     {3, 4096 - 9, 174762 - 3, 9, 3}},
};

// A tiled image of any size whose tiles are made, zeroed, when first got;
// they keep what is written into them.
class LazyTiles {
 public:
  LazyTiles(const Format &f, int tileWidth, int tileHeight)
      : tile_{f.depth, f.channels, f.order, tileWidth, tileHeight, f.align} {
    info_ = {callBack, this, nullptr, tileWidth, tileHeight};
    header_.nChannels = f.channels;
    header_.depth = f.depth;
    header_.dataOrder = f.order;
    header_.dataAlign = f.align;
    header_.width = f.width;
    header_.height = f.height;
    header_.tileInfo = &info_;
  }
  LazyTiles(const LazyTiles &) = delete;
  LazyTiles &operator=(const LazyTiles &) = delete;

  VekImage *image() { return &header_; }
  int held() const { return held_; }
  uint32_t bits(int x, int y, int c) {
    return sampleBits(tileOf(x, y), x % tile_.width, y % tile_.height, c);
  }
  void setBits(int x, int y, int c, uint32_t bits) {
    setSampleBits(tileOf(x, y), x % tile_.width, y % tile_.height, c, bits);
  }

 private:
  VekImage *tileAt(int xIndex, int yIndex) {
    const std::pair<int, int> index{xIndex, yIndex};
    auto found = tiles_.find(index);
    if (found == tiles_.end()) {
      found = tiles_.emplace(index, OwnedImage(tile_)).first;
    }
    return found->second.get();
  }
  VekImage *tileOf(int x, int y) {
    return tileAt(x / tile_.width, y / tile_.height);
  }
  static void callBack(const VekImage *image, int xIndex, int yIndex,
                       int mode) {
    auto *host = static_cast<LazyTiles *>(image->tileInfo->id);
    if (mode == VEK_RELEASE_TILE) {
      --host->held_;
      return;
    }
    ++host->held_;
    image->tileInfo->tileData = host->tileAt(xIndex, yIndex)->imageData;
  }

  Format tile_;
  std::map<std::pair<int, int>, OwnedImage> tiles_;
  int held_ = 0;
  VekTileInfo info_;
  VekImage header_{};
};

// A huge tiled image with small tiles, made only where touched: rows and
// planes far beyond the int range. Regions end at the last column and row,
// so that the pixels around them that any check reads are few.
struct TiledLayout {
  Layout layout;
  int tileWidth;
  int tileHeight;
};

const TiledLayout kTiledLayouts[] = {
    {{"four 32F channels, INT_MAX wide",
      {VEK_DEPTH_32F, 4, 0, INT_MAX, 16},
      {0, INT_MAX - 5, 13, 5, 3}},
     16,
     8},
    {{"8-bit, INT_MAX high",
      {VEK_DEPTH_8U, 1, 0, 24, INT_MAX},
      {0, 19, INT_MAX - 3, 5, 3}},
     16,
     8},
    {{"1-bit, INT_MAX wide and high",
      {VEK_DEPTH_1U, 1, 0, INT_MAX, INT_MAX},
      {0, INT_MAX - 20, INT_MAX - 4, 20, 4}},
     64,
     8},
    {{"three 16U planes, INT_MAX wide",
      {VEK_DEPTH_16U, 3, 1, INT_MAX, 16},
      {0, INT_MAX - 7, 13, 7, 3}},
     16,
     8},
    {{"the last of three 16U planes, INT_MAX wide",
      {VEK_DEPTH_16U, 3, 1, INT_MAX, 16},
      {3, INT_MAX - 7, 13, 7, 3}},
     16,
     8},
};

class LimitsFarEnd : public ReportsTest {
 protected:
  // Makes the huge untiled image of a layout over lazy pages; false where
  // the memory cannot be mapped.
  bool makeHuge(const Layout &layout) {
    const Format &f = layout.format;
    pages_.reset();  // one huge mapping at a time, for 32-bit address spaces
    header_.reset(vekCreateImageHeader(
        f.channels, 0, f.depth, "RGBA", "RGBA", f.order, VEK_ORIGIN_TL, f.align,
        f.width, f.height, nullptr, nullptr, nullptr, nullptr));
    if (header_ == nullptr) return false;
    pages_ =
        std::make_unique<LazyPages>(static_cast<size_t>(header_->dataSize));
    if (pages_->data() == nullptr) return false;
    header_->imageData = pages_->data();
    huge_ = header_.get();
    tiles_.reset();
    prepare(layout, VEK_BORDER_WRAP);
    return true;
  }

  // Makes the huge tiled image of a layout.
  void makeTiled(const Layout &layout, int tileWidth, int tileHeight) {
    tiles_ = std::make_unique<LazyTiles>(layout.format, tileWidth, tileHeight);
    huge_ = tiles_->image();
    prepare(layout, VEK_BORDER_REFLECT);
  }

  uint32_t hugeBits(int x, int y, int c) const {
    return tiles_ ? tiles_->bits(x, y, c) : sampleBits(huge_, x, y, c);
  }
  void setHugeBits(int x, int y, int c, uint32_t bits) {
    if (tiles_) {
      tiles_->setBits(x, y, c, bits);
    } else {
      setSampleBits(huge_, x, y, c, bits);
    }
  }

  // The region grown by two pixels on every side that the image has: what
  // an operation on the region leaves there is checked, and the blur's box
  // reads no farther.
  VekROI windowOf(const VekROI &r) const {
    const int left = std::min(r.xOffset, 2);
    const int top = std::min(r.yOffset, 2);
    const int right = std::min(huge_->width - r.xOffset - r.width, 2);
    const int bottom = std::min(huge_->height - r.yOffset - r.height, 2);
    return {0, r.xOffset - left, r.yOffset - top, r.width + left + right,
            r.height + top + bottom};
  }

  // The huge image's pixels in the window, as a small image with the huge
  // one's region and border settings.
  OwnedImage snapshot() const {
    const Format f{huge_->depth, huge_->nChannels, huge_->dataOrder,
                   window_.width, window_.height};
    OwnedImage small(f);
    for (int y = 0; y < window_.height; ++y) {
      for (int x = 0; x < window_.width; ++x) {
        for (int c = 0; c < f.channels; ++c) {
          setSampleBits(small.get(), x, y, c,
                        hugeBits(window_.xOffset + x, window_.yOffset + y, c));
        }
      }
    }
    small.setRoi(region_.coi, region_.xOffset - window_.xOffset,
                 region_.yOffset - window_.yOffset, region_.width,
                 region_.height);
    std::memcpy(small->borderMode, huge_->borderMode, sizeof huge_->borderMode);
    std::memcpy(small->borderConst, huge_->borderConst,
                sizeof huge_->borderConst);
    return small;
  }

  // A small random image of the region's size and the huge image's format.
  OwnedImage smallRandom() {
    OwnedImage small({huge_->depth, huge_->nChannels, huge_->dataOrder,
                      region_.width, region_.height});
    fillRandomBounded(small.get(), rng_, 100);
    if (region_.coi != 0) {
      small.setRoi(region_.coi, 0, 0, region_.width, region_.height);
    }
    return small;
  }

  // Runs check on every huge image in turn: the untiled layouts that can be
  // mapped, then the tiled ones, whose tiles must all be given back.
  template <class Check>
  void forEachImage(Check check) {
    std::string unmapped;
    for (const Layout &layout : kLayouts) {
      if (!makeHuge(layout)) {
        unmapped += std::string(" ") + layout.name + ";";
        continue;
      }
      SCOPED_TRACE(layout.name);
      check(layout);
    }
    for (const TiledLayout &t : kTiledLayouts) {
      makeTiled(t.layout, t.tileWidth, t.tileHeight);
      SCOPED_TRACE(std::string("tiled, ") + t.layout.name);
      check(t.layout);
      EXPECT_EQ(tiles_->held(), 0);
    }
    if (!unmapped.empty()) GTEST_SKIP() << "cannot map" << unmapped;
  }

  // The image a model reads the huge image's pixels from: the huge image
  // itself where it is untiled, else the window's snapshot, which holds all
  // the pixels the box and the border modes of a tiled one reach.
  const VekImage *modelSource(const OwnedImage &window) const {
    return tiles_ ? window.get() : huge_;
  }

  std::mt19937 rng_{41};
  VekImage *huge_ = nullptr;
  HeaderPtr header_;
  std::unique_ptr<LazyPages> pages_;
  std::unique_ptr<LazyTiles> tiles_;
  VekROI region_{};
  VekROI window_{};

 private:
  // Border modes that read different pixels on each side, the bottom one
  // given; random pixels in the window and in the first pixels, which
  // wrapped borders read.
  void prepare(const Layout &layout, int bottomMode) {
    const Format &f = layout.format;
    region_ = layout.region;
    const int modes[4] = {VEK_BORDER_CONSTANT, bottomMode, VEK_BORDER_REPLICATE,
                          VEK_BORDER_REFLECT};
    for (int side = 0; side < 4; ++side) {
      huge_->borderMode[side] = modes[side];
      huge_->borderConst[side] = 77 + side;
    }
    huge_->roi = nullptr;
    window_ = windowOf(region_);
    const VekROI first{0, 0, 0, std::min(f.width, 2), std::min(f.height, 2)};
    // One pixel that turns a random value into the bits of the depth.
    OwnedImage values({f.depth, f.channels, f.order, 1, 1});
    for (const VekROI &at : {window_, first}) {
      for (int y = at.yOffset; y < at.yOffset + at.height; ++y) {
        for (int x = at.xOffset; x < at.xOffset + at.width; ++x) {
          for (int c = 0; c < f.channels; ++c) {
            setSampleValue(values.get(), 0, 0, c,
                           std::uniform_int_distribution<int>(-100, 100)(rng_));
            setHugeBits(x, y, c, sampleBits(values.get(), 0, 0, c));
          }
        }
      }
    }
    huge_->roi = &region_;
  }
};

constexpr model::Box kBox{5, 3, 2, 1};

// Operations that write the huge image's region, from a small image of the
// region's size where they take a second one; the model is applied to the
// snapshot of the window around the region.
struct WritingOp {
  const char *name;
  void (*run)(VekImage *huge, VekImage *small);
  void (*model)(VekImage *window, const VekImage *small);
  bool integerOnly;
};

const WritingOp kWritingOps[] = {
    {"vekCopy into", [](VekImage *h, VekImage *s) { vekCopy(s, h); },
     [](VekImage *w, const VekImage *s) { model::copy(s, w); }, false},
    {"vekSet", [](VekImage *h, VekImage *) { vekSet(h, 93); },
     [](VekImage *w, const VekImage *) { model::fill(w, 93); }, true},
    {"vekAnd", [](VekImage *h, VekImage *s) { vekAnd(h, s, h); },
     [](VekImage *w, const VekImage *s) { model::andImages(w, s, w); }, true},
    {"vekOr", [](VekImage *h, VekImage *s) { vekOr(s, h, h); },
     [](VekImage *w, const VekImage *s) { model::orImages(s, w, w); }, true},
    {"vekXorS", [](VekImage *h, VekImage *) { vekXorS(h, h, 0x5B); },
     [](VekImage *w, const VekImage *) { model::xorValue(w, w, 0x5B); }, true},
    {"vekBlur into",
     [](VekImage *h, VekImage *s) {
       vekBlur(s, h, kBox.nCols, kBox.nRows, kBox.anchorX, kBox.anchorY);
     },
     [](VekImage *w, const VekImage *s) { model::blur(s, w, kBox); }, false},
};

// Copy, logic and blur write the region of the huge image as they write a
// small one, and nothing around it.
TEST_F(LimitsFarEnd, OperationsWriteTheLastPixels) {
  forEachImage([&](const Layout &layout) {
    for (const WritingOp &op : kWritingOps) {
      if (layout.format.depth == VEK_DEPTH_32F && op.integerOnly) continue;
      SCOPED_TRACE(op.name);
      reset();
      OwnedImage small = smallRandom();
      OwnedImage expected = snapshot();
      op.model(expected.get(), small.get());
      op.run(huge_, small.get());
      EXPECT_TRUE(reports().empty());
      EXPECT_EQ(firstDifference(expected.bytes(), snapshot().bytes()), "");
    }
  });
}

// Copy and blur read the last pixels of the huge image, the blur's box
// reaching beyond its right and bottom edges.
TEST_F(LimitsFarEnd, OperationsReadTheLastPixels) {
  forEachImage([&](const Layout &) {
    const OwnedImage window = snapshot();
    const VekImage *source = modelSource(window);
    for (const bool blur : {false, true}) {
      SCOPED_TRACE(blur ? "vekBlur from" : "vekCopy from");
      reset();
      OwnedImage expected = smallRandom();
      OwnedImage actual = OwnedImage::copyOf(expected.get());
      if (blur) {
        model::blur(source, expected.get(), kBox);
        vekBlur(huge_, actual.get(), kBox.nCols, kBox.nRows, kBox.anchorX,
                kBox.anchorY);
      } else {
        model::copy(source, expected.get());
        vekCopy(huge_, actual.get());
      }
      EXPECT_TRUE(reports().empty());
      EXPECT_EQ(firstDifference(expected.bytes(), actual.bytes()), "");
    }
  });
}

// The bordered fetch of a rectangle around the last pixels, one pixel
// beyond the right and bottom edges, gives what the border rule gives.
TEST_F(LimitsFarEnd, BorderedFetchAroundTheLastPixels) {
  forEachImage([&](const Layout &layout) {
    if (layout.region.coi != 0) return;  // the fetch takes every channel
    const OwnedImage window = snapshot();
    const VekImage *source = modelSource(window);
    // Where the fetch's first pixel lies in the model's source.
    const int64_t shiftX = source == huge_ ? 0 : window_.xOffset;
    const int64_t shiftY = source == huge_ ? 0 : window_.yOffset;
    huge_->roi = nullptr;
    const int x = region_.xOffset - 1;
    const int y = region_.yOffset - 1;
    const int width = huge_->width - x + 1;
    const int height = huge_->height - y + 1;
    int rowStep = 0;
    BufferPtr buffer(ownGetBorderedRect(huge_, x, y, width, height, &rowStep));
    ASSERT_NE(buffer, nullptr);
    // The buffer as an image of its own, in the huge image's layout.
    VekImage fetched = *huge_;
    fetched.width = width;
    fetched.height = height;
    fetched.widthStep = rowStep;
    fetched.dataSize = rowStep * height;
    fetched.imageData = buffer.get();
    fetched.tileInfo = nullptr;
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        for (int c = 0; c < huge_->nChannels; ++c) {
          ASSERT_EQ(
              sampleValue(&fetched, i, j, c),
              model::borderedSample(source, x - shiftX + i, y - shiftY + j, c))
              << i << "," << j << "," << c;
        }
      }
    }
  });
}

}  // namespace
