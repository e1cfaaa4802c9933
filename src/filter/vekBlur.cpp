// The box blur: argument checks, the working rectangle and mask, and the four
// ways of running the kernels: untiled, tiled source, tiled destination and
// in place on a tiled image.
#include <cfenv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "access/ownrect.h"
#include "copy/owncopy.h"
#include "filter/ownblur.h"
#include "vek.h"

namespace {
constexpr char kReportFile[] = "vekBlur";
constexpr char kFuncName[] = "vekBlur";
constexpr char kAllocationFailure[] = "Allocation failure";

// The part of an image that the blur works on.
struct OwnBlurRoi {
  int x;  // left column and top row
  int y;
  int width;  // cut at the image's right and bottom edges
  int height;
  int firstChannel;  // 1-based channel range
  int lastChannel;
};

// Everything a way of running needs.
struct OwnBlurJob {
  VekImage *src;
  VekImage *dst;
  const VekImage *mask;  // the working mask, width x height, or null
  OwnBlurKernel kernel;
  int sx;  // origins of the source and destination regions
  int sy;
  int dx;
  int dy;
  int width;
  int height;
  int nCols;
  int nRows;
  int anchorX;
  int anchorY;
  float inv;
};

// The source buffer and mask block of one block, as the kernel reads them.
struct OwnBlurInput {
  VekImage src;
  VekROI srcRoi;
  VekImage mask;
  const VekImage *maskUsed;
  char *srcBuffer;
  char *maskBuffer;
};

int ownCoiOf(const VekImage *image) { return image->roi ? image->roi->coi : 0; }

int ownPlanesOf(const VekImage *image) {
  return image->dataOrder == VEK_DATA_ORDER_PLANE ? image->nChannels : 1;
}

// The region, cut to the image, and the channels of an image; 0 when its
// alpha channel is not the last of several channels (looked at only without
// a COI).
int ownGetBlurRoi(const VekImage *image, OwnBlurRoi *roi) {
  const VekROI *r = image->roi;
  roi->x = r ? r->xOffset : 0;
  roi->y = r ? r->yOffset : 0;
  roi->width = r ? r->width : image->width;
  roi->height = r ? r->height : image->height;
  if (roi->x + int64_t{roi->width} > image->width) {
    roi->width = image->width - roi->x;
  }
  if (roi->y + int64_t{roi->height} > image->height) {
    roi->height = image->height - roi->y;
  }
  const int coi = ownCoiOf(image);
  if (coi > 0) {
    roi->firstChannel = roi->lastChannel = coi;
    return 1;
  }
  const int alpha = image->alphaChannel;
  if (alpha != 0 && (alpha != image->nChannels || image->nChannels == 1)) {
    return 0;
  }
  roi->firstChannel = 1;
  roi->lastChannel = alpha != 0 ? image->nChannels - 1 : image->nChannels;
  return 1;
}

int ownMin(int a, int b) { return a < b ? a : b; }

// Reduces width and height to a mask's region; 0 on a bad alpha channel.
int ownFitToMask(const VekImage *mask, int *width, int *height) {
  OwnBlurRoi roi;
  if (!ownGetBlurRoi(mask, &roi)) return 0;
  *width = ownMin(*width, roi.width);
  *height = ownMin(*height, roi.height);
  return 1;
}

// The single-precision reciprocal of the box area, computed in double
// precision and rounded to nearest whatever the caller's rounding mode.
float ownBlurReciprocal(int nCols, int nRows) {
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const float inv =
      static_cast<float>(1.0 / (static_cast<double>(nCols) * nRows));
  std::fesetround(saved);
  return inv;
}

// The working mask of width x height: the source's mask ANDed with the
// destination's, or whichever of them exists; it takes the data order,
// origin and alignment of the mask it is made from. Null with *failed 0 when
// neither image has a mask; null with *failed 1 after a report.
VekImage *ownMakeWorkingMask(const VekImage *src, const VekImage *dst,
                             int width, int height, int *failed) {
  *failed = 0;
  VekImage *from = src->maskImage ? src->maskImage : dst->maskImage;
  if (from == nullptr) return nullptr;
  *failed = 1;
  VekImage *mask = vekCreateImageHeader(
      1, 0, VEK_DEPTH_1U, "GRAY", "GRAY", from->dataOrder, from->origin,
      from->dataAlign, width, height, nullptr, nullptr, nullptr, nullptr);
  if (mask == nullptr) {
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return nullptr;
  }
  vekAllocateImage(mask, 0, 0);
  if (mask->imageData == nullptr) {
    vekDeallocate(mask, VEK_IMAGE_HEADER);
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return nullptr;
  }
  if (src->maskImage && dst->maskImage) {
    vekAnd(src->maskImage, dst->maskImage, mask);
  } else {
    vekCopy(from, mask);
  }
  if (ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, kFuncName, "");
    vekDeallocate(mask, VEK_IMAGE_HEADER | VEK_IMAGE_DATA | VEK_IMAGE_ROI);
    return nullptr;
  }
  *failed = 0;
  return mask;
}

// An untiled view of pixels in image's format: no ROI, mask or tiles.
VekImage ownPlainView(const VekImage *image, char *pixels, int width,
                      int height, int rowStep) {
  VekImage view = *image;
  view.roi = nullptr;
  view.maskImage = nullptr;
  view.tileInfo = nullptr;
  view.width = width;
  view.height = height;
  view.imageData = pixels;
  view.widthStep = rowStep;
  view.dataSize = static_cast<int>(
      ownDataSizeWide(image->dataOrder, rowStep, height, image->nChannels));
  view.dataBlock = nullptr;
  return view;
}

// Fetches the bordered source of the block (bx, by, w, h) of the working
// rectangle and its part of the working mask; 0 when a fetch fails.
int ownFetchBlurInput(const OwnBlurJob *job, int bx, int by, int w, int h,
                      OwnBlurInput *in) {
  in->srcBuffer = nullptr;
  in->maskBuffer = nullptr;
  in->maskUsed = job->mask;
  const int64_t fetchWidth = int64_t{job->nCols} + w;
  const int64_t fetchHeight = int64_t{job->nRows} + h;
  if (fetchWidth * fetchHeight > INT_MAX) return 0;
  int rowStep = 0;
  in->srcBuffer = ownGetBorderedRect(
      job->src, job->sx + bx - job->anchorX, job->sy + by - job->anchorY,
      static_cast<int>(fetchWidth), static_cast<int>(fetchHeight), &rowStep);
  if (in->srcBuffer == nullptr) return 0;
  in->src = ownPlainView(job->src, in->srcBuffer, static_cast<int>(fetchWidth),
                         static_cast<int>(fetchHeight), rowStep);
  in->srcRoi = {ownCoiOf(job->src), job->anchorX, job->anchorY, w, h};
  in->src.roi = &in->srcRoi;
  const bool wholeMask = w == job->width && h == job->height;
  if (job->mask == nullptr || wholeMask) return 1;
  in->maskBuffer = ownGetBorderedRect(job->mask, bx, by, w, h, &rowStep);
  if (in->maskBuffer == nullptr) return 0;
  in->mask = ownPlainView(job->mask, in->maskBuffer, w, h, rowStep);
  in->maskUsed = &in->mask;
  return 1;
}

void ownFreeBlurInput(OwnBlurInput *in) {
  ownFree(in->srcBuffer);
  ownFree(in->maskBuffer);
}

int ownRunBlurKernel(const OwnBlurJob *job, const OwnBlurInput *in,
                     VekImage *target, int w, int h) {
  return job->kernel(&in->src, target, in->maskUsed, w, h, job->nRows,
                     job->nCols, job->anchorX, job->anchorY, job->inv);
}

// Blurs block (bx, by, w, h) into target, whose ROI says where; 0 when memory
// or the source could not be had.
int ownBlurBlock(const OwnBlurJob *job, int bx, int by, int w, int h,
                 VekImage *target) {
  OwnBlurInput in;
  int ok = ownFetchBlurInput(job, bx, by, w, h, &in);
  if (ok) ok = ownRunBlurKernel(job, &in, target, w, h);
  ownFreeBlurInput(&in);
  return ok;
}

// The destination with a ROI at (x, y) of w x h carrying its COI.
VekImage ownTargetView(const VekImage *dst, VekROI *roi, int x, int y, int w,
                       int h) {
  VekImage view = *dst;
  *roi = {ownCoiOf(dst), x, y, w, h};
  view.roi = roi;
  view.maskImage = nullptr;
  return view;
}

// A tile of image, untiled, in image's format without an alpha channel.
VekImage ownTileView(const VekImage *image, char *pixels) {
  VekImage view = ownPlainView(image, pixels, image->tileInfo->width,
                               image->tileInfo->height, ownTileRowBytes(image));
  view.alphaChannel = 0;
  return view;
}

char *ownGetTile(VekImage *image, int xIndex, int yIndex, int mode) {
  image->tileInfo->callBack(image, xIndex, yIndex, mode);
  return image->tileInfo->tileData;
}

void ownReleaseTile(VekImage *image, int xIndex, int yIndex, char *pixels) {
  image->tileInfo->tileData = pixels;
  image->tileInfo->callBack(image, xIndex, yIndex, VEK_RELEASE_TILE);
}

// Way A: both images untiled, one fetch of the whole bordered source.
void ownBlurUntiled(const OwnBlurJob *job) {
  VekROI roi;
  VekImage target =
      ownTargetView(job->dst, &roi, job->dx, job->dy, job->width, job->height);
  if (!ownBlurBlock(job, 0, 0, job->width, job->height, &target)) {
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
  }
}

// Way B: tiled source, untiled destination; blocks along the source's tiles.
void ownBlurTiledSource(const OwnBlurJob *job) {
  const int tileWidth = job->src->tileInfo->width;
  const int tileHeight = job->src->tileInfo->height;
  for (int bx = 0; bx < job->width;) {
    const int ex = ownBlurBlockEnd(bx, job->sx, tileWidth, job->width);
    for (int by = 0; by < job->height;) {
      const int ey = ownBlurBlockEnd(by, job->sy, tileHeight, job->height);
      VekROI roi;
      VekImage target = ownTargetView(job->dst, &roi, job->dx + bx,
                                      job->dy + by, ex - bx, ey - by);
      if (!ownBlurBlock(job, bx, by, ex - bx, ey - by, &target)) {
        VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
        return;
      }
      by = ey;
    }
    bx = ex;
  }
}

// Way C: tiled destination, another source; each block is fetched, then its
// tile is got for writing, blurred into and released. A tile that cannot be
// had ends the blur; the blocks already written stay written.
void ownBlurTiledDestination(const OwnBlurJob *job) {
  VekImage *dst = job->dst;
  const int tileWidth = dst->tileInfo->width;
  const int tileHeight = dst->tileInfo->height;
  for (int bx = 0; bx < job->width;) {
    const int ex = ownBlurBlockEnd(bx, job->dx, tileWidth, job->width);
    const int tx = (job->dx + bx) / tileWidth;
    for (int by = 0; by < job->height;) {
      const int ey = ownBlurBlockEnd(by, job->dy, tileHeight, job->height);
      const int ty = (job->dy + by) / tileHeight;
      OwnBlurInput in;
      if (!ownFetchBlurInput(job, bx, by, ex - bx, ey - by, &in)) {
        ownFreeBlurInput(&in);
        VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
        return;
      }
      char *pixels = ownGetTile(dst, tx, ty, VEK_GET_TILE_TO_WRITE);
      if (pixels == nullptr) {
        ownFreeBlurInput(&in);
        VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to write");
        return;
      }
      VekImage tile = ownTileView(dst, pixels);
      VekROI roi = {ownCoiOf(dst), (job->dx + bx) % tileWidth,
                    (job->dy + by) % tileHeight, ex - bx, ey - by};
      tile.roi = &roi;
      const int ok = ownRunBlurKernel(job, &in, &tile, ex - bx, ey - by);
      ownReleaseTile(dst, tx, ty, pixels);
      ownFreeBlurInput(&in);
      if (!ok) {
        VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
        return;
      }
      by = ey;
    }
    bx = ex;
  }
}

// A saved tile of the in-place blur: the blurred copy of tile (tileX, tileY)
// waiting to be written back, or free when tile is -1.
struct OwnBlurSlot {
  char *pixels;
  int tile;  // index in the image's tile grid, row by row
  int tileX;
  int tileY;
};

// The ring of way D and what it needs to know.
struct OwnBlurRing {
  OwnBlurSlot *slots;
  int count;
  int *lastReader;  // per tile, the walk index of the last block reading it
  int tileBytes;
  int tilesX;
};

// The most slots pending at once when each block's tile waits until its last
// reader has fetched; scratch holds blocks + 1 ints.
int ownPeakPending(const OwnBlurBlocks *blocks, const int *lastReader,
                   int tilesX, int *scratch, int blockCount) {
  for (int k = 0; k <= blockCount; ++k) scratch[k] = 0;
  int block = 0;
  for (int bx = 0; bx < blocks->width;) {
    const int ex =
        ownBlurBlockEnd(bx, blocks->originX, blocks->tileWidth, blocks->width);
    for (int by = 0; by < blocks->height; ++block) {
      const int ey = ownBlurBlockEnd(by, blocks->originY, blocks->tileHeight,
                                     blocks->height);
      const int tile = (blocks->originY + by) / blocks->tileHeight * tilesX +
                       (blocks->originX + bx) / blocks->tileWidth;
      ++scratch[block];
      --scratch[lastReader[tile] + 1];
      by = ey;
    }
    bx = ex;
  }
  int peak = 0;
  int pending = 0;
  for (int k = 0; k < blockCount; ++k) {
    pending += scratch[k];
    if (pending > peak) peak = pending;
  }
  return peak;
}

int ownBlockCount(const OwnBlurBlocks *blocks) {
  int columns = 0;
  for (int bx = 0; bx < blocks->width; ++columns) {
    bx = ownBlurBlockEnd(bx, blocks->originX, blocks->tileWidth, blocks->width);
  }
  int rows = 0;
  for (int by = 0; by < blocks->height; ++rows) {
    by = ownBlurBlockEnd(by, blocks->originY, blocks->tileHeight,
                         blocks->height);
  }
  return columns * rows;
}

void ownFreeRing(OwnBlurRing *ring) {
  if (ring->slots) {
    for (int s = 0; s < ring->count; ++s) ownFree(ring->slots[s].pixels);
  }
  ownFree(ring->slots);
  ownFree(ring->lastReader);
}

// Plans the ring: which block reads which tile, and as many slots as are ever
// pending at once; 0 when memory cannot be had.
int ownMakeRing(const OwnBlurJob *job, const OwnBlurBlocks *blocks,
                OwnBlurRing *ring) {
  const VekImage *image = job->dst;
  *ring = {nullptr, 0, nullptr, 0, 0};
  ring->tilesX = (image->width - 1) / blocks->tileWidth + 1;
  const int64_t tiles =
      int64_t{ring->tilesX} * ((image->height - 1) / blocks->tileHeight + 1);
  const int64_t tileBytes =
      int64_t{ownTileRowBytes(image)} * blocks->tileHeight * ownPlanesOf(image);
  if (tiles > INT_MAX / 4 || tileBytes > INT_MAX) return 0;
  ring->tileBytes = static_cast<int>(tileBytes);
  ring->lastReader =
      static_cast<int *>(ownMallocWords(static_cast<int>(tiles)));
  if (ring->lastReader == nullptr ||
      !ownBlurLastReaders(image, blocks, job->nCols, job->nRows, job->anchorX,
                          job->anchorY, ring->lastReader)) {
    return 0;
  }
  const int blockCount = ownBlockCount(blocks);
  int *scratch = static_cast<int *>(ownMallocWords(blockCount + 1));
  if (scratch == nullptr) return 0;
  const int peak = ownPeakPending(blocks, ring->lastReader, ring->tilesX,
                                  scratch, blockCount);
  ownFree(scratch);
  ring->slots = static_cast<OwnBlurSlot *>(
      ownMalloc(static_cast<int>(peak * sizeof(OwnBlurSlot))));
  if (ring->slots == nullptr) return 0;
  for (; ring->count < peak; ++ring->count) {
    OwnBlurSlot &slot = ring->slots[ring->count];
    slot = {static_cast<char *>(ownMalloc(ring->tileBytes)), -1, 0, 0};
    if (slot.pixels == nullptr) return 0;
  }
  return 1;
}

// Writes a saved tile back; 0 when the tile cannot be had for writing.
int ownWriteBackSlot(VekImage *image, OwnBlurSlot *slot, int tileBytes) {
  char *pixels =
      ownGetTile(image, slot->tileX, slot->tileY, VEK_GET_TILE_TO_WRITE);
  if (pixels == nullptr) return 0;
  std::memcpy(pixels, slot->pixels, static_cast<size_t>(tileBytes));
  ownReleaseTile(image, slot->tileX, slot->tileY, pixels);
  slot->tile = -1;
  return 1;
}

// Writes back, in slot order, every pending slot whose tile no block after
// block `done` reads; 0 when a tile cannot be had.
int ownWriteBackFinished(VekImage *image, OwnBlurRing *ring, int done) {
  for (int s = 0; s < ring->count; ++s) {
    OwnBlurSlot *slot = &ring->slots[s];
    if (slot->tile >= 0 && ring->lastReader[slot->tile] <= done &&
        !ownWriteBackSlot(image, slot, ring->tileBytes)) {
      return 0;
    }
  }
  return 1;
}

OwnBlurSlot *ownFreeSlot(OwnBlurRing *ring) {
  for (int s = 0; s < ring->count; ++s) {
    if (ring->slots[s].tile < 0) return &ring->slots[s];
  }
  return nullptr;
}

// Way D, one block: saves its tile into a free slot, blurs into the slot and
// leaves the slot pending. Reports and returns 0 on a fault.
int ownBlurBlockInPlace(const OwnBlurJob *job, OwnBlurRing *ring, int bx,
                        int by, int w, int h) {
  VekImage *image = job->dst;
  const int tileWidth = image->tileInfo->width;
  const int tileHeight = image->tileInfo->height;
  OwnBlurSlot *slot = ownFreeSlot(ring);  // the ring is sized never to run out
  slot->tileX = (job->dx + bx) / tileWidth;
  slot->tileY = (job->dy + by) / tileHeight;
  char *pixels =
      ownGetTile(image, slot->tileX, slot->tileY, VEK_GET_TILE_TO_READ);
  if (pixels == nullptr) {
    VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to read");
    return 0;
  }
  std::memcpy(slot->pixels, pixels, static_cast<size_t>(ring->tileBytes));
  ownReleaseTile(image, slot->tileX, slot->tileY, pixels);
  VekImage tile = ownTileView(image, slot->pixels);
  VekROI roi = {ownCoiOf(image), (job->dx + bx) % tileWidth,
                (job->dy + by) % tileHeight, w, h};
  tile.roi = &roi;
  if (!ownBlurBlock(job, bx, by, w, h, &tile)) {
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return 0;
  }
  slot->tile = slot->tileY * ring->tilesX + slot->tileX;
  return 1;
}

// Way D: in place on a tiled image. Each block's result waits in a slot of
// the ring and is written back once no block still to come reads its tile,
// so every block reads the source as it was. On a fault the pending slots
// are not written back.
void ownBlurInPlace(const OwnBlurJob *job) {
  VekImage *image = job->dst;
  const OwnBlurBlocks blocks = {job->dx,
                                job->dy,
                                job->width,
                                job->height,
                                image->tileInfo->width,
                                image->tileInfo->height};
  OwnBlurRing ring;
  if (!ownMakeRing(job, &blocks, &ring)) {
    ownFreeRing(&ring);
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return;
  }
  int block = 0;
  for (int bx = 0; bx < job->width;) {
    const int ex = ownBlurBlockEnd(bx, job->dx, blocks.tileWidth, job->width);
    for (int by = 0; by < job->height; ++block) {
      const int ey =
          ownBlurBlockEnd(by, job->dy, blocks.tileHeight, job->height);
      if (!ownBlurBlockInPlace(job, &ring, bx, by, ex - bx, ey - by)) {
        ownFreeRing(&ring);
        return;
      }
      if (!ownWriteBackFinished(image, &ring, block)) {
        VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to write");
        ownFreeRing(&ring);
        return;
      }
      by = ey;
    }
    bx = ex;
  }
  ownFreeRing(&ring);
}

void ownRunBlur(const OwnBlurJob *job) {
  const bool srcTiled = job->src->imageData == nullptr;
  const bool dstTiled = job->dst->imageData == nullptr;
  if (!dstTiled) {
    if (srcTiled) {
      ownBlurTiledSource(job);
    } else {
      ownBlurUntiled(job);
    }
  } else if (job->src == job->dst) {
    ownBlurInPlace(job);
  } else {
    ownBlurTiledDestination(job);
  }
}

// Header and argument checks; 0 after reporting the first fault.
int ownCheckBlurArguments(const VekImage *src, const VekImage *dst, int nCols,
                          int nRows, int anchorX, int anchorY) {
  if (ownCheckImageHeader(src) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return 0;
  }
  if (ownCheckImageHeader(dst) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return 0;
  }
  if (src->depth != dst->depth) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "(srcImage->depth!=dstImage->depth)");
    return 0;
  }
  if (nRows < 0 || nCols < 0) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "(nRows<0||nCols<0)");
    return 0;
  }
  if (anchorX < 0 || anchorY < 0) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "(anchorX<0||anchorY<0)");
    return 0;
  }
  if (anchorX >= nCols || anchorY >= nRows) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "(anchorX>=nCols||anchorY>=nRows)");
    return 0;
  }
  return 1;
}

// The working rectangle over both images and their masks; 0 after a report.
int ownGetBlurRegions(OwnBlurJob *job) {
  OwnBlurRoi dstRoi;
  OwnBlurRoi srcRoi;
  if (!ownGetBlurRoi(job->dst, &dstRoi) || !ownGetBlurRoi(job->src, &srcRoi)) {
    VEK_REPORT(VEK_BAD_ALPHA, kFuncName, "bad alpha channel's number");
    return 0;
  }
  job->width = ownMin(dstRoi.width, srcRoi.width);
  job->height = ownMin(dstRoi.height, srcRoi.height);
  if (dstRoi.lastChannel - dstRoi.firstChannel !=
      srcRoi.lastChannel - srcRoi.firstChannel) {
    VEK_REPORT(VEK_BAD_CHANNELS, kFuncName, "bad channel's number");
    return 0;
  }
  for (const VekImage *mask : {job->src->maskImage, job->dst->maskImage}) {
    if (mask && !ownFitToMask(mask, &job->width, &job->height)) {
      VEK_REPORT(VEK_BAD_ALPHA, kFuncName, "bad alpha channel's number");
      return 0;
    }
  }
  job->sx = srcRoi.x;
  job->sy = srcRoi.y;
  job->dx = dstRoi.x;
  job->dy = dstRoi.y;
  return 1;
}

}  // namespace

void vekBlur(VekImage *srcImage, VekImage *dstImage, int nCols, int nRows,
             int anchorX, int anchorY) {
  if (!ownCheckBlurArguments(srcImage, dstImage, nCols, nRows, anchorX,
                             anchorY)) {
    return;
  }
  if (nCols == 1 && nRows == 1) {
    vekCopy(srcImage, dstImage);
    return;
  }
  OwnBlurJob job = {};
  job.src = srcImage;
  job.dst = dstImage;
  if (!ownGetBlurRegions(&job)) return;
  // A region that starts at or beyond its image's edge leaves nothing to do.
  if (job.width <= 0 || job.height <= 0) return;
  int failed = 0;
  VekImage *mask =
      ownMakeWorkingMask(srcImage, dstImage, job.width, job.height, &failed);
  if (failed) return;
  job.mask = mask;
  job.kernel = ownBlurKernelFor(dstImage->depth);
  job.nCols = nCols;
  job.nRows = nRows;
  job.anchorX = anchorX;
  job.anchorY = anchorY;
  job.inv = ownBlurReciprocal(nCols, nRows);
  ownRunBlur(&job);
  vekDeallocate(mask, VEK_IMAGE_HEADER | VEK_IMAGE_DATA | VEK_IMAGE_ROI);
}
