// Header validation: each check, in its order, with the stored status.
#include <gtest/gtest.h>

#include <functional>

#include "frame/ownframe.h"

namespace {

// A valid untiled 8-bit 3-channel header with a valid mask, tile record and
// region at hand for the cases to wire in.
struct CheckFixture {
  // Shared by image and mask; 64 bytes is four rows of the 16-byte step.
  char pixels[64] = {};
  VekImage image{};
  VekImage mask{};
  VekTileInfo tiles{};
  VekROI roi{0, 0, 0, 4, 4};

  // Prepares the parts but links none of them to the image, so an untouched fixture is a plain
  // valid image and a case wires in what it tests.
  CheckFixture() {
    image = plainHeader(3, VEK_DEPTH_8U);
    mask = plainHeader(1, VEK_DEPTH_1U);
    // Does nothing: the header check needs a callback to be present.
    tiles.callBack = [](const VekImage *, int, int, int) {};
    tiles.width = 16;
    tiles.height = 16;
  }

  // The header points into this very object, so a fixture must be used where it was built; a copy
  // would still refer to the pixels of the first.
  VekImage plainHeader(int channels, int depth) {
    VekImage h{};
    h.nChannels = channels;
    h.depth = depth;
    h.dataAlign = 4;
    h.width = 4;
    h.height = 4;
    h.imageData = pixels;
    h.widthStep = 16;
    h.dataSize = 64;
    return h;
  }

  // A header must have either pixels or a tile record, and having both is refused, so the pixels
  // go when the tiles come.
  void makeTiled() {
    image.imageData = nullptr;
    image.tileInfo = &tiles;
  }
};

struct CheckCase {
  const char *name;
  std::function<void(CheckFixture &)> change;
  int status;
};

// Where a case breaks two rules, the expected status is that of the earlier check, which pins the
// order. Faults in the image's mask come back as -113, -117 and -118, and one in the mask's own
// mask as -224.
const CheckCase kCheckCases[] = {
    {"valid", [](CheckFixture &) {}, 0},
    {"both data and tiles, before size",
     [](CheckFixture &f) {
       f.image.tileInfo = &f.tiles;
       f.image.width = 0;
     },
     VEK_BAD_DATA_PTR},
    {"neither data nor tiles",
     [](CheckFixture &f) { f.image.imageData = nullptr; }, VEK_BAD_DATA_PTR},
    {"untiled data size 0 before step 0",
     [](CheckFixture &f) {
       f.image.dataSize = 0;
       f.image.widthStep = 0;
     },
     VEK_BAD_IMAGE_SIZE},
    {"untiled step 0", [](CheckFixture &f) { f.image.widthStep = 0; },
     VEK_BAD_WIDTH_STEP},
    {"tiled with size and step 0",
     [](CheckFixture &f) {
       // Step and data size describe an untiled buffer, so zeros are accepted once the image is
       // tiled.
       f.makeTiled();
       f.image.dataSize = 0;
       f.image.widthStep = 0;
     },
     0},
    {"width 0 before channels",
     [](CheckFixture &f) {
       f.image.width = 0;
       f.image.nChannels = 0;
     },
     VEK_BAD_IMAGE_SIZE},
    {"height -1", [](CheckFixture &f) { f.image.height = -1; },
     VEK_BAD_IMAGE_SIZE},
    {"no channels", [](CheckFixture &f) { f.image.nChannels = 0; },
     VEK_BAD_CHANNELS},
    {"1-bit with 3 channels before depth",
     [](CheckFixture &f) { f.image.depth = VEK_DEPTH_1U; },
     VEK_BAD_1U_CHANNELS},
    {"depth 12", [](CheckFixture &f) { f.image.depth = 12; }, VEK_BAD_DEPTH},
    {"unsigned 32-bit integer code",
     [](CheckFixture &f) { f.image.depth = VEK_DEPTH_SIGN | 8 | 16; },
     VEK_BAD_DEPTH},
    {"alpha not last", [](CheckFixture &f) { f.image.alphaChannel = 2; },
     VEK_BAD_ALPHA},
    {"alpha last", [](CheckFixture &f) { f.image.alphaChannel = 3; }, 0},
    {"data order 2", [](CheckFixture &f) { f.image.dataOrder = 2; },
     VEK_BAD_ORDER},
    {"origin 2", [](CheckFixture &f) { f.image.origin = 2; }, VEK_BAD_ORIGIN},
    {"align 2", [](CheckFixture &f) { f.image.dataAlign = 2; }, VEK_BAD_ALIGN},
    {"mask of depth 8 is not checked itself",
     [](CheckFixture &f) {
       f.mask.depth = VEK_DEPTH_8U;
       // Also invalid, yet the depth status is expected: the mask's depth is judged before its own
       // header is checked.
       f.mask.imageData = nullptr;
       f.image.maskImage = &f.mask;
     },
     -117},
    {"tiled mask",
     [](CheckFixture &f) {
       f.mask.tileInfo = &f.tiles;
       f.image.maskImage = &f.mask;
     },
     VEK_MASK_IS_TILED},
    {"mask step 0",
     [](CheckFixture &f) {
       f.mask.widthStep = 0;
       f.image.maskImage = &f.mask;
     },
     -113},
    {"mask alpha 2",
     [](CheckFixture &f) {
       f.mask.alphaChannel = 2;
       f.image.maskImage = &f.mask;
     },
     -118},
    {"mask's own mask one level deeper",
     [](CheckFixture &f) {
       // Static because the check runs after this function has returned and still follows the
       // pointer.
       static VekImage inner{};
       // Copied before f.mask is linked to inner, so inner has no mask and the chain ends there.
       inner = f.mask;
       inner.roi = &f.roi;
       // Past the single channel of the inner mask, the one header that uses this region.
       f.roi.coi = 5;
       f.mask.maskImage = &inner;
       f.image.maskImage = &f.mask;
     },
     -224},
    {"valid mask", [](CheckFixture &f) { f.image.maskImage = &f.mask; }, 0},
    {"no callback",
     [](CheckFixture &f) {
       f.makeTiled();
       f.tiles.callBack = nullptr;
     },
     VEK_BAD_CALLBACK},
    {"tile 16 x 12",
     [](CheckFixture &f) {
       f.makeTiled();
       // Tile sides must be positive multiples of 8: 12 is refused, while 24 passes below, so a
       // power of two is not required.
       f.tiles.height = 12;
     },
     VEK_BAD_TILE_SIZE},
    {"tile 0 wide",
     [](CheckFixture &f) {
       f.makeTiled();
       f.tiles.width = 0;
     },
     VEK_BAD_TILE_SIZE},
    {"tile 8 x 24",
     [](CheckFixture &f) {
       f.makeTiled();
       f.tiles.width = 8;
       f.tiles.height = 24;
     },
     0},
    {"coi equal to channels",
     [](CheckFixture &f) {
       // Channels count from 1, so 3 is the last of three and 4 is the first one refused.
       f.roi.coi = 3;
       f.image.roi = &f.roi;
     },
     0},
    {"coi past channels",
     [](CheckFixture &f) {
       f.roi.coi = 4;
       f.image.roi = &f.roi;
     },
     VEK_BAD_COI},
    {"coi negative",
     [](CheckFixture &f) {
       f.roi.coi = -1;
       f.image.roi = &f.roi;
     },
     VEK_BAD_COI},
    {"roi size 0 before offset -1",
     [](CheckFixture &f) {
       f.roi = {0, -1, 0, 0, 4};
       f.image.roi = &f.roi;
     },
     VEK_BAD_ROI_SIZE},
    {"roi offset -1",
     [](CheckFixture &f) {
       f.roi = {0, 0, -1, 4, 4};
       f.image.roi = &f.roi;
     },
     VEK_BAD_ROI_OFFSET},
    {"roi starting at the right edge",
     [](CheckFixture &f) {
       // Column 4 is just outside a 4-wide image. The check accepts it and leaves an empty region
       // to the operations.
       f.roi = {0, 4, 0, 4, 4};
       f.image.roi = &f.roi;
     },
     0},
};

TEST(FrameCheckHeader, ChecksRunInOrder) {
  for (const CheckCase &c : kCheckCases) {
    SCOPED_TRACE(c.name);
    CheckFixture f;
    c.change(f);
    // A marker no case expects: a valid header must leave the stored status untouched, not reset
    // it to 0.
    ownSetStatus(-999);
    EXPECT_EQ(ownCheckImageHeader(&f.image), c.status);
    EXPECT_EQ(ownGetStatus(), c.status == 0 ? -999 : c.status);
  }
  // The status outlives the call, so it is cleared for the tests that follow.
  ownSetStatus(0);
}

TEST(FrameCheckHeader, NullHeader) {
  EXPECT_EQ(ownCheckImageHeader(nullptr), VEK_BAD_HEADER_NULL);
  EXPECT_EQ(ownGetStatus(), VEK_BAD_HEADER_NULL);
  ownSetStatus(0);
}

}  // namespace
