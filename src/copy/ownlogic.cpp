// The shared structure of the logical operations. Nothing here reports: the
// faults go back to the operation, which reports them under its own name.
#include "copy/ownlogic.h"

#include <algorithm>
#include <climits>

#include "access/owntiles.h"

namespace {

constexpr int kMaxImages = 3;

enum VekMaskCode {
  kMaskReady = 0,  // no mask, or one of the images' own masks
  kMaskMade = 1,   // a combined mask to release
  kMaskNoMemory = 2,
  kMaskNothingToDo = 3  // the masks have no common region
};

constexpr VekLogicFault kNoFault = {0, nullptr};

// What distinguishes the three operations.
struct VekLogicTraits {
  VekSampleOp op;
  int sources;
  const char *depthContexts[2];
  const char *orderContexts[2];
  const char *channelContexts[2];
  const char *tileContexts[3];  // the sources', then the destination's
  bool wholeBufferOnPieces;     // the whole-buffer path also on tile pieces
};

// The two-source operations share their context texts.
constexpr VekLogicTraits twoSourceTraits(VekSampleOp op) {
  return {op,
          2,
          {"(srcImageA->depth != dstImage->depth)",
           "(srcImageB->depth != dstImage->depth)"},
          {"(srcImageA->dataOrder != dstImage->dataOrder)",
           "(srcImageB->dataOrder != dstImage->dataOrder)"},
          {"(nChSrcA != nChDst)", "(nChSrcB != nChDst)"},
          {"(srcImageA->tileInfo->tileData == 0)",
           "(srcImageB->tileInfo->tileData == 0)",
           "(dstImage->tileInfo->tileData == 0)"},
          true};
}

// Indexed by VekLogicOp.
constexpr VekLogicTraits kLogicTraits[] = {
    twoSourceTraits(VekSampleOp::kAnd),
    twoSourceTraits(VekSampleOp::kOr),
    {VekSampleOp::kXor,
     1,
     {"(srcImage->depth != dstImage->depth)", nullptr},
     {"(srcImage->dataOrder != dstImage->dataOrder)", nullptr},
     {"(nChSrc != nChDst)", nullptr},
     {"(srcImage->tileInfo->tileData == 0)",
      "(dstImage->tileInfo->tileData == 0)", nullptr},
     false}};

VekLogicFault checkAgreement(const VekLogicTraits &traits,
                             VekImage *const *images) {
  const VekImage *dst = images[traits.sources];
  for (int i = 0; i < traits.sources; ++i) {
    if (images[i]->depth != dst->depth) {
      return {VEK_STS_BAD_ARG, traits.depthContexts[i]};
    }
  }
  if (dst->depth != VEK_DEPTH_1U) {
    for (int i = 0; i < traits.sources; ++i) {
      if (images[i]->dataOrder != dst->dataOrder) {
        return {VEK_STS_BAD_ARG, traits.orderContexts[i]};
      }
    }
  }
  for (int i = 0; i < traits.sources; ++i) {
    if (ownProcessedChannels(images[i]) != ownProcessedChannels(dst)) {
      return {VEK_STS_BAD_ARG, traits.channelContexts[i]};
    }
  }
  return kNoFault;
}

// The AND of several masks, each read from its own region, into a new 1-bit
// image without a region.
VekMaskCode makeCombinedMask(const VekImage *const *masks, int count,
                             VekImage *combined) {
  int width = 0;
  int height = 0;
  const VekImage *third = count > 2 ? masks[2] : nullptr;
  if (ownGetCommonRoiSize3(masks[0], masks[1], third, 1, &width, &height) ==
          0 ||
      width <= 0 || height <= 0) {
    return kMaskNothingToDo;
  }
  const int rowStep =
      ownRowBytes(VEK_DATA_ORDER_PLANE, VEK_DEPTH_1U, 8, 1, width);
  const int64_t size = int64_t{rowStep} * height;
  char *pixels = size <= INT_MAX
                     ? static_cast<char *>(ownMalloc(static_cast<int>(size)))
                     : nullptr;
  if (pixels == nullptr) return kMaskNoMemory;
  *combined = VekImage{};
  combined->headerSize = kVekHeaderSize;
  combined->nChannels = 1;
  combined->depth = VEK_DEPTH_1U;
  std::copy_n("GRAY", 4, combined->colorModel);
  std::copy_n("G\0\0", 4, combined->channelSeq);
  combined->dataOrder = VEK_DATA_ORDER_PLANE;
  combined->origin = masks[0]->origin;
  combined->dataAlign = 8;
  combined->width = width;
  combined->height = height;
  combined->dataSize = static_cast<int>(size);
  combined->imageData = pixels;
  combined->widthStep = rowStep;

  VekKernelJob job{};
  job.dst = {pixels, rowStep, 0, 1, 0};
  job.width = width;
  job.height = height;
  job.planes = 1;
  job.group = 1;
  const VekKernel andBits =
      ownSampleKernel(kSampleBits, false, VekSampleOp::kAnd);
  ownGetMaskSpan(masks[0], &job.srcA);
  for (int i = 1; i < count; ++i) {
    ownGetMaskSpan(masks[i], &job.srcB);
    andBits(job);
    job.srcA = job.dst;
  }
  return kMaskMade;
}

// The mask the operation works under: none, an image's own, or the AND of
// the different masks present.
VekMaskCode combineMasks(VekImage *const *images, int count, VekImage *combined,
                         const VekImage **mask) {
  const VekImage *masks[kMaxImages];
  int found = 0;
  for (int i = 0; i < count; ++i) {
    const VekImage *m = images[i]->maskImage;
    if (m != nullptr && std::find(masks, masks + found, m) == masks + found) {
      masks[found++] = m;
    }
  }
  *mask = found > 0 ? masks[0] : nullptr;
  if (found < 2) return kMaskReady;
  const VekMaskCode code = makeCombinedMask(masks, found, combined);
  if (code == kMaskMade) *mask = combined;
  return code;
}

// Whether every byte of the buffer holds pixel bits: rows without padding or
// unused bits at their end, and nothing past the last row. Only then may a
// run over the whole buffer stand for the rectangle.
bool fillsBufferExactly(const VekImage *image) {
  int64_t rowBits = int64_t{ownDepthBits(image->depth)} * image->width;
  if (image->dataOrder == VEK_DATA_ORDER_PIXEL) rowBits *= image->nChannels;
  return rowBits == int64_t{image->widthStep} * 8 &&
         image->dataSize == ownDataSizeWide(image->dataOrder, image->widthStep,
                                            image->height, image->nChannels);
}

bool coversWholeBuffer(const VekImage *image, const VekImage *dst) {
  if (image->alphaChannel != 0 || !fillsBufferExactly(image) ||
      image->width != dst->width || image->height != dst->height ||
      image->dataAlign != dst->dataAlign || image->dataSize != dst->dataSize) {
    return false;
  }
  const VekROI *roi = image->roi;
  return roi == nullptr ||
         (roi->xOffset == 0 && roi->yOffset == 0 &&
          roi->width == image->width && roi->height == image->height &&
          image->nChannels == 1 && roi->coi > 0);
}

// Like images without row padding: the operation runs over the whole pixel
// buffers as one run.
bool tryWholeBuffer(VekSampleOp op, VekImage *const *images, int count,
                    uint32_t value) {
  const VekImage *dst = images[count - 1];
  for (int i = 0; i < count; ++i) {
    if (!coversWholeBuffer(images[i], dst)) return false;
  }
  const VekSampleClass sampleClass =
      std::max(ownSampleClass(dst->depth), kSampleBytes);
  const int sampleBytes = std::max(ownBytesPerSample(dst->depth), 1);
  VekKernelJob job{};
  job.dst = {dst->imageData, 0, 0, 1, 0};
  job.srcA = {images[0]->imageData, 0, 0, 1, 0};
  job.srcB = {images[count > 2 ? 1 : 0]->imageData, 0, 0, 1, 0};
  job.width = dst->dataSize / sampleBytes;
  job.height = 1;
  job.planes = 1;
  job.group = 1;
  job.value = value;
  ownSampleKernel(sampleClass, false, op)(job);
  return true;
}

// The common size of the images' regions and the mask's, cut to the images.
bool workingSize(VekImage *const *images, int count, const VekImage *mask,
                 int *width, int *height) {
  const VekImage *second = count > 2 ? images[1] : nullptr;
  if (ownGetCommonRoiSize3(images[0], images[count - 1], second, 1, width,
                           height) == 0) {
    return false;
  }
  if (mask == nullptr) return true;
  int maskWidth = 0;
  int maskHeight = 0;
  if (ownGetRoiSize(mask, 1, &maskWidth, &maskHeight) == 0) return false;
  *width = std::min(*width, maskWidth);
  *height = std::min(*height, maskHeight);
  return true;
}

// Runs the kernel row by row over width x height pixels of untiled images
// (whole images or tile pieces).
void runLogicRows(VekSampleOp op, VekImage *const *images, int count,
                  const VekImage *mask, uint32_t value, int width, int height) {
  const VekImage *dst = images[count - 1];
  const VekImage *second = count > 2 ? images[1] : nullptr;
  const bool planar =
      dst->dataOrder == VEK_DATA_ORDER_PLANE && dst->depth != VEK_DEPTH_1U;
  VekKernelJob job{};
  int channels = 0;
  int sourceChannels = 0;
  if (!ownGetSpan(dst, planar, &job.dst, &channels) ||
      !ownGetSpan(images[0], planar, &job.srcA, &sourceChannels)) {
    return;
  }
  job.srcB = job.srcA;
  if (second != nullptr &&
      !ownGetSpan(second, planar, &job.srcB, &sourceChannels)) {
    return;
  }
  if (mask != nullptr && !ownGetMaskSpan(mask, &job.mask)) return;
  job.width = width;
  job.height = height;
  job.value = value;
  ownRunSampleKernel(op, dst->depth, mask != nullptr, planar, channels, &job);
}

// Runs the operation on untiled images: as one run over the whole buffers
// when there is no mask and they are laid out for it, else row by row.
void runLogicUntiled(VekSampleOp op, VekImage *const *images, int count,
                     const VekImage *mask, uint32_t value) {
  int width = 0;
  int height = 0;
  if (!workingSize(images, count, mask, &width, &height)) return;
  if (mask == nullptr && tryWholeBuffer(op, images, count, value)) return;
  runLogicRows(op, images, count, mask, value, width, height);
}

// The tile walk over all images of an operation: the images that own a
// piece (a source that is the destination uses the destination's piece, and
// a source given twice one piece, so that no image is fetched twice), each
// holding its tile across the pieces that lie in it; pieces[i] is the piece
// header image i is read or written through.
struct VekTileWalk {
  int count;
  int owner[kMaxImages];  // the image whose piece image i uses
  VekHeldTile held[kMaxImages];
  VekImage *pieces[kMaxImages];
  const VekImage *mask;
  VekPieceView maskView;
  VekPieceGrid grid;
};

// The pieces follow the tiles of every tiled image, row by row.
void setUpWalk(VekImage *const *images, int count, const VekImage *mask,
               int width, int height, VekTileWalk *walk) {
  const int dstIndex = count - 1;
  walk->count = count;
  walk->mask = mask;
  ownStartPieceGrid(&walk->grid, width, height, VekPieceOrder::kRows);
  for (int i = 0; i < count; ++i) {
    walk->owner[i] =
        images[i] == images[dstIndex]
            ? dstIndex
            : static_cast<int>(std::find(images, images + i, images[i]) -
                               images);
    if (walk->owner[i] != i) continue;
    const int mode =
        i == dstIndex ? VEK_GET_TILE_TO_WRITE : VEK_GET_TILE_TO_READ;
    ownHoldImage(&walk->held[i], images[i], mode, &walk->grid);
  }
  for (int i = 0; i < count; ++i) {
    walk->pieces[i] = &walk->held[walk->owner[i]].view.header;
  }
}

void releaseTiles(VekTileWalk *walk) {
  for (int i = walk->count - 1; i >= 0; --i) {
    if (walk->owner[i] == i) ownDropHeld(&walk->held[i]);
  }
}

// Views every image's part of the piece, getting the tiles it lies in; the
// index of an image whose tile came back null, or -1.
int placePiece(VekTileWalk *walk, const VekPiece &p) {
  for (int i = 0; i < walk->count; ++i) {
    if (walk->owner[i] != i) continue;
    if (!ownViewHeld(&walk->held[i], &walk->grid, &p)) return i;
  }
  if (walk->mask != nullptr) {
    ownViewPieceRegion(walk->mask, 0, &p, &walk->maskView);
  }
  return -1;
}

// Walks the rectangle in bands of rows and, within a band, runs of columns,
// each piece inside one tile of every tiled image, and runs the kernel on
// every piece. Each band gets its tiles from the left and releases the last
// ones at its end; a null tile ends the walk with every held tile released.
VekLogicFault walkTiles(const VekLogicTraits &traits, VekImage *const *images,
                        const VekImage *mask, uint32_t value, int width,
                        int height) {
  VekTileWalk walk;
  setUpWalk(images, traits.sources + 1, mask, width, height, &walk);
  const VekImage *maskPiece = mask != nullptr ? &walk.maskView.header : nullptr;
  VekPiece p{};
  int pieceWidth = 0;
  int pieceHeight = 0;
  while (ownNextPiece(&walk.grid, &p)) {
    const int failed = placePiece(&walk, p);
    if (failed >= 0) {
      releaseTiles(&walk);
      return {VEK_STS_BAD_ARG, traits.tileContexts[failed]};
    }
    if (traits.wholeBufferOnPieces) {
      runLogicUntiled(traits.op, walk.pieces, walk.count, maskPiece, value);
    } else if (workingSize(walk.pieces, walk.count, maskPiece, &pieceWidth,
                           &pieceHeight)) {
      runLogicRows(traits.op, walk.pieces, walk.count, maskPiece, value,
                   pieceWidth, pieceHeight);
    }
    if (p.x + p.width == width) releaseTiles(&walk);
  }
  return kNoFault;
}

}  // namespace

VekLogicFault ownRunLogic(VekLogicOp op, VekImage *const *images, int value) {
  const VekLogicTraits &traits = kLogicTraits[static_cast<int>(op)];
  const int count = traits.sources + 1;
  if (!std::all_of(images, images + count, ownTileFitsView)) {
    return {VEK_BAD_IMAGE_SIZE, VEK_TILE_TOO_LARGE};
  }
  const VekLogicFault disagreement = checkAgreement(traits, images);
  if (disagreement.status != 0) return disagreement;
  VekImage combined;
  const VekImage *mask = nullptr;
  const VekMaskCode code = combineMasks(images, count, &combined, &mask);
  if (code == kMaskNothingToDo) return kNoFault;
  if (code == kMaskNoMemory) return {VEK_STS_NO_MEM, "Out of memory"};

  VekLogicFault fault = kNoFault;
  const VekImage *dst = images[count - 1];
  const uint32_t widened = ownWidenPattern(dst->depth, value);
  if (dst->depth == VEK_DEPTH_32F) {
    fault = {VEK_STS_BAD_ARG, "This function does not support depth 32F"};
  } else if (std::none_of(images, images + count, ownIsTiled)) {
    runLogicUntiled(traits.op, images, count, mask, widened);
  } else {
    int width = 0;
    int height = 0;
    if (workingSize(images, count, mask, &width, &height)) {
      fault = walkTiles(traits, images, mask, widened, width, height);
    }
  }
  if (code == kMaskMade) ownFree(combined.imageData);
  return fault;
}
