// Creation and release of headers and pixels, border settings and the
// scratch allocator.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/ownframe.h"
#include "support/reports.h"

namespace {

// Builds a header without pixels, alpha, region or tile record; imageData stays null until
// vekAllocateImage or vekAllocateImageFP is called. The colour codes are "RGB" whatever the
// channel count, as the tests that use this helper don't look at them.
VekImage *makeHeader(int channels, int depth, int order, int align, int width,
                     int height, VekImage *mask = nullptr) {
  return vekCreateImageHeader(channels, 0, depth, "RGB", "RGB", order, 0, align,
                              width, height, nullptr, mask, nullptr, nullptr);
}

// Frees pixels and header together, for images whose pixels came from the allocating calls. Tests
// that created a bare header use vekDeallocateHeader instead.
void release(VekImage *image) {
  vekDeallocate(image, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}

using FrameCreate = ReportsTest;

TEST_F(FrameCreate, FillsTheHeader) {
  int user = 0;
  VekImage *image =
      vekCreateImageHeader(3, 0, VEK_DEPTH_8U, "RGB", "BGR", 0, 1, 4, 5, 2,
                           nullptr, nullptr, &user, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->headerSize, 112);
  EXPECT_EQ(image->headerVersion, 0);
  // Five pixels of three bytes make 15, rounded up to the alignment of 4; two such rows give the
  // data size of 32.
  EXPECT_EQ(image->widthStep, 16);
  EXPECT_EQ(image->dataSize, 32);
  EXPECT_EQ(std::memcmp(image->colorModel, "RGB", 4), 0);
  EXPECT_EQ(std::memcmp(image->channelSeq, "BGR", 4), 0);
  EXPECT_EQ(image->origin, 1);
  EXPECT_EQ(image->userData, &user);
  // Creation reserves no pixels, so releasing the header alone is enough at the end.
  EXPECT_EQ(image->imageData, nullptr);
  EXPECT_EQ(image->dataBlock, nullptr);
  for (int side = 0; side < 4; ++side) {
    EXPECT_EQ(image->borderMode[side], VEK_BORDER_CONSTANT);
    EXPECT_EQ(image->borderConst[side], 0);
  }
  EXPECT_TRUE(reports().empty());
  vekDeallocateHeader(image);
}

// The code fields hold four bytes: a shorter text is padded with zeros and a longer one is cut, so
// "RGBA5" is kept as RGBA. A full field has no terminating zero, which is why the bytes are
// compared with memcmp and not as strings.
TEST_F(FrameCreate, CopiesShortCodesUpToTheirEnd) {
  struct Case {
    const char *text;
    char code[4];
  };
  const Case cases[] = {{"G", {'G', 0, 0, 0}},
                        {"", {0, 0, 0, 0}},
                        {"GRAY", {'G', 'R', 'A', 'Y'}},
                        {"RGBA5", {'R', 'G', 'B', 'A'}}};
  for (const Case &c : cases) {
    VekImage *image =
        vekCreateImageHeader(1, 0, VEK_DEPTH_1U, c.text, c.text, 0, 0, 4, 1, 1,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::memcmp(image->colorModel, c.code, 4), 0) << c.text;
    EXPECT_EQ(std::memcmp(image->channelSeq, c.code, 4), 0) << c.text;
    vekDeallocateHeader(image);
  }
}

TEST_F(FrameCreate, RowLengthAndDataSize) {
  struct Case {
    int channels, depth, order, align, width, height, widthStep, dataSize;
  };
  // With order 0 a row holds the samples of all channels: 3 channels x 7 pixels is 21 bytes,
  // aligned to 24. With order 1 a row holds one channel and the data size counts a plane for each:
  // 10 bytes align to 12, and 12 x 4 rows x 3 planes is 144. Rows of 1-bit pixels are first
  // rounded up to whole bytes, so 11 pixels take 2 bytes, aligned to 4.
  const Case cases[] = {
      {3, VEK_DEPTH_8U, 0, 8, 7, 1, 24, 24},
      {1, VEK_DEPTH_1U, 0, 4, 11, 3, 4, 12},
      {1, VEK_DEPTH_16U, 1, 4, 5, 1, 12, 12},
      {1, VEK_DEPTH_1U, 0, 32, 1, 5, 32, 160},
      {3, VEK_DEPTH_8U, 1, 4, 10, 4, 12, 144},
      {3, VEK_DEPTH_16U, 0, 8, 3, 2, 24, 48},
      {2, VEK_DEPTH_32F, 1, 16, 3, 2, 16, 64},
      {4, VEK_DEPTH_32S, 0, 32, 3, 1, 64, 64},
  };
  for (const Case &c : cases) {
    VekImage *image =
        makeHeader(c.channels, c.depth, c.order, c.align, c.width, c.height);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->widthStep, c.widthStep) << c.width << " " << c.depth;
    EXPECT_EQ(image->dataSize, c.dataSize) << c.width << " " << c.depth;
    vekDeallocateHeader(image);
  }
}

// Row lengths and data sizes up to the largest that an int holds are
// accepted; one byte more, or products that wrap even 64 bits, are refused.
TEST_F(FrameCreate, SizesUpToTheIntLimit) {
  struct Case {
    int channels, depth, order, width, height;
    int widthStep, dataSize;  // 0 and 0 when refused
  };
  constexpr int kLargestStep = INT_MAX - 3;  // the largest multiple of 4
  // The limit applies to the rounded row and to the total. A width of kLargestStep + 1 would still
  // fit in an int but aligns up to 2^31, and one more row of 4 bytes takes the total from
  // kLargestStep to 2^31. Near the end, 2^30 channels x 2^30 pixels x 16 bits is 2^64, which wraps
  // to 0 in 64 bits and would look like a tiny image if the size were judged after the
  // multiplication.
  const Case cases[] = {
      {1, VEK_DEPTH_8U, 0, kLargestStep, 1, kLargestStep, kLargestStep},
      {1, VEK_DEPTH_8U, 0, kLargestStep + 1, 1, 0, 0},
      {1, VEK_DEPTH_8U, 0, 4, kLargestStep / 4, 4, kLargestStep},
      {1, VEK_DEPTH_8U, 0, 4, kLargestStep / 4 + 1, 0, 0},
      {4, VEK_DEPTH_8U, 1, 4, kLargestStep / 16, 4, kLargestStep - 12},
      {4, VEK_DEPTH_8U, 1, 4, kLargestStep / 16 + 1, 0, 0},
      // Rows and planes of exactly 2^31 bytes, and the largest below.
      {2, VEK_DEPTH_16U, 0, 1 << 29, 1, 0, 0},
      {4, VEK_DEPTH_32F, 0, (1 << 27) - 1, 1, INT_MAX - 15, INT_MAX - 15},
      {2, VEK_DEPTH_8U, 1, 1 << 14, 1 << 16, 0, 0},
      {2, VEK_DEPTH_8U, 1, 1 << 14, (1 << 16) - 1, 1 << 14, INT_MAX - 32767},
      // Products that wrap a 64-bit intermediate.
      {INT_MAX, VEK_DEPTH_8U, 0, INT_MAX, 1, 0, 0},
      {1 << 30, VEK_DEPTH_32S, 0, 1 << 30, 1, 0, 0},
      {1 << 30, VEK_DEPTH_16U, 0, 1 << 30, 1, 0, 0},
      {1 << 29, VEK_DEPTH_8U, 1, 1 << 29, 1 << 29, 0, 0},
  };
  for (const Case &c : cases) {
    // Reports pile up otherwise, and the checks below expect exactly one or none for this case.
    reset();
    VekImage *image = vekCreateImageHeader(c.channels, 0, c.depth, "G", "G",
                                           c.order, 0, 4, c.width, c.height,
                                           nullptr, nullptr, nullptr, nullptr);
    const std::string what = std::to_string(c.channels) + " x " +
                             std::to_string(c.width) + " x " +
                             std::to_string(c.height);
    // An accepted image has a row of at least 4 bytes here, so 0 is free to mark a refusal.
    if (c.widthStep == 0) {
      EXPECT_EQ(image, nullptr) << what;
      ASSERT_EQ(reports().size(), 1u) << what;
      EXPECT_EQ(reports()[0].status, VEK_BAD_IMAGE_SIZE) << what;
      EXPECT_EQ(reports()[0].context, "Incorrect data-ins") << what;
      continue;
    }
    ASSERT_NE(image, nullptr) << what;
    EXPECT_EQ(image->widthStep, c.widthStep) << what;
    EXPECT_EQ(image->dataSize, c.dataSize) << what;
    EXPECT_TRUE(reports().empty()) << what;
    vekDeallocateHeader(image);
  }
}

// A refused call returns null, reports once and leaves the same status for ownGetStatus. Cases
// with two wrong arguments fix the order of the checks: width 0 with 0 channels gives the size
// error, and depth 12 with a null colour model gives the colour model error.
TEST_F(FrameCreate, RefusesArgumentsInOrder) {
  VekImage mask8{}, maskTiled{}, maskAlpha{};
  VekTileInfo tiles{};
  char pixels[4];
  // The three masks start out as valid 1 x 1 headers, so that the single change made to each below
  // is what gets refused.
  for (VekImage *m : {&mask8, &maskTiled, &maskAlpha}) {
    *m = VekImage{};
    m->nChannels = 1;
    m->depth = VEK_DEPTH_1U;
    m->dataAlign = 4;
    m->width = m->height = 1;
    m->imageData = pixels;
    m->widthStep = m->dataSize = 4;
  }
  mask8.depth = VEK_DEPTH_8U;
  maskTiled.tileInfo = &tiles;
  // A mask has one channel, so an alpha channel of 2 cannot be its last.
  maskAlpha.alphaChannel = 2;
  struct Case {
    int channels, alpha, depth;
    const char *model;
    int order, origin, align, width, height;
    VekImage *mask;
    int status;
  };
  // The last two rows pass the checks on single arguments and fail on the computed size: about
  // 2^28 pixels of 16 bytes make a row near 2^32, and three planes of 40000 x 40000 bytes come to
  // 4.8 billion.
  const Case cases[] = {
      {0, 0, VEK_DEPTH_8U, "RGB", 0, 0, 4, 0, 1, nullptr, VEK_BAD_IMAGE_SIZE},
      {0, 0, VEK_DEPTH_8U, "RGB", 0, 0, 4, 1, 1, nullptr, VEK_BAD_CHANNELS},
      {3, 0, VEK_DEPTH_1U, nullptr, 0, 0, 4, 1, 1, nullptr,
       VEK_BAD_1U_CHANNELS},
      {1, 0, 12, nullptr, 0, 0, 4, 1, 1, nullptr, VEK_BAD_COLOR_MODEL},
      {1, 0, 12, "G", 0, 0, 4, 1, 1, nullptr, VEK_BAD_DEPTH},
      {3, 1, VEK_DEPTH_8U, "G", 0, 0, 4, 1, 1, nullptr, VEK_BAD_ALPHA},
      {1, 0, VEK_DEPTH_8U, "G", 2, 0, 4, 1, 1, nullptr, VEK_BAD_ORDER},
      {1, 0, VEK_DEPTH_8U, "G", 0, 2, 4, 1, 1, nullptr, VEK_BAD_ORIGIN},
      {1, 0, VEK_DEPTH_8U, "G", 0, 0, 64, 1, 1, nullptr, VEK_BAD_ALIGN},
      {1, 0, VEK_DEPTH_8U, "G", 0, 0, 4, 1, 1, &mask8, -117},
      {1, 0, VEK_DEPTH_8U, "G", 0, 0, 4, 1, 1, &maskTiled, VEK_MASK_IS_TILED},
      {1, 0, VEK_DEPTH_8U, "G", 0, 0, 4, 1, 1, &maskAlpha, -118},
      // Sizes whose row or data length do not fit in an int.
      {4, 0, VEK_DEPTH_32F, "G", 0, 0, 4, INT_MAX / 8, 1, nullptr,
       VEK_BAD_IMAGE_SIZE},
      {3, 0, VEK_DEPTH_8U, "G", 1, 0, 4, 40000, 40000, nullptr,
       VEK_BAD_IMAGE_SIZE},
  };
  for (const Case &c : cases) {
    reset();
    EXPECT_EQ(vekCreateImageHeader(c.channels, c.alpha, c.depth, c.model,
                                   c.model, c.order, c.origin, c.align, c.width,
                                   c.height, nullptr, c.mask, nullptr, nullptr),
              nullptr);
    ASSERT_EQ(reports().size(), 1u) << c.status;
    const Report &r = reports()[0];
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.funcName, "vekCreateImageHeader");
    EXPECT_EQ(r.context, "Incorrect data-ins");
    EXPECT_EQ(r.file, "vekalloc");
    EXPECT_EQ(ownGetStatus(), c.status);
  }
}

using FrameAllocate = ReportsTest;

TEST_F(FrameAllocate, FillsEveryWordByDepth) {
  struct Case {
    int depth, channels, fill;
    uint32_t word;
  };
  // The fill value is cut to the low bits of the depth, not clamped as vekSet does: 300 is 0x12C
  // and leaves 0x2C in each byte, and 0x12345 leaves 0x2345. A 1-bit image takes the lowest bit,
  // so 2 clears the pixels and 3 sets them.
  const Case cases[] = {
      {VEK_DEPTH_8U, 3, 300, 0x2C2C2C2Cu},
      {VEK_DEPTH_8S, 1, -1, 0xFFFFFFFFu},
      {VEK_DEPTH_16U, 3, -1, 0xFFFFFFFFu},
      {VEK_DEPTH_16S, 1, 0x12345, 0x23452345u},
      {VEK_DEPTH_1U, 1, 2, 0u},
      {VEK_DEPTH_1U, 1, 3, 0xFFFFFFFFu},
      {VEK_DEPTH_32S, 2, -7, 0xFFFFFFF9u},
  };
  for (const Case &c : cases) {
    // Rows of five pixels aligned to 8 bytes have padding at several depths, and since whole words
    // are compared below, the padding must carry the fill too.
    VekImage *image = makeHeader(c.channels, c.depth, 0, 8, 5, 3);
    vekAllocateImage(image, 1, c.fill);
    ASSERT_NE(image->imageData, nullptr);
    std::vector<uint32_t> words(image->dataSize / 4);
    std::memcpy(words.data(), image->imageData, image->dataSize);
    for (uint32_t w : words) ASSERT_EQ(w, c.word) << c.depth << " " << c.fill;
    release(image);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(FrameAllocate, FloatFillWritesTheFloatBits) {
  // Three floats fill a 12-byte row exactly, so the buffer is 27 samples in three planes with no
  // padding between them.
  VekImage *image = makeHeader(3, VEK_DEPTH_32F, 1, 4, 3, 3);
  vekAllocateImageFP(image, 1, -1.5f);
  ASSERT_NE(image->imageData, nullptr);
  const auto *samples = reinterpret_cast<const float *>(image->imageData);
  for (int i = 0; i < image->dataSize / 4; ++i) ASSERT_EQ(samples[i], -1.5f);
  release(image);
}

// dataBlock is the address to free and imageData the aligned address inside it. The gap must be
// smaller than the alignment; were imageData to lie before the block, the unsigned difference
// would wrap to a huge number and fail the same check.
TEST_F(FrameAllocate, AlignsThePixels) {
  for (int align : {4, 8, 16, 32}) {
    for (int trial = 0; trial < 8; ++trial) {
      // The width grows from 3 to 10 over the trials, so the allocator is asked for blocks of
      // several sizes.
      VekImage *image = makeHeader(1, VEK_DEPTH_8U, 0, align, 3 + trial, 2);
      vekAllocateImage(image, 0, 0);
      const auto data = reinterpret_cast<uintptr_t>(image->imageData);
      const auto block = reinterpret_cast<uintptr_t>(image->dataBlock);
      EXPECT_EQ(data % align, 0u);
      EXPECT_LT(data - block, static_cast<uintptr_t>(align));
      release(image);
    }
  }
}

// A refused allocation must report once and change nothing in the header. The contexts are the
// text of the failed condition, with the null pointer spelled as its macro expands, so rewording a
// condition in the allocator changes what these cases expect.
TEST_F(FrameAllocate, RefusesAndLeavesTheImageAlone) {
  char pixels[16];
  VekTileInfo tiles{};
  VekImage *withData = makeHeader(1, VEK_DEPTH_8U, 0, 4, 4, 4);
  withData->imageData = pixels;
  VekImage *tiled = makeHeader(1, VEK_DEPTH_8U, 0, 4, 4, 4);
  tiled->tileInfo = &tiles;
  VekImage *floats = makeHeader(1, VEK_DEPTH_32F, 0, 4, 4, 4);
  VekImage *bytes = makeHeader(1, VEK_DEPTH_8U, 0, 4, 4, 4);
  VekImage *badAlign = makeHeader(1, VEK_DEPTH_8U, 0, 4, 4, 4);
  // Set after creation, because vekCreateImageHeader checks the alignment itself and would return
  // null.
  badAlign->dataAlign = 3;
  struct Case {
    VekImage *image;
    bool isFloat;
    int status;
    const char *context;
  };
  const Case cases[] = {
      {nullptr, false, -5, "( image == ((void *)0) )"},
      {nullptr, true, -5, "( image == ((void *)0) )"},
      {withData, false, -5, "( image->imageData != ((void *)0) )"},
      {tiled, true, -5, "( image->tileInfo != ((void *)0) )"},
      {floats, false, -5, "( image->depth == 32 )"},
      {bytes, true, -5, "( image->depth != 32 )"},
      {badAlign, false, VEK_BAD_ALIGN, "Incorrect data-ins"},
  };
  for (const Case &c : cases) {
    reset();
    VekImage before{};
    // The null cases have no header to copy, and the comparison after the call is skipped for them
    // as well.
    if (c.image != nullptr) before = *c.image;
    if (c.isFloat)
      vekAllocateImageFP(c.image, 1, 0.0f);
    else
      vekAllocateImage(c.image, 1, 0);
    ASSERT_EQ(reports().size(), 1u) << c.context;
    EXPECT_EQ(reports()[0].status, c.status);
    EXPECT_EQ(reports()[0].context, c.context);
    EXPECT_EQ(reports()[0].funcName,
              c.isFloat ? "vekAllocateImageFP" : "vekAllocateImage");
    EXPECT_EQ(reports()[0].file, "vekalloc");
    if (c.image != nullptr) {
      EXPECT_EQ(std::memcmp(&before, c.image, sizeof before), 0);
    }
  }
  // Header-only release: none of these images got pixels of its own, and those of withData are an
  // array on the stack.
  for (VekImage *image : {withData, tiled, floats, bytes, badAlign})
    vekDeallocateHeader(image);
}

// Walks one image through the release flags. Pixels supplied by the host are left alone, allocated
// ones are freed and their pointers cleared, and the region, mask and tile record go by flags of
// their own.
TEST(FrameDeallocate, ReleasesWhatTheFlagsSay) {
  char hostPixels[16];
  VekImage *mask = makeHeader(1, VEK_DEPTH_1U, 0, 4, 4, 4);
  vekAllocateImage(mask, 0, 0);
  mask->roi = ownCreateROI(0, 0, 0, 1, 1);
  VekImage *image = makeHeader(1, VEK_DEPTH_8U, 0, 4, 4, 4, mask);
  image->roi = ownCreateROI(0, 1, 1, 2, 2);
  // The record comes from ownMalloc because the tile flag below hands it back to the library for
  // release.
  image->tileInfo = static_cast<VekTileInfo *>(ownMalloc(sizeof(VekTileInfo)));
  image->imageData = hostPixels;

  // dataBlock is still null, which marks the pixels as the host's, so the data flag has nothing to
  // free and keeps the pointer.
  vekDeallocate(image, VEK_IMAGE_DATA);
  EXPECT_EQ(image->imageData, hostPixels);
  vekDeallocate(image, VEK_IMAGE_ROI | VEK_IMAGE_MASK | VEK_IMAGE_TILE);
  EXPECT_EQ(image->roi, nullptr);
  EXPECT_EQ(image->maskImage, nullptr);
  EXPECT_EQ(image->tileInfo, nullptr);
  EXPECT_EQ(image->imageData, hostPixels);

  // vekAllocateImage refuses an image that already has pixels, so the host's pointer has to go
  // first.
  image->imageData = nullptr;
  vekAllocateImage(image, 0, 0);
  vekDeallocate(image, VEK_IMAGE_DATA);
  EXPECT_EQ(image->imageData, nullptr);
  EXPECT_EQ(image->dataBlock, nullptr);
  vekDeallocate(image, VEK_IMAGE_HEADER);
  // Null images are accepted by both calls; the test passes here by returning.
  vekDeallocate(nullptr, 31);
  vekDeallocateHeader(nullptr);
}

TEST(FrameBorderMode, ClampsTheConstantAndSetsTheChosenSides) {
  struct Case {
    int depth, value, stored;
  };
  // Integers narrower than 32 bits clamp to their range, so -300 is stored as -128 at 8S. The two
  // 32-bit depths keep the value, INT_MIN included.
  const Case cases[] = {
      {VEK_DEPTH_1U, 5, 1},
      {VEK_DEPTH_1U, -5, 0},
      {VEK_DEPTH_8U, 300, 255},
      {VEK_DEPTH_8U, -3, 0},
      {VEK_DEPTH_8S, 300, 127},
      {VEK_DEPTH_8S, -300, -128},
      {VEK_DEPTH_16U, 70000, 65535},
      {VEK_DEPTH_16S, -40000, -32768},
      {VEK_DEPTH_32S, INT_MIN, INT_MIN},
      {VEK_DEPTH_32F, 123456, 123456},
  };
  for (const Case &c : cases) {
    VekImage image{};
    image.depth = c.depth;
    vekSetBorderMode(&image, VEK_BORDER_WRAP, VEK_SIDE_LEFT | VEK_SIDE_RIGHT,
                     c.value);
    // Left and right are entries 2 and 3; the constants of the sides that were not chosen must
    // stay zero.
    EXPECT_EQ(image.borderConst[0], 0);
    EXPECT_EQ(image.borderConst[1], 0);
    EXPECT_EQ(image.borderMode[1], 0);
    EXPECT_EQ(image.borderConst[2], c.stored) << c.depth << " " << c.value;
    EXPECT_EQ(image.borderConst[3], c.stored);
    EXPECT_EQ(image.borderMode[2], VEK_BORDER_WRAP);
    EXPECT_EQ(image.borderMode[3], VEK_BORDER_WRAP);
  }
  vekSetBorderMode(nullptr, 1, 15, 0);
}

TEST(FrameScratch, AlignedBlocksAndRecords) {
  EXPECT_EQ(ownMalloc(0), nullptr);
  EXPECT_EQ(ownMalloc(-5), nullptr);
  EXPECT_EQ(ownMallocWords(0), nullptr);
  // That many 4-byte words is more bytes than an int can hold, and the answer is null, as for zero
  // and negative sizes.
  EXPECT_EQ(ownMallocWords(INT_MAX), nullptr);
  for (int size = 1; size < 100; size += 7) {
    void *block = ownMalloc(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    // Writes the full requested size, so a block that is too short can be caught by a memory
    // checker.
    std::memset(block, 0xAB, size);
    ownFree(block);
  }
  void *words = ownMallocWords(10);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(words) % 32, 0u);
  // Ten words are 40 bytes.
  std::memset(words, 0, 40);
  ownFree(words);
  ownFree(nullptr);

  // Five different values, so that swapped arguments would show in the fields.
  VekROI *roi = ownCreateROI(2, 3, 4, 5, 6);
  ASSERT_NE(roi, nullptr);
  EXPECT_EQ(roi->coi, 2);
  EXPECT_EQ(roi->xOffset, 3);
  EXPECT_EQ(roi->yOffset, 4);
  EXPECT_EQ(roi->width, 5);
  EXPECT_EQ(roi->height, 6);
  vekSetROI(roi, 1, 0, 0, 7, 8);
  EXPECT_EQ(roi->coi, 1);
  EXPECT_EQ(roi->height, 8);
  vekSetROI(nullptr, 1, 0, 0, 7, 8);
  ownFree(roi);
}

}  // namespace
