// vekSet: clamping by depth, the float refusal, channels of interest and
// alpha, masked fills of every layout and of 1-bit images, tiled fills, and
// random cases against a per-pixel model.
#include <gtest/gtest.h>

#include "copy/owncopy.h"
#include "copy_support.h"
#include "support/reports.h"

namespace {

using copytest::Format;
using copytest::OwnedImage;
using copytest::pick;
using copytest::randomFormat;
using copytest::randomMask;
using copytest::randomRegion;
using copytest::Region;
using copytest::regionOf;
using copytest::sampleAt;
using copytest::samplesOf;
using copytest::setSampleAt;
using copytest::Subject;

using SetValues = ReportsTest;

TEST_F(SetValues, ValuesAreClampedToTheDepth) {
  struct Case {
    int depth;
    int value;
    uint32_t stored;
  };
  const Case cases[] = {
      {VEK_DEPTH_8U, 300, 255},        {VEK_DEPTH_8U, -5, 0},
      {VEK_DEPTH_8S, -300, 0x80},      {VEK_DEPTH_8S, 100, 100},
      {VEK_DEPTH_16U, 70000, 65535},   {VEK_DEPTH_16S, 40000, 32767},
      {VEK_DEPTH_16S, -40000, 0x8000}, {VEK_DEPTH_1U, 2, 1},
      {VEK_DEPTH_1U, -3, 0},           {VEK_DEPTH_32S, -7, 0xFFFFFFF9u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " " + std::to_string(c.value));
    OwnedImage image({c.depth, 1, 0, VEK_DATA_ORDER_PIXEL, 4, 13, 3});
    std::memset(image.get()->imageData, 0x5A, image.get()->dataSize);
    vekSet(image.get(), c.value);
    for (const uint32_t s : samplesOf(image.get())) ASSERT_EQ(s, c.stored);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(SetValues, FloatImagesAreRefusedAndKept) {
  OwnedImage image({VEK_DEPTH_32F, 1, 0, VEK_DATA_ORDER_PIXEL, 4, 4, 2});
  vekSet(image.get(), 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_BAD_DEPTH);
  EXPECT_EQ(reports()[0].funcName, "vekSet");
  EXPECT_EQ(reports()[0].context, "You should use vekSetFP for this image");
  EXPECT_EQ(reports()[0].file, "veksce");
  for (const uint32_t s : samplesOf(image.get())) EXPECT_EQ(s, 0u);
  reset();
  vekSet(nullptr, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_BAD_HEADER_NULL);
  EXPECT_EQ(reports()[0].context, "Incorrect Image");
}

TEST_F(SetValues, OnlyTheProcessedChannelsAreFilled) {
  OwnedImage alpha({VEK_DEPTH_8U, 4, 4, VEK_DATA_ORDER_PIXEL, 4, 3, 2});
  vekSet(alpha.get(), 7);
  OwnedImage coi({VEK_DEPTH_16U, 3, 0, VEK_DATA_ORDER_PIXEL, 4, 3, 2});
  coi.setRoi(2, 0, 0, 3, 2);
  vekSet(coi.get(), 9);
  const std::vector<uint32_t> a = samplesOf(alpha.get());
  const std::vector<uint32_t> c = samplesOf(coi.get());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], i % 4 == 3 ? 0u : 7u);
  for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i], i % 3 == 1 ? 9u : 0u);
  EXPECT_TRUE(reports().empty());
}

TEST_F(SetValues, BitsUnderTheMaskChangeAndTheMaskIsRestored) {
  std::mt19937 rng(11);
  for (const int value : {0, 1}) {
    SCOPED_TRACE(value);
    OwnedImage image({VEK_DEPTH_1U, 1, 0, VEK_DATA_ORDER_PLANE, 4, 30, 4});
    OwnedImage mask({VEK_DEPTH_1U, 1, 0, VEK_DATA_ORDER_PLANE, 8, 33, 6});
    copytest::randomize(image.get(), rng);
    copytest::randomize(mask.get(), rng);
    image.setRoi(0, 5, 1, 20, 3);
    mask.setRoi(0, 2, 0, 40, 2);
    image.get()->maskImage = mask.get();
    const std::vector<uint32_t> before = samplesOf(image.get());
    const std::vector<uint32_t> maskBefore = samplesOf(mask.get());
    vekSet(image.get(), value);
    EXPECT_EQ(samplesOf(mask.get()), maskBefore);
    EXPECT_EQ(image.get()->maskImage, mask.get());
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 30; ++x) {
        const bool inside = x >= 5 && x < 25 && y >= 1 && y < 3;
        const bool set =
            inside && sampleAt(mask.get(), x - 5 + 2, y - 1, 0) != 0;
        EXPECT_EQ(sampleAt(image.get(), x, y, 0),
                  set ? static_cast<uint32_t>(value) : before[y * 30 + x])
            << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(SetValues, RegionStartingAtTheEdgeFillsNothing) {
  OwnedImage image({VEK_DEPTH_8U, 1, 0, VEK_DATA_ORDER_PIXEL, 4, 6, 2});
  image.setRoi(0, 6, 0, 2, 2);
  vekSet(image.get(), 3);
  for (const uint32_t s : samplesOf(image.get())) EXPECT_EQ(s, 0u);
  EXPECT_TRUE(reports().empty());
}

using SetTiles = ReportsTest;

TEST_F(SetTiles, UnavailableTileIsReportedAndHeldTilesReleased) {
  std::mt19937 rng(12);
  Subject image({VEK_DEPTH_8U, 2, 0, VEK_DATA_ORDER_PLANE, 4, 30, 20}, rng);
  image.tile(8, 16);
  image.host()->failTile(2, 1);
  vekSet(image.header(), 4);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_ERROR);
  EXPECT_EQ(reports()[0].funcName, "vekSet");
  EXPECT_EQ(reports()[0].context, "Error get tile to write");
  EXPECT_EQ(image.protocolFaults(), "");
}

using SetProperty = ReportsTest;

TEST_F(SetProperty, RandomCasesMatchThePerPixelModel) {
  const unsigned seed = 31337;
  std::mt19937 rng(seed);
  for (int n = 0; n < 400; ++n) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(n));
    const int depth = copytest::kIntegerDepths[pick(
        rng, 0, std::size(copytest::kIntegerDepths) - 1)];
    bool needsCoi = false;
    Subject image(
        randomFormat(rng, depth, pick(rng, 0, 1),
                     depth == VEK_DEPTH_1U ? 1 : pick(rng, 1, 4), &needsCoi),
        rng);
    randomRegion(rng, &image, needsCoi);
    std::unique_ptr<OwnedImage> mask;
    if (pick(rng, 0, 2) == 0) {
      mask = randomMask(rng);
      image.setMask(mask->get());
    }
    const int value = pick(rng, -70000, 70000);
    const std::vector<uint32_t> maskBefore =
        mask != nullptr ? samplesOf(mask->get()) : std::vector<uint32_t>();

    std::vector<char> storage;
    VekImage expected = copytest::snapshot(image.picture(), &storage);
    const Region region = regionOf(image.picture());
    const Region maskRegion = mask != nullptr
                                  ? regionOf(mask->get())
                                  : Region{true, 0, 0, 1 << 30, 1 << 30, {}};
    const int width = std::min(region.width, maskRegion.width);
    const int height = std::min(region.height, maskRegion.height);
    const bool signedDepth = (depth & VEK_DEPTH_SIGN) != 0;
    const int bits = copytest::sampleBits(depth);
    int64_t low = signedDepth ? -(int64_t{1} << (bits - 1)) : 0;
    int64_t high =
        signedDepth ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
    if (bits == 32) low = INT32_MIN, high = INT32_MAX;
    const uint32_t stored =
        static_cast<uint32_t>(std::clamp<int64_t>(value, low, high));
    for (int r = 0; region.inside && maskRegion.inside && r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        if (mask != nullptr &&
            sampleAt(mask->get(), maskRegion.x + c, maskRegion.y + r, 0) == 0) {
          continue;
        }
        for (const int channel : region.channels) {
          setSampleAt(&expected, region.x + c, region.y + r, channel, stored);
        }
      }
    }

    if (pick(rng, 0, 1) == 0) {
      image.tile(8 << pick(rng, 0, 1), 8 << pick(rng, 0, 1));
    }
    vekSet(image.header(), value);
    image.gather();
    EXPECT_EQ(image.protocolFaults(), "");
    ASSERT_TRUE(reports().empty()) << reports()[0].context;
    ASSERT_EQ(samplesOf(image.picture()), samplesOf(&expected))
        << "depth " << depth << " value " << value << " tiled " << image.tiled()
        << " mask " << (mask != nullptr);
    if (mask != nullptr) {
      ASSERT_EQ(samplesOf(mask->get()), maskBefore);
    }
  }
}

}  // namespace
