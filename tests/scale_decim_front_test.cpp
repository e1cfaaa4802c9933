// vekDecimate's checks and reports, its result, and the cases whose
// positions and choice of kernel are known by hand.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "models/decimate.h"
#include "support/guarded.h"
#include "support/images.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

class DecimFront : public ReportsTest {};

struct Call {
  VekImage *src;
  VekImage *dst;
  int xDst;
  int xSrc;
  int yDst;
  int ySrc;
  int interpolate;
};

int run(const Call &c) {
  return vekDecimate(c.src, c.dst, c.xDst, c.xSrc, c.yDst, c.ySrc,
                     c.interpolate);
}

struct ArgumentCase {
  const char *name;
  std::function<void(Call &)> spoil;
  std::vector<ExpectedFault> reports;
};

// Each fault is reported under "Decimate" from vekdecim, in the order of
// the checks and going on after each; the call then returns the stored
// status and leaves the destination alone.
TEST_F(DecimFront, ReportsEveryFaultInOrder) {
  OwnedImage src({VEK_DEPTH_8U, 3, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 3, 0, 12, 10});
  OwnedImage signedSrc({VEK_DEPTH_8S, 3, 0, 12, 10});
  OwnedImage signedDst({VEK_DEPTH_8S, 3, 0, 12, 10});
  OwnedImage wide({VEK_DEPTH_16U, 3, 0, 12, 10});
  OwnedImage planar({VEK_DEPTH_8U, 3, 1, 12, 10});
  OwnedImage gray({VEK_DEPTH_8U, 1, 0, 12, 10});
  OwnedImage grayAlpha({VEK_DEPTH_8U, 2, 0, 12, 10, 4, 2});
  OwnedImage four({VEK_DEPTH_8U, 4, 0, 12, 10});
  OwnedImage rgba({VEK_DEPTH_8U, 4, 0, 12, 10, 4, 4});
  OwnedImage coiSrc({VEK_DEPTH_8U, 3, 0, 12, 10});
  coiSrc.setRoi(2, 0, 0, 12, 10);
  OwnedImage coiDst({VEK_DEPTH_8U, 3, 0, 12, 10});
  coiDst.setRoi(1, 0, 0, 12, 10);
  fillSamples(dst.get(), 77);
  const std::vector<ArgumentCase> cases = {
      {"same header",
       [&](Call &c) { c.dst = c.src; },
       {{VEK_STS_BAD_ARG, "srcImage == dstImage"}}},
      {"depths differ",
       [&](Call &c) { c.dst = wide.get(); },
       {{VEK_BAD_DEPTH, "srcImage->depth != dstImage->depth"}}},
      {"signed depth",
       [&](Call &c) {
         c.src = signedSrc.get();
         c.dst = signedDst.get();
       },
       {{VEK_BAD_DEPTH, "depth != 1U, 8U, 16U or 32F"}}},
      {"origins differ",
       [&](Call &c) { c.dst->origin = VEK_ORIGIN_BL; },
       {{VEK_BAD_ORIGIN, "srcImage->origin != dstImage->origin"}}},
      {"orders differ",
       [&](Call &c) { c.dst = planar.get(); },
       {{VEK_BAD_ORDER, "srcImage->dataOrder != dstImage->dataOrder"}}},
      {"source coi into three channels",
       [&](Call &c) { c.src = coiSrc.get(); },
       {{VEK_BAD_COI, "srcImage->roi->coi > 0 && dstImage->roi->coi == 0"}}},
      {"three channels into a coi",
       [&](Call &c) { c.dst = coiDst.get(); },
       {{VEK_BAD_COI, "dstImage->roi->coi > 0 && srcImage->roi->coi == 0"}}},
      {"channel counts differ",
       [&](Call &c) { c.dst = gray.get(); },
       {{VEK_BAD_CHANNELS, "srcImage->nChannels != dstImage->nChannels"}}},
      {"alpha left out of the count: three colours each",
       [&](Call &c) {
         c.src = four.get();
         c.dst = rgba.get();
       },
       {{VEK_BAD_CHANNELS, "srcImage->nChannels != dstImage->nChannels"}}},
      {"interpolation",
       [](Call &c) { c.interpolate = 4; },
       {{VEK_STS_BAD_ARG,
         "interpolate != VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC or "
         "VEK_INTER_SUPER"}}},
      {"negative interpolation",
       [](Call &c) { c.interpolate = -1; },
       {{VEK_STS_BAD_ARG,
         "interpolate != VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC or "
         "VEK_INTER_SUPER"}}},
      {"xDst 0 and ySrc -1 both",
       [](Call &c) {
         c.xDst = 0;
         c.ySrc = -1;
       },
       // and 1 > -1 enlarges
       {{VEK_STS_BAD_ARG, "xDst <= 0"},
        {VEK_STS_BAD_ARG, "ySrc <= 0"},
        {VEK_STS_BAD_ARG, "yDst > ySrc"}}},
      {"all four sizes",
       [](Call &c) { c.xDst = c.xSrc = c.yDst = c.ySrc = 0; },
       {{VEK_STS_BAD_ARG, "xDst <= 0"},
        {VEK_STS_BAD_ARG, "xSrc <= 0"},
        {VEK_STS_BAD_ARG, "yDst <= 0"},
        {VEK_STS_BAD_ARG, "ySrc <= 0"}}},
      {"enlarging both ways",
       [](Call &c) {
         c.xDst = 3;
         c.yDst = 5;
       },
       {{VEK_STS_BAD_ARG, "xDst > xSrc"}, {VEK_STS_BAD_ARG, "yDst > ySrc"}}},
      {"many at once",
       [&](Call &c) {
         c.dst = planar.get();
         c.interpolate = 9;
         c.yDst = 4;
       },
       {{VEK_BAD_ORDER, "srcImage->dataOrder != dstImage->dataOrder"},
        {VEK_STS_BAD_ARG,
         "interpolate != VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC or "
         "VEK_INTER_SUPER"},
        {VEK_STS_BAD_ARG, "yDst > ySrc"}}},
  };
  for (const ArgumentCase &k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    Call call = {src.get(), dst.get(), 1, 2, 1, 2, VEK_INTER_LINEAR};
    k.spoil(call);
    const std::vector<unsigned char> before = dst.bytes();
    const int result = run(call);
    dst->origin = VEK_ORIGIN_TL;
    expectReports(reports(), "Decimate", "vekdecim", k.reports);
    EXPECT_EQ(result, k.reports.back().status);
    EXPECT_EQ(dst.bytes(), before);
  }
}

// A bad header ends the call at once with the report's result; a stored
// negative status from before makes the call return it untouched.
TEST_F(DecimFront, HeaderFaultsAndTheGate) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 8, 8});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 8, 8});
  OwnedImage bad({VEK_DEPTH_8U, 1, 0, 8, 8});
  bad->dataAlign = 5;
  EXPECT_EQ(vekDecimate(nullptr, bad.get(), 0, 0, 0, 0, 9), 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_BAD_HEADER_NULL);
  EXPECT_EQ(reports()[0].context, "Incorrect Image");
  reset();
  EXPECT_EQ(vekDecimate(src.get(), bad.get(), 0, 0, 0, 0, 9), 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_BAD_ALIGN);
  EXPECT_EQ(reports()[0].funcName, "Decimate");

  reset();
  fillSamples(src.get(), 5);
  ownSetStatus(VEK_STS_NO_MEM);
  EXPECT_EQ(vekDecimate(src.get(), dst.get(), 1, 2, 1, 2, 0), VEK_STS_NO_MEM);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(sampleBits(dst.get(), 0, 0, 0), 0u);
  ownSetStatus(VEK_STS_OK);
  EXPECT_EQ(vekDecimate(src.get(), dst.get(), 1, 2, 1, 2, 0), 1);
  EXPECT_EQ(sampleBits(dst.get(), 0, 0, 0), 5u);
}

// An 8-bit image whose sample (x, y) is 10 x + y, on the source grid.
OwnedImage ramp(int width, int height, int order = VEK_DATA_ORDER_PIXEL) {
  OwnedImage image({VEK_DEPTH_8U, 1, order, width, height});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      setSampleBits(image.get(), x, y, 0, static_cast<uint32_t>(10 * x + y));
    }
  }
  return image;
}

struct ChoiceCase {
  const char *name;
  int width;
  int height;
  int xDst, xSrc, yDst, ySrc, interpolate;
  // The source pixels of destination (1, 1) and (2, 2).
  int x1, y1, x2, y2;
};

// Which positions are sampled tells which kernel and starts were taken.
TEST_F(DecimFront, EffectiveInterpolationAndStarts) {
  const ChoiceCase cases[] = {
      // Factor 1 is a copy from 0, whatever the interpolation.
      {"1/1 linear", 12, 10, 1, 1, 1, 1, VEK_INTER_LINEAR, 1, 1, 2, 2},
      {"1/1 cubic", 12, 10, 1, 1, 1, 1, VEK_INTER_CUBIC, 1, 1, 2, 2},
      {"1/1 nearest", 12, 10, 1, 1, 1, 1, VEK_INTER_NN, 1, 1, 2, 2},
      // Exact 2 across, 2/3 down: x from 0, y from 0.5 (0.5, 2, 3.5).
      {"2 by 2/3 nearest", 12, 10, 1, 2, 2, 3, VEK_INTER_NN, 2, 2, 4, 3},
      // Narrower than 4: nearest from 0.5 instead of cubic (0.5 + 1.5).
      {"3 x 100 cubic", 3, 100, 2, 3, 2, 3, VEK_INTER_CUBIC, 2, 2, 3, 3},
      // Both exact: nearest from 0 instead of linear.
      {"1/2 both linear", 12, 10, 1, 2, 1, 2, VEK_INTER_LINEAR, 2, 2, 4, 4},
  };
  for (const ChoiceCase &k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    OwnedImage src = ramp(k.width, k.height);
    OwnedImage dst({VEK_DEPTH_8U, 1, 0, 12, 12});
    ASSERT_EQ(vekDecimate(src.get(), dst.get(), k.xDst, k.xSrc, k.yDst, k.ySrc,
                          k.interpolate),
              1);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(sampleBits(dst.get(), 1, 1, 0), 10u * k.x1 + k.y1);
    if (k.width > 3) {
      EXPECT_EQ(sampleBits(dst.get(), 2, 2, 0), 10u * k.x2 + k.y2);
    }
  }
}

// 1-bit linear and cubic sample the nearest pixel from 0; nearest
// neighbour starts inexact axes at 0.5.
TEST_F(DecimFront, OneBitStarts) {
  OwnedImage src({VEK_DEPTH_1U, 1, 0, 12, 4});
  // Columns 0, 1 clear, 2 set, 3 clear, 4 set...: bit (x) = x in {2, 4..}.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 12; ++x) {
      setSampleBits(src.get(), x, y, 0, x == 2 || x == 4 ? 1 : 0);
    }
  }
  struct {
    int interpolate;
    bool second;  // destination pixel 1 at 1.5 (from 0) or 2 (from 0.5)
  } cases[] = {{VEK_INTER_NN, true},
               {VEK_INTER_LINEAR, false},
               {VEK_INTER_CUBIC, false}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.interpolate);
    OwnedImage dst({VEK_DEPTH_1U, 1, 0, 8, 4});
    ASSERT_EQ(vekDecimate(src.get(), dst.get(), 2, 3, 1, 1, k.interpolate), 1);
    EXPECT_EQ(sampleBits(dst.get(), 1, 0, 0), k.second ? 1u : 0u);
  }
}

// Only W x H pixels are written, W and H the scaled source region cut to
// the destination's; a source COI into a one-channel image is accepted.
TEST_F(DecimFront, WritesOnlyTheScaledArea) {
  std::mt19937 rng(5);
  OwnedImage src({VEK_DEPTH_8U, 3, 0, 12, 9});
  fillRandom(src.get(), rng);
  src.setRoi(2, 1, 1, 9, 6);
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 12, 12});
  fillSamples(dst.get(), 33);
  dst.setRoi(0, 2, 3, 10, 9);
  const OwnedImage before = OwnedImage::copyOf(dst.get());
  ASSERT_EQ(vekDecimate(src.get(), dst.get(), 2, 3, 1, 2, VEK_INTER_NN), 1);
  EXPECT_TRUE(reports().empty());
  const model::DecimFactors f = {2, 3, 1, 2, VEK_INTER_NN};
  EXPECT_EQ(model::checkDecimated(src.get(), before.get(), dst.get(), f), "");
  // 6 x 3 pixels from (2, 3): (8, 3) and (2, 6) keep their value.
  EXPECT_EQ(sampleBits(dst.get(), 8, 3, 0), 33u);
  EXPECT_EQ(sampleBits(dst.get(), 2, 6, 0), 33u);
  EXPECT_EQ(sampleBits(src.get(), 1 + 3, 1 + 2, 1),
            sampleBits(dst.get(), 2 + 2, 3 + 1, 0));
}

// An empty destination area (its region starting at the image's edge)
// writes nothing and reports nothing, super-sampling included.
TEST_F(DecimFront, EmptyAreaWritesNothing) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 12, 12});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 8, 8});
  fillSamples(src.get(), 9);
  fillSamples(dst.get(), 1);
  for (int interpolate = 0; interpolate < 4; ++interpolate) {
    SCOPED_TRACE(interpolate);
    for (const VekROI &roi : {VekROI{0, 8, 0, 4, 4}, VekROI{0, 0, 8, 4, 4}}) {
      dst.setRoi(roi);
      const std::vector<unsigned char> before = dst.bytes();
      EXPECT_EQ(vekDecimate(src.get(), dst.get(), 2, 5, 2, 5, interpolate), 1);
      EXPECT_TRUE(reports().empty());
      EXPECT_EQ(dst.bytes(), before);
    }
  }
}

// Regions starting far beyond the image with sizes near INT_MAX are cut
// to nothing without overflow: nothing written, nothing reported.
TEST_F(DecimFront, RegionsFarBeyondTheImageAreEmpty) {
  OwnedImage src({VEK_DEPTH_16U, 1, 1, 17, 4});
  OwnedImage dst({VEK_DEPTH_16U, 1, 1, 17, 4});
  fillSamples(src.get(), 9);
  fillSamples(dst.get(), 1);
  const std::vector<unsigned char> before = dst.bytes();
  const VekROI far[] = {{0, INT_MAX, 0, INT_MAX - 7, 4},
                        {0, 0, INT_MAX, 17, INT_MAX}};
  for (const VekROI &roi : far) {
    for (OwnedImage *image : {&src, &dst}) {
      src.setRoi({0, 0, 0, 17, 4});
      dst.setRoi({0, 0, 0, 17, 4});
      image->setRoi(roi);
      for (int interpolate = 0; interpolate < 4; ++interpolate) {
        SCOPED_TRACE(interpolate);
        EXPECT_EQ(vekDecimate(src.get(), dst.get(), 1, 1, 2, 3, interpolate),
                  1);
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(dst.bytes(), before);
      }
    }
  }
}

// Sizes given as large factors: 60000 1-bit pixels at 50000/60000 make
// products beyond an int; every pixel of the 50000 is written.
TEST_F(DecimFront, LargeFactorsGivenAsSizes) {
  std::mt19937 rng(11);
  OwnedImage src({VEK_DEPTH_1U, 1, 0, 60000, 2});
  fillRandom(src.get(), rng);
  OwnedImage dst({VEK_DEPTH_1U, 1, 0, 50000, 2});
  const OwnedImage before = OwnedImage::copyOf(dst.get());
  for (int interpolate : {VEK_INTER_NN, VEK_INTER_SUPER}) {
    SCOPED_TRACE(interpolate);
    ASSERT_EQ(
        vekDecimate(src.get(), dst.get(), 50000, 60000, 1, 1, interpolate), 1);
    const model::DecimFactors f = {50000, 60000, 1, 1, interpolate};
    EXPECT_EQ(model::checkDecimated(src.get(), before.get(), dst.get(), f), "");
  }
}

// A 1-bit image of more than 2^28 bytes: its rows lie more than 2^31 bits
// into the pixels. Only the pages of the region are touched.
TEST_F(DecimFront, OneBitOffsetsBeyondAnInt) {
  constexpr int kRowBytes = 4096;
  constexpr int kRows = 70000;
  GuardedBytes pixels(static_cast<size_t>(kRowBytes) * kRows);
  VekImage *src =
      vekCreateImageHeader(1, 0, VEK_DEPTH_1U, "G", "G", 0, 0, 4, kRowBytes * 8,
                           kRows, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(src, nullptr);
  src->imageData = pixels.data();
  src->widthStep = kRowBytes;
  src->dataSize = kRowBytes * kRows;
  VekROI roi = {0, 16, kRows - 8, 16, 8};
  src->roi = &roi;
  // Rows alternate 0xF0 0x0F ... and 0x00: the nearest pixel of (2 i + 0.5)
  // in every other row.
  for (int y = kRows - 8; y < kRows; ++y) {
    for (int b = 2; b < 4; ++b) {
      pixels.data()[static_cast<size_t>(y) * kRowBytes + b] =
          static_cast<char>(y % 2 == 0 ? 0xF0 : 0x00);
    }
  }
  OwnedImage dst({VEK_DEPTH_1U, 1, 0, 8, 4});
  EXPECT_EQ(vekDecimate(src, dst.get(), 1, 2, 1, 2, VEK_INTER_NN), 1);
  EXPECT_TRUE(reports().empty());
  for (int j = 0; j < 4; ++j) {
    // Row 2 j + 0.5 of the region: an even image row.
    EXPECT_EQ(static_cast<unsigned char>(dst->imageData[j * dst->widthStep]),
              0xCCu)
        << j;
  }
  src->roi = nullptr;
  src->imageData = nullptr;
  vekDeallocate(src, VEK_IMAGE_HEADER);
}

// Super-sampling whose scratch cannot be had: one report from the kernel,
// result 0 (nothing written), and no report of a tile fault.
TEST_F(DecimFront, SuperSamplingOutOfMemory) {
  char pixels[4] = {1, 2, 3, 4};
  char out[4] = {};
  VekImage src = hugeHeader(VEK_DEPTH_8U, pixels);
  VekImage dst = hugeHeader(VEK_DEPTH_8U, out);
  EXPECT_EQ(vekDecimate(&src, &dst, 1, 2, 1, 2, VEK_INTER_SUPER), 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_NO_MEM);
  EXPECT_EQ(reports()[0].funcName, "vekDecimate");
  EXPECT_EQ(reports()[0].context,
            "Can't create temporary buffer for interpolate = VEK_INTER_SUPER");
  EXPECT_EQ(reports()[0].file, "owndecim");
  EXPECT_EQ(std::string(out, 4), std::string(4, '\0'));
}

}  // namespace
