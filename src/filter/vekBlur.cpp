// The box blur: argument checks, the working rectangle and mask, and how it
// runs: one pass over the rows between different images, tiled or not; from
// a bordered copy where untiled images share their pixels; block by block
// through a ring of saved tiles in place on a tiled image.
#include <algorithm>
#include <cfenv>
#include <climits>
#include <cstdint>
#include <initializer_list>

#include "access/owntiles.h"
#include "copy/owncopy.h"
#include "filter/ownblur.h"
#include "filter/ownblurreach.h"
#include "vek.h"

namespace {
constexpr char kReportFile[] = "vekBlur";
constexpr char kFuncName[] = "vekBlur";
constexpr char kAllocationFailure[] = "Allocation failure";

// The part of an image that the blur works on.
struct OwnBlurRoi {
  int width;  // of the region cut to the image; 0 when it starts beyond it
  int height;
  int firstChannel;  // 1-based channel range
  int lastChannel;
};

// Everything a run of the blur needs.
struct OwnBlurJob {
  VekImage *src;
  VekImage *dst;
  const VekImage *mask;  // the working mask, width x height, or null
  VekBlurPlan plan;
  int width;
  int height;
  int nCols;
  int nRows;
  int anchorX;
  int anchorY;
};

// The size of the region and the channels of an image; false when its alpha
// channel is not the last of several channels (looked at only without a
// COI).
bool ownGetBlurRoi(const VekImage *image, OwnBlurRoi *roi) {
  if (!ownGetRoiSize(image, 1, &roi->width, &roi->height)) {
    roi->width = 0;
    roi->height = 0;
  }
  const int coi = ownRoiCoi(image);
  if (coi > 0) {
    roi->firstChannel = roi->lastChannel = coi;
    return true;
  }
  const int alpha = image->alphaChannel;
  if (alpha != 0 && (alpha != image->nChannels || image->nChannels == 1)) {
    return false;
  }
  roi->firstChannel = 1;
  roi->lastChannel = ownColourChannels(image);
  return true;
}

// Reduces width and height to a mask's region; false on a bad alpha channel.
bool ownFitToMask(const VekImage *mask, int *width, int *height) {
  OwnBlurRoi roi;
  if (!ownGetBlurRoi(mask, &roi)) return false;
  *width = std::min(*width, roi.width);
  *height = std::min(*height, roi.height);
  return true;
}

// The single-precision reciprocal of the box area, computed in double
// precision and rounded to nearest whatever the caller's rounding mode. The
// compiler may move arithmetic across the mode switches; the volatile
// operands and result pin it between them.
float ownBlurReciprocal(int nCols, int nRows) {
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  volatile double cols = nCols;
  volatile double rows = nRows;
  volatile float inv = static_cast<float>(1.0 / (cols * rows));
  std::fesetround(saved);
  return inv;
}

// The working mask of width x height: the source's mask ANDed with the
// destination's, or whichever of them exists, each read without its own
// mask; it takes the data order, origin and alignment of the mask it is made
// from. Null with *failed 0 when neither image has a mask; null with *failed
// 1 after a report.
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
  vekAllocateImage(mask, 1, 0);
  if (mask->imageData == nullptr) {
    vekDeallocate(mask, VEK_IMAGE_HEADER);
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return nullptr;
  }
  // A mask is read as it is: its own mask plays no part, so every bit of the
  // working mask is written.
  VekImage *srcMask = src->maskImage;
  VekImage *dstMask = dst->maskImage;
  VekImage *srcMaskMask = srcMask ? srcMask->maskImage : nullptr;
  if (srcMask) srcMask->maskImage = nullptr;
  VekImage *dstMaskMask = dstMask ? dstMask->maskImage : nullptr;
  if (dstMask) dstMask->maskImage = nullptr;
  if (srcMask && dstMask) {
    vekAnd(srcMask, dstMask, mask);
  } else {
    vekCopy(from, mask);
  }
  if (dstMask) dstMask->maskImage = dstMaskMask;
  if (srcMask) srcMask->maskImage = srcMaskMask;
  if (ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, kFuncName, "");
    vekDeallocate(mask, VEK_IMAGE_HEADER | VEK_IMAGE_DATA | VEK_IMAGE_ROI);
    return nullptr;
  }
  *failed = 0;
  return mask;
}

// The box around each block as margins of its bordered source: anchorX
// columns to the left and anchorY rows above, the rest of the box and one
// column and row more to the right and below, which the kernels read.
VekMargins ownBoxMargins(const OwnBlurJob *job) {
  return {job->anchorX, job->anchorY, job->nCols - job->anchorX,
          job->nRows - job->anchorY};
}

// A block being blurred: its piece opened (the source fetched, the target
// opened) and its part of the working mask.
struct OwnBlurBlock {
  VekOpenPiece piece;
  VekPieceView maskView;
  const VekImage *mask;  // read from its (0, 0), or null
  char *maskBuffer;
};

// The part of the working mask under a block: the mask itself when the
// block is the whole rectangle, else a fetched copy; false when the copy
// cannot be had.
bool ownFetchMaskBlock(const OwnBlurJob *job, const VekPiece *p,
                       OwnBlurBlock *block) {
  block->mask = job->mask;
  if (job->mask == nullptr ||
      (p->width == job->width && p->height == job->height)) {
    return true;
  }
  block->maskBuffer = ownFetchView(job->mask, p->x, p->y, p->width, p->height,
                                   {}, &block->maskView);
  block->mask = &block->maskView.header;
  return block->maskBuffer != nullptr;
}

// Fetches the bordered source of a block and its part of the working mask;
// false when memory or the source could not be had.
bool ownFetchBlurInput(const OwnBlurJob *job, const VekPieceWalk *walk,
                       const VekPiece *p, OwnBlurBlock *block) {
  const int64_t fetchWidth = int64_t{job->nCols} + p->width;
  const int64_t fetchHeight = int64_t{job->nRows} + p->height;
  if (fetchWidth * fetchHeight > INT_MAX) return false;
  return ownOpenRead(walk, p, &block->piece) &&
         ownFetchMaskBlock(job, p, block);
}

void ownCloseBlurBlock(OwnBlurBlock *block) {
  ownClosePiece(&block->piece);
  ownFree(block->maskBuffer);
}

bool ownRunBlurKernel(const OwnBlurJob *job, const OwnBlurBlock *block,
                      VekImage *target, const VekPiece *p) {
  VekBlurPlan plan = job->plan;
  plan.width = p->width;
  plan.height = p->height;
  return ownBlurBuffer(plan, &block->piece.read.header, target, block->mask);
}

// Untiled, a tiled source or a tiled destination: the rows of the whole
// rectangle in one pass, the source read in place or band by band, the
// destination written in place or a tile row at a time. A fault ends the
// blur; the rows already written stay written.
void ownBlurRows(const OwnBlurJob *job) {
  const int fault = ownBlurImage(job->plan, job->src, job->dst, job->mask);
  if (fault == VEK_STS_ERROR) {
    VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to write");
  } else if (fault != 0) {
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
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

// The ring of the in-place tiled blur and what it needs to know.
struct OwnBlurRing {
  OwnBlurSlot *slots;
  int count;
  int *lastReader;  // per tile, the walk index of the last block reading it
  int tileBytes;
  int tilesX;
};

// The most slots pending at once when each block's tile waits until its last
// reader has fetched; scratch holds blocks + 1 ints.
int ownPeakPending(const VekPieceGrid *grid, const int *lastReader, int tilesX,
                   int *scratch, int blockCount) {
  for (int k = 0; k <= blockCount; ++k) scratch[k] = 0;
  VekPiece p{};
  while (ownNextPiece(grid, &p)) {
    const VekTilePlace place = ownPlacePiece(grid, 0, &p);
    ++scratch[p.index];
    --scratch[lastReader[place.row * tilesX + place.column] + 1];
  }
  int peak = 0;
  int pending = 0;
  for (int k = 0; k < blockCount; ++k) {
    pending += scratch[k];
    if (pending > peak) peak = pending;
  }
  return peak;
}

void ownFreeRing(OwnBlurRing *ring) {
  if (ring->slots) {
    for (int s = 0; s < ring->count; ++s) ownFree(ring->slots[s].pixels);
  }
  ownFree(ring->slots);
  ownFree(ring->lastReader);
}

// Plans the ring: which block reads which tile, and as many slots as are ever
// pending at once; false when memory cannot be had.
bool ownMakeRing(const OwnBlurJob *job, const VekPieceGrid *grid,
                 OwnBlurRing *ring) {
  const VekImage *image = job->dst;
  const int tileHeight = image->tileInfo->height;
  *ring = {nullptr, 0, nullptr, 0, 0};
  ring->tilesX = (image->width - 1) / image->tileInfo->width + 1;
  const int64_t tiles =
      int64_t{ring->tilesX} * ((image->height - 1) / tileHeight + 1);
  const int64_t tileBytes =
      int64_t{ownTileRowBytes(image)} * tileHeight * ownPlaneCount(image);
  if (tiles > INT_MAX / 4 || tileBytes > INT_MAX) return false;
  ring->tileBytes = static_cast<int>(tileBytes);
  ring->lastReader =
      static_cast<int *>(ownMallocWords(static_cast<int>(tiles)));
  if (ring->lastReader == nullptr ||
      !ownBlurLastReaders(image, grid, ownBoxMargins(job), ring->lastReader)) {
    return false;
  }
  const int blockCount = ownCountPieces(grid);
  int *scratch = static_cast<int *>(ownMallocWords(blockCount + 1));
  if (scratch == nullptr) return false;
  const int peak =
      ownPeakPending(grid, ring->lastReader, ring->tilesX, scratch, blockCount);
  ownFree(scratch);
  ring->slots = static_cast<OwnBlurSlot *>(
      ownMalloc(static_cast<int>(peak * sizeof(OwnBlurSlot))));
  if (ring->slots == nullptr) return false;
  for (; ring->count < peak; ++ring->count) {
    OwnBlurSlot &slot = ring->slots[ring->count];
    slot = {static_cast<char *>(ownMalloc(ring->tileBytes)), -1, 0, 0};
    if (slot.pixels == nullptr) return false;
  }
  return true;
}

// Writes a saved tile back; false when the tile cannot be had for writing.
bool ownWriteBackSlot(const VekImage *image, OwnBlurSlot *slot, int tileBytes) {
  if (!ownWriteTile(image, slot->tileX, slot->tileY, slot->pixels, tileBytes))
    return false;
  slot->tile = -1;
  return true;
}

// Writes back, in slot order, every pending slot whose tile no block after
// block `done` reads; false when a tile cannot be had.
bool ownWriteBackFinished(const VekImage *image, OwnBlurRing *ring, int done) {
  for (int s = 0; s < ring->count; ++s) {
    OwnBlurSlot *slot = &ring->slots[s];
    if (slot->tile >= 0 && ring->lastReader[slot->tile] <= done &&
        !ownWriteBackSlot(image, slot, ring->tileBytes)) {
      return false;
    }
  }
  return true;
}

OwnBlurSlot *ownFreeSlot(OwnBlurRing *ring) {
  for (int s = 0; s < ring->count; ++s) {
    if (ring->slots[s].tile < 0) return &ring->slots[s];
  }
  return nullptr;
}

// Saves the tile at place into a slot; false when it cannot be had for
// reading.
bool ownSaveTile(const VekImage *image, VekTilePlace place, int tileBytes,
                 OwnBlurSlot *slot) {
  slot->tileX = place.column;
  slot->tileY = place.row;
  return ownReadTile(image, place.column, place.row, slot->pixels, tileBytes);
}

// In place on a tiled image, one block: saves its tile into a free slot, blurs
// into the slot and leaves the slot pending. Reports and returns false on a
// fault.
bool ownBlurBlockInPlace(const OwnBlurJob *job, const VekPieceWalk *walk,
                         OwnBlurRing *ring, const VekPiece *p) {
  const VekImage *image = job->dst;
  const VekTilePlace place = ownPlacePiece(walk->grid, 0, p);
  OwnBlurSlot *slot = ownFreeSlot(ring);  // the ring is sized never to run out
  if (!ownSaveTile(image, place, ring->tileBytes, slot)) {
    VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to read");
    return false;
  }
  VekPieceView target;
  ownViewTile(image, slot->pixels,
              {ownRoiCoi(image), place.x, place.y, p->width, p->height},
              &target);
  OwnBlurBlock block{};
  const bool ok = ownFetchBlurInput(job, walk, p, &block) &&
                  ownRunBlurKernel(job, &block, &target.header, p);
  ownCloseBlurBlock(&block);
  if (!ok) {
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return false;
  }
  slot->tile = place.row * ring->tilesX + place.column;
  return true;
}

// In place on a tiled image: each block's result waits in a slot of
// the ring and is written back once no block still to come reads its tile,
// so every block reads the source as it was. On a fault the pending slots
// are not written back.
void ownBlurInPlace(const OwnBlurJob *job, const VekPieceGrid *grid) {
  OwnBlurRing ring;
  if (!ownMakeRing(job, grid, &ring)) {
    ownFreeRing(&ring);
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return;
  }
  const VekPieceWalk walk = {grid, job->dst, job->src, true,
                             ownBoxMargins(job)};
  VekPiece p{};
  while (ownNextPiece(grid, &p)) {
    if (!ownBlurBlockInPlace(job, &walk, &ring, &p)) break;
    if (!ownWriteBackFinished(job->dst, &ring, p.index)) {
      VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to write");
      break;
    }
  }
  ownFreeRing(&ring);
}

// Untiled images whose pixels overlap: the destination's rows would be
// written before every box that reads them is done.
bool ownSharesPixels(const VekImage *src, const VekImage *dst) {
  if (ownIsTiled(src) || ownIsTiled(dst)) return false;
  const auto srcBegin = reinterpret_cast<uintptr_t>(src->imageData);
  const auto dstBegin = reinterpret_cast<uintptr_t>(dst->imageData);
  return srcBegin < dstBegin + static_cast<uintptr_t>(dst->dataSize) &&
         dstBegin < srcBegin + static_cast<uintptr_t>(src->dataSize);
}

// In place on untiled pixels: the whole bordered source is fetched first.
void ownBlurFromCopy(const OwnBlurJob *job) {
  const int64_t pixels =
      (int64_t{job->nCols} + job->width) * (int64_t{job->nRows} + job->height);
  VekPieceView source;
  char *buffer =
      pixels > INT_MAX
          ? nullptr
          : ownFetchView(job->src, ownRoiLeft(job->src), ownRoiTop(job->src),
                         job->width, job->height, ownBoxMargins(job), &source);
  if (buffer == nullptr ||
      !ownBlurBuffer(job->plan, &source.header, job->dst, job->mask)) {
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
  }
  ownFree(buffer);
}

// In place on a tiled image, blocks along its tiles; in place on untiled
// pixels, from a copy; otherwise one pass.
void ownRunBlur(const OwnBlurJob *job) {
  if (ownSharesPixels(job->src, job->dst)) {
    ownBlurFromCopy(job);
    return;
  }
  if (!ownIsTiled(job->dst) || job->src != job->dst) {
    ownBlurRows(job);
    return;
  }
  VekPieceGrid grid;
  ownImagePieceGrid(job->dst, job->width, job->height, VekPieceOrder::kColumns,
                    &grid);
  ownBlurInPlace(job, &grid);
}

// Header and argument checks; false after reporting the first fault.
bool ownCheckBlurArguments(const VekImage *src, const VekImage *dst, int nCols,
                           int nRows, int anchorX, int anchorY) {
  if (ownCheckImageHeader(src) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return false;
  }
  if (ownCheckImageHeader(dst) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return false;
  }
  if (!ownTileFitsView(src) || !ownTileFitsView(dst)) {
    VEK_REPORT(VEK_BAD_IMAGE_SIZE, kFuncName, VEK_TILE_TOO_LARGE);
    return false;
  }
  if (src->depth != dst->depth) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "(srcImage->depth!=dstImage->depth)");
    return false;
  }
  if (nRows < 0 || nCols < 0) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "(nRows<0||nCols<0)");
    return false;
  }
  if (anchorX < 0 || anchorY < 0) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "(anchorX<0||anchorY<0)");
    return false;
  }
  if (anchorX >= nCols || anchorY >= nRows) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "(anchorX>=nCols||anchorY>=nRows)");
    return false;
  }
  return true;
}

// The working rectangle over both images and their masks; false after a
// report.
bool ownGetBlurRegions(OwnBlurJob *job) {
  OwnBlurRoi dstRoi;
  OwnBlurRoi srcRoi;
  if (!ownGetBlurRoi(job->dst, &dstRoi) || !ownGetBlurRoi(job->src, &srcRoi)) {
    VEK_REPORT(VEK_BAD_ALPHA, kFuncName, "bad alpha channel's number");
    return false;
  }
  job->width = std::min(dstRoi.width, srcRoi.width);
  job->height = std::min(dstRoi.height, srcRoi.height);
  if (dstRoi.lastChannel - dstRoi.firstChannel !=
      srcRoi.lastChannel - srcRoi.firstChannel) {
    VEK_REPORT(VEK_BAD_CHANNELS, kFuncName, "bad channel's number");
    return false;
  }
  for (const VekImage *mask : {job->src->maskImage, job->dst->maskImage}) {
    if (mask && !ownFitToMask(mask, &job->width, &job->height)) {
      VEK_REPORT(VEK_BAD_ALPHA, kFuncName, "bad alpha channel's number");
      return false;
    }
  }
  return true;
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
  job.nCols = nCols;
  job.nRows = nRows;
  job.anchorX = anchorX;
  job.anchorY = anchorY;
  job.plan = ownPlanBlur(dstImage->depth, job.width, job.height, nCols, nRows,
                         anchorX, anchorY, ownBlurReciprocal(nCols, nRows));
  ownRunBlur(&job);
  vekDeallocate(mask, VEK_IMAGE_HEADER | VEK_IMAGE_DATA | VEK_IMAGE_ROI);
}
