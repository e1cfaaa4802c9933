// vekYUV2RGB's checks and texts in their order, the worked pixels of each
// kernel, the colour placement, the clamps of 16-bit samples, and the area
// that untiled images convert.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "color/owncolor.h"
#include "support/images.h"
#include "support/reports.h"

namespace {

// Copies exactly four bytes into each field and looks for no terminator, so both arguments must
// have four readable bytes. That is why the shorter codes are spelled with explicit zeros, as in
// "YUV\0", and why "ARGB" can fill a field completely.
void setCodes(VekImage *image, const char *model, const char *seq) {
  std::memcpy(image->colorModel, model, 4);
  std::memcpy(image->channelSeq, seq, 4);
}

// Both codes start out as accepted ones, so a test that wants a refusal changes just the property
// under test.
OwnedImage yuvImage(int depth, int channels, int order, int width, int height) {
  OwnedImage image({depth, channels, order, width, height});
  setCodes(image.get(), "YUV\0", "YUV\0");
  return image;
}

// The channel count is fixed at three. A test that needs another count builds its OwnedImage
// directly.
OwnedImage rgbImage(int depth, int order, int width, int height,
                    const char *seq = "RGB\0") {
  OwnedImage image({depth, 3, order, width, height});
  setCodes(image.get(), "RGB\0", seq);
  return image;
}

// Channels 0, 1 and 2 take Y, U and V in either data order; a fourth channel keeps what it had.
void setYuv(VekImage *image, int x, int y, double yv, double u, double v) {
  setSampleValue(image, x, y, 0, yv);
  setSampleValue(image, x, y, 1, u);
  setSampleValue(image, x, y, 2, v);
}

// The values come back by channel position, not by colour: for a "BGR" destination the first one
// is blue.
std::vector<double> pixelOf(const VekImage *image, int x, int y) {
  return {sampleValue(image, x, y, 0), sampleValue(image, x, y, 1),
          sampleValue(image, x, y, 2)};
}

using Yuv2RgbChecks = ReportsTest;

// One report, BAD_ARG from the checks' file under the operation's name, and
// nothing written.
void expectRefused(const std::vector<Report> &reports, const OwnedImage &dst,
                   const std::string &context) {
  // A fatal failure here leaves this helper but not the calling test. It also keeps the lines
  // below from indexing an empty list.
  ASSERT_EQ(reports.size(), 1u) << context;
  EXPECT_EQ(reports[0].status, VEK_STS_BAD_ARG);
  EXPECT_EQ(reports[0].funcName, "vekYUV2RGB");
  EXPECT_EQ(reports[0].file, "owncolor");
  EXPECT_EQ(reports[0].context, context);
  // The destination must come straight from its constructor, since untouched is judged by
  // comparison with all-zero bytes.
  EXPECT_EQ(dst.bytes(), zeroBytes(dst.get()));
}

// A fourth letter does not affect acceptance, yet it appears in the message when the first three
// are wrong, as "ABCD" does. The last case has both codes wrong and expects the colorModel text
// alone, which fixes the order of the two comparisons.
TEST_F(Yuv2RgbChecks, ColourModelAndSequenceCompareThreeLettersAndShowFour) {
  struct Case {
    // Four letters fill the array with no room for a terminator, so these must not be read as C
    // strings; the failure message below passes the length 4 for that reason.
    const char model[4];
    const char seq[4];
    const char *context;  // empty: accepted
  };
  const Case cases[] = {
      {{'Y', 'U', 'V', 'A'}, {'Y', 'U', 'V', 0}, ""},
      {{'Y', 'U', 'V', 0}, {'Y', 'U', 'V', 'A'}, ""},
      {{'R', 'G', 'B', 0},
       {'Y', 'U', 'V', 0},
       "src-> colorModel must be YUV instead of RGB"},
      {{'A', 'B', 'C', 'D'},
       {'Y', 'U', 'V', 0},
       "src-> colorModel must be YUV instead of ABCD"},
      {{'Y', 'U', 'V', 0},
       {'V', 'U', 'Y', 'X'},
       "src-> channelSeq must be YUV instead of VUYX"},
      {{'Y', 'U', 'X', 0},
       {'B', 'G', 'R', 0},
       "src-> colorModel must be YUV instead of YUX"},
  };
  for (const Case &c : cases) {
    // Reports add up over the calls, and expectRefused wants exactly one, so each case starts from
    // an empty list.
    reset();
    OwnedImage src = yuvImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 2, 2);
    OwnedImage dst = rgbImage(VEK_DEPTH_8U, VEK_DATA_ORDER_PIXEL, 2, 2);
    setCodes(src.get(), c.model, c.seq);
    vekYUV2RGB(src.get(), dst.get());
    if (*c.context == '\0') {
      EXPECT_TRUE(reports().empty()) << std::string(c.model, 4);
    } else {
      expectRefused(reports(), dst, c.context);
    }
  }
}

// The region set here covers the whole 4 x 4 image and would change nothing, but is still refused:
// what counts is that a ROI is present, not its extent. The first pass puts it on the source, the
// second on the destination.
TEST_F(Yuv2RgbChecks, AnyRegionOnEitherImageIsRefused) {
  for (int which = 0; which < 2; ++which) {
    reset();
    OwnedImage src = yuvImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 4, 4);
    OwnedImage dst = rgbImage(VEK_DEPTH_8U, VEK_DATA_ORDER_PIXEL, 4, 4);
    (which == 0 ? src : dst).setRoi(0, 0, 0, 4, 4);
    vekYUV2RGB(src.get(), dst.get());
    expectRefused(reports(), dst, "src & dst roi must be NULL");
  }
}

// The combined format text also lists unequal depths, but this message is the one expected, so the
// depth comparison has to come before the format check.
TEST_F(Yuv2RgbChecks, DifferentDepthsAreRefused) {
  OwnedImage src = yuvImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 4, 4);
  OwnedImage dst = rgbImage(VEK_DEPTH_16U, VEK_DATA_ORDER_PIXEL, 4, 4);
  vekYUV2RGB(src.get(), dst.get());
  expectRefused(reports(), dst, "src1->depth != src2->depth");
}

// The first form has equal data order and origin, a source of three or more channels and a
// destination of exactly three. The second is an 8-bit planar source into a pixel destination,
// where the origins may differ: the four-plane case with a bottom-left destination passes, while
// the same order change in 16 bits, or from pixels to planes in 8 bits, is refused.
TEST_F(Yuv2RgbChecks, ChannelsOrderAndOriginFollowTheTwoAcceptedForms) {
  // One text serves every refusal in this table, so it does not tell which of its conditions
  // failed.
  constexpr char kFormatText[] =
      "(src->nChannels < 3 ) || (dst->nChannels != 3 ) || (src->depth != "
      "dst->depth) || (src->dataOrder != dst->dataOrder) || (src->origin != "
      "dst->origin)";
  constexpr int kPixel = VEK_DATA_ORDER_PIXEL;
  constexpr int kPlane = VEK_DATA_ORDER_PLANE;
  struct Case {
    int depth;
    int srcChannels;
    int srcOrder;
    int dstChannels;
    int dstOrder;
    int dstOrigin;
    bool accepted;
  };
  const Case cases[] = {
      {VEK_DEPTH_8U, 3, kPixel, 3, kPixel, VEK_ORIGIN_TL, true},
      {VEK_DEPTH_16U, 4, kPixel, 3, kPixel, VEK_ORIGIN_TL, true},
      {VEK_DEPTH_32F, 4, kPlane, 3, kPlane, VEK_ORIGIN_TL, true},
      {VEK_DEPTH_8U, 3, kPlane, 3, kPixel, VEK_ORIGIN_TL, true},
      {VEK_DEPTH_8U, 4, kPlane, 3, kPixel, VEK_ORIGIN_BL, true},
      {VEK_DEPTH_8U, 2, kPixel, 3, kPixel, VEK_ORIGIN_TL, false},
      {VEK_DEPTH_8U, 3, kPixel, 4, kPixel, VEK_ORIGIN_TL, false},
      {VEK_DEPTH_8U, 3, kPixel, 3, kPlane, VEK_ORIGIN_TL, false},
      {VEK_DEPTH_16U, 3, kPlane, 3, kPixel, VEK_ORIGIN_TL, false},
      {VEK_DEPTH_8U, 3, kPixel, 3, kPixel, VEK_ORIGIN_BL, false},
  };
  for (const Case &c : cases) {
    reset();
    OwnedImage src = yuvImage(c.depth, c.srcChannels, c.srcOrder, 3, 2);
    // Built directly because rgbImage would force three channels.
    OwnedImage dst({c.depth, c.dstChannels, c.dstOrder, 3, 2});
    dst->origin = c.dstOrigin;
    vekYUV2RGB(src.get(), dst.get());
    if (c.accepted) {
      EXPECT_TRUE(reports().empty()) << c.srcChannels << " " << c.dstChannels;
    } else {
      expectRefused(reports(), dst, kFormatText);
    }
  }
}

// A planar destination needs a plane of its own for each colour: a letter
// beyond its three planes ("ARGB") or a missing one is refused, before
// anything is written.
TEST_F(Yuv2RgbChecks, PlanarDestinationWithoutAPlaneForEachColourIsRefused) {
  // In turn: B is the fourth letter and would need a fourth plane, B is missing, G is missing, R
  // is missing.
  const char *const sequences[] = {"ARGB", "RGX\0", "RRB\0", "GB\0\0"};
  for (const char *seq : sequences) {
    reset();
    OwnedImage src = yuvImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PLANE, 5, 3);
    // With a source of zeros replaced by 200s, a conversion that ran despite the refusal would
    // show up in the zeroed destination.
    fillSamples(src.get(), 200);
    OwnedImage dst =
        rgbImage(VEK_DEPTH_8U, VEK_DATA_ORDER_PLANE, 5, 3, "RGB\0");
    setCodes(dst.get(), "RGB\0", seq);
    vekYUV2RGB(src.get(), dst.get());
    expectRefused(reports(), dst,
                  "dst-> channelSeq must name a plane for each of R, G and B");
  }
}

// The destination is wrong in three ways: no channels, which breaks the header and also the format
// rule, and a depth unlike the source's. Only the header fault may be reported, and under the file
// "vekcolor" rather than the "owncolor" of the later checks.
TEST_F(Yuv2RgbChecks, HeaderFaultsComeFirst) {
  OwnedImage src = yuvImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 4, 4);
  OwnedImage dst = rgbImage(VEK_DEPTH_16U, VEK_DATA_ORDER_PIXEL, 4, 4);
  dst->nChannels = 0;
  vekYUV2RGB(src.get(), dst.get());
  ASSERT_EQ(reports().size(), 1u);
  // The expected status is read back from the library, so the next line makes sure that it is an
  // error code at all.
  EXPECT_EQ(reports()[0].status, ownGetStatus());
  EXPECT_LT(reports()[0].status, 0);
  EXPECT_EQ(reports()[0].context, "Incorrect Image");
  EXPECT_EQ(reports()[0].file, "vekcolor");
  EXPECT_EQ(reports()[0].funcName, "vekYUV2RGB");
}

// Calls the check directly, with "f" standing as the function name that the reports must repeat.
// The third call passes one image as both source and destination; it succeeds and adds no report,
// hence two in total.
TEST_F(Yuv2RgbChecks, PointerCheckNamesTheMissingPart) {
  OwnedImage image = yuvImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 2, 2);
  // A shallow copy of the header: clearing its data pointer leaves the pixels of the owning image
  // in place.
  VekImage bare = *image;
  bare.imageData = nullptr;
  EXPECT_FALSE(ownCheckColorPointers(image.get(), nullptr, "f"));
  EXPECT_FALSE(ownCheckColorPointers(image.get(), &bare, "f"));
  EXPECT_TRUE(ownCheckColorPointers(image.get(), image.get(), "f"));
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].context, "null_image_pointer");
  EXPECT_EQ(reports()[1].context, "null_data_pointer");
  for (const Report &r : reports()) {
    EXPECT_EQ(r.status, VEK_STS_BAD_ARG);
    EXPECT_EQ(r.file, "owncolor");
    EXPECT_EQ(r.funcName, "f");
  }
}

// Equal depths satisfy the front checks, so the refusal comes from the conversion below them,
// under its own function and file names. expectRefused cannot be used here because it demands the
// names of the front.
TEST_F(Yuv2RgbChecks, SignedEightBitPassesTheChecksAndIsRefusedByDepth) {
  OwnedImage src = yuvImage(VEK_DEPTH_8S, 3, VEK_DATA_ORDER_PIXEL, 4, 4);
  OwnedImage dst = rgbImage(VEK_DEPTH_8S, VEK_DATA_ORDER_PIXEL, 4, 4);
  fillSamples(src.get(), 9);
  vekYUV2RGB(src.get(), dst.get());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_BAD_ARG);
  EXPECT_EQ(reports()[0].funcName, "ownYUV2RGB");
  EXPECT_EQ(reports()[0].file, "ownyuv");
  EXPECT_EQ(reports()[0].context,
            "Error input depth. 32F, 32S ,16U,8U are valid now");
  EXPECT_EQ(dst.bytes(), zeroBytes(dst.get()));
}

using Yuv2RgbPixels = ReportsTest;

// Grey is expected at U = V = 127 from a pixel source and at 128 from a planar one. In the third
// case V lies 128 above 127 and lifts red from 0 to 145, while green falls below 0 and is clamped.
// In the last, V lies 127 below and takes red from 255 down to 110.
TEST_F(Yuv2RgbPixels, WorkedEightBitPixels) {
  struct Case {
    int srcOrder;
    double y, u, v;
    std::vector<double> rgb;
  };
  const Case cases[] = {
      {VEK_DATA_ORDER_PIXEL, 100, 127, 127, {100, 100, 100}},
      {VEK_DATA_ORDER_PLANE, 100, 128, 128, {100, 100, 100}},
      {VEK_DATA_ORDER_PIXEL, 0, 127, 255, {145, 0, 0}},
      {VEK_DATA_ORDER_PIXEL,
       255,
       0,
       0,
       {110, 255, 0}},  // G above 255, B below 0
  };
  for (const Case &c : cases) {
    OwnedImage src = yuvImage(VEK_DEPTH_8U, 3, c.srcOrder, 1, 1);
    OwnedImage dst = rgbImage(VEK_DEPTH_8U, VEK_DATA_ORDER_PIXEL, 1, 1);
    setYuv(src.get(), 0, 0, c.y, c.u, c.v);
    vekYUV2RGB(src.get(), dst.get());
    EXPECT_EQ(pixelOf(dst.get(), 0, 0), c.rgb)
        << c.y << " " << c.u << " " << c.v;
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(Yuv2RgbPixels, SequenceStartingWithBPutsBlueFirst) {
  OwnedImage src = yuvImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 1, 1);
  OwnedImage rgb = rgbImage(VEK_DEPTH_8U, VEK_DATA_ORDER_PIXEL, 1, 1);
  OwnedImage bgr = rgbImage(VEK_DEPTH_8U, VEK_DATA_ORDER_PIXEL, 1, 1, "BGR\0");
  setYuv(src.get(), 0, 0, 100, 160, 90);
  vekYUV2RGB(src.get(), rgb.get());
  vekYUV2RGB(src.get(), bgr.get());
  const std::vector<double> forward = pixelOf(rgb.get(), 0, 0);
  EXPECT_EQ(pixelOf(bgr.get(), 0, 0),
            (std::vector<double>{forward[2], forward[1], forward[0]}));
  // Without this, a grey result would satisfy the comparison above even if the sequence were
  // ignored.
  EXPECT_GT(forward[2], forward[0]);  // much U, little V: more blue than red
}

TEST_F(Yuv2RgbPixels, PlanarDestinationTakesColoursByLetter) {
  OwnedImage src = yuvImage(VEK_DEPTH_16U, 3, VEK_DATA_ORDER_PLANE, 1, 1);
  OwnedImage rgb = rgbImage(VEK_DEPTH_16U, VEK_DATA_ORDER_PLANE, 1, 1);
  OwnedImage gbr = rgbImage(VEK_DEPTH_16U, VEK_DATA_ORDER_PLANE, 1, 1, "GBR\0");
  setYuv(src.get(), 0, 0, 30000, 40000, 20000);
  vekYUV2RGB(src.get(), rgb.get());
  vekYUV2RGB(src.get(), gbr.get());
  const std::vector<double> c = pixelOf(rgb.get(), 0, 0);
  // With "GBR" plane 0 holds green, plane 1 blue and plane 2 red, so the expected values are c[1],
  // c[2], c[0] of the "RGB" result.
  EXPECT_EQ(pixelOf(gbr.get(), 0, 0), (std::vector<double>{c[1], c[2], c[0]}));
  EXPECT_TRUE(reports().empty());
}

// 66883 x 32768 does not fit 31 bits: the products must not wrap.
// A planar 8-bit source of four planes into pixels converts as the same
// source without its fourth plane: the fast path from the first three.
TEST_F(Yuv2RgbPixels, FourPlaneSourceIntoPixelsConvertsItsFirstThreePlanes) {
  std::mt19937 rng(4);
  OwnedImage four = yuvImage(VEK_DEPTH_8U, 4, VEK_DATA_ORDER_PLANE, 37, 3);
  OwnedImage three = yuvImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PLANE, 37, 3);
  // The fourth plane gets random samples too, so any influence it had on the result would make the
  // two destinations differ.
  fillRandom(four.get(), rng);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 37; ++x) {
      for (int c = 0; c < 3; ++c) {
        setSampleBits(three.get(), x, y, c, sampleBits(four.get(), x, y, c));
      }
    }
  }
  OwnedImage fromFour = rgbImage(VEK_DEPTH_8U, VEK_DATA_ORDER_PIXEL, 37, 3);
  OwnedImage fromThree = rgbImage(VEK_DEPTH_8U, VEK_DATA_ORDER_PIXEL, 37, 3);
  vekYUV2RGB(four.get(), fromFour.get());
  vekYUV2RGB(three.get(), fromThree.get());
  EXPECT_EQ(fromFour.bytes(), fromThree.bytes());
  // The comparison above would also pass if both conversions were wrong in the same way; a known
  // grey pixel ties the four-plane result to a worked value.
  setYuv(four.get(), 0, 0, 100, 128, 128);
  vekYUV2RGB(four.get(), fromFour.get());
  EXPECT_EQ(pixelOf(fromFour.get(), 0, 0),
            (std::vector<double>{100, 100, 100}));
  EXPECT_TRUE(reports().empty());
}

// Blue follows Y and U. With Y at 30000, U = 0 pushes it below 0 and U = 65535 pushes it above
// 65535, so storing it in 16 bits without a clamp would wrap to some value in between.
TEST_F(Yuv2RgbPixels, SixteenBitBlueClampsAtBothEnds) {
  OwnedImage src = yuvImage(VEK_DEPTH_16U, 3, VEK_DATA_ORDER_PIXEL, 2, 1);
  OwnedImage dst = rgbImage(VEK_DEPTH_16U, VEK_DATA_ORDER_PIXEL, 2, 1);
  setYuv(src.get(), 0, 0, 30000, 0, 32767);
  setYuv(src.get(), 1, 0, 30000, 65535, 32767);
  vekYUV2RGB(src.get(), dst.get());
  EXPECT_EQ(sampleValue(dst.get(), 0, 0, 2), 0);
  EXPECT_EQ(sampleValue(dst.get(), 1, 0, 2), 65535);
}

// A source of 3 x 5 and a destination of 4 x 2 share 3 columns and 2 rows. Neither image contains
// the other, so the limit must be taken separately for width and height.
TEST_F(Yuv2RgbPixels, UntiledImagesConvertTheirCommonTopLeftArea) {
  OwnedImage src = yuvImage(VEK_DEPTH_32F, 3, VEK_DATA_ORDER_PIXEL, 3, 5);
  OwnedImage dst = rgbImage(VEK_DEPTH_32F, VEK_DATA_ORDER_PIXEL, 4, 2);
  fillSamples(dst.get(), 0x7FC00000u);  // NaN: any write shows
  for (int y = 0; y < 5; ++y) {
    // Zero U and V are neutral for float samples, so all three colours equal Y. Y differs from
    // pixel to pixel, 12 at column 2 of row 1 for example, so a shifted pixel or row would be
    // noticed.
    for (int x = 0; x < 3; ++x) setYuv(src.get(), x, y, 10 * y + x, 0, 0);
  }
  vekYUV2RGB(src.get(), dst.get());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      for (int c = 0; c < 3; ++c) {
        const double value = sampleValue(dst.get(), x, y, c);
        if (x < 3) {
          EXPECT_EQ(value, 10 * y + x) << x << "," << y;
        } else {
          // NaN compares unequal even to itself, so the untouched column 3 needs isnan instead of
          // EXPECT_EQ.
          EXPECT_TRUE(std::isnan(value)) << x << "," << y;
        }
      }
    }
  }
  EXPECT_TRUE(reports().empty());
}

}  // namespace
