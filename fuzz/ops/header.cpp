// The header functions: creation from any fields, with a region, a mask
// (sound or not) and a tile record; allocation with and without fill; the
// border settings; the handler redirection; release by every set of flags.
#include <climits>
#include <cstdint>
#include <cstring>

#include "frame/ownframe.h"
#include "support/fields.h"
#include "support/operations.h"

namespace {

// Decodes header fields and the parts a header points to, works out which status the creation must
// report, and compares that with what happens. A refused header ends the run once its parts are
// released; an accepted one goes through the checks of its fields, borders, allocation and handler
// redirection, and is released last. The checks share the count of reports, so one that provokes a
// refusal clears it afterwards. The bytes of the input are consumed in call order, so moving a
// decoding step changes what a saved input means.
constexpr int kMaxAllocatedBytes = 1 << 22;

// Serves no tile data, so a record with this callback suits only calls that never read or write
// pixels through it.
void noTiles(const VekImage *, int, int, int) {}

int decodeField(ByteReader &in, int low, int high) {
  return in.oneIn(8) ? in.extreme() : in.between(low, high);
}

ImageFields decodeWildFields(ByteReader &in) {
  static constexpr int kDepths[] = {VEK_DEPTH_1U,
                                    VEK_DEPTH_8U,
                                    VEK_DEPTH_8S,
                                    VEK_DEPTH_16U,
                                    VEK_DEPTH_16S,
                                    VEK_DEPTH_32S,
                                    VEK_DEPTH_32F,
                                    0,
                                    12};
  ImageFields f{};
  f.channels = decodeField(in, 1, 5);
  f.depth = in.pick(kDepths);
  f.alpha = in.oneIn(4) ? decodeField(in, 0, 5) : 0;
  f.order = decodeField(in, 0, 1);
  f.origin = decodeField(in, 0, 1);
  // Usually 4, 8, 16 or 32; one time in eight an extreme value that may be no alignment at all.
  f.align = in.oneIn(8) ? in.extreme() : 4 << in.below(4);
  f.width = decodeField(in, 1, 70);
  f.height = decodeField(in, 1, 70);
  return f;
}

// The parts a header may point to, all from the library's allocators so
// that any release flags may free them.
struct Parts {
  VekROI *roi = nullptr;
  VekImage *mask = nullptr;
  VekTileInfo *tiles = nullptr;
  // The status that creation must report because of the mask, provided no earlier fault takes
  // precedence.
  int maskStatus = VEK_STS_OK;
};

// Makes a sound 1-bit mask, one of the wrong depth or a tiled one. Status is written only for the
// unsound kinds, so the caller must set it to VEK_STS_OK first.
VekImage *makeMask(ByteReader &in, int *status) {
  switch (in.below(3)) {
    case 0: {
      VekImage *mask = vekCreateImageHeader(
          1, 0, VEK_DEPTH_1U, "G", "G", 0, 0, 4, in.between(1, 40),
          in.between(1, 40), nullptr, nullptr, nullptr, nullptr);
      vekAllocateImage(mask, 1, 1);
      return mask;
    }
    case 1: {
      *status = VEK_BAD_DEPTH - VEK_MASK_STATUS_SHIFT;
      VekImage *mask =
          vekCreateImageHeader(1, 0, VEK_DEPTH_8U, "G", "G", 0, 0, 4, 8, 8,
                               nullptr, nullptr, nullptr, nullptr);
      vekAllocateImage(mask, 0, 0);
      return mask;
    }
    default: {
      *status = VEK_MASK_IS_TILED;
      // Comes from the library's allocator because releasing the mask with VEK_IMAGE_TILE frees
      // this record too.
      auto *tiles = static_cast<VekTileInfo *>(ownMalloc(sizeof(VekTileInfo)));
      *tiles = VekTileInfo{noTiles, nullptr, nullptr, 8, 8};
      return vekCreateImageHeader(1, 0, VEK_DEPTH_1U, "G", "G", 0, 0, 4, 16, 16,
                                  nullptr, nullptr, nullptr, tiles);
    }
  }
}

Parts decodeParts(ByteReader &in) {
  Parts parts;
  if (in.oneIn(2)) {
    // Created with throwaway values that differ from most decoded ones, so that the vekSetROI
    // below has something to overwrite.
    parts.roi = ownCreateROI(0, 0, 0, 1, 1);
    const VekROI set{decodeField(in, 0, 4), decodeField(in, 0, 9),
                     decodeField(in, 0, 9), decodeField(in, 1, 9),
                     decodeField(in, 1, 9)};
    vekSetROI(parts.roi, set.coi, set.xOffset, set.yOffset, set.width,
              set.height);
    // Compares whole structs byte by byte, which works only while VekROI has no padding.
    fuzzCheck(std::memcmp(parts.roi, &set, sizeof set) == 0,
              "vekSetROI did not store its values");
  }
  if (in.oneIn(3)) parts.mask = makeMask(in, &parts.maskStatus);
  if (in.oneIn(3)) {
    // The width may be 0, 8, 16 or 24. The expected status is worked out without looking at this
    // record, so a width of 0 has to be accepted at creation.
    parts.tiles = static_cast<VekTileInfo *>(ownMalloc(sizeof(VekTileInfo)));
    *parts.tiles = VekTileInfo{noTiles, nullptr, nullptr, 8 * in.between(0, 3),
                               8 * in.between(1, 3)};
  }
  // The caller later counts the reports of the creation alone, so the count has to start at 0.
  fuzzCheck(reportCount() == 0, "making the parts of a header made a report");
  return parts;
}

// For a refused header, which leaves the parts with the caller. The flags cover each kind of mask:
// the tiled one has a record but no pixels, the others the reverse.
void releaseParts(const Parts &parts) {
  ownFree(parts.roi);
  vekDeallocate(parts.mask, VEK_IMAGE_HEADER | VEK_IMAGE_DATA | VEK_IMAGE_ROI |
                                VEK_IMAGE_TILE);
  ownFree(parts.tiles);
}

void checkMade(const VekImage *image, const ImageFields &f, const Parts &parts,
               const void *userData) {
  fuzzCheck(image->nChannels == f.channels && image->alphaChannel == f.alpha &&
                image->depth == f.depth && image->dataOrder == f.order &&
                image->origin == f.origin && image->dataAlign == f.align &&
                image->width == f.width && image->height == f.height,
            "a made header does not hold its fields");
  fuzzCheck(image->roi == parts.roi && image->maskImage == parts.mask &&
                image->tileInfo == parts.tiles && image->userData == userData,
            "a made header does not hold its pointers");
  fuzzCheck(image->widthStep == expectedRowBytes(f) &&
                image->dataSize == expectedDataSize(f),
            "a made header has the wrong row or data size");
  fuzzCheck(image->imageData == nullptr && image->dataBlock == nullptr,
            "a made header has pixels");
  for (int side = 0; side < 4; ++side) {
    fuzzCheck(image->borderMode[side] == VEK_BORDER_CONSTANT &&
                  image->borderConst[side] == 0,
              "a made header's borders are not constant 0");
  }
}

// Limits a border constant to what the depth can hold: 300 becomes 255 for 8U and 127 for 8S, and
// -300 becomes 0 for 8U. Depths without a case keep any int unchanged.
int clampToDepth(int depth, int64_t value) {
  int64_t low = INT32_MIN, high = INT32_MAX;
  switch (depth) {
    case VEK_DEPTH_1U:
      low = 0, high = 1;
      break;
    case VEK_DEPTH_8U:
      low = 0, high = 255;
      break;
    case VEK_DEPTH_8S:
      low = -128, high = 127;
      break;
    case VEK_DEPTH_16U:
      low = 0, high = 65535;
      break;
    case VEK_DEPTH_16S:
      low = -32768, high = 32767;
      break;
  }
  return static_cast<int>(value < low ? low : value > high ? high : value);
}

void checkBorders(ByteReader &in, VekImage *image) {
  const int mode = decodeField(in, 0, 3);
  const int sides = in.oneIn(8) ? in.extreme() : in.below(16);
  const int value = decodeField(in, -300, 300);
  int modes[4], constants[4];
  // The old settings are copied first, as sides left out of the call must keep them.
  std::memcpy(modes, image->borderMode, sizeof modes);
  std::memcpy(constants, image->borderConst, sizeof constants);
  vekSetBorderMode(image, mode, sides, value);
  for (int side = 0; side < 4; ++side) {
    // Bit n of sides selects side n: 5 sets sides 0 and 2 and leaves 1 and 3 alone. Higher bits of
    // an extreme value must have no effect, and the mode is expected back as given, even outside 0
    // to 3.
    const bool set = (sides >> side & 1) != 0;
    fuzzCheck(
        image->borderMode[side] == (set ? mode : modes[side]) &&
            image->borderConst[side] ==
                (set ? clampToDepth(image->depth, value) : constants[side]),
        "vekSetBorderMode set the wrong sides or values");
  }
}

// The 32-bit word that a fill with value leaves in every word of the data.
uint32_t fillWord(int depth, int value) {
  const auto v = static_cast<uint32_t>(value);
  // Drops the top bit, so depth codes that differ only there are filled alike.
  switch (depth & 0x7FFFFFFF) {
    case 1:
      return (v & 1) != 0 ? 0xFFFFFFFF : 0;
    case 8:
      // A fill keeps the low bits and does not clamp as borders do: 300 is 0x12C, so each byte
      // becomes 0x2C, or 44, and the word 0x2C2C2C2C.
      return (v & 0xFF) * 0x01010101u;
    case 16:
      return (v & 0xFFFF) * 0x00010001u;
    default:
      return v;
  }
}

void checkAllocation(ByteReader &in, VekImage *image) {
  // Extreme fields can describe huge images, so data over 4 MiB is not allocated and the header
  // goes on to release without pixels.
  if (image->dataSize > kMaxAllocatedBytes) return;
  const int doFill = in.below(2);
  const int value = decodeField(in, -300, 300);
  clearReports();
  vekAllocateImage(image, doFill, value);
  // Tiled images get their pixels from the callback, and float ones are allocated by
  // vekAllocateImageFP, so this call must report one bad argument and leave the pointer null.
  const bool refused =
      image->tileInfo != nullptr || image->depth == VEK_DEPTH_32F;
  if (refused) {
    fuzzCheck(reportCount() == 1 && lastReportedStatus() == VEK_STS_BAD_ARG &&
                  image->imageData == nullptr,
              "vekAllocateImage was not refused");
    clearReports();
    return;
  }
  fuzzCheck(reportCount() == 0 && image->imageData != nullptr,
            "vekAllocateImage failed");
  const auto at = reinterpret_cast<uintptr_t>(image->imageData);
  // The block may start unaligned, so the pixels begin at the first aligned address in it, less
  // than dataAlign bytes in. The block's own address is the one to free.
  fuzzCheck(at % image->dataAlign == 0 &&
                image->imageData >= image->dataBlock &&
                image->imageData < image->dataBlock + image->dataAlign,
            "allocated pixels are not aligned within their block");
  if (doFill != 0) {
    const uint32_t word = fillWord(image->depth, value);
    for (int i = 0; i + 4 <= image->dataSize; i += 4) {
      uint32_t stored;
      std::memcpy(&stored, image->imageData + i, 4);
      fuzzCheck(stored == word, "a filled image holds another value");
    }
  }
  // Writes to all of dataSize, so a memory checker can notice a block that is too short.
  std::memset(image->imageData, 0x5A, static_cast<size_t>(image->dataSize));
  char *const data = image->imageData;
  // Image data already present must survive a second call: replacing the pointer would leak the
  // first block.
  vekAllocateImage(image, doFill, value);
  fuzzCheck(reportCount() == 1 && lastReportedStatus() == VEK_STS_BAD_ARG &&
                image->imageData == data,
            "a second allocation was not refused");
  clearReports();
}

// Each redirection returns the handler it replaces, so the first must give back the recording one
// and the second the temporary one. The second also reinstates the recording handler, without
// which later reports would go uncounted.
void checkRedirection() {
  const VekErrorCallBack ours = recordingHandler();
  const VekErrorCallBack other = [](int, const char *, const char *,
                                    const char *, int) { return 0; };
  fuzzCheck(vekRedirectError(other) == ours, "vekRedirectError lost a handler");
  fuzzCheck(vekRedirectError(ours) == other, "vekRedirectError lost a handler");
}

// Releases by the decoded flags, then what is left by hand.
void release(ByteReader &in, VekImage *image, const Parts &parts) {
  const int flags = in.below(32);
  // Read before the call, since the header may be gone afterwards.
  char *const block = image->dataBlock;
  vekDeallocate(image, flags);
  const bool header = (flags & VEK_IMAGE_HEADER) != 0;
  if (!header) {
    // With the header kept, a pointer must be null exactly when the part never existed or its flag
    // was set. Comparing both directions catches a part left behind as well as one released
    // unasked.
    fuzzCheck(
        (image->roi == nullptr) ==
                (parts.roi == nullptr || (flags & VEK_IMAGE_ROI) != 0) &&
            (image->maskImage == nullptr) ==
                (parts.mask == nullptr || (flags & VEK_IMAGE_MASK) != 0) &&
            (image->tileInfo == nullptr) ==
                (parts.tiles == nullptr || (flags & VEK_IMAGE_TILE) != 0) &&
            (image->dataBlock == nullptr) ==
                (block == nullptr || (flags & VEK_IMAGE_DATA) != 0),
        "vekDeallocate released other parts than its flags");
    // Parts already released have null pointers by now, so asking for all of them frees only what
    // remains.
    vekDeallocate(image, VEK_IMAGE_DATA | VEK_IMAGE_ROI | VEK_IMAGE_MASK |
                             VEK_IMAGE_TILE);
    vekDeallocateHeader(image);
    return;
  }
  // The header is gone here and image must not be touched; the remaining parts are reached through
  // the pointers saved earlier.
  if ((flags & VEK_IMAGE_ROI) == 0) ownFree(parts.roi);
  if ((flags & VEK_IMAGE_MASK) == 0) {
    vekDeallocate(parts.mask, VEK_IMAGE_HEADER | VEK_IMAGE_DATA |
                                  VEK_IMAGE_ROI | VEK_IMAGE_TILE);
  }
  if ((flags & VEK_IMAGE_TILE) == 0) ownFree(parts.tiles);
  // The block is returned with free, so the library has to obtain it from malloc.
  if ((flags & VEK_IMAGE_DATA) == 0) std::free(block);
}

}  // namespace

void fuzzHeader(ByteReader &in) {
  const ImageFields f = decodeWildFields(in);
  const bool noCodes = in.oneIn(16);
  const Parts parts = decodeParts(in);
  int userData = 0;
  // Each test runs only while no fault has been found, so the first one decides. The order must
  // match the one in which creation tests its arguments: with missing codes and a bad mask, the
  // colour model is reported.
  int expected = sizeAndChannelsFault(f);
  if (expected == VEK_STS_OK && noCodes) expected = VEK_BAD_COLOR_MODEL;
  if (expected == VEK_STS_OK) expected = codesFault(f);
  if (expected == VEK_STS_OK) expected = parts.maskStatus;
  if (expected == VEK_STS_OK) expected = storageFault(f);
  VekImage *image = vekCreateImageHeader(
      f.channels, f.alpha, f.depth, noCodes ? nullptr : "RGBA", "BGRA", f.order,
      f.origin, f.align, f.width, f.height, parts.roi, parts.mask, &userData,
      parts.tiles);
  // Tested before the branch, so it applies to refused and accepted headers alike.
  fuzzCheck(ownGetStatus() == lastReportedStatus(),
            "the stored status is not the last one reported");
  if (expected != VEK_STS_OK) {
    fuzzCheck(image == nullptr && reportCount() == 1 &&
                  lastReportedStatus() == expected,
              "a header was not refused as it should be");
    // A refused creation must not have freed any part, or this would free it twice.
    releaseParts(parts);
    return;
  }
  fuzzCheck(image != nullptr && reportCount() == 0, "a header was refused");
  checkMade(image, f, parts, &userData);
  checkBorders(in, image);
  checkAllocation(in, image);
  checkRedirection();
  // A null image or region must be tolerated by these four calls; a crash is the only failure
  // noticed here.
  vekSetROI(nullptr, 0, 0, 0, 1, 1);
  vekSetBorderMode(nullptr, 0, 15, 0);
  vekDeallocate(nullptr, VEK_IMAGE_HEADER);
  vekDeallocateHeader(nullptr);
  // Has to come last, as the header may not survive it.
  release(in, image, parts);
}
