// Every operation family at the far end of images whose rows or data come
// up to the int limit: only the last pixels of a row or the last rows are
// worked on, in memory mapped without reserve so that untouched pages cost
// nothing.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

class LimitsFarEnd : public ReportsTest {
 protected:
  // Makes the huge image of a layout, its pixels around the region random;
  // false (with the test skipped) where the memory cannot be mapped.
  bool makeHuge(const Layout &layout) {
    const Format &f = layout.format;
    huge_.reset(vekCreateImageHeader(
        f.channels, 0, f.depth, "RGBA", "RGBA", f.order, VEK_ORIGIN_TL, f.align,
        f.width, f.height, nullptr, nullptr, nullptr, nullptr));
    if (huge_ == nullptr) return false;
    pages_ = std::make_unique<LazyPages>(static_cast<size_t>(huge_->dataSize));
    if (pages_->data() == nullptr) return false;
    huge_->imageData = pages_->data();
    region_ = layout.region;
    // Border modes that read different pixels on each side.
    const int modes[4] = {VEK_BORDER_CONSTANT, VEK_BORDER_WRAP,
                          VEK_BORDER_REPLICATE, VEK_BORDER_REFLECT};
    for (int side = 0; side < 4; ++side) {
      huge_->borderMode[side] = modes[side];
      huge_->borderConst[side] = 77 + side;
    }
    huge_->roi = nullptr;
    window_ = windowOf(region_);
    // The window, and the first pixels, which wrapped borders read.
    const VekROI first{0, 0, 0, std::min(f.width, 2), std::min(f.height, 2)};
    for (const VekROI &at : {window_, first}) {
      for (int y = at.yOffset; y < at.yOffset + at.height; ++y) {
        for (int x = at.xOffset; x < at.xOffset + at.width; ++x) {
          for (int c = 0; c < f.channels; ++c) {
            setSampleValue(huge_.get(), x, y, c, pick(-100, 100));
          }
        }
      }
    }
    huge_->roi = &region_;
    return true;
  }

  // The region grown by a pixel on every side that the image has; what an
  // operation on the region leaves there is checked.
  VekROI windowOf(const VekROI &r) const {
    const int left = r.xOffset > 0 ? 1 : 0;
    const int top = r.yOffset > 0 ? 1 : 0;
    const int right = r.xOffset + r.width < huge_->width ? 1 : 0;
    const int bottom = r.yOffset + r.height < huge_->height ? 1 : 0;
    return {0, r.xOffset - left, r.yOffset - top, r.width + left + right,
            r.height + top + bottom};
  }

  // The huge image's pixels in the window, as a small image whose region is
  // the huge one's.
  OwnedImage snapshot() const {
    const Format f{huge_->depth, huge_->nChannels, huge_->dataOrder,
                   window_.width, window_.height};
    OwnedImage small(f);
    for (int y = 0; y < window_.height; ++y) {
      for (int x = 0; x < window_.width; ++x) {
        for (int c = 0; c < f.channels; ++c) {
          setSampleBits(small.get(), x, y, c,
                        sampleBits(huge_.get(), window_.xOffset + x,
                                   window_.yOffset + y, c));
        }
      }
    }
    small.setRoi(region_.coi, region_.xOffset - window_.xOffset,
                 region_.yOffset - window_.yOffset, region_.width,
                 region_.height);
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

  double pick(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng_);
  }

  std::mt19937 rng_{41};
  HeaderPtr huge_;
  std::unique_ptr<LazyPages> pages_;
  VekROI region_{};
  VekROI window_{};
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
  for (const Layout &layout : kLayouts) {
    for (const WritingOp &op : kWritingOps) {
      if (layout.format.depth == VEK_DEPTH_32F && op.integerOnly) continue;
      SCOPED_TRACE(std::string(layout.name) + ", " + op.name);
      reset();
      if (!makeHuge(layout)) GTEST_SKIP() << "cannot map " << layout.name;
      OwnedImage small = smallRandom();
      OwnedImage expected = snapshot();
      op.model(expected.get(), small.get());
      op.run(huge_.get(), small.get());
      EXPECT_TRUE(reports().empty());
      EXPECT_EQ(firstDifference(expected.bytes(), snapshot().bytes()), "");
    }
  }
}

// Copy and blur read the last pixels of the huge image, the blur's box
// reaching beyond its right and bottom edges.
TEST_F(LimitsFarEnd, OperationsReadTheLastPixels) {
  for (const Layout &layout : kLayouts) {
    for (const bool blur : {false, true}) {
      SCOPED_TRACE(std::string(layout.name) + (blur ? ", blur" : ", copy"));
      reset();
      if (!makeHuge(layout)) GTEST_SKIP() << "cannot map " << layout.name;
      OwnedImage expected = smallRandom();
      OwnedImage actual = OwnedImage::copyOf(expected.get());
      if (blur) {
        model::blur(huge_.get(), expected.get(), kBox);
        vekBlur(huge_.get(), actual.get(), kBox.nCols, kBox.nRows, kBox.anchorX,
                kBox.anchorY);
      } else {
        model::copy(huge_.get(), expected.get());
        vekCopy(huge_.get(), actual.get());
      }
      EXPECT_TRUE(reports().empty());
      EXPECT_EQ(firstDifference(expected.bytes(), actual.bytes()), "");
    }
  }
}

// The bordered fetch of a rectangle around the last pixels, one pixel
// beyond the right and bottom edges, gives what the border rule gives.
TEST_F(LimitsFarEnd, BorderedFetchAroundTheLastPixels) {
  for (const Layout &layout : kLayouts) {
    if (layout.region.coi != 0) continue;  // the fetch takes every channel
    SCOPED_TRACE(layout.name);
    if (!makeHuge(layout)) GTEST_SKIP() << "cannot map " << layout.name;
    huge_->roi = nullptr;
    const int x = region_.xOffset - 1;
    const int y = region_.yOffset - 1;
    const int width = huge_->width - x + 1;
    const int height = huge_->height - y + 1;
    int rowStep = 0;
    BufferPtr buffer(
        ownGetBorderedRect(huge_.get(), x, y, width, height, &rowStep));
    ASSERT_NE(buffer, nullptr);
    // The buffer as an image of its own, in the huge image's layout.
    VekImage fetched = *huge_;
    fetched.width = width;
    fetched.height = height;
    fetched.widthStep = rowStep;
    fetched.dataSize = rowStep * height;
    fetched.imageData = buffer.get();
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        for (int c = 0; c < huge_->nChannels; ++c) {
          ASSERT_EQ(sampleValue(&fetched, i, j, c),
                    model::borderedSample(huge_.get(), int64_t{x} + i,
                                          int64_t{y} + j, c))
              << i << "," << j << "," << c;
        }
      }
    }
  }
}

}  // namespace
