// The record layout of the interface: field order everywhere, exact offsets
// and size with 4-byte pointers.
#include <gtest/gtest.h>

#include <cstddef>

#include "vek.h"

namespace {

// Nearly all checks here run at compile time, so a moved field stops the build. The macro compares
// neighbouring fields, and the chain of pairs fixes the whole order for any pointer size. Exact
// offsets are demanded only with 4-byte pointers, and one runtime test pins the depth codes.
#define VEK_EXPECT_BEFORE(a, b) \
  static_assert(offsetof(VekImage, a) < offsetof(VekImage, b))
VEK_EXPECT_BEFORE(headerSize, headerVersion);
VEK_EXPECT_BEFORE(headerVersion, nChannels);
VEK_EXPECT_BEFORE(nChannels, alphaChannel);
VEK_EXPECT_BEFORE(alphaChannel, depth);
VEK_EXPECT_BEFORE(depth, colorModel);
VEK_EXPECT_BEFORE(colorModel, channelSeq);
VEK_EXPECT_BEFORE(channelSeq, dataOrder);
VEK_EXPECT_BEFORE(dataOrder, origin);
VEK_EXPECT_BEFORE(origin, dataAlign);
VEK_EXPECT_BEFORE(dataAlign, width);
VEK_EXPECT_BEFORE(width, height);
VEK_EXPECT_BEFORE(height, roi);
VEK_EXPECT_BEFORE(roi, maskImage);
VEK_EXPECT_BEFORE(maskImage, userData);
VEK_EXPECT_BEFORE(userData, tileInfo);
VEK_EXPECT_BEFORE(tileInfo, dataSize);
VEK_EXPECT_BEFORE(dataSize, imageData);
VEK_EXPECT_BEFORE(imageData, widthStep);
VEK_EXPECT_BEFORE(widthStep, borderMode);
VEK_EXPECT_BEFORE(borderMode, borderConst);
VEK_EXPECT_BEFORE(borderConst, dataBlock);
#undef VEK_EXPECT_BEFORE

// The offsets below count on 4-byte ints.
static_assert(sizeof(int) == 4);
static_assert(sizeof(VekROI) == 20);

// With 4-byte pointers the record is exactly the 112 bytes of the interface.
constexpr bool kPointers4 = sizeof(void *) == 4;
// With wider pointers the left side is true, so this and the following checks pass without
// comparing anything.
static_assert(!kPointers4 || sizeof(VekImage) == 112);
static_assert(!kPointers4 || offsetof(VekImage, colorModel) == 20);
static_assert(!kPointers4 || offsetof(VekImage, roi) == 48);
// Three 4-byte pointers, roi, maskImage and userData, lead from 48 to 60.
static_assert(!kPointers4 || offsetof(VekImage, tileInfo) == 60);
static_assert(!kPointers4 || offsetof(VekImage, dataSize) == 64);
static_assert(!kPointers4 || offsetof(VekImage, imageData) == 68);
static_assert(!kPointers4 || offsetof(VekImage, widthStep) == 72);
static_assert(!kPointers4 || offsetof(VekImage, borderMode) == 76);
// Four border modes of 4 bytes each take 76 to 92, and four constants lead on to 108.
static_assert(!kPointers4 || offsetof(VekImage, borderConst) == 92);
static_assert(!kPointers4 || offsetof(VekImage, dataBlock) == 108);
static_assert(!kPointers4 || sizeof(VekTileInfo) == 20);

TEST(FrameLayout, DepthCodesAsIntegers) {
  EXPECT_EQ(static_cast<unsigned>(VEK_DEPTH_8S), 0x80000008u);
  EXPECT_EQ(static_cast<unsigned>(VEK_DEPTH_16S), 0x80000010u);
  EXPECT_EQ(static_cast<unsigned>(VEK_DEPTH_32S), 0x80000020u);
  // Without the sign flag 32S equals 32F, so the bit width alone cannot tell them apart.
  EXPECT_EQ(VEK_DEPTH_32S & ~VEK_DEPTH_SIGN, VEK_DEPTH_32F);
}

}  // namespace
