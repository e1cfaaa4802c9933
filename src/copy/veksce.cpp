// vekCopy and vekSet: copying one image's region into another's and filling
// a region with a value, under masks and across tiles.
#include "access/owntiles.h"
#include "copy/owncopy.h"
#include "copy/ownkernels.h"

namespace {

constexpr char kReportFile[] = "veksce";
constexpr char kCopyName[] = "vekCopy";
constexpr char kSetName[] = "vekSet";

constexpr int kAllReleaseFlags = VEK_IMAGE_HEADER | VEK_IMAGE_DATA |
                                 VEK_IMAGE_ROI | VEK_IMAGE_TILE |
                                 VEK_IMAGE_MASK;

// The part of a mask that governs a piece, made the written piece's mask.
void maskPiece(const VekImage *mask, const VekPiece &p, VekOpenPiece *open,
               VekPieceView *view) {
  if (mask == nullptr) return;
  ownViewPieceRegion(mask, 0, &p, view);
  open->written.header.maskImage = &view->header;
}

// Fill of a 1-bit image under its mask through the logical operations: OR
// with the mask sets the bits, AND with the inverted mask clears them.
void fillBitsUnderMask(VekImage *image, int value) {
  VekImage *mask = image->maskImage;
  image->maskImage = nullptr;
  if (value != 0) {
    vekOr(image, mask, image);
  } else {
    vekXorS(mask, mask, 1);
    vekAnd(image, mask, image);
    vekXorS(mask, mask, 1);
  }
  image->maskImage = mask;
  if (ownGetStatus() < 0) VEK_REPORT(VEK_STS_BACKTRACE, kSetName, "");
}

void fillTiles(VekImage *image, int value, int width, int height) {
  VekPieceGrid grid;
  ownImagePieceGrid(image, width, height, VekPieceOrder::kRows, &grid);
  const VekPieceWalk walk = {&grid, image, nullptr, false, {}};
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    VekOpenPiece open{};
    if (!ownOpenWritten(&walk, &p, &open)) {
      VEK_REPORT(VEK_STS_ERROR, kSetName, "Error get tile to write");
      return;
    }
    VekPieceView mask;
    maskPiece(image->maskImage, p, &open, &mask);
    vekSet(&open.written.header, value);
    ownClosePiece(&open);
  }
}

void fillRect(VekImage *image, int value, int width, int height) {
  const bool planar = image->dataOrder == VEK_DATA_ORDER_PLANE;
  const VekImage *mask = image->maskImage;
  VekKernelJob job{};
  int channels = 0;
  if (!ownGetSpan(image, planar, &job.dst, &channels)) return;
  if (mask != nullptr && !ownGetMaskSpan(mask, &job.mask)) return;
  job.srcA = job.dst;
  job.srcB = job.dst;
  job.width = width;
  job.height = height;
  job.value = ownWidenPattern(image->depth, value);
  ownRunSampleKernel(VekSampleOp::kFill, image->depth, mask != nullptr, planar,
                     channels, &job);
}

// The mask a copy works under: none, one of the images' masks, or a new
// image holding the AND of two different masks (*made is then set). false
// when the copy has nothing to do or failed (and was reported).
bool chooseCopyMask(VekImage *srcImage, VekImage *dstImage, VekImage **mask,
                    VekImage **made) {
  VekImage *srcMask = srcImage->maskImage;
  VekImage *dstMask = dstImage->maskImage;
  *made = nullptr;
  *mask = dstMask != nullptr ? dstMask : srcMask;
  if (srcMask == nullptr || dstMask == nullptr || srcMask == dstMask) {
    return true;
  }
  int width = 0;
  int height = 0;
  if (ownGetCommonRoiSize2(srcMask, dstMask, 1, &width, &height) == 0) {
    return false;
  }
  VekImage *combined = vekCreateImageHeader(
      1, 0, VEK_DEPTH_1U, "GRAY", "G   ", VEK_DATA_ORDER_PLANE, srcMask->origin,
      VEK_ALIGN_4BYTES, width, height, nullptr, nullptr, nullptr, nullptr);
  if (combined == nullptr) {
    VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
    return false;
  }
  vekAllocateImage(combined, 1, 0);
  if (ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
    vekDeallocate(combined, VEK_IMAGE_HEADER);
    return false;
  }
  // A mask is read as it is: its own mask plays no part, so every bit of the
  // combined mask is written.
  VekImage *srcMaskMask = srcMask->maskImage;
  VekImage *dstMaskMask = dstMask->maskImage;
  srcMask->maskImage = nullptr;
  dstMask->maskImage = nullptr;
  vekAnd(srcMask, dstMask, combined);
  dstMask->maskImage = dstMaskMask;
  srcMask->maskImage = srcMaskMask;
  if (ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
    vekDeallocate(combined, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
    return false;
  }
  *mask = combined;
  *made = combined;
  return true;
}

// destination = (destination AND NOT mask) OR (source AND mask), through the
// fill and the logical operations on a copy T of the mask's rectangle.
void copyBitsUnderMask(VekImage *srcImage, VekImage *dstImage, VekImage *mask,
                       int width, int height) {
  VekImage *t = vekCreateImageHeader(
      1, 0, VEK_DEPTH_1U, "GRAY", "G", mask->dataOrder, mask->origin,
      mask->dataAlign, width, height, nullptr, nullptr, nullptr, nullptr);
  if (t == nullptr) {
    VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
    return;
  }
  // Zeroed, so that no byte of T is ever undefined, its row padding included.
  vekAllocateImage(t, 1, 0);
  if (ownGetStatus() < 0) {
    vekDeallocate(t, VEK_IMAGE_HEADER);
    return;
  }
  VekImage *maskOwnMask = mask->maskImage;
  mask->maskImage = nullptr;
  vekCopy(mask, t);
  mask->maskImage = maskOwnMask;

  VekImage *srcMask = srcImage->maskImage;
  VekImage *dstMask = dstImage->maskImage;
  dstImage->maskImage = t;
  vekSet(dstImage, 0);
  dstImage->maskImage = nullptr;
  srcImage->maskImage = nullptr;
  vekAnd(srcImage, t, t);
  vekOr(dstImage, t, dstImage);
  vekDeallocate(t, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  srcImage->maskImage = srcMask;
  dstImage->maskImage = dstMask;
  if (ownGetStatus() < 0) VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
}

// Opens a piece of a tiled copy, its destination first. false when the copy
// ends (reported); nothing is then held.
bool openCopyPiece(const VekPieceWalk *walk, const VekPiece &p,
                   VekOpenPiece *open) {
  if (!ownOpenWritten(walk, &p, open)) {
    VEK_REPORT(VEK_STS_ERROR, kCopyName, "Error get tile to write");
    return false;
  }
  // A fetched source piece also fails when the fetch left a fault behind.
  if (ownOpenRead(walk, &p, open) && !(walk->bordered && ownGetStatus() < 0)) {
    return true;
  }
  ownClosePiece(open);
  // A fetch that failed on a missing tile stores no fault of its own; the
  // copy reports it, so that the stored status does not read as success.
  if (walk->bordered && ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
  } else {
    VEK_REPORT(VEK_STS_ERROR, kCopyName, "Error get tile to read");
  }
  return false;
}

// Copies piece by piece along the tiles of the tiled image (the destination
// if it is tiled), each piece through vekCopy on piece headers: into a tiled
// destination from an untiled source's region or from a tiled source's
// fetch, or out of a tiled source's tiles into an untiled destination. A
// tile got is always released; a failed piece ends the copy.
void copyTiles(VekImage *srcImage, VekImage *dstImage, const VekImage *mask,
               int width, int height) {
  const bool dstTiled = ownIsTiled(dstImage);
  VekPieceGrid grid;
  ownImagePieceGrid(dstTiled ? dstImage : srcImage, width, height,
                    VekPieceOrder::kRows, &grid);
  const VekPieceWalk walk = {
      &grid, dstImage, srcImage, dstTiled && ownIsTiled(srcImage), {}};
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    VekOpenPiece open{};
    if (!openCopyPiece(&walk, p, &open)) return;
    VekPieceView maskView;
    maskPiece(mask, p, &open, &maskView);
    vekCopy(&open.read.header, &open.written.header);
    ownClosePiece(&open);
    if (ownGetStatus() < 0) {
      VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
      return;
    }
  }
}

void copyRect(VekImage *srcImage, VekImage *dstImage, const VekImage *mask,
              int width, int height) {
  const bool planar = srcImage->dataOrder == VEK_DATA_ORDER_PLANE;
  VekKernelJob job{};
  int srcChannels = 0;
  int dstChannels = 0;
  if (!ownGetSpan(srcImage, planar, &job.srcA, &srcChannels) ||
      !ownGetSpan(dstImage, planar, &job.dst, &dstChannels) ||
      (mask != nullptr && !ownGetMaskSpan(mask, &job.mask))) {
    return;
  }
  if (srcChannels != dstChannels) {
    VEK_REPORT(VEK_STS_BAD_ARG, kCopyName,
               "Number of processed channels of srcImage != Number of "
               "processed channels of dstImage");
    return;
  }
  job.srcB = job.srcA;
  job.width = width;
  job.height = height;
  ownRunSampleKernel(VekSampleOp::kCopy, dstImage->depth, mask != nullptr,
                     planar, dstChannels, &job);
}

void copyUnderMask(VekImage *srcImage, VekImage *dstImage, VekImage *mask) {
  int width = 0;
  int height = 0;
  if (ownGetCommonRoiSize3(srcImage, dstImage, mask, 1, &width, &height) == 0) {
    return;
  }
  if (mask != nullptr && dstImage->depth == VEK_DEPTH_1U) {
    copyBitsUnderMask(srcImage, dstImage, mask, width, height);
  } else if (ownIsTiled(srcImage) || ownIsTiled(dstImage)) {
    copyTiles(srcImage, dstImage, mask, width, height);
  } else {
    copyRect(srcImage, dstImage, mask, width, height);
  }
}

}  // namespace

void vekSet(VekImage *image, int fillValue) {
  if (ownCheckImageHeader(image) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kSetName, "Incorrect Image");
    return;
  }
  if (!ownTileFitsView(image)) {
    VEK_REPORT(VEK_BAD_IMAGE_SIZE, kSetName, VEK_TILE_TOO_LARGE);
    return;
  }
  if (image->depth == VEK_DEPTH_32F) {
    VEK_REPORT(VEK_BAD_DEPTH, kSetName,
               "You should use vekSetFP for this image");
    return;
  }
  const int value = ownClampToDepth(image->depth, fillValue);
  int width = 0;
  int height = 0;
  if (ownGetCommonRoiSize2(image, image->maskImage, 1, &width, &height) == 0) {
    return;
  }
  if (image->maskImage != nullptr && image->depth == VEK_DEPTH_1U) {
    fillBitsUnderMask(image, value);
  } else if (ownIsTiled(image)) {
    fillTiles(image, value, width, height);
  } else {
    fillRect(image, value, width, height);
  }
}

void vekCopy(VekImage *srcImage, VekImage *dstImage) {
  if (ownCheckImageHeader(srcImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kCopyName, "Incorrect Image");
    return;
  }
  if (ownCheckImageHeader(dstImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kCopyName, "Incorrect Image");
    return;
  }
  if (!ownTileFitsView(srcImage) || !ownTileFitsView(dstImage)) {
    VEK_REPORT(VEK_BAD_IMAGE_SIZE, kCopyName, VEK_TILE_TOO_LARGE);
    return;
  }
  if (srcImage->depth != dstImage->depth) {
    VEK_REPORT(VEK_STS_BAD_ARG, kCopyName,
               "srcImage->depth != dstImage->depth");
  }
  if (srcImage->origin != dstImage->origin) {
    VEK_REPORT(VEK_STS_BAD_ARG, kCopyName,
               "srcImage->origin != dstImage->origin");
  }
  if (srcImage->depth != VEK_DEPTH_1U &&
      (srcImage->nChannels != 1 || dstImage->nChannels != 1) &&
      srcImage->dataOrder != dstImage->dataOrder) {
    VEK_REPORT(VEK_STS_BAD_ARG, kCopyName,
               "srcImage->dataOrder != dstImage->dataOrder");
  }
  if (ownGetStatus() < 0) return;
  if (srcImage == dstImage) return;
  VekImage *mask = nullptr;
  VekImage *made = nullptr;
  if (!chooseCopyMask(srcImage, dstImage, &mask, &made)) return;
  copyUnderMask(srcImage, dstImage, mask);
  if (made != nullptr) vekDeallocate(made, kAllReleaseFlags);
}
