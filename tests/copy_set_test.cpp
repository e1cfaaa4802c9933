// vekSet: clamping by depth, the float refusal, channels of interest and
// alpha, masked fills of every layout and of 1-bit images, tiled fills, and
// random cases against the model, row padding included.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "copy/owncopy.h"
#include "models/copy.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

using SetValues = ReportsTest;

// Fills a small image with values in and out of the range of its depth and compares the whole
// buffer with a copy filled by fillSamples. A value past the range takes the nearest limit: 300
// becomes 255 in unsigned 8 bits and -5 becomes 0.
TEST_F(SetValues, ValuesAreClampedToTheDepth) {
  struct Case {
    int depth;
    int value;
    // The bit pattern of the sample, not its signed value: -300 clamps to -128 in 8S, which is
    // held as 0x80, and -40000 clamps to -32768, held as 0x8000.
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
    // Thirteen 1-bit pixels end inside the second byte of a row, which leaves three bits that the
    // fill must keep.
    OwnedImage image({c.depth, 1, VEK_DATA_ORDER_PIXEL, 13, 3});
    // The pattern has to be in place before the copy is taken; a stray write to padding then shows
    // up as a difference from 0x5A.
    std::memset(image->imageData, 0x5A, image->dataSize);
    OwnedImage expected = OwnedImage::copyOf(image.get());
    fillSamples(expected.get(), c.stored);
    vekSet(image.get(), c.value);
    EXPECT_EQ(firstDifference(expected.bytes(), image.bytes()), "");
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(SetValues, FloatImagesAreRefusedAndKept) {
  OwnedImage image({VEK_DEPTH_32F, 1, VEK_DATA_ORDER_PIXEL, 4, 2});
  vekSet(image.get(), 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_BAD_DEPTH);
  EXPECT_EQ(reports()[0].funcName, "vekSet");
  EXPECT_EQ(reports()[0].context, "You should use vekSetFP for this image");
  EXPECT_EQ(reports()[0].file, "veksce");
  EXPECT_EQ(image.bytes(), zeroBytes(image.get()));
  // Drops the first report, so that the count of one below belongs to the null image alone.
  reset();
  vekSet(nullptr, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_BAD_HEADER_NULL);
  EXPECT_EQ(reports()[0].context, "Incorrect Image");
}

TEST_F(SetValues, OnlyTheProcessedChannelsAreFilled) {
  OwnedImage alpha({VEK_DEPTH_8U, 4, VEK_DATA_ORDER_PIXEL, 3, 2, 4, 4});
  vekSet(alpha.get(), 7);
  OwnedImage coi({VEK_DEPTH_16U, 3, VEK_DATA_ORDER_PIXEL, 3, 2});
  // The channel of interest counts from 1, so 2 selects the samples where i % 3 == 1.
  coi.setRoi(2, 0, 0, 3, 2);
  vekSet(coi.get(), 9);
  const std::vector<uint32_t> a = samplesOf(alpha.get());
  const std::vector<uint32_t> c = samplesOf(coi.get());
  // Channel 4 of 4 is alpha and keeps its zeros, at i = 3, 7, 11 and so on.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], i % 4 == 3 ? 0u : 7u);
  for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i], i % 3 == 1 ? 9u : 0u);
  EXPECT_TRUE(reports().empty());
}

TEST_F(SetValues, BitsUnderTheMaskChangeAndTheMaskIsRestored) {
  std::mt19937 rng(11);
  for (const int value : {0, 1}) {
    SCOPED_TRACE(value);
    OwnedImage image({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 30, 4});
    OwnedImage mask({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 33, 6, 8});
    fillRandom(image.get(), rng);
    fillRandom(mask.get(), rng);
    image.setRoi(0, 5, 1, 20, 3);
    // The region is 40 wide but the mask ends at column 33, so 31 columns remain, enough for the
    // 20 of the image. The mask has just two rows to give, so the third row of the image region
    // stays as it was.
    mask.setRoi(0, 2, 0, 40, 2);
    image.get()->maskImage = mask.get();
    const std::vector<uint32_t> before = samplesOf(image.get());
    const std::vector<unsigned char> maskBefore = mask.bytes();
    vekSet(image.get(), value);
    EXPECT_EQ(mask.bytes(), maskBefore);
    EXPECT_EQ(image.get()->maskImage, mask.get());
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 30; ++x) {
        const bool inside = x >= 5 && x < 25 && y >= 1 && y < 3;
        // Both regions start at their own offsets: image pixel (5, 1) is ruled by mask bit (2, 0),
        // and pixel (24, 2) by bit (21, 1).
        const bool set =
            inside && sampleBits(mask.get(), x - 5 + 2, y - 1, 0) != 0;
        EXPECT_EQ(sampleBits(image.get(), x, y, 0),
                  set ? static_cast<uint32_t>(value) : before[y * 30 + x])
            << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(SetValues, RegionStartingAtTheEdgeFillsNothing) {
  OwnedImage image({VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 6, 2});
  // An offset equal to the width of 6 leaves no columns. That is an accepted empty region, not an
  // error, hence no report.
  image.setRoi(0, 6, 0, 2, 2);
  vekSet(image.get(), 3);
  EXPECT_EQ(image.bytes(), zeroBytes(image.get()));
  EXPECT_TRUE(reports().empty());
}

using SetTiles = ReportsTest;

// A 30 x 20 image in 8 x 16 tiles has four columns and two rows of tiles. One of them cannot be
// had, and the fill must answer with a single report and no fault in the tile host's record.
TEST_F(SetTiles, UnavailableTileIsReportedAndHeldTilesReleased) {
  std::mt19937 rng(12);
  Subject image({VEK_DEPTH_8U, 2, VEK_DATA_ORDER_PLANE, 30, 20}, rng);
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

// Random formats, regions, channels of interest, masks and values, untiled
// and tiled: the image equals the model byte for byte, row padding included,
// and the mask is left as it was.
TEST_F(SetProperty, RandomCasesMatchThePerPixelModel) {
  const unsigned seed = 31337;
  std::mt19937 rng(seed);
  for (int n = 0; n < 400; ++n) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(n));
    const int depth =
        kIntegerDepths[pick(rng, 0, std::size(kIntegerDepths) - 1)];
    bool needsCoi = false;
    Subject image(
        randomFormat(rng, depth, pick(rng, 0, 1),
                     depth == VEK_DEPTH_1U ? 1 : pick(rng, 1, 4), &needsCoi),
        rng);
    randomRegion(rng, &image.picture(), needsCoi);
    std::optional<OwnedImage> mask;
    if (pick(rng, 0, 2) == 0) {
      mask = randomMask(rng);
      image.setMask(mask->get());
    }
    // Reaches past both 16-bit ranges, so clamping takes part at these depths and below, while
    // 32-bit samples keep the value.
    const int value = pick(rng, -70000, 70000);
    const std::vector<unsigned char> maskBefore =
        mask ? mask->bytes() : std::vector<unsigned char>();
    OwnedImage expected = OwnedImage::copyOf(image.picture().get());
    model::fill(expected.get(), value);

    if (pick(rng, 0, 1) == 0) {
      image.tile(8 << pick(rng, 0, 1), 8 << pick(rng, 0, 1));
    }
    vekSet(image.header(), value);
    // Brings tiled pixels back into the picture, which is what the comparison reads.
    image.gather();
    EXPECT_EQ(image.protocolFaults(), "");
    ASSERT_TRUE(reports().empty()) << reports()[0].context;
    ASSERT_EQ(firstDifference(expected.bytes(), image.picture().bytes()), "")
        << "depth " << depth << " value " << value << " tiled " << image.tiled()
        << " mask " << mask.has_value();
    if (mask) {
      ASSERT_EQ(firstDifference(maskBefore, mask->bytes()), "");
    }
  }
}

}  // namespace
