// vekBlur's checks and reports, and the cases whose results are known by
// hand.
#include <gtest/gtest.h>

#include <cfenv>
#include <functional>
#include <string>

#include "blur_model.h"
#include "support/reports.h"

namespace {

using blurtest::Image;

class BlurFront : public ReportsTest {};

void fill(VekImage *im, double value) {
  for (int y = 0; y < im->height; ++y) {
    for (int x = 0; x < im->width; ++x) {
      for (int c = 0; c < im->nChannels; ++c) {
        blurtest::setSample(im, x, y, c, value);
      }
    }
  }
}

// The arguments of one call, for a case to spoil.
struct Call {
  VekImage *src;
  VekImage *dst;
  int nCols;
  int nRows;
  int anchorX;
  int anchorY;
};

struct ArgumentCase {
  const char *name;
  std::function<void(Call &)> spoil;
  int status;
  const char *context;
};

// Every fault is reported once under vekBlur from the file vekBlur and leaves
// the destination alone; when faults meet, the first in the order of the
// checks wins.
TEST_F(BlurFront, ReportsFaultsInOrder) {
  Image src(VEK_DEPTH_8U, 3, 0, 12, 10);
  Image dst(VEK_DEPTH_8U, 3, 0, 12, 10);
  Image other(VEK_DEPTH_16U, 3, 0, 12, 10);
  Image gray(VEK_DEPTH_8U, 1, 0, 12, 10);
  Image grayAlpha(VEK_DEPTH_8U, 1, 0, 12, 10, 4, 1);
  Image maskAlpha(VEK_DEPTH_1U, 1, 0, 12, 10, 4, 1);
  Image badHeader(VEK_DEPTH_8U, 3, 0, 12, 10);
  badHeader->dataAlign = 5;
  fill(dst.h, 77);
  const ArgumentCase cases[] = {
      {"null source", [](Call &c) { c.src = nullptr; }, VEK_BAD_HEADER_NULL,
       "Incorrect Image"},
      {"bad destination", [&](Call &c) { c.dst = badHeader.h; }, VEK_BAD_ALIGN,
       "Incorrect Image"},
      {"depths differ, negative size",
       [&](Call &c) {
         c.src = other.h;
         c.nRows = -1;
       },
       VEK_STS_BAD_ARG, "(srcImage->depth!=dstImage->depth)"},
      {"negative rows, negative anchor",
       [](Call &c) {
         c.nRows = -1;
         c.anchorX = -1;
       },
       VEK_STS_BAD_ARG, "(nRows<0||nCols<0)"},
      {"negative anchor", [](Call &c) { c.anchorY = -1; }, VEK_STS_BAD_ARG,
       "(anchorX<0||anchorY<0)"},
      {"box of width 0",
       [](Call &c) {
         c.nCols = 0;
         c.anchorX = 0;
       },
       VEK_STS_BAD_ARG, "(anchorX>=nCols||anchorY>=nRows)"},
      {"anchor below the box", [](Call &c) { c.anchorY = 3; }, VEK_STS_BAD_ARG,
       "(anchorX>=nCols||anchorY>=nRows)"},
      {"alpha on a one-channel destination",
       [&](Call &c) {
         c.src = gray.h;
         c.dst = grayAlpha.h;
       },
       VEK_BAD_ALPHA, "bad alpha channel's number"},
      {"alpha on a one-channel source",
       [&](Call &c) {
         c.src = grayAlpha.h;
         c.dst = gray.h;
       },
       VEK_BAD_ALPHA, "bad alpha channel's number"},
      {"channel counts differ", [&](Call &c) { c.dst = gray.h; },
       VEK_BAD_CHANNELS, "bad channel's number"},
      {"alpha on the source's mask",
       [&](Call &c) { c.src->maskImage = maskAlpha.h; }, VEK_BAD_ALPHA,
       "bad alpha channel's number"},
  };
  const std::vector<unsigned char> before = dst.bytes();
  for (const ArgumentCase &k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    Call call = {src.h, dst.h, 3, 3, 1, 1};
    k.spoil(call);
    vekBlur(call.src, call.dst, call.nCols, call.nRows, call.anchorX,
            call.anchorY);
    src->maskImage = nullptr;
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].status, k.status);
    EXPECT_EQ(reports()[0].funcName, "vekBlur");
    EXPECT_EQ(reports()[0].context, k.context);
    EXPECT_EQ(reports()[0].file, "vekBlur");
    EXPECT_EQ(dst.bytes(), before);
  }
}

// A 1 x 1 box is a copy, with the copy's own checks and reports.
TEST_F(BlurFront, OneByOneBoxCopies) {
  Image src(VEK_DEPTH_16S, 2, 1, 9, 7);
  Image dst(VEK_DEPTH_16S, 2, 1, 9, 7);
  std::mt19937 rng(3);
  blurtest::fillRandom(src.h, rng);
  vekBlur(src.h, dst.h, 1, 1, 0, 0);
  EXPECT_TRUE(reports().empty());
  for (int c = 0; c < 2; ++c) {
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 9; ++x) {
        ASSERT_EQ(blurtest::getSample(dst.h, x, y, c),
                  blurtest::getSample(src.h, x, y, c));
      }
    }
  }

  dst->origin = VEK_ORIGIN_BL;
  vekBlur(src.h, dst.h, 1, 1, 0, 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].funcName, "vekCopy");
  EXPECT_EQ(reports()[0].context, "srcImage->origin != dstImage->origin");
}

// Means known by hand: the inside of a constant image, a corner under the
// constant border 0, the 5 x 5 box whose single-precision reciprocal lies
// below 1/25, truncation toward zero of negative means, the 1-bit half rule.
TEST_F(BlurFront, KnownMeans) {
  Image tens(VEK_DEPTH_8U, 3, 0, 6, 5);
  Image out(VEK_DEPTH_8U, 3, 0, 6, 5);
  fill(tens.h, 10);
  vekBlur(tens.h, out.h, 3, 3, 1, 1);
  EXPECT_EQ(blurtest::getSample(out.h, 2, 2, 1), 10);
  EXPECT_EQ(blurtest::getSample(out.h, 0, 0, 0), 4);  // trunc(40 x inv)
  EXPECT_EQ(blurtest::getSample(out.h, 5, 4, 2), 4);

  Image fours(VEK_DEPTH_8U, 1, 0, 5, 5);
  Image three(VEK_DEPTH_8U, 1, 0, 5, 5);
  fill(fours.h, 4);
  vekBlur(fours.h, three.h, 5, 5, 2, 2);
  EXPECT_EQ(blurtest::getSample(three.h, 2, 2, 0), 3);

  Image pair(VEK_DEPTH_8S, 1, 0, 2, 1);
  Image mean(VEK_DEPTH_8S, 1, 0, 2, 1);
  blurtest::setSample(pair.h, 0, 0, 0, -1);
  blurtest::setSample(pair.h, 1, 0, 0, -2);
  vekBlur(pair.h, mean.h, 2, 1, 0, 0);
  EXPECT_EQ(blurtest::getSample(mean.h, 0, 0, 0), -1);

  Image bits(VEK_DEPTH_1U, 1, 0, 2, 2);
  Image half(VEK_DEPTH_1U, 1, 0, 2, 2);
  blurtest::setSample(bits.h, 0, 0, 0, 1);
  blurtest::setSample(bits.h, 1, 1, 0, 1);
  vekBlur(bits.h, half.h, 2, 2, 0, 0);
  EXPECT_EQ(blurtest::getSample(half.h, 0, 0, 0), 1);
  EXPECT_TRUE(reports().empty());
}

// With the caller's rounding set upward, the reciprocal of 25 still rounds
// to nearest (below 1/25, so 4s give 3) and the caller's mode survives.
TEST_F(BlurFront, ResultsDoNotDependOnCallersRounding) {
  Image fours(VEK_DEPTH_8U, 1, 0, 5, 5);
  Image out(VEK_DEPTH_8U, 1, 0, 5, 5);
  fill(fours.h, 4);
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  vekBlur(fours.h, out.h, 5, 5, 2, 2);
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(mode, FE_UPWARD);
  EXPECT_EQ(blurtest::getSample(out.h, 2, 2, 0), 3);
}

// Channel 2 of a three-channel source goes to a one-channel destination.
TEST_F(BlurFront, SourceCoiFeedsOneChannel) {
  Image src(VEK_DEPTH_16U, 3, 0, 4, 3);
  Image dst(VEK_DEPTH_16U, 1, 0, 4, 3);
  fill(src.h, 100);
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 3; ++y) blurtest::setSample(src.h, x, y, 1, 900);
  }
  VekROI roi = {2, 0, 0, 4, 3};
  src->roi = &roi;
  vekBlur(src.h, dst.h, 1, 3, 0, 1);
  EXPECT_EQ(blurtest::getSample(dst.h, 2, 1, 0), 900);
  EXPECT_EQ(blurtest::getSample(dst.h, 2, 0, 0), 600);  // 1800 x inv(3)
  EXPECT_TRUE(reports().empty());
}

// Destination pixels under a clear mask bit keep their values, with both
// masks (ANDed into the working mask) and with the source's alone (copied
// into it); a source mask whose origin differs from the source's still fills
// the working mask.
TEST_F(BlurFront, MasksLimitTheWrittenPixels) {
  for (const bool withDstMask : {true, false}) {
    SCOPED_TRACE(withDstMask ? "both masks" : "source mask only");
    Image src(VEK_DEPTH_8U, 1, 0, 8, 4);
    Image dst(VEK_DEPTH_8U, 1, 0, 8, 4);
    Image srcMask(VEK_DEPTH_1U, 1, 0, 8, 4);
    Image dstMask(VEK_DEPTH_1U, 1, 0, 8, 4);
    fill(src.h, 50);
    fill(srcMask.h, 1);
    srcMask->origin = VEK_ORIGIN_BL;
    for (int x = 0; x < 8; x += 2) {
      for (int y = 0; y < 4; ++y) blurtest::setSample(dstMask.h, x, y, 0, 1);
    }
    fill(dst.h, 7);
    blurtest::setSample(srcMask.h, 4, 1, 0, 0);
    src->maskImage = srcMask.h;
    dst->maskImage = withDstMask ? dstMask.h : nullptr;
    vekBlur(src.h, dst.h, 3, 1, 1, 0);
    EXPECT_TRUE(reports().empty());
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const bool written =
            (!withDstMask || x % 2 == 0) && !(x == 4 && y == 1);
        const int edge = x == 0 || x == 7 ? 33 : 50;  // constant border 0
        EXPECT_EQ(blurtest::getSample(dst.h, x, y, 0), written ? edge : 7);
      }
    }
  }
}

// A region that starts at its image's edge leaves nothing to do.
TEST_F(BlurFront, RegionBeyondTheEdgeWritesNothing) {
  Image src(VEK_DEPTH_8U, 1, 0, 8, 4);
  Image dst(VEK_DEPTH_8U, 1, 0, 8, 4);
  fill(src.h, 50);
  VekROI roi = {0, 8, 0, 3, 3};
  dst->roi = &roi;
  const std::vector<unsigned char> before = dst.bytes();
  vekBlur(src.h, dst.h, 3, 3, 1, 1);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(dst.bytes(), before);
}

// Headers that claim a huge size over a few bytes: they pass the header
// checks, and only what the blur allocates by their size sees it.
VekImage hugeImage(int depth, char *pixels) {
  VekImage image{};
  image.nChannels = 1;
  image.depth = depth;
  image.dataAlign = 4;
  image.width = 0x7FFFFFFF;
  image.height = 0x10000;
  image.imageData = pixels;
  image.widthStep = 4;
  image.dataSize = 4;
  return image;
}

void countTileCalls(const VekImage *image, int, int, int) {
  ++*static_cast<int *>(image->tileInfo->id);
}

// Memory that cannot be had for the working mask, the bordered source or the
// in-place ring ends the blur with "Allocation failure" before any pixel or
// tile is touched.
TEST_F(BlurFront, AllocationFailuresAreReported) {
  char pixels[4] = {};
  char maskPixels[4] = {};
  int tileCalls = 0;
  VekTileInfo tiles = {countTileCalls, &tileCalls, nullptr, 8, 8};
  struct AllocationCase {
    const char *name;
    bool masked;
    bool tiledDst;
    bool inPlace;
  };
  const AllocationCase cases[] = {
      {"working mask", true, false, false},
      {"bordered source, untiled", false, false, false},
      {"ring of the in-place blur", false, true, true},
  };
  for (const AllocationCase &k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    tileCalls = 0;
    VekImage mask = hugeImage(VEK_DEPTH_1U, maskPixels);
    VekImage src = hugeImage(VEK_DEPTH_8U, pixels);
    VekImage dst = hugeImage(VEK_DEPTH_8U, pixels);
    src.maskImage = k.masked ? &mask : nullptr;
    if (k.tiledDst) {
      dst.imageData = nullptr;
      dst.tileInfo = &tiles;
    }
    VekImage *from = k.inPlace ? &dst : &src;
    vekBlur(from, &dst, 3, 3, 1, 1);
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().back().status, VEK_STS_NO_MEM);
    EXPECT_EQ(reports().back().funcName, "vekBlur");
    EXPECT_EQ(reports().back().context, "Allocation failure");
    EXPECT_EQ(tileCalls, 0);
    EXPECT_EQ(std::string(pixels, 4), std::string(4, '\0'));
  }
}

}  // namespace
