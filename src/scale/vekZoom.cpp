// The zoom: argument checks, the sampling plan, the source and destination
// areas with their masks, the row and column tables, and the kernels run
// over untiled images.
#include "scale/vekZoom.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "access/owntiles.h"
#include "copy/owncopy.h"
#include "scale/ownzoom.h"
#include "scale/ownzoomrows.h"

namespace {
constexpr char kReportFile[] = "vekZoom";
constexpr char kFuncName[] = "vekZoom";
constexpr char kAllocationFailure[] = "Allocation failure";

// The part of an image that a zoom area covers.
struct OwnZoomSide {
  int x;  // region origin
  int y;
  int width;  // cut to the image and to the mask's region
  int height;
  int firstChannel;
  int channels;
};

// The side of an image; false when its region starts outside the image or
// its mask leaves nothing.
bool ownZoomSideOf(const VekImage *image, OwnZoomSide *side) {
  const VekROI *roi = image->roi;
  const int colours = ownColourChannels(image);
  *side = {0, 0, image->width, image->height, 0, colours};
  if (roi != nullptr) {
    if (roi->xOffset >= image->width || roi->yOffset >= image->height) {
      return false;
    }
    side->x = roi->xOffset;
    side->y = roi->yOffset;
    side->width = std::min(roi->width, image->width - roi->xOffset);
    side->height = std::min(roi->height, image->height - roi->yOffset);
    if (roi->coi != 0) {
      side->firstChannel = roi->coi - 1;
      side->channels = 1;
    }
  }
  if (image->maskImage != nullptr) {
    // A mask region that lies outside its mask covers nothing.
    int width = 0;
    int height = 0;
    if (!ownGetRoiSize(image->maskImage, 1, &width, &height)) return false;
    side->width = std::min(side->width, width);
    side->height = std::min(side->height, height);
  }
  return true;
}

// The mask a zoom area writes under: its first row, step and bit offset, and
// the temporary image that holds it when it was made here.
struct OwnZoomMask {
  const unsigned char *row;
  int step;
  int bit;
  VekImage *temporary;
};

void ownViewZoomMask(const VekImage *mask, OwnZoomMask *m) {
  m->row = reinterpret_cast<const unsigned char *>(mask->imageData) +
           intptr_t{ownRoiTop(mask)} * mask->widthStep;
  m->step = mask->widthStep;
  m->bit = ownRoiLeft(mask);
}

void ownReleaseZoomMask(OwnZoomMask *m) {
  vekDeallocate(m->temporary, VEK_IMAGE_HEADER | VEK_IMAGE_DATA |
                                  VEK_IMAGE_ROI | VEK_IMAGE_MASK |
                                  VEK_IMAGE_TILE);
  m->temporary = nullptr;
}

// The source columns (rows) that a destination extent of count pixels
// samples at the given scale: at least one, so that an enlargement by more
// than the extent still reads the first source pixel.
int ownZoomMaskExtent(double scale, int count) {
  return std::max(1, ownZoomFloor(ownRoundToType(scale * count)));
}

// The mask of a dW x dH destination area: the source mask resampled to that
// size, ANDed with the destination's mask when there is one; the
// destination's mask alone without a source mask. 0, or -1 after a report.
int ownPrepareZoomMask(VekImage *src, VekImage *dst, const VekZoomPlan *plan,
                       int dW, int dH, OwnZoomMask *m) {
  *m = {nullptr, 0, 0, nullptr};
  if (src->maskImage == nullptr) {
    if (dst->maskImage != nullptr) ownViewZoomMask(dst->maskImage, m);
    return 0;
  }
  VekImage *mask = src->maskImage;
  m->temporary = vekCreateImageHeader(1, 0, VEK_DEPTH_1U, "GRAY", "GRAY",
                                      VEK_DATA_ORDER_PIXEL, mask->origin, 4, dW,
                                      dH, nullptr, nullptr, nullptr, nullptr);
  if (m->temporary != nullptr) vekAllocateImage(m->temporary, 1, 0);
  if (m->temporary == nullptr || m->temporary->imageData == nullptr) {
    ownReleaseZoomMask(m);
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return -1;
  }
  // A mask is read as it is: its own mask plays no part, so every bit of the
  // temporary comes from the masks themselves.
  VekImage *maskMask = mask->maskImage;
  mask->maskImage = nullptr;
  vekResize(mask, m->temporary, dW, ownZoomMaskExtent(plan->xScale, dW), dH,
            ownZoomMaskExtent(plan->yScale, dH), VEK_INTER_NN);
  mask->maskImage = maskMask;
  VekImage *dstMask = dst->maskImage;
  if (ownGetStatus() >= 0 && dstMask != nullptr) {
    VekImage *dstMaskMask = dstMask->maskImage;
    dstMask->maskImage = nullptr;
    vekAnd(m->temporary, dstMask, m->temporary);
    dstMask->maskImage = dstMaskMask;
  }
  if (ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, kFuncName, "");
    ownReleaseZoomMask(m);
    return -1;
  }
  ownViewZoomMask(m->temporary, m);
  return 0;
}

// One axis of the tables: where the positions start and how they advance,
// the area's last index and where the area lies in its image.
struct OwnZoomAxis {
  double start;
  double map;
  int rem;
  int last;       // the area's last column (row)
  int origin;     // the area's first column (row) in its image
  int imageSize;  // the image's width (height)
};

// A sampling position: its window's index in the area and the fraction.
struct OwnZoomTap {
  int index;
  double fraction;
};

// start + k x map, each step rounded.
double ownZoomPosition(double start, double map, int k) {
  return ownRoundToType(ownRoundToType(start) + ownRoundToType(k * map));
}

OwnZoomTap ownNearestTap(const OwnZoomAxis &a, int k) {
  const double p =
      ownZoomPosition(a.start + (a.rem != 0 ? 0.5 : 0.0), a.map, k);
  return {std::clamp(ownZoomFloor(p), 0, a.last), 0.0};
}

// The pair index, index + 1 lies inside the image, the fraction in 0..1;
// the last index of the area takes the pair before it with fraction 1.
OwnZoomTap ownLinearTap(const OwnZoomAxis &a, int k) {
  const double p = ownZoomPosition(a.start, a.map, k);
  OwnZoomTap tap{std::max(ownZoomFloor(p), 0), 0.0};
  if (tap.index >= a.last) {
    tap = {a.last - 1, 1.0};
  } else {
    tap.fraction = ownRoundToType(p - tap.index);
  }
  const int at = a.origin + tap.index;
  const int inside = std::clamp(at, 0, a.imageSize - 2);
  tap.fraction = ownRoundToType(tap.fraction + (at - inside));
  tap.index += inside - at;
  tap.fraction = std::clamp(tap.fraction, 0.0, 1.0);
  return tap;
}

// The window index - 1 .. index + 2 lies inside the image: at the image's
// edges the index moves inward and the fraction runs from -1 to 2.
OwnZoomTap ownCubicTap(const OwnZoomAxis &a, int k) {
  const double p = ownZoomPosition(a.start, a.map, k);
  OwnZoomTap tap{std::clamp(ownZoomFloor(p), 0, a.last), 0.0};
  const int at = a.origin + tap.index;
  if (at == a.imageSize - 1) {
    tap.index -= 2;
    tap.fraction = 2.0;
    return tap;
  }
  if (at == 0) {
    tap.index += 1;
  } else if (at == a.imageSize - 2) {
    tap.index -= 1;
  }
  tap.fraction = std::clamp(ownRoundToType(p - tap.index), -1.0, 2.0);
  return tap;
}

OwnZoomTap ownZoomTap(int interpolation, const OwnZoomAxis &a, int k) {
  switch (interpolation) {
    case VEK_INTER_LINEAR:
      return ownLinearTap(a, k);
    case VEK_INTER_CUBIC:
      return ownCubicTap(a, k);
    default:
      return ownNearestTap(a, k);
  }
}

// A fraction in Q14, within 0..16384.
int16_t ownZoomQ14(double fraction) {
  return static_cast<int16_t>(std::clamp(
      ownZoomFloor(ownRoundToType(fraction * kZoomOne)), 0, kZoomOne));
}

enum class OwnWeightKind { kNone, kQ14, kQ14Pairs, kFloat };

// The entries (index x scale) and weights of count positions along an axis.
void ownZoomTable(int interpolation, const OwnZoomAxis &a, int count, int scale,
                  OwnWeightKind kind, int *entries, void *weights) {
  for (int k = 0; k < count; ++k) {
    const OwnZoomTap tap = ownZoomTap(interpolation, a, k);
    entries[k] = tap.index * scale;
    switch (kind) {
      case OwnWeightKind::kQ14:
        static_cast<int16_t *>(weights)[k] = ownZoomQ14(tap.fraction);
        break;
      case OwnWeightKind::kQ14Pairs: {
        const int16_t f = ownZoomQ14(tap.fraction);
        static_cast<int16_t *>(weights)[2 * k] =
            static_cast<int16_t>(kZoomOne - f);
        static_cast<int16_t *>(weights)[2 * k + 1] = f;
        break;
      }
      case OwnWeightKind::kFloat:
        static_cast<float *>(weights)[k] = static_cast<float>(tap.fraction);
        break;
      case OwnWeightKind::kNone:
        break;
    }
  }
}

// The scratch of one area in one block: row buffers, then the tables and
// weights, each part on a 32-byte boundary.
struct OwnZoomScratch {
  char *block;
  void *buffers[4];
  int *rows;
  int *columns;
  void *rowWeights;
  void *columnWeights;
};

int64_t ownAlign32(int64_t bytes) { return (bytes + 31) / 32 * 32; }

// false when the scratch does not fit an int or cannot be had.
bool ownMakeZoomScratch(int interpolation, int depth, int lanes, int dW, int dH,
                        OwnZoomScratch *s) {
  *s = {};
  const bool floats =
      interpolation == VEK_INTER_CUBIC || depth == VEK_DEPTH_32F;
  const int bufferCount = interpolation == VEK_INTER_LINEAR  ? 2
                          : interpolation == VEK_INTER_CUBIC ? 4
                                                             : 0;
  const int64_t bufferBytes =
      ownAlign32((floats ? int64_t{dW} * 4 + 16 : int64_t{dW} * 2 + 8) * lanes);
  const int64_t rowWeightBytes = ownAlign32(int64_t{dH} * 4);
  const int64_t columnWeightBytes = ownAlign32(int64_t{dW} * 4);
  const int64_t rowBytes = ownAlign32(int64_t{dH} * 4);
  const int64_t columnBytes = ownAlign32(int64_t{dW} * 4);
  const int64_t total = bufferCount * bufferBytes + rowBytes + columnBytes +
                        rowWeightBytes + columnWeightBytes;
  if (total > INT_MAX) return false;
  s->block = static_cast<char *>(ownMalloc(static_cast<int>(total)));
  if (s->block == nullptr) return false;
  char *at = s->block;
  for (int b = 0; b < bufferCount; ++b, at += bufferBytes) s->buffers[b] = at;
  s->rows = reinterpret_cast<int *>(at);
  at += rowBytes;
  s->columns = reinterpret_cast<int *>(at);
  at += columnBytes;
  s->rowWeights = at;
  s->columnWeights = at + rowWeightBytes;
  return true;
}

// The first processed sample of an area; 1-bit images keep the row and take
// the column as a bit offset.
char *ownZoomAreaStart(const VekImage *image, const OwnZoomSide &side) {
  char *row = image->imageData + intptr_t{side.y} * image->widthStep;
  const int bytes = ownBytesPerSample(image->depth);
  if (image->depth == VEK_DEPTH_1U) return row;
  if (image->dataOrder == VEK_DATA_ORDER_PLANE) {
    return row + intptr_t{side.x} * bytes +
           intptr_t{side.firstChannel} * image->widthStep * image->height;
  }
  return row +
         (intptr_t{side.x} * image->nChannels + side.firstChannel) * bytes;
}

// A row step or plane size in samples (bytes for 1-bit images).
int ownInSamples(const VekImage *image, int64_t bytes) {
  const int sample = std::max(ownBytesPerSample(image->depth), 1);
  return static_cast<int>(bytes / sample);
}

VekZoomKernel ownZoomKernelFor(const VekImage *image, int interpolation) {
  const VekZoomKernels &table = ownZoomKernels();
  if (image->depth == VEK_DEPTH_1U) return table.nn1u;
  const int depth = image->depth == VEK_DEPTH_8U    ? VEK_ZOOM_8U
                    : image->depth == VEK_DEPTH_16U ? VEK_ZOOM_16U
                                                    : VEK_ZOOM_32F;
  const int planar = image->dataOrder == VEK_DATA_ORDER_PLANE ? 1 : 0;
  return table.kernels[depth][planar][interpolation];
}

OwnWeightKind ownWeightKind(int interpolation, int depth) {
  if (interpolation == VEK_INTER_NN) return OwnWeightKind::kNone;
  if (interpolation == VEK_INTER_LINEAR && depth != VEK_DEPTH_32F) {
    return OwnWeightKind::kQ14;
  }
  return OwnWeightKind::kFloat;
}

// Fills the tables of the two areas and runs the kernel.
void ownRunZoomKernel(const VekImage *src, VekImage *dst,
                      const VekZoomPlan *plan, double xStart, double yStart,
                      const OwnZoomSide &from, const OwnZoomSide &to, int dW,
                      int dH, const OwnZoomMask &mask,
                      const OwnZoomScratch &s) {
  const int interpolation = plan->interpolation;
  const bool planar = src->dataOrder == VEK_DATA_ORDER_PLANE;
  const bool bits = src->depth == VEK_DEPTH_1U;
  const int srcStep = ownInSamples(src, src->widthStep);
  const int pixel = planar || bits ? 1 : src->nChannels;
  const OwnWeightKind rowKind = ownWeightKind(interpolation, src->depth);
  const OwnWeightKind columnKind =
      rowKind == OwnWeightKind::kQ14 ? OwnWeightKind::kQ14Pairs : rowKind;
  ownZoomTable(
      interpolation,
      {yStart, plan->yMap, plan->yRem, from.height - 1, from.y, src->height},
      dH, srcStep, rowKind, s.rows, s.rowWeights);
  ownZoomTable(
      interpolation,
      {xStart, plan->xMap, plan->xRem, from.width - 1, from.x, src->width}, dW,
      pixel, columnKind, s.columns, s.columnWeights);
  VekZoomArgs args{};
  args.src = ownZoomAreaStart(src, from);
  args.dst = ownZoomAreaStart(dst, to);
  args.srcStep = srcStep;
  args.dstStep = ownInSamples(dst, dst->widthStep);
  args.width = dW;
  args.height = dH;
  args.rows = s.rows;
  args.columns = s.columns;
  args.rowWeights = s.rowWeights;
  args.columnWeights = s.columnWeights;
  for (int b = 0; b < 4; ++b) args.buffers[b] = s.buffers[b];
  args.mask = mask.row;
  args.maskStep = mask.step;
  args.maskBit = mask.bit;
  args.channels = from.channels;
  args.srcPixel = src->nChannels;
  args.dstPixel = dst->nChannels;
  args.srcPlane = ownInSamples(src, int64_t{src->widthStep} * src->height);
  args.dstPlane = ownInSamples(dst, int64_t{dst->widthStep} * dst->height);
  args.srcRowSamples =
      planar ? src->width - from.x
             : (src->width - from.x) * src->nChannels - from.firstChannel;
  args.srcBit = bits ? from.x : 0;
  args.dstBit = bits ? to.x : 0;
  ownZoomKernelFor(src, interpolation)(&args);
}

// How many pixels the destination area keeps of count when clipping to what
// a source extent covers at a scale: at least one.
int ownClipExtent(int count, int source, double scale) {
  return std::min(count,
                  std::max(1, ownZoomFloor(ownRoundToType(source / scale))));
}

}  // namespace

int ownZoomArea(VekImage *srcImage, VekImage *dstImage, const VekZoomPlan *plan,
                double xStart, double yStart, int clip) {
  OwnZoomSide from;
  OwnZoomSide to;
  if (!ownZoomSideOf(srcImage, &from) || !ownZoomSideOf(dstImage, &to)) {
    return 0;
  }
  int dW = to.width;
  int dH = to.height;
  if (clip == 1) {
    dW = ownClipExtent(dW, from.width, plan->xScale);
    dH = ownClipExtent(dH, from.height, plan->yScale);
  }
  if (dW <= 0 || dH <= 0 || from.width <= 0 || from.height <= 0) return 0;
  OwnZoomMask mask;
  if (ownPrepareZoomMask(srcImage, dstImage, plan, dW, dH, &mask) < 0) {
    return -1;
  }
  if (from.channels != to.channels) {
    ownReleaseZoomMask(&mask);
    VEK_REPORT(VEK_STS_ERROR, kFuncName, "srcImage COI != dstImage COI");
    return -1;
  }
  const int lanes =
      srcImage->dataOrder == VEK_DATA_ORDER_PLANE ? 1 : from.channels;
  OwnZoomScratch scratch;
  if (!ownMakeZoomScratch(plan->interpolation, srcImage->depth, lanes, dW, dH,
                          &scratch)) {
    ownReleaseZoomMask(&mask);
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return -1;
  }
  ownRunZoomKernel(srcImage, dstImage, plan, xStart, yStart, from, to, dW, dH,
                   mask, scratch);
  ownFree(scratch.block);
  ownReleaseZoomMask(&mask);
  return 0;
}

namespace {

// The size of the destination area that the whole call writes, as the
// untiled call clips it; false when it is empty.
bool ownZoomAreaSize(const VekImage *src, const VekImage *dst,
                     const VekZoomPlan *plan, OwnZoomSide *from, int *dW,
                     int *dH) {
  OwnZoomSide to;
  if (!ownZoomSideOf(src, from) || !ownZoomSideOf(dst, &to)) return false;
  if (from->width <= 0 || from->height <= 0) return false;
  *dW = ownClipExtent(to.width, from->width, plan->xScale);
  *dH = ownClipExtent(to.height, from->height, plan->yScale);
  return *dW > 0 && *dH > 0;
}

// The destination area cut into pieces: along the destination's tiles when
// it is tiled, else into blocks of 64 x 64 destination pixels. false when
// the area is empty.
bool ownZoomTileGrid(const VekImage *src, const VekImage *dst,
                     const VekZoomPlan *plan, OwnZoomSide *from,
                     VekPieceGrid *grid) {
  int dW = 0;
  int dH = 0;
  if (!ownZoomAreaSize(src, dst, plan, from, &dW, &dH)) return false;
  ownStartPieceGrid(grid, dW, dH, VekPieceOrder::kRows);
  const bool tiled = ownIsTiled(dst);
  ownSplitPieceGrid(grid, ownRoiLeft(dst), ownRoiTop(dst),
                    tiled ? dst->tileInfo->width : 64,
                    tiled ? dst->tileInfo->height : 64);
  return true;
}

// Where a piece samples along one axis: its first source index in the
// image, the remainder as the piece's start, and the span of source indices
// that its windows may read, cut to the image.
struct OwnPieceAxis {
  int origin;
  double start;
  int first;
  int last;
};

OwnPieceAxis ownPieceAxis(int areaOrigin, int areaSize, int before, int count,
                          double map, int rem, int interpolation,
                          int imageSize) {
  const double position = ownZoomPosition(areaOrigin, map, before);
  OwnPieceAxis a{};
  // Positions past the area (a region stored wider than its image) sample
  // its last pixel, as in the untiled call.
  a.origin = std::min(ownZoomFloor(position), areaOrigin + areaSize - 1);
  a.start = ownRoundToType(position - a.origin);
  const double end = ownZoomPosition(
      a.start + (interpolation == VEK_INTER_NN && rem != 0 ? 0.5 : 0), map,
      count - 1);
  // Three pixels to either side hold the cubic window wherever the edge
  // rules move it, and keep the buffer's edges away from those rules.
  a.first = std::max(a.origin - 3, 0);
  a.last = static_cast<int>(std::min<int64_t>(
      int64_t{a.origin} + ownZoomFloor(end) + 3, imageSize - 1));
  return a;
}

// Headers that show one piece to ownZoomArea: copies of the caller's
// headers and masks with regions of their own, so that the caller's records
// stay as they are.
struct OwnZoomPiece {
  VekOpenPiece open;
  VekImage src;
  VekROI srcRoi;
  VekImage srcMask;
  VekROI srcMaskRoi;
  VekImage dstMask;
  VekROI dstMaskRoi;
  double xStart;
  double yStart;
};

// A copy of a mask whose region origin moved by (dx, dy).
void ownMoveMask(const VekImage *mask, int dx, int dy, VekImage *copy,
                 VekROI *roi) {
  *copy = *mask;
  const VekROI whole{0, 0, 0, mask->width, mask->height};
  const VekROI &from = mask->roi != nullptr ? *mask->roi : whole;
  *roi = {from.coi, from.xOffset + dx, from.yOffset + dy,
          std::max(from.width - dx, 1), std::max(from.height - dy, 1)};
  copy->roi = roi;
}

// The source side of a piece: the source itself, or the rectangle its
// windows read fetched from a tiled source; its region starts at the piece's
// first source pixel and runs to the area's end. false when the fetch
// failed.
bool ownOpenZoomSource(const VekImage *src, const VekZoomPlan *plan,
                       const OwnZoomSide &from, const VekPiece *p,
                       OwnZoomPiece *piece) {
  const OwnPieceAxis ax =
      ownPieceAxis(from.x, from.width, p->x, p->width, plan->xMap, plan->xRem,
                   plan->interpolation, src->width);
  const OwnPieceAxis ay =
      ownPieceAxis(from.y, from.height, p->y, p->height, plan->yMap, plan->yRem,
                   plan->interpolation, src->height);
  piece->xStart = ax.start;
  piece->yStart = ay.start;
  int left = 0;
  int top = 0;
  if (ownIsTiled(src)) {
    VekPieceView view;
    piece->open.buffer =
        ownFetchView(src, ax.first, ay.first, ax.last - ax.first + 1,
                     ay.last - ay.first + 1, {}, &view);
    if (piece->open.buffer == nullptr) return false;
    piece->src = view.header;
    left = ax.first;
    top = ay.first;
  } else {
    piece->src = *src;
    piece->src.maskImage = nullptr;
  }
  const int dx = ax.origin - from.x;
  const int dy = ay.origin - from.y;
  piece->srcRoi = {ownRoiCoi(src), ax.origin - left, ay.origin - top,
                   std::max(from.width - dx, 1), std::max(from.height - dy, 1)};
  piece->src.roi = &piece->srcRoi;
  if (src->maskImage != nullptr) {
    ownMoveMask(src->maskImage, dx, dy, &piece->srcMask, &piece->srcMaskRoi);
    piece->src.maskImage = &piece->srcMask;
  }
  return true;
}

// One piece: the source fetched or shown, the destination's tile got for
// writing when it is tiled, and ownZoomArea over both. false after a report.
bool ownZoomPiece(VekImage *src, VekImage *dst, const VekZoomPlan *plan,
                  const OwnZoomSide &from, const VekPieceWalk *walk,
                  const VekPiece *p) {
  OwnZoomPiece piece{};
  if (!ownOpenZoomSource(src, plan, from, p, &piece)) {
    ownClosePiece(&piece.open);
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return false;
  }
  if (!ownOpenWritten(walk, p, &piece.open)) {
    ownClosePiece(&piece.open);
    VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to write");
    return false;
  }
  VekImage *target = &piece.open.written.header;
  if (dst->maskImage != nullptr) {
    ownMoveMask(dst->maskImage, p->x, p->y, &piece.dstMask, &piece.dstMaskRoi);
    target->maskImage = &piece.dstMask;
  }
  const int result =
      ownZoomArea(&piece.src, target, plan, piece.xStart, piece.yStart, 0);
  ownClosePiece(&piece.open);
  return result >= 0;
}

// The tiled ways: the destination area piece by piece, each piece sampling
// where the untiled call samples. A fault ends the call; the pieces already
// written stay written.
void ownZoomPieces(VekImage *src, VekImage *dst, const VekZoomPlan *plan) {
  OwnZoomSide from;
  VekPieceGrid grid;
  if (!ownZoomTileGrid(src, dst, plan, &from, &grid)) return;
  const VekPieceWalk walk = {&grid, dst, nullptr, false, {}};
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    if (!ownZoomPiece(src, dst, plan, from, &walk, &p)) return;
  }
}

// The remainder of two factors: the larger mod the smaller.
int ownFactorRemainder(int dst, int src) {
  return src < dst ? dst % src : src % dst;
}

// The map step of an axis of a source extent w zoomed to the fractional
// destination extent wd.
double ownMapStep(int interpolation, int rem, double w, double wd) {
  const auto r = ownRoundToType<double>;
  if (interpolation == VEK_INTER_NN && rem == 0) return r(w / wd);
  if (wd > 1) return r(r(w - 1) / r(wd - 1));
  return 0;
}

// The interpolation that the source image allows.
int ownEffectiveInterpolation(const VekImage *src, int interpolate) {
  if (src->depth == VEK_DEPTH_1U || src->width < 2 || src->height < 2) {
    return VEK_INTER_NN;
  }
  if (interpolate == VEK_INTER_CUBIC && (src->width < 4 || src->height < 4)) {
    return VEK_INTER_LINEAR;
  }
  return interpolate;
}

// The checks that report and go on; false when the stored status is then
// negative.
bool ownCheckZoomArguments(const VekImage *src, const VekImage *dst, int xDst,
                           int xSrc, int yDst, int ySrc, int interpolate) {
  if (interpolate != VEK_INTER_NN && interpolate != VEK_INTER_LINEAR &&
      interpolate != VEK_INTER_CUBIC) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "interpolate != VEK_INTER_NN && interpolate != "
               "VEK_INTER_LINEAR && interpolate != VEK_INTER_CUBIC");
  }
  if (src->depth != dst->depth) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "srcImage->depth != dstImage->depth");
  }
  if (src->depth != VEK_DEPTH_1U && src->depth != VEK_DEPTH_8U &&
      src->depth != VEK_DEPTH_16U && src->depth != VEK_DEPTH_32F) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "srcImage->depth != VEK_DEPTH_1U && srcImage->depth != "
               "VEK_DEPTH_8U && srcImage->depth != VEK_DEPTH_16U && "
               "srcImage->depth != VEK_DEPTH_32F");
  }
  if (src->dataOrder != dst->dataOrder) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "srcImage->dataOrder != dstImage->dataOrder");
  }
  if (xDst < 1 || xSrc < 1) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "xDst <= 0 || xSrc <= 0");
  }
  if (yDst < 1 || ySrc < 1) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "yDst <= 0 || ySrc <= 0");
  }
  return ownGetStatus() >= 0;
}

}  // namespace

VekZoomPlan ownZoomPlan(const VekImage *srcImage, int xDst, int xSrc, int yDst,
                        int ySrc, int interpolate) {
  VekZoomPlan plan{};
  plan.interpolation = ownEffectiveInterpolation(srcImage, interpolate);
  plan.xScale = ownRoundToType(static_cast<double>(xSrc) / xDst);
  plan.yScale = ownRoundToType(static_cast<double>(ySrc) / yDst);
  const double w =
      srcImage->roi != nullptr ? srcImage->roi->width : srcImage->width;
  const double h =
      srcImage->roi != nullptr ? srcImage->roi->height : srcImage->height;
  plan.xRem = ownFactorRemainder(xDst, xSrc);
  plan.yRem = ownFactorRemainder(yDst, ySrc);
  const auto r = ownRoundToType<double>;
  plan.xMap =
      ownMapStep(plan.interpolation, plan.xRem, w, r(xDst * r(w / xSrc)));
  plan.yMap =
      ownMapStep(plan.interpolation, plan.yRem, h, r(yDst * r(h / ySrc)));
  return plan;
}

void vekZoom(VekImage *srcImage, VekImage *dstImage, int xDst, int xSrc,
             int yDst, int ySrc, int interpolate) {
  if (ownCheckImageHeader(srcImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  if (ownCheckImageHeader(dstImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  if (!ownCheckZoomArguments(srcImage, dstImage, xDst, xSrc, yDst, ySrc,
                             interpolate)) {
    return;
  }
  const VekZoomPlan plan =
      ownZoomPlan(srcImage, xDst, xSrc, yDst, ySrc, interpolate);
  if (srcImage == dstImage) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "This function isn`t in-plase function");
    return;
  }
  if ((srcImage->alphaChannel != 0 && srcImage->nChannels == 1) ||
      (dstImage->alphaChannel != 0 && dstImage->nChannels == 1)) {
    return;
  }
  if (!ownIsTiled(srcImage) && !ownIsTiled(dstImage)) {
    ownZoomArea(srcImage, dstImage, &plan, 0, 0, 1);
    return;
  }
  if (!ownTileFitsView(srcImage) || !ownTileFitsView(dstImage)) {
    VEK_REPORT(VEK_BAD_IMAGE_SIZE, kFuncName, VEK_TILE_TOO_LARGE);
    return;
  }
  ownZoomPieces(srcImage, dstImage, &plan);
}
