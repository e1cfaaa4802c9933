// Creation and release of headers and pixel data, region records and the
// 32-byte aligned scratch allocator.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/ownframe.h"

namespace {

constexpr char kReportFile[] = "vekalloc";
constexpr char kDataIns[] = "Incorrect data-ins";

// The fields that a header is made from and checked by.
struct HeaderFields {
  int nChannels;
  int alphaChannel;
  int depth;
  int dataOrder;
  int origin;
  int align;
  int width;
  int height;
  const VekImage *maskImage;
};

// Lets the allocation functions run the same checks on an existing header, whose fields may have
// changed since it was created.
HeaderFields ownFieldsOf(const VekImage *image) {
  return {image->nChannels, image->alphaChannel, image->depth,
          image->dataOrder, image->origin,       image->dataAlign,
          image->width,     image->height,       image->maskImage};
}

// Kept apart from ownCheckCodesAndMask because vekCreateImageHeader tests its text arguments
// between the two, which fixes which fault is reported first.
int ownCheckSizeAndChannels(const HeaderFields &f) {
  if (f.height <= 0 || f.width <= 0) return VEK_BAD_IMAGE_SIZE;
  if (f.nChannels <= 0) return VEK_BAD_CHANNELS;
  if (f.nChannels != 1 && f.depth == VEK_DEPTH_1U) return VEK_BAD_1U_CHANNELS;
  return VEK_STS_OK;
}

// A null mask is valid; otherwise the mask's fault comes back already shifted into the mask range.
int ownCheckCodesAndMask(const HeaderFields &f) {
  if (!ownIsValidDepth(f.depth)) return VEK_BAD_DEPTH;
  if (f.alphaChannel != 0 && f.alphaChannel != f.nChannels)
    return VEK_BAD_ALPHA;
  if (f.dataOrder != 0 && f.dataOrder != 1) return VEK_BAD_ORDER;
  if (f.origin != 0 && f.origin != 1) return VEK_BAD_ORIGIN;
  if (!ownIsValidAlign(f.align)) return VEK_BAD_ALIGN;
  if (f.maskImage != nullptr) return ownCheckMaskHeader(f.maskImage);
  return VEK_STS_OK;
}

// Row step and data size of a header; VEK_BAD_IMAGE_SIZE when either does
// not fit in an int (a short buffer would follow from a wrapped size).
int ownCheckStorageSize(const HeaderFields &f, int *widthStep, int *dataSize) {
  // For 8-bit pixels, width 10, 3 channels and align 4, a pixel-order row has 240 bits, rounded up
  // to 256, or 32 bytes. In planar order each row has 80 bits, rounded up to 12 bytes, and the
  // size is multiplied by the 3 planes.
  const int64_t rowBytes =
      ownRowBytesWide(f.dataOrder, f.depth, f.align, f.nChannels, f.width);
  const int64_t size =
      ownDataSizeWide(f.dataOrder, rowBytes, f.height, f.nChannels);
  // Compared while still 64 bits wide; the outputs are written only when both values fit.
  if (rowBytes > INT_MAX || size > INT_MAX) return VEK_BAD_IMAGE_SIZE;
  *widthStep = static_cast<int>(rowBytes);
  *dataSize = static_cast<int>(size);
  return VEK_STS_OK;
}

// Copies a code of up to four characters, zero-filling the rest.
void ownCopyCode(char code[4], const char *text) {
  // A code of exactly four characters fills the array without a terminator, so readers must stop
  // after four.
  int i = 0;
  for (; i < 4 && text[i] != '\0'; ++i) code[i] = text[i];
  for (; i < 4; ++i) code[i] = '\0';
}

// No tail is left over: rows are padded to an alignment of at least 4 bytes, so the size is a
// multiple of 4 and the start is aligned for word writes. Row padding is filled too.
void ownFillWords(char *data, int dataSize, uint32_t pattern) {
  auto *words = reinterpret_cast<uint32_t *>(data);
  const int count = dataSize / 4;
  for (int i = 0; i < count; ++i) words[i] = pattern;
}

// The steps that the integer and the float allocation share; returns false
// when the pixels were not allocated (the fault is reported).
bool ownAllocatePixels(VekImage *image, const char *funcName, bool isFloat) {
  if (image == nullptr) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, "( image == ((void *)0) )");
    return false;
  }
  // Allocating over existing pixels would lose the only pointer to them, and a tiled image must
  // not have pixels in memory as well.
  if (image->imageData != nullptr) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName,
               "( image->imageData != ((void *)0) )");
    return false;
  }
  if (image->tileInfo != nullptr) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, "( image->tileInfo != ((void *)0) )");
    return false;
  }
  // Each entry point accepts only the depths its fill value can express: the float one takes 32F,
  // the integer one all others.
  if (!isFloat && image->depth == VEK_DEPTH_32F) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, "( image->depth == 32 )");
    return false;
  }
  if (isFloat && image->depth != VEK_DEPTH_32F) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, "( image->depth != 32 )");
    return false;
  }
  // The size is computed afresh from the current fields; the header's stored step and size are not
  // used, but replaced once the allocation succeeds.
  const HeaderFields fields = ownFieldsOf(image);
  int status = ownCheckSizeAndChannels(fields);
  if (status == VEK_STS_OK) status = ownCheckCodesAndMask(fields);
  int widthStep = 0;
  int dataSize = 0;
  if (status == VEK_STS_OK)
    status = ownCheckStorageSize(fields, &widthStep, &dataSize);
  if (status != VEK_STS_OK) {
    VEK_REPORT(status, funcName, kDataIns);
    return false;
  }
  // The align - 1 extra bytes leave room to move the start up to an aligned address: 160 bytes at
  // align 32 need 191.
  const size_t blockBytes =
      static_cast<size_t>(image->dataAlign) + static_cast<size_t>(dataSize) - 1;
  // dataBlock keeps the address malloc returned, the one that must be freed; imageData may point
  // further in.
  image->dataBlock = static_cast<char *>(std::malloc(blockBytes));
  if (image->dataBlock == nullptr) {
    VEK_REPORT(VEK_STS_NO_MEM, funcName, "for allocate image data");
    return false;
  }
  const auto raw = reinterpret_cast<uintptr_t>(image->dataBlock);
  const auto align = static_cast<uintptr_t>(image->dataAlign);
  // With align 32, an address ending at remainder 16 moves up by 16. The outer remainder turns 32
  // into 0 for an already aligned address; without it the pixels would end one byte past the
  // block.
  image->imageData = image->dataBlock + ((align - raw % align) % align);
  image->dataSize = dataSize;
  image->widthStep = widthStep;
  return true;
}

}  // namespace

// Builds the header only: imageData stays null until vekAllocateImage or vekAllocateImageFP is
// called. A failed check is reported and gives null before anything is allocated.
VekImage *vekCreateImageHeader(int nChannels, int alphaChannel, int depth,
                               const char *colorModel, const char *channelSeq,
                               int dataOrder, int origin, int align, int width,
                               int height, VekROI *roi, VekImage *maskImage,
                               void *userData, VekTileInfo *tileInfo) {
  const HeaderFields fields{nChannels, alphaChannel, depth,  dataOrder, origin,
                            align,     width,        height, maskImage};
  int status = ownCheckSizeAndChannels(fields);
  if (status == VEK_STS_OK && (colorModel == nullptr || channelSeq == nullptr))
    status = VEK_BAD_COLOR_MODEL;
  if (status == VEK_STS_OK) status = ownCheckCodesAndMask(fields);
  int widthStep = 0;
  int dataSize = 0;
  if (status == VEK_STS_OK)
    status = ownCheckStorageSize(fields, &widthStep, &dataSize);
  if (status != VEK_STS_OK) {
    VEK_REPORT(status, "vekCreateImageHeader", kDataIns);
    return nullptr;
  }
  auto *image = static_cast<VekImage *>(ownMalloc(sizeof(VekImage)));
  if (image == nullptr) return nullptr;
  *image = VekImage{};
  image->headerSize = kVekHeaderSize;
  image->nChannels = nChannels;
  image->alphaChannel = alphaChannel;
  image->depth = depth;
  ownCopyCode(image->colorModel, colorModel);
  ownCopyCode(image->channelSeq, channelSeq);
  image->dataOrder = dataOrder;
  image->origin = origin;
  image->dataAlign = align;
  image->width = width;
  image->height = height;
  // These records are stored by pointer, not copied, so they must outlive the header. If
  // vekDeallocate is to release them, they must come from ownMalloc, because it uses ownFree.
  image->roi = roi;
  image->maskImage = maskImage;
  image->userData = userData;
  image->tileInfo = tileInfo;
  image->widthStep = widthStep;
  image->dataSize = dataSize;
  vekSetBorderMode(image, VEK_BORDER_CONSTANT, 15, 0);
  return image;
}

// Without doFill the pixels are left uninitialized. The fill value is cut to the sample's low
// bits, not clamped: 300 in an 8-bit image becomes 44, repeated as 0x2C2C2C2C.
void vekAllocateImage(VekImage *image, int doFill, int fillValue) {
  if (!ownAllocatePixels(image, "vekAllocateImage", false) || doFill == 0)
    return;
  ownFillWords(image->imageData, image->dataSize,
               ownWidenPattern(image->depth, fillValue));
}

void vekAllocateImageFP(VekImage *image, int doFill, float fillValue) {
  if (!ownAllocatePixels(image, "vekAllocateImageFP", true) || doFill == 0)
    return;
  uint32_t pattern;
  // Copies the bits unchanged instead of converting the number, so 1.0f becomes 0x3F800000.
  std::memcpy(&pattern, &fillValue, sizeof pattern);
  ownFillWords(image->imageData, image->dataSize, pattern);
}

// Frees just the parts named in flags. Each pointer is cleared after its release, so a second call
// on a kept header does not free it again.
void vekDeallocate(VekImage *image, int flags) {
  if (image == nullptr) return;
  if ((flags & VEK_IMAGE_ROI) != 0 && image->roi != nullptr) {
    ownFree(image->roi);
    image->roi = nullptr;
  }
  if ((flags & VEK_IMAGE_MASK) != 0 && image->maskImage != nullptr) {
    // The flags leave out VEK_IMAGE_MASK, so the recursion stops after one level.
    vekDeallocate(image->maskImage, VEK_IMAGE_HEADER | VEK_IMAGE_DATA |
                                        VEK_IMAGE_ROI | VEK_IMAGE_TILE);
    image->maskImage = nullptr;
  }
  if ((flags & VEK_IMAGE_TILE) != 0 && image->tileInfo != nullptr) {
    ownFree(image->tileInfo);
    image->tileInfo = nullptr;
  }
  // Tests dataBlock rather than imageData, so pixels that the caller supplied through imageData
  // alone are left to the caller.
  if ((flags & VEK_IMAGE_DATA) != 0 && image->dataBlock != nullptr) {
    std::free(image->dataBlock);
    image->dataBlock = nullptr;
    image->imageData = nullptr;
  }
  // Must come last, since every step above reads the header.
  if ((flags & VEK_IMAGE_HEADER) != 0) ownFree(image);
}

// Attached pixels and records stay allocated, so the caller needs its own pointers to them.
void vekDeallocateHeader(VekImage *image) {
  vekDeallocate(image, VEK_IMAGE_HEADER);
}

// Stores the values unchecked; ownCheckRoi judges them when the image is validated.
void vekSetROI(VekROI *roi, int coi, int xOffset, int yOffset, int width,
               int height) {
  if (roi == nullptr) return;
  *roi = VekROI{coi, xOffset, yOffset, width, height};
}

// Returns null when memory runs out; the record is released with ownFree or through vekDeallocate
// with VEK_IMAGE_ROI.
VekROI *ownCreateROI(int coi, int xOffset, int yOffset, int width, int height) {
  auto *roi = static_cast<VekROI *>(ownMalloc(sizeof(VekROI)));
  if (roi != nullptr) *roi = VekROI{coi, xOffset, yOffset, width, height};
  return roi;
}

void *ownMalloc(int size) {
  if (size <= 0) return nullptr;
  // Room for the alignment shift plus the saved pointer. With 8-byte pointers the slack is 40: a
  // raw address of 4112 gives 4151, masked down to 4128, which leaves 16 bytes in front of the
  // block.
  constexpr size_t kSlack = 32 + sizeof(void *);
  void *raw = std::malloc(static_cast<size_t>(size) + kSlack);
  if (raw == nullptr) return nullptr;
  const uintptr_t start =
      (reinterpret_cast<uintptr_t>(raw) + kSlack - 1) & ~uintptr_t{31};
  auto *block = reinterpret_cast<void **>(start);
  // The word just before the block keeps the raw address, which ownFree needs.
  block[-1] = raw;
  return block;
}

void *ownMallocWords(int count) {
  // The bound is tested before multiplying, so 4 * count cannot overflow an int.
  if (count <= 0 || count > INT_MAX / 4) return nullptr;
  return ownMalloc(4 * count);
}

// Accepts only null or blocks from ownMalloc and ownMallocWords; for other pointers the word in
// front is not an address to free. Pixel blocks therefore go to std::free instead.
void ownFree(void *block) {
  if (block == nullptr) return;
  std::free(static_cast<void **>(block)[-1]);
}
