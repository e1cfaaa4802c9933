// The box blur: argument checks, the working rectangle and mask, and how it
// runs: one pass over the rows, tiled or not, in place on one image too;
// from a bordered copy where two untiled headers share their pixels.
#include <algorithm>
#include <cfenv>
#include <climits>
#include <cstdint>
#include <initializer_list>

#include "access/owntiles.h"
#include "copy/owncopy.h"
#include "filter/ownblur.h"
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

// The box around the rectangle as margins of its bordered source: anchorX
// columns to the left and anchorY rows above, the rest of the box and one
// column and row more to the right and below, which the kernels read.
VekMargins ownBoxMargins(const OwnBlurJob *job) {
  return {job->anchorX, job->anchorY, job->nCols - job->anchorX,
          job->nRows - job->anchorY};
}

// The rows of the whole rectangle in one pass, the source read in place or
// band by band, the destination written in place or a tile row at a time;
// in place on a tiled image each row is fetched before it is written. A
// fault ends the blur; the rows already written stay written.
void ownBlurRows(const OwnBlurJob *job) {
  const VekBlurFault fault =
      ownBlurImage(job->plan, job->src, job->dst, job->mask);
  if (fault == VekBlurFault::kTileUnwritten) {
    VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to write");
  } else if (fault == VekBlurFault::kSourceUnread && job->src == job->dst &&
             ownIsTiled(job->src)) {
    VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to read");
  } else if (fault != VekBlurFault::kNone) {
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
  }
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

// Two headers over shared untiled pixels: the whole bordered source is
// fetched first.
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

// Two headers over shared untiled pixels, from a copy; otherwise one pass,
// in place on one image too.
void ownRunBlur(const OwnBlurJob *job) {
  if (job->src != job->dst && ownSharesPixels(job->src, job->dst)) {
    ownBlurFromCopy(job);
    return;
  }
  ownBlurRows(job);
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
