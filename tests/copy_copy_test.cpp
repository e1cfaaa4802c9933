// vekCopy: channels of interest and alpha, masks, 1-bit phases, raw bits of
// float samples, the checks and their texts, tiled copies and the tile
// protocol, and random cases against the model, row padding included.
#include "models/copy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "copy/owncopy.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

// Rows are aligned to 4 bytes. alpha counts channels from 1 and 0 means there is none, so alpha 4
// marks the sample at index 3.
Format pixels(int depth, int channels, int width, int height, int alpha = 0) {
  return {depth, channels, VEK_DATA_ORDER_PIXEL, width, height, 4, alpha};
}

Format pixels8(int width, int height) {
  return pixels(VEK_DEPTH_8U, 1, width, height);
}

Format bitRow(int width) {
  return {VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, width, 1};
}

// Sets bits from column 0 up to the end of the string and leaves later ones as they were. The
// string must not be longer than the row.
void setBits(VekImage *image, const char *bits) {
  for (int x = 0; bits[x] != '\0'; ++x) {
    setSampleBits(image, x, 0, 0, bits[x] == '1' ? 1u : 0u);
  }
}

// Columns count from the start of the image and not from its region, so the result also shows the
// bits on either side of a copied run.
std::string bitsOf(const VekImage *image, int count) {
  std::string bits;
  for (int x = 0; x < count; ++x)
    bits += sampleBits(image, x, 0, 0) ? '1' : '0';
  return bits;
}

using CopyEdges = ReportsTest;

TEST_F(CopyEdges, OntoItselfChangesNothing) {
  std::mt19937 rng(1);
  OwnedImage image(pixels(VEK_DEPTH_8U, 3, 9, 4));
  fillRandom(image.get(), rng);
  const std::vector<unsigned char> before = image.bytes();
  // One header serves as both source and destination. The byte comparison that follows takes in
  // the row padding as well as the samples.
  vekCopy(image.get(), image.get());
  EXPECT_EQ(image.bytes(), before);
  EXPECT_TRUE(reports().empty());
}

TEST_F(CopyEdges, ChannelOfInterestIntoOneChannelImage) {
  std::mt19937 rng(2);
  OwnedImage src(pixels(VEK_DEPTH_16S, 3, 6, 3));
  OwnedImage dst(pixels(VEK_DEPTH_16S, 1, 6, 3));
  fillRandom(src.get(), rng);
  // A channel of interest counts from 1, so 2 selects the samples at index 1. That leaves one
  // channel to process on the source side, which agrees with the one-channel destination.
  src.setRoi(2, 0, 0, 6, 3);
  vekCopy(src.get(), dst.get());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(sampleBits(dst.get(), x, y, 0), sampleBits(src.get(), x, y, 1));
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(CopyEdges, AlphaChannelIsLeftOutOnBothSides) {
  std::mt19937 rng(3);
  OwnedImage src(pixels(VEK_DEPTH_8U, 4, 5, 2, 4));
  OwnedImage plain(pixels(VEK_DEPTH_8U, 4, 5, 2));
  OwnedImage withAlpha(pixels(VEK_DEPTH_8U, 4, 5, 2, 4));
  fillRandom(src.get(), rng);
  fillRandom(plain.get(), rng);
  fillRandom(withAlpha.get(), rng);
  const std::vector<unsigned char> plainBefore = plain.bytes();
  const std::vector<uint32_t> alphaBefore = samplesOf(withAlpha.get());
  // With its alpha left out the source has 3 channels to process, while plain has 4 because it
  // names no alpha. The counts disagree, so one report is due and plain must keep its bytes.
  vekCopy(src.get(), plain.get());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_BAD_ARG);
  EXPECT_EQ(reports()[0].context,
            "Number of processed channels of srcImage != Number of processed "
            "channels of dstImage");
  EXPECT_EQ(plain.bytes(), plainBefore);
  // Without this the first copy's report would still be in the list when the last check expects it
  // to be empty.
  reset();
  vekCopy(src.get(), withAlpha.get());
  const std::vector<uint32_t> after = samplesOf(withAlpha.get());
  for (size_t i = 0; i < after.size(); ++i) {
    // Samples are listed pixel by pixel, four to a pixel, so i % 4 == 3 picks the alpha samples.
    // Those keep the destination's old values and the other three come from the source.
    EXPECT_EQ(after[i], i % 4 == 3 ? alphaBefore[i] : samplesOf(src.get())[i]);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(CopyEdges, BitCopyKeepsTheBitsAroundTheRun) {
  OwnedImage src(bitRow(24)), dst(bitRow(24));
  setBits(src.get(), "000101100111000000000000");
  setBits(dst.get(), "111111111111111111111111");
  // The run is 9 bits long and starts at bit 3 in the source and bit 6 in the destination, so the
  // bits must be shifted and cross a byte boundary on both sides. Source bits 3 to 11 are
  // 101100111. They land on bits 6 to 14, between six ones before and nine ones after.
  src.setRoi(0, 3, 0, 9, 1);
  dst.setRoi(0, 6, 0, 9, 1);
  vekCopy(src.get(), dst.get());
  EXPECT_EQ(bitsOf(dst.get(), 24), "111111101100111111111111");
}

TEST_F(CopyEdges, MaskedBitCopyTakesSourceBitsUnderTheMask) {
  OwnedImage src(bitRow(4)), dst(bitRow(4)), mask(bitRow(4));
  setBits(src.get(), "1100");
  setBits(dst.get(), "0011");
  setBits(mask.get(), "1010");
  // Columns 0 and 2 are set in the mask and take the source's 1 and 0. Columns 1 and 3 keep the
  // destination's 0 and 1, which gives 1001.
  dst.get()->maskImage = mask.get();
  vekCopy(src.get(), dst.get());
  EXPECT_EQ(bitsOf(dst.get(), 4), "1001");
  EXPECT_EQ(bitsOf(mask.get(), 4), "1010");
  // The caller's header must still point at the caller's mask after the call, whatever the copy
  // used internally.
  EXPECT_EQ(dst.get()->maskImage, mask.get());
  EXPECT_TRUE(reports().empty());
}

// Random bytes in every image, row padding included, and a heap whose free
// blocks hold garbage: the masked 1-bit copy changes the destination only
// under the mask within its region, never its padding, and leaves the source
// and the mask as they were.
TEST_F(CopyEdges, MaskedBitCopyLeavesEverythingOutsideTheRegionAlone) {
  struct Case {
    int width, height;
    VekROI dstRoi;  // coi 0 and width 0: no region
  };
  // A width of 11 ends three bits into its second byte, and 64 fills whole bytes. The region in
  // the 37-wide image covers bits 5 to 24 of row 1: the end of byte 0, all of bytes 1 and 2, and
  // one bit of byte 3. Row 0 must stay as it was.
  const Case cases[] = {
      {11, 1, {}}, {11, 3, {}}, {37, 2, {0, 5, 1, 20, 1}}, {64, 2, {}}};
  std::mt19937 rng(411);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Format f{VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, c.width, c.height};
    OwnedImage src(f), dst(f), mask(f);
    fillRandom(src.get(), rng);
    fillRandom(dst.get(), rng);
    fillRandom(mask.get(), rng);
    if (c.dstRoi.width != 0) dst.setRoi(c.dstRoi);
    dst.get()->maskImage = mask.get();
    const std::vector<unsigned char> srcBefore = src.bytes();
    const std::vector<unsigned char> maskBefore = mask.bytes();
    // Taken once the region and the mask are set but before vekCopy runs, so the model starts from
    // the same random bytes, padding included, as the real destination.
    OwnedImage expected = OwnedImage::copyOf(dst.get());
    model::copy(src.get(), expected.get());
    {
      // The buffer is freed at the closing brace, before vekCopy runs. An allocation of similar
      // size inside the copy may then receive these bytes, so code that counts on fresh memory
      // being zero would show up in the comparison.
      const size_t size = static_cast<size_t>(dst.get()->dataSize);
      BufferPtr garbage(static_cast<char *>(ownMalloc(static_cast<int>(size))));
      std::memset(garbage.get(), 0xA5, size);
    }
    vekCopy(src.get(), dst.get());
    EXPECT_EQ(firstDifference(expected.bytes(), dst.bytes()), "");
    EXPECT_EQ(src.bytes(), srcBefore);
    EXPECT_EQ(mask.bytes(), maskBefore);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(CopyEdges, MaskedCopyLeavesClearPixelsAndCombinesTwoMasks) {
  OwnedImage src(pixels(VEK_DEPTH_8U, 1, 8, 1));
  OwnedImage dst(pixels(VEK_DEPTH_8U, 1, 8, 1));
  OwnedImage srcMask(bitRow(8)), dstMask(bitRow(8));
  // Pixels hold 10 to 17, so a copied pixel differs from the zeros the destination starts with and
  // its value tells which column it came from.
  for (int x = 0; x < 8; ++x) setSampleBits(src.get(), x, 0, 0, 10 + x);
  setBits(srcMask.get(), "11001100");
  setBits(dstMask.get(), "10101010");
  dst.get()->maskImage = dstMask.get();
  // Only the destination's mask is in force here: column 2 is set and takes 12, column 1 is clear
  // and stays 0.
  vekCopy(src.get(), dst.get());
  EXPECT_EQ(sampleBits(dst.get(), 2, 0, 0), 12u);
  EXPECT_EQ(sampleBits(dst.get(), 1, 0, 0), 0u);
  src.get()->maskImage = srcMask.get();
  // Columns 2 and 6 were written by the first copy and are not in the combined mask. Without
  // clearing them, their old values would look like a failure of the second copy.
  std::memset(dst.get()->imageData, 0, dst.get()->dataSize);
  vekCopy(src.get(), dst.get());
  for (int x = 0; x < 8; ++x) {
    // 11001100 AND 10101010 is 10001000, so only columns 0 and 4 are copied, with the values 10
    // and 14.
    EXPECT_EQ(sampleBits(dst.get(), x, 0, 0), x == 0 || x == 4 ? 10u + x : 0u);
  }
  EXPECT_TRUE(reports().empty());
}

// A mask is read as it is: a mask's own mask plays no part, whether the
// mask is in force alone or ANDed with the other image's. The masks' own
// masks are all clear, the images, masks and free heap blocks random, so a
// bit the copy left unwritten in a combined mask shows.
TEST_F(CopyEdges, AMasksOwnMaskPlaysNoPart) {
  struct Case {
    int depth;
    bool srcMasked;
    bool dstMasked;
  };
  const Case cases[] = {
      {VEK_DEPTH_8U, true, true},  {VEK_DEPTH_8U, true, false},
      {VEK_DEPTH_8U, false, true}, {VEK_DEPTH_1U, true, true},
      {VEK_DEPTH_1U, true, false}, {VEK_DEPTH_16S, true, true}};
  std::mt19937 rng(5);
  for (const Case &c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + " masks " +
                 std::to_string(c.srcMasked) + std::to_string(c.dstMasked));
    const Format f{c.depth, 1, VEK_DATA_ORDER_PLANE, 13, 3};
    const Format bits{VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 13, 3};
    OwnedImage src(f), dst(f), srcMask(bits), dstMask(bits), clear(bits);
    // The image named clear is left out on purpose of the fill: it keeps the zeros it was created
    // with. If the copy consulted it, pixels that the real masks select would be left uncopied.
    for (OwnedImage *image : {&src, &dst, &srcMask, &dstMask}) {
      fillRandom(image->get(), rng);
    }
    srcMask->maskImage = clear.get();
    dstMask->maskImage = clear.get();
    if (c.srcMasked) src->maskImage = srcMask.get();
    if (c.dstMasked) dst->maskImage = dstMask.get();
    const std::vector<unsigned char> srcMaskBefore = srcMask.bytes();
    const std::vector<unsigned char> dstMaskBefore = dstMask.bytes();
    OwnedImage expected = OwnedImage::copyOf(dst.get());
    model::copy(src.get(), expected.get());
    // Blocks of 64, 128, 256 and 512 bytes are filled with ones and freed again, so that a
    // temporary mask of any of these sizes may start out with stray set bits.
    for (int i = 0; i < 4; ++i) {
      BufferPtr garbage(static_cast<char *>(ownMalloc(64 << i)));
      std::memset(garbage.get(), 0xFF, 64 << i);
    }
    vekCopy(src.get(), dst.get());
    EXPECT_EQ(firstDifference(expected.bytes(), dst.bytes()), "");
    EXPECT_EQ(srcMask.bytes(), srcMaskBefore);
    EXPECT_EQ(dstMask.bytes(), dstMaskBefore);
    EXPECT_EQ(srcMask->maskImage, clear.get());
    EXPECT_EQ(dstMask->maskImage, clear.get());
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(CopyEdges, RectangleIsTheCommonSize) {
  OwnedImage src(pixels(VEK_DEPTH_8U, 1, 5, 5));
  OwnedImage dst(pixels(VEK_DEPTH_8U, 1, 7, 3));
  std::memset(src.get()->imageData, 9, src.get()->dataSize);
  vekCopy(src.get(), dst.get());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) {
      // The common size is 5 x 3, the smaller of each dimension. Columns 5 and 6 exist only in the
      // destination and keep their zeros.
      EXPECT_EQ(sampleBits(dst.get(), x, y, 0), x < 5 ? 9u : 0u);
    }
  }
}

TEST_F(CopyEdges, FloatAndIntegerWordsMoveBitForBit) {
  // As floats the first three words are NaNs, the third a signalling one, followed by negative
  // zero and the smallest denormal. A copy that passes samples through float operations could turn
  // 0x7F800001 into 0x7FC00001 or flush the denormal to zero, so the images are compared as bytes.
  const uint32_t patterns[] = {0x7FC00001u, 0xFFFFFFFFu, 0x7F800001u,
                               0x80000000u, 0x00000001u};
  for (const int depth : {VEK_DEPTH_32F, VEK_DEPTH_32S}) {
    for (const int order : {VEK_DATA_ORDER_PIXEL, VEK_DATA_ORDER_PLANE}) {
      SCOPED_TRACE(depth);
      const Format f{depth, 2, order, 5, 1, 8};
      OwnedImage src(f), dst(f);
      for (int i = 0; i < 10; ++i) {
        // Ten samples fill five pixels of two channels. As there are five patterns, i and i + 5
        // share a pattern but differ in parity, so each pattern lands once in each channel; the
        // signalling NaN, for example, is at pixel 1 channel 0 and pixel 3 channel 1.
        setSampleBits(src.get(), i / 2, 0, i % 2, patterns[i % 5]);
      }
      vekCopy(src.get(), dst.get());
      EXPECT_EQ(dst.bytes(), src.bytes());
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(CopyEdges, RegionsOutsideTheImageCopyNothing) {
  OwnedImage src(pixels(VEK_DEPTH_8U, 1, 5, 5));
  OwnedImage dst(pixels(VEK_DEPTH_8U, 1, 5, 5));
  std::memset(src.get()->imageData, 9, src.get()->dataSize);
  // Columns run from 0 to 4, so a region starting at column 5 has nothing in common with the
  // image.
  dst.setRoi(0, 5, 0, 2, 2);
  vekCopy(src.get(), dst.get());
  // The only channel is the alpha channel, which leaves none to process. The copy is expected to
  // do nothing and report nothing, although the source has one channel to process and the counts
  // differ.
  OwnedImage oneAlpha(pixels(VEK_DEPTH_8U, 1, 5, 5, 1));
  vekCopy(src.get(), oneAlpha.get());
  for (const OwnedImage *image : {&dst, &oneAlpha}) {
    EXPECT_EQ(image->bytes(), zeroBytes(image->get()));
  }
  EXPECT_TRUE(reports().empty());
}

using CopyErrors = ReportsTest;

// The three agreement checks all report before the call gives up.
TEST_F(CopyErrors, AgreementChecksAllReportThenTheCallReturns) {
  OwnedImage src(pixels(VEK_DEPTH_8U, 3, 4, 4));
  OwnedImage dst({VEK_DEPTH_16U, 3, VEK_DATA_ORDER_PLANE, 4, 4});
  // Depth and data order already differ, and this makes the origin differ too, so all three checks
  // fail in one call. Size and channel count agree and add no report of their own.
  dst.get()->origin = VEK_ORIGIN_BL;
  std::memset(dst.get()->imageData, 0x5A, dst.get()->dataSize);
  vekCopy(src.get(), dst.get());
  ASSERT_EQ(reports().size(), 3u);
  EXPECT_EQ(reports()[0].context, "srcImage->depth != dstImage->depth");
  EXPECT_EQ(reports()[1].context, "srcImage->origin != dstImage->origin");
  EXPECT_EQ(reports()[2].context, "srcImage->dataOrder != dstImage->dataOrder");
  for (const Report &r : reports()) {
    EXPECT_EQ(r.status, VEK_STS_BAD_ARG);
    EXPECT_EQ(r.funcName, "vekCopy");
    EXPECT_EQ(r.file, "veksce");
  }
  // 0x5A is below 0x80, so it compares equal whether plain char is signed or not. ASSERT stops at
  // the first changed byte instead of reporting each one.
  for (int i = 0; i < dst.get()->dataSize; ++i) {
    ASSERT_EQ(dst.get()->imageData[i], 0x5A);
  }
}

TEST_F(CopyErrors, HeaderFaultsAndAllowedOrderDifferences) {
  OwnedImage src(pixels(VEK_DEPTH_8U, 1, 4, 4));
  OwnedImage dst({VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PLANE, 4, 4});
  vekCopy(nullptr, dst.get());
  vekCopy(src.get(), nullptr);
  ASSERT_EQ(reports().size(), 2u);
  for (const Report &r : reports()) {
    EXPECT_EQ(r.status, VEK_BAD_HEADER_NULL);
    EXPECT_EQ(r.context, "Incorrect Image");
  }
  // Both reports carry the same status and text, so the line number is what tells a null source
  // from a null destination.
  EXPECT_NE(reports()[0].line, reports()[1].line);
  reset();
  // Single-channel images may differ in data order.
  std::memset(src.get()->imageData, 3, src.get()->dataSize);
  vekCopy(src.get(), dst.get());
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(sampleBits(dst.get(), 3, 3, 0), 3u);
}

TEST_F(CopyErrors, StoredFaultEndsTheCallBeforeWork) {
  OwnedImage src(pixels(VEK_DEPTH_8U, 1, 4, 4));
  OwnedImage dst(pixels(VEK_DEPTH_8U, 1, 4, 4));
  std::memset(src.get()->imageData, 3, src.get()->dataSize);
  // A fault left in the stored status by earlier work makes the call return at once, without a
  // report of its own. The source is filled with 3, so any copying would show against the
  // destination's zeros.
  ownSetStatus(VEK_STS_BAD_ARG);
  vekCopy(src.get(), dst.get());
  EXPECT_EQ(dst.bytes(), zeroBytes(dst.get()));
  EXPECT_TRUE(reports().empty());
}

// A temporary mask that cannot be made ends the copy with a backtrace after
// the nested report, for the AND of two masks and for the 1-bit copy alike.
TEST_F(CopyErrors, FailedTemporaryMaskIsTracedBack) {
  // This array hides the pixels() helper for the rest of the test, which is why the images below
  // are built with pixels8().
  char pixels[4] = {};
  // Only four bytes stand behind these headers, so the test relies on the copy failing in
  // vekCreateImageHeader before it reads a mask.
  VekImage hugeA = hugeHeader(VEK_DEPTH_1U, pixels);
  VekImage hugeB = hugeHeader(VEK_DEPTH_1U, pixels);
  OwnedImage src(pixels8(4, 4));
  OwnedImage dst(pixels8(4, 4));
  src.get()->maskImage = &hugeA;
  dst.get()->maskImage = &hugeB;
  vekCopy(src.get(), dst.get());
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].funcName, "vekCreateImageHeader");
  EXPECT_EQ(reports()[1].status, VEK_STS_BACKTRACE);
  EXPECT_EQ(reports()[1].funcName, "vekCopy");
  EXPECT_EQ(reports()[1].context, "");
  EXPECT_EQ(dst.bytes(), zeroBytes(dst.get()));
}

using CopyTiles = ReportsTest;

// 8 x 8 tiles and a 20 x 20 region at (4, 4): pieces of 4, 8, 8 columns and
// rows, tile row by tile row, each tile got for writing and released.
TEST_F(CopyTiles, DestinationPiecesFollowTheTileGrid) {
  std::mt19937 rng(8);
  Subject src(pixels(VEK_DEPTH_8U, 1, 24, 24), rng);
  Subject dst(pixels(VEK_DEPTH_8U, 1, 32, 32), rng);
  dst.picture().setRoi(0, 4, 4, 20, 20);
  // The model works on an untiled copy of the picture, made with the region already set and before
  // tile() is called.
  OwnedImage expectedPixels = OwnedImage::copyOf(dst.picture().get());
  model::copy(src.picture().get(), expectedPixels.get());
  dst.tile(8, 8);
  vekCopy(src.header(), dst.header());
  std::vector<TileHost::Call> expected;
  // The region spans columns and rows 4 to 23, so it meets tiles 0, 1 and 2 in each direction. The
  // fourth tile starts at 24 and must not be asked for. Each tile is released before the next is
  // got, so one tile is held at a time.
  for (int ty = 0; ty < 3; ++ty) {
    for (int tx = 0; tx < 3; ++tx) {
      expected.push_back({VEK_GET_TILE_TO_WRITE, tx, ty, nullptr});
      expected.push_back({VEK_RELEASE_TILE, tx, ty, nullptr});
    }
  }
  const std::vector<TileHost::Call> &calls = dst.host()->calls();
  // The counts must agree before the loop indexes both lists. The loop compares mode and tile
  // position only; the null in the last field of the expected calls is not checked.
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].mode, expected[i].mode) << i;
    EXPECT_EQ(calls[i].xIndex, expected[i].xIndex) << i;
    EXPECT_EQ(calls[i].yIndex, expected[i].yIndex) << i;
  }
  dst.gather();
  EXPECT_EQ(firstDifference(expectedPixels.bytes(), dst.picture().bytes()), "");
  EXPECT_EQ(dst.protocolFaults(), "");
  EXPECT_TRUE(reports().empty());
}

// A tile that cannot be had: the copy reports and ends with a negative
// stored status, and every tile it got is released; with both images tiled
// a failed source fetch releases the destination tile got for writing.
TEST_F(CopyTiles, UnavailableTilesAreReportedAndHeldTilesReleased) {
  struct Case {
    bool srcTiled;
    bool dstTiled;
    bool failSource;
    int status;
    const char *context;
  };
  const Case cases[] = {
      {false, true, false, VEK_STS_ERROR, "Error get tile to write"},
      {true, false, true, VEK_STS_ERROR, "Error get tile to read"},
      {true, true, true, VEK_STS_ERROR, "Error get tile to read"},
      {true, true, false, VEK_STS_ERROR, "Error get tile to write"},
  };
  std::mt19937 rng(9);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.context);
    // Each case leaves a fault in the stored status, and a stored fault ends the next call before
    // any work, so every case has to start from a clean state.
    reset();
    Subject src(pixels(VEK_DEPTH_16U, 2, 30, 20), rng);
    Subject dst(pixels(VEK_DEPTH_16U, 2, 30, 20), rng);
    if (c.srcTiled) src.tile(8, 8);
    // Destination tiles are twice as wide as source tiles. When both images are tiled, source tile
    // (1, 1), columns 8 to 15 of rows 8 to 15, is needed for destination tile (0, 1), which is
    // already held for writing when the fetch fails.
    if (c.dstTiled) dst.tile(16, 8);
    (c.failSource ? src : dst).host()->failTile(1, 1);
    vekCopy(src.header(), dst.header());
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].status, c.status);
    EXPECT_EQ(reports()[0].context, c.context);
    EXPECT_EQ(ownGetStatus(), c.status);
    EXPECT_EQ(src.protocolFaults(), "");
    EXPECT_EQ(dst.protocolFaults(), "");
  }
}

using CopyProperty = ReportsTest;

// Random formats, regions, channels of interest, alpha channels and masks
// (sometimes one mask for both images), untiled and tiled: the destination
// equals the model byte for byte, row padding included, and the source is
// left as it was.
TEST_F(CopyProperty, RandomCasesMatchThePerPixelModel) {
  // The seed is fixed, so every run draws the same cases and the case number in the trace is
  // enough to find a failure again.
  const unsigned seed = 1222;
  std::mt19937 rng(seed);
  for (int n = 0; n < 500; ++n) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(n));
    const int depth = kAllDepths[pick(rng, 0, std::size(kAllDepths) - 1)];
    const int order = pick(rng, 0, 1);
    // Both formats are built from the same depth, order and number of processed channels, which
    // keeps the agreement checks quiet; the test requires that no case reports anything. 1-bit
    // images have one channel to process.
    const int processed = depth == VEK_DEPTH_1U ? 1 : pick(rng, 1, 4);
    bool srcCoi = false;
    bool dstCoi = false;
    Subject src(randomFormat(rng, depth, order, processed, &srcCoi), rng);
    Subject dst(randomFormat(rng, depth, order, processed, &dstCoi), rng);
    randomRegion(rng, &src.picture(), srcCoi);
    randomRegion(rng, &dst.picture(), dstCoi);
    std::vector<OwnedImage> masks;
    for (Subject *s : {&src, &dst}) {
      if (pick(rng, 0, 2) == 0) {
        masks.push_back(randomMask(rng));
        s->setMask(masks.back().get());
      }
    }
    // In about a quarter of the cases with two masks the source gives up its own and shares the
    // destination's, so the copy combines a mask with itself.
    if (masks.size() == 2 && pick(rng, 0, 3) == 0) {
      src.setMask(masks[1].get());
    }
    // The source's bytes and the model's result are both taken before any tiling, while the
    // pictures are plain memory.
    const std::vector<unsigned char> srcBefore = src.picture().bytes();
    OwnedImage expected = OwnedImage::copyOf(dst.picture().get());
    model::copy(src.picture().get(), expected.get());

    if (pick(rng, 0, 1) == 0)
      src.tile(8 << pick(rng, 0, 1), 8 << pick(rng, 0, 1));
    if (pick(rng, 0, 1) == 0)
      dst.tile(8 << pick(rng, 0, 1), 8 << pick(rng, 0, 1));
    vekCopy(src.header(), dst.header());
    // The source is gathered as well, because its bytes are compared with the ones saved before
    // the copy.
    src.gather();
    dst.gather();
    EXPECT_EQ(src.protocolFaults(), "");
    EXPECT_EQ(dst.protocolFaults(), "");
    // The streamed text is evaluated only when the assertion fails, that is when there is at least
    // one report, so index 0 exists.
    ASSERT_TRUE(reports().empty()) << reports()[0].context;
    ASSERT_EQ(firstDifference(expected.bytes(), dst.picture().bytes()), "")
        << "depth " << depth << " order " << order << " masks " << masks.size()
        << " tiled " << src.tiled() << dst.tiled();
    ASSERT_EQ(firstDifference(srcBefore, src.picture().bytes()), "");
  }
}

}  // namespace
