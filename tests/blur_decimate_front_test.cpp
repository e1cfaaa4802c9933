// vekDecimateBlur's checks and reports: their order, the checks that report
// and go on until the status test, the silent returns, and the region
// checks that all run before the call ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/reports.h"

namespace {

// Drives vekDecimateBlur with faulty or borderline arguments and compares the gathered reports and
// the destination bytes with what is expected. The argument faults are table-driven: each case
// gets a fresh valid Call, spoils it and hands it to run(). The remaining tests build their images
// and call directly. A negative status outlives the call that set it, so reset() comes before a
// call that follows a fault, except where that carry-over is itself under test.
class DecimateBlurFront : public ReportsTest {};

// Arguments in the order of vekDecimateBlur's parameters; the table test fills them by position,
// so reordering fields changes the call. The images are borrowed and must outlive it.
struct Call {
  VekImage *src;
  VekImage *dst;
  int xDst;
  int xSrc;
  int yDst;
  int ySrc;
  int interpolate;
  int xMaskSize;
  int yMaskSize;
};

void run(const Call &c) {
  vekDecimateBlur(c.src, c.dst, c.xDst, c.xSrc, c.yDst, c.ySrc, c.interpolate,
                  c.xMaskSize, c.yMaskSize);
}

struct ArgumentCase {
  const char *name;
  std::function<void(Call &)> spoil;
  std::vector<ExpectedFault> reports;
};

// Contexts are compared as whole strings, so spacing and operand order matter here.
constexpr char kBadInterpolate[] =
    "interpolate != VEK_INTER_NN && interpolate != VEK_INTER_LINEAR && "
    "interpolate != VEK_INTER_CUBIC";

// Each fault is reported under vekDecimateBlur from the file vekdext and
// leaves the destination alone. A bad interpolation and a signed depth
// report and go on to the next checks; the others end the call.
TEST_F(DecimateBlurFront, ReportsFaultsInOrder) {
  OwnedImage src({VEK_DEPTH_8U, 3, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 3, 0, 12, 10});
  OwnedImage wide({VEK_DEPTH_16U, 3, 0, 12, 10});
  OwnedImage planar({VEK_DEPTH_8U, 3, 1, 12, 10});
  OwnedImage withAlpha({VEK_DEPTH_8U, 3, 0, 12, 10, 4, 3});
  OwnedImage signedSrc({VEK_DEPTH_16S, 1, 0, 12, 10});
  OwnedImage signedDst({VEK_DEPTH_16S, 1, 0, 12, 10});
  OwnedImage badHeader({VEK_DEPTH_8U, 3, 0, 12, 10});
  badHeader->dataAlign = 5;
  fillSamples(src.get(), 40);
  fillSamples(dst.get(), 77);
  fillSamples(signedDst.get(), 77);
  const ArgumentCase cases[] = {
      {"bad interpolation",
       [](Call &c) { c.interpolate = 3; },
       {{VEK_STS_BAD_ARG, kBadInterpolate}}},
      {"bad interpolation, null source",
       [](Call &c) {
         c.interpolate = -1;
         c.src = nullptr;
       },
       {{VEK_STS_BAD_ARG, kBadInterpolate},
        {VEK_BAD_HEADER_NULL, "Incorrect Image"}}},
      {"bad destination",
       [&](Call &c) { c.dst = badHeader.get(); },
       {{VEK_BAD_ALIGN, "Incorrect Image"}}},
      {"depths differ",
       [&](Call &c) { c.src = wide.get(); },
       {{VEK_STS_BAD_ARG, "(srcImage->depth!=dstImage->depth)"}}},
      {"orders differ",
       [&](Call &c) { c.src = planar.get(); },
       {{VEK_STS_BAD_ARG, "(srcImage->dataOrder!=dstImage->dataOrder)"}}},
      {"alpha channels differ",
       [&](Call &c) { c.src = withAlpha.get(); },
       {{VEK_STS_BAD_ARG, "(srcImage->alphaChannel!=dstImage->alphaChannel)"}}},
      {"signed depth",
       [&](Call &c) {
         c.src = signedSrc.get();
         c.dst = signedDst.get();
       },
       {{VEK_STS_BAD_ARG, "(srcImage->depth & VEK_DEPTH_SIGN)"}}},
      {"signed depth, then factors above 1",
       [&](Call &c) {
         c.src = signedSrc.get();
         c.dst = signedDst.get();
         c.xDst = 3;
       },
       {{VEK_STS_BAD_ARG, "(srcImage->depth & VEK_DEPTH_SIGN)"},
        {VEK_STS_BAD_ARG, "(xDst>xSrc||yDst>ySrc)"}}},
      {"enlarging",
       [](Call &c) { c.yDst = 3; },
       {{VEK_STS_BAD_ARG, "(xDst>xSrc||yDst>ySrc)"}}},
      {"zero destination factor",
       [](Call &c) { c.yDst = 0; },
       {{VEK_STS_BAD_ARG, "((xDst <= 0)||(yDst<=0))"}}},
      {"negative source factors",
       [](Call &c) {
         c.xDst = -2;
         c.xSrc = -1;
       },
       {{VEK_STS_BAD_ARG, "((xDst <= 0)||(yDst<=0))"}}},
      {"zero source factor",
       [](Call &c) {
         c.xSrc = 0;
         c.xDst = 0;
         c.ySrc = 0;
       },
       {{VEK_STS_BAD_ARG, "(xDst>xSrc||yDst>ySrc)"}}},
      {"negative box",
       [](Call &c) { c.yMaskSize = -1; },
       {{VEK_STS_BAD_ARG, "(xMaskSize<0||yMaskSize<0)"}}},
      {"same header",
       [&](Call &c) { c.src = c.dst; },
       {{VEK_STS_BAD_ARG, "This function isn`t in-plase function"}}},
  };
  for (const ArgumentCase &k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    const std::vector<unsigned char> before = dst.bytes();
    const std::vector<unsigned char> signedBefore = signedDst.bytes();
    Call c = {src.get(), dst.get(), 1, 2, 1, 2, VEK_INTER_LINEAR, 0, 0};
    k.spoil(c);
    run(c);
    expectReports(reports(), "vekDecimateBlur", "vekdext", k.reports);
    EXPECT_EQ(dst.bytes(), before);
    EXPECT_EQ(signedDst.bytes(), signedBefore);
  }
}

// A status left negative by an earlier call ends the call at the status
// test, without a report of its own.
TEST_F(DecimateBlurFront, EarlierFaultStopsAtTheStatusTest) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 12, 10});
  fillSamples(src.get(), 40);
  // Control call: these arguments work and write pixels, so the silence of the last call can't be
  // blamed on them.
  vekDecimateBlur(src.get(), dst.get(), 1, 2, 1, 2, VEK_INTER_NN, 0, 0);
  ASSERT_TRUE(reports().empty());
  EXPECT_NE(dst.bytes(), zeroBytes(dst.get()));
  OwnedImage fresh({VEK_DEPTH_8U, 1, 0, 12, 10});
  vekDecimateBlur(src.get(), fresh.get(), 1, 2, 1, 2, 7, 0, 0);
  ASSERT_EQ(reports().size(), 1u);
  // No reset() before this call. It repeats the control arguments, leaving the status from
  // interpolation 7 as the reason that fresh stays zero.
  vekDecimateBlur(src.get(), fresh.get(), 1, 2, 1, 2, VEK_INTER_NN, 0, 0);
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_EQ(fresh.bytes(), zeroBytes(fresh.get()));
}

// Every region fault is reported, in order, before the call ends.
TEST_F(DecimateBlurFront, RegionChecksAllRun) {
  OwnedImage src({VEK_DEPTH_8U, 3, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 3, 0, 12, 10});
  fillSamples(src.get(), 40);
  src.setRoi(2, 12, 10, 4, 4);
  dst.setRoi(0, 12, 10, 4, 4);
  vekDecimateBlur(src.get(), dst.get(), 1, 2, 1, 2, VEK_INTER_NN, 0, 0);
  expectReports(
      reports(), "vekDecimateBlur", "vekdext",
      {{VEK_STS_BAD_ARG, "srcImage->roi->coi > 0 && dstImage->roi->coi == 0"},
       {VEK_STS_BAD_ARG, "srcImage->roi->xOffset >= srcImage->width"},
       {VEK_STS_BAD_ARG, "srcImage->roi->yOffset >= srcImage->height"},
       {VEK_STS_BAD_ARG, "dstImage->roi->xOffset >= dstImage->width"},
       {VEK_STS_BAD_ARG, "dstImage->roi->yOffset >= dstImage->height"}});
  reset();
  src.setRoi(0, 0, 0, 4, 4);
  dst.setRoi(1, 0, 0, 4, 4);
  vekDecimateBlur(src.get(), dst.get(), 1, 2, 1, 2, VEK_INTER_NN, 0, 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].context,
            "dstImage->roi->coi > 0 && srcImage->roi->coi == 0");
  EXPECT_EQ(dst.bytes(), zeroBytes(dst.get()));
}

// A one-channel image with an alpha channel, and a source region that
// shrinks to a single column or row (step 0), end the call silently.
TEST_F(DecimateBlurFront, SilentReturns) {
  // Both images name channel 1 as alpha, so the comparison of alpha channels passes and can't be
  // what ends the call.
  OwnedImage grayAlpha({VEK_DEPTH_8U, 1, 0, 12, 10, 4, 1});
  OwnedImage grayAlphaDst({VEK_DEPTH_8U, 1, 0, 12, 10, 4, 1});
  fillSamples(grayAlpha.get(), 40);
  vekDecimateBlur(grayAlpha.get(), grayAlphaDst.get(), 1, 2, 1, 2, VEK_INTER_NN,
                  0, 0);
  EXPECT_EQ(grayAlphaDst.bytes(), zeroBytes(grayAlphaDst.get()));
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 12, 10});
  fillSamples(src.get(), 40);
  // One column stays one column at 1/2, while the 10 rows would still give 5, so the width alone
  // causes the return.
  src.setRoi(0, 3, 0, 1, 10);
  vekDecimateBlur(src.get(), dst.get(), 1, 2, 1, 2, VEK_INTER_NN, 0, 0);
  // Now the height: 2 rows at 1/3 come down to one, while 12 columns at 1/2 leave 6.
  src.setRoi(0, 0, 0, 12, 2);
  vekDecimateBlur(src.get(), dst.get(), 1, 2, 1, 3, VEK_INTER_NN, 0, 0);
  EXPECT_EQ(dst.bytes(), zeroBytes(dst.get()));
  EXPECT_TRUE(reports().empty());
}

// Images of different channel counts: only as many channels as both
// process are written, the first of the source into the first of the
// destination, and nothing beyond the destination's pixels.
TEST_F(DecimateBlurFront, ChannelCountsThatDifferTakeTheSmaller) {
  OwnedImage src({VEK_DEPTH_8U, 3, 0, 16, 12});
  OwnedImage gray({VEK_DEPTH_8U, 1, 0, 8, 6});
  OwnedImage viaCoi({VEK_DEPTH_8U, 1, 0, 8, 6});
  // The fixed seed makes runs repeatable, and random samples differ between channels, so taking
  // the wrong one would be noticed.
  std::mt19937 rng(5);
  fillRandom(src.get(), rng);
  vekDecimateBlur(src.get(), gray.get(), 1, 2, 1, 2, VEK_INTER_LINEAR, 0, 0);
  src.setRoi(1, 0, 0, 16, 12);
  viaCoi.setRoi(0, 0, 0, 8, 6);
  vekDecimateBlur(src.get(), viaCoi.get(), 1, 2, 1, 2, VEK_INTER_LINEAR, 0, 0);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(firstDifference(viaCoi.bytes(), gray.bytes()), "");

  OwnedImage graySrc({VEK_DEPTH_8U, 1, 0, 16, 12});
  OwnedImage color({VEK_DEPTH_8U, 3, 0, 8, 6});
  OwnedImage firstOnly({VEK_DEPTH_8U, 3, 0, 8, 6});
  fillRandom(graySrc.get(), rng);
  vekDecimateBlur(graySrc.get(), color.get(), 1, 2, 1, 2, VEK_INTER_NN, 0, 0);
  // Selecting channel 1 confines this write to the first channel. Equal bytes then mean that the
  // call without a selection also left channels 2 and 3 of color at zero.
  firstOnly.setRoi(1, 0, 0, 8, 6);
  vekDecimateBlur(graySrc.get(), firstOnly.get(), 1, 2, 1, 2, VEK_INTER_NN, 0,
                  0);
  EXPECT_EQ(firstDifference(firstOnly.bytes(), color.bytes()), "");
  EXPECT_TRUE(reports().empty());
}

}  // namespace
