// vekBlur's checks and reports, and the cases whose results are known by
// hand.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "models/blur.h"
#include "models/copy.h"
#include "support/images.h"
#include "support/reports.h"

namespace {

class BlurFront : public ReportsTest {};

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
  OwnedImage src({VEK_DEPTH_8U, 3, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 3, 0, 12, 10});
  OwnedImage other({VEK_DEPTH_16U, 3, 0, 12, 10});
  OwnedImage gray({VEK_DEPTH_8U, 1, 0, 12, 10});
  OwnedImage grayAlpha({VEK_DEPTH_8U, 1, 0, 12, 10, 4, 1});
  OwnedImage maskAlpha({VEK_DEPTH_1U, 1, 0, 12, 10, 4, 1});
  OwnedImage badHeader({VEK_DEPTH_8U, 3, 0, 12, 10});
  badHeader->dataAlign = 5;
  fillSamples(dst.get(), 77);
  const ArgumentCase cases[] = {
      {"null source", [](Call &c) { c.src = nullptr; }, VEK_BAD_HEADER_NULL,
       "Incorrect Image"},
      {"bad destination", [&](Call &c) { c.dst = badHeader.get(); },
       VEK_BAD_ALIGN, "Incorrect Image"},
      {"depths differ, negative size",
       [&](Call &c) {
         c.src = other.get();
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
         c.src = gray.get();
         c.dst = grayAlpha.get();
       },
       VEK_BAD_ALPHA, "bad alpha channel's number"},
      {"alpha on a one-channel source",
       [&](Call &c) {
         c.src = grayAlpha.get();
         c.dst = gray.get();
       },
       VEK_BAD_ALPHA, "bad alpha channel's number"},
      {"channel counts differ", [&](Call &c) { c.dst = gray.get(); },
       VEK_BAD_CHANNELS, "bad channel's number"},
      {"alpha on the source's mask",
       [&](Call &c) { c.src->maskImage = maskAlpha.get(); }, VEK_BAD_ALPHA,
       "bad alpha channel's number"},
  };
  const std::vector<unsigned char> before = dst.bytes();
  for (const ArgumentCase &k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    Call call = {src.get(), dst.get(), 3, 3, 1, 1};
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
  OwnedImage src({VEK_DEPTH_16S, 2, 1, 9, 7});
  OwnedImage dst({VEK_DEPTH_16S, 2, 1, 9, 7});
  std::mt19937 rng(3);
  fillRandom(src.get(), rng);
  fillRandom(dst.get(), rng);
  OwnedImage expected = OwnedImage::copyOf(dst.get());
  model::copy(src.get(), expected.get());
  vekBlur(src.get(), dst.get(), 1, 1, 0, 0);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(firstDifference(expected.bytes(), dst.bytes()), "");

  dst->origin = VEK_ORIGIN_BL;
  vekBlur(src.get(), dst.get(), 1, 1, 0, 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].funcName, "vekCopy");
  EXPECT_EQ(reports()[0].context, "srcImage->origin != dstImage->origin");
}

// Means known by hand: the inside of a constant image, a corner under the
// constant border 0, the 5 x 5 box whose single-precision reciprocal lies
// below 1/25, truncation toward zero of negative means, the 1-bit half rule.
TEST_F(BlurFront, KnownMeans) {
  OwnedImage tens({VEK_DEPTH_8U, 3, 0, 6, 5});
  OwnedImage out({VEK_DEPTH_8U, 3, 0, 6, 5});
  fillSamples(tens.get(), 10);
  vekBlur(tens.get(), out.get(), 3, 3, 1, 1);
  EXPECT_EQ(sampleValue(out.get(), 2, 2, 1), 10);
  EXPECT_EQ(sampleValue(out.get(), 0, 0, 0), 4);  // trunc(40 x inv)
  EXPECT_EQ(sampleValue(out.get(), 5, 4, 2), 4);

  OwnedImage fours({VEK_DEPTH_8U, 1, 0, 5, 5});
  OwnedImage three({VEK_DEPTH_8U, 1, 0, 5, 5});
  fillSamples(fours.get(), 4);
  vekBlur(fours.get(), three.get(), 5, 5, 2, 2);
  EXPECT_EQ(sampleValue(three.get(), 2, 2, 0), 3);

  OwnedImage pair({VEK_DEPTH_8S, 1, 0, 2, 1});
  OwnedImage mean({VEK_DEPTH_8S, 1, 0, 2, 1});
  setSampleValue(pair.get(), 0, 0, 0, -1);
  setSampleValue(pair.get(), 1, 0, 0, -2);
  vekBlur(pair.get(), mean.get(), 2, 1, 0, 0);
  EXPECT_EQ(sampleValue(mean.get(), 0, 0, 0), -1);

  OwnedImage bits({VEK_DEPTH_1U, 1, 0, 2, 2});
  OwnedImage half({VEK_DEPTH_1U, 1, 0, 2, 2});
  setSampleValue(bits.get(), 0, 0, 0, 1);
  setSampleValue(bits.get(), 1, 1, 0, 1);
  vekBlur(bits.get(), half.get(), 2, 2, 0, 0);
  EXPECT_EQ(sampleValue(half.get(), 0, 0, 0), 1);
  EXPECT_TRUE(reports().empty());
}

// With the caller's rounding set upward, the reciprocal of 25 still rounds
// to nearest (below 1/25, so 4s give 3) and the caller's mode survives.
TEST_F(BlurFront, ResultsDoNotDependOnCallersRounding) {
  OwnedImage fours({VEK_DEPTH_8U, 1, 0, 5, 5});
  OwnedImage out({VEK_DEPTH_8U, 1, 0, 5, 5});
  fillSamples(fours.get(), 4);
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  vekBlur(fours.get(), out.get(), 5, 5, 2, 2);
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(mode, FE_UPWARD);
  EXPECT_EQ(sampleValue(out.get(), 2, 2, 0), 3);
}

// Channel 2 of a three-channel source goes to a one-channel destination.
TEST_F(BlurFront, SourceCoiFeedsOneChannel) {
  OwnedImage src({VEK_DEPTH_16U, 3, 0, 4, 3});
  OwnedImage dst({VEK_DEPTH_16U, 1, 0, 4, 3});
  fillSamples(src.get(), 100);
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 3; ++y) setSampleValue(src.get(), x, y, 1, 900);
  }
  VekROI roi = {2, 0, 0, 4, 3};
  src->roi = &roi;
  vekBlur(src.get(), dst.get(), 1, 3, 0, 1);
  EXPECT_EQ(sampleValue(dst.get(), 2, 1, 0), 900);
  EXPECT_EQ(sampleValue(dst.get(), 2, 0, 0), 600);  // 1800 x inv(3)
  EXPECT_TRUE(reports().empty());
}

// Destination pixels under a clear mask bit keep their values, with both
// masks (ANDed into the working mask) and with the source's alone (copied
// into it); a source mask whose origin differs from the source's still fills
// the working mask.
TEST_F(BlurFront, MasksLimitTheWrittenPixels) {
  for (const bool withDstMask : {true, false}) {
    SCOPED_TRACE(withDstMask ? "both masks" : "source mask only");
    OwnedImage src({VEK_DEPTH_8U, 1, 0, 8, 4});
    OwnedImage dst({VEK_DEPTH_8U, 1, 0, 8, 4});
    OwnedImage srcMask({VEK_DEPTH_1U, 1, 0, 8, 4});
    OwnedImage dstMask({VEK_DEPTH_1U, 1, 0, 8, 4});
    fillSamples(src.get(), 50);
    fillSamples(srcMask.get(), 1);
    srcMask->origin = VEK_ORIGIN_BL;
    for (int x = 0; x < 8; x += 2) {
      for (int y = 0; y < 4; ++y) setSampleValue(dstMask.get(), x, y, 0, 1);
    }
    fillSamples(dst.get(), 7);
    setSampleValue(srcMask.get(), 4, 1, 0, 0);
    src->maskImage = srcMask.get();
    dst->maskImage = withDstMask ? dstMask.get() : nullptr;
    vekBlur(src.get(), dst.get(), 3, 1, 1, 0);
    EXPECT_TRUE(reports().empty());
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const bool written =
            (!withDstMask || x % 2 == 0) && !(x == 4 && y == 1);
        const int edge = x == 0 || x == 7 ? 33 : 50;  // constant border 0
        EXPECT_EQ(sampleValue(dst.get(), x, y, 0), written ? edge : 7);
      }
    }
  }
}

// A mask is read as it is: the working mask, copied from one mask or ANDed
// from both, does not depend on the masks' own masks (all clear or random
// here); the blur equals the one with those detached, byte for byte, over
// a random destination.
TEST_F(BlurFront, AMasksOwnMaskPlaysNoPart) {
  std::mt19937 rng(45);
  for (const int masks : {1, 2, 3}) {  // source's, destination's, both
    for (const bool randomOwn : {false, true}) {
      SCOPED_TRACE("masks " + std::to_string(masks) + " random own masks " +
                   std::to_string(randomOwn));
      const Format bits{VEK_DEPTH_1U, 1, 0, 9, 5};
      OwnedImage src({VEK_DEPTH_8U, 1, 0, 9, 5});
      OwnedImage dst({VEK_DEPTH_8U, 1, 0, 9, 5});
      OwnedImage srcMask(bits), dstMask(bits), srcOwn(bits), dstOwn(bits);
      for (OwnedImage *image : {&src, &dst, &srcMask, &dstMask}) {
        fillRandom(image->get(), rng);
      }
      if (randomOwn) {
        fillRandom(srcOwn.get(), rng);
        fillRandom(dstOwn.get(), rng);
      }
      if (masks & 1) src->maskImage = srcMask.get();
      if (masks & 2) dst->maskImage = dstMask.get();
      OwnedImage expected = OwnedImage::copyOf(dst.get());
      vekBlur(src.get(), expected.get(), 3, 3, 1, 1);
      srcMask->maskImage = srcOwn.get();
      dstMask->maskImage = dstOwn.get();
      for (int i = 0; i < 4; ++i) {
        BufferPtr garbage(static_cast<char *>(ownMalloc(64 << i)));
        std::memset(garbage.get(), 0xFF, 64 << i);
      }
      vekBlur(src.get(), dst.get(), 3, 3, 1, 1);
      EXPECT_EQ(firstDifference(expected.bytes(), dst.bytes()), "");
      EXPECT_EQ(srcMask->maskImage, srcOwn.get());
      EXPECT_EQ(dstMask->maskImage, dstOwn.get());
    }
  }
  EXPECT_TRUE(reports().empty());
}

// A region that starts at its image's edge leaves nothing to do.
TEST_F(BlurFront, RegionBeyondTheEdgeWritesNothing) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 8, 4});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 8, 4});
  fillSamples(src.get(), 50);
  VekROI roi = {0, 8, 0, 3, 3};
  dst->roi = &roi;
  const std::vector<unsigned char> before = dst.bytes();
  vekBlur(src.get(), dst.get(), 3, 3, 1, 1);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(dst.bytes(), before);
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
    VekImage mask = hugeHeader(VEK_DEPTH_1U, maskPixels);
    VekImage src = hugeHeader(VEK_DEPTH_8U, pixels);
    VekImage dst = hugeHeader(VEK_DEPTH_8U, pixels);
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
