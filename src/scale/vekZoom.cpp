// The zoom: argument checks, the sampling plan, the source and destination
// areas with their masks, the row and column tables, and the kernels run
// over untiled images.
#include "scale/vekZoom.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "access/owntiles.h"
#include "access/ownwindow.h"
#include "copy/owncopy.h"
#include "scale/ownzoom.h"
#include "scale/ownzoomrows.h"

namespace {
constexpr char kReportFile[] = "vekZoom";
constexpr char kFuncName[] = "vekZoom";
constexpr char kAllocationFailure[] = "Allocation failure";
// The blocks that the destination is cut into when only the source is tiled:
// small enough that a block's source tiles stay few, large enough that the
// per-block work is little beside the kernel's.
constexpr int kZoomBlock = 64;
// The tile rows of a tiled source that a piece holds at once: three, so that
// the rows a destination tile reads, with the reach of their windows, seldom
// need a second band, while a steep shrink still holds few tiles.
constexpr int kBandTileRows = 3;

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

// A fraction in Q14, within 0..kZoomOne.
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

// The tables of a call and its scratch in one block, each part on a 32-byte
// boundary: the row and column entries and weights of the whole destination
// area, the row buffers, and the scratch row that a tiled source is read
// through.
struct OwnZoomTables {
  char *block;
  int *rows;
  int *columns;
  char *rowWeights;
  char *columnWeights;
  float *cubicColumns;  // cubic: the coefficients a, b, c of each column
  int cubicStride;      // floats from each coefficient's row to the next
  int rowWeightBytes;   // per destination row
  int columnWeightBytes;
  void *buffers[4];
  char *sourceRow;
  int sourceRowBytes;
  int *pieceColumns;  // a tiled source's runs of a piece, and its entries
  VekZoomRun *runs;
  char *maskBits;  // a source mask brought to a piece's size
};

int64_t ownAlign32(int64_t bytes) { return (bytes + 31) / 32 * 32; }

// The bytes of one weight of each kind.
int ownWeightBytes(OwnWeightKind kind) {
  switch (kind) {
    case OwnWeightKind::kQ14:
      return 2;
    case OwnWeightKind::kQ14Pairs:
    case OwnWeightKind::kFloat:
      return 4;
    case OwnWeightKind::kNone:
      break;
  }
  return 0;
}

OwnWeightKind ownWeightKind(int interpolation, int depth) {
  if (interpolation == VEK_INTER_NN) return OwnWeightKind::kNone;
  if (interpolation == VEK_INTER_LINEAR && depth != VEK_DEPTH_32F) {
    return OwnWeightKind::kQ14;
  }
  return OwnWeightKind::kFloat;
}

OwnWeightKind ownColumnWeightKind(OwnWeightKind rowKind) {
  return rowKind == OwnWeightKind::kQ14 ? OwnWeightKind::kQ14Pairs : rowKind;
}

// false when the block does not fit an int or cannot be had.
bool ownMakeZoomTables(int interpolation, const VekImage *src, int lanes,
                       int dW, int dH, OwnZoomTables *t) {
  *t = {};
  const bool floats =
      interpolation == VEK_INTER_CUBIC || src->depth == VEK_DEPTH_32F;
  const int bufferCount = interpolation == VEK_INTER_LINEAR  ? 2
                          : interpolation == VEK_INTER_CUBIC ? 4
                                                             : 0;
  const OwnWeightKind rowKind = ownWeightKind(interpolation, src->depth);
  t->rowWeightBytes = ownWeightBytes(rowKind);
  t->columnWeightBytes = ownWeightBytes(ownColumnWeightKind(rowKind));
  const int64_t bufferBytes =
      ownAlign32((floats ? int64_t{dW} * 4 + 16 : int64_t{dW} * 2 + 8) * lanes);
  const int64_t rowBytes = ownAlign32(int64_t{dH} * 4);
  const int64_t columnBytes = ownAlign32(int64_t{dW} * 4);
  const int64_t rowWeightBytes = ownAlign32(int64_t{dH} * t->rowWeightBytes);
  const int64_t columnWeightBytes =
      ownAlign32(int64_t{dW} * t->columnWeightBytes);
  const bool tiled = ownIsTiled(src);
  const int64_t sourceRowBytes =
      tiled ? ownAlign32(ownRowBytesWide(src->dataOrder, src->depth, 4,
                                         src->nChannels, src->width))
            : 0;
  const int64_t runBytes =
      tiled
          ? columnBytes + ownAlign32(int64_t{dW} * int64_t{sizeof(VekZoomRun)})
          : 0;
  const int64_t maskBytes =
      src->maskImage != nullptr
          ? ownAlign32(int64_t{ownRowBytes(VEK_DATA_ORDER_PIXEL, VEK_DEPTH_1U,
                                           4, 1, dW)} *
                       dH)
          : 0;
  const int64_t cubicBytes =
      interpolation == VEK_INTER_CUBIC ? 3 * columnBytes : 0;
  const int64_t total = bufferCount * bufferBytes + rowBytes + columnBytes +
                        rowWeightBytes + columnWeightBytes + cubicBytes +
                        sourceRowBytes + runBytes + maskBytes;
  if (total > INT_MAX) return false;
  t->block = static_cast<char *>(ownMalloc(static_cast<int>(total)));
  if (t->block == nullptr) return false;
  char *at = t->block;
  for (int b = 0; b < bufferCount; ++b, at += bufferBytes) t->buffers[b] = at;
  t->rows = reinterpret_cast<int *>(at);
  at += rowBytes;
  t->columns = reinterpret_cast<int *>(at);
  at += columnBytes;
  t->rowWeights = at;
  at += rowWeightBytes;
  t->columnWeights = at;
  at += columnWeightBytes;
  if (cubicBytes > 0) {
    t->cubicColumns = reinterpret_cast<float *>(at);
    t->cubicStride = static_cast<int>(columnBytes / 4);
    at += cubicBytes;
  }
  if (tiled) {
    t->sourceRow = at;
    t->sourceRowBytes = static_cast<int>(sourceRowBytes);
    at += sourceRowBytes;
    t->pieceColumns = reinterpret_cast<int *>(at);
    t->runs = reinterpret_cast<VekZoomRun *>(at + columnBytes);
    at += runBytes;
  }
  t->maskBits = maskBytes > 0 ? at : nullptr;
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

int ownZoomDepthClass(int depth) {
  switch (depth) {
    case VEK_DEPTH_1U:
      return VEK_ZOOM_1U;
    case VEK_DEPTH_8U:
      return VEK_ZOOM_8U;
    case VEK_DEPTH_16U:
      return VEK_ZOOM_16U;
    default:
      return VEK_ZOOM_32F;
  }
}

// How many pixels the destination area keeps of count when clipping to what
// a source extent covers at a scale: at least one.
int ownClipExtent(int count, int source, double scale) {
  return std::min(count,
                  std::max(1, ownZoomFloor(ownRoundToType(source / scale))));
}

// The areas that the whole call reads and writes, the destination cut to
// what the source covers; false when either is empty.
bool ownZoomAreas(const VekImage *src, const VekImage *dst,
                  const VekZoomPlan *plan, OwnZoomSide *from, OwnZoomSide *to,
                  int *dW, int *dH) {
  if (!ownZoomSideOf(src, from) || !ownZoomSideOf(dst, to)) return false;
  if (from->width <= 0 || from->height <= 0) return false;
  *dW = ownClipExtent(to->width, from->width, plan->xScale);
  *dH = ownClipExtent(to->height, from->height, plan->yScale);
  return *dW > 0 && *dH > 0;
}

// Everything a call decides before it walks its pieces: the sampling plan,
// the areas, the tables of the whole destination area, and the kernel with
// its level's row steps.
struct OwnZoomCall {
  VekZoomPlan plan;
  OwnZoomSide from;
  OwnZoomSide to;
  int dW;
  int dH;
  int rowStep;  // of the row entries: the source's, or 1 for a tiled source
  VekZoomKernel kernel;
  const VekZoomRowKernels *rowKernels;
  OwnZoomTables tables;
};

void ownFillZoomTables(const VekImage *src, OwnZoomCall *call) {
  const VekZoomPlan &plan = call->plan;
  const OwnZoomSide &from = call->from;
  const bool planar = src->dataOrder == VEK_DATA_ORDER_PLANE;
  const int pixel = planar || src->depth == VEK_DEPTH_1U ? 1 : src->nChannels;
  const OwnWeightKind rowKind = ownWeightKind(plan.interpolation, src->depth);
  OwnZoomTables &t = call->tables;
  ownZoomTable(plan.interpolation,
               {0, plan.yMap, plan.yRem, from.height - 1, from.y, src->height},
               call->dH, call->rowStep, rowKind, t.rows, t.rowWeights);
  ownZoomTable(plan.interpolation,
               {0, plan.xMap, plan.xRem, from.width - 1, from.x, src->width},
               call->dW, pixel, ownColumnWeightKind(rowKind), t.columns,
               t.columnWeights);
  if (t.cubicColumns != nullptr) {
    const auto *fractions = reinterpret_cast<const float *>(t.columnWeights);
    float *a = t.cubicColumns;
    for (int i = 0; i < call->dW; ++i) {
      const OwnCubicCoefficients k = ownCubicCoefficientsAt(fractions[i]);
      a[i] = k.a;
      a[i + t.cubicStride] = k.b;
      a[i + 2 * t.cubicStride] = k.c;
    }
  }
}

// Plans a call: 1 when there is work, 0 when there is none, -1 after a
// report.
int ownPlanZoomCall(const VekImage *src, const VekImage *dst,
                    const VekZoomPlan *plan, OwnZoomCall *call) {
  *call = {};
  call->plan = *plan;
  if (!ownZoomAreas(src, dst, plan, &call->from, &call->to, &call->dW,
                    &call->dH)) {
    return 0;
  }
  if (call->from.channels != call->to.channels) {
    VEK_REPORT(VEK_STS_ERROR, kFuncName, "srcImage COI != dstImage COI");
    return -1;
  }
  const int lanes =
      src->dataOrder == VEK_DATA_ORDER_PLANE ? 1 : call->from.channels;
  if (!ownMakeZoomTables(plan->interpolation, src, lanes, call->dW, call->dH,
                         &call->tables)) {
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return -1;
  }
  call->rowStep = ownIsTiled(src) ? 1 : ownInSamples(src, src->widthStep);
  ownFillZoomTables(src, call);
  const VekZoomKernels &table = ownZoomKernels();
  const int planar = src->dataOrder == VEK_DATA_ORDER_PLANE ? 1 : 0;
  call->kernel =
      table.kernels[ownZoomDepthClass(src->depth)][planar][plan->interpolation];
  call->rowKernels = &table.rows;
  return 1;
}

// The destination area cut into pieces: along the destination's tiles when
// it is tiled, into blocks of kZoomBlock pixels when only the source is, and
// one piece when neither is.
void ownZoomPieceGrid(const VekImage *src, const VekImage *dst,
                      const OwnZoomCall &call, VekPieceGrid *grid) {
  ownStartPieceGrid(grid, call.dW, call.dH, VekPieceOrder::kRows);
  if (ownIsTiled(dst)) {
    ownSplitPieceGrid(grid, ownRoiLeft(dst), ownRoiTop(dst),
                      dst->tileInfo->width, dst->tileInfo->height);
  } else if (ownIsTiled(src)) {
    ownSplitPieceGrid(grid, ownRoiLeft(dst), ownRoiTop(dst), kZoomBlock,
                      kZoomBlock);
  }
}

// The first source pixel of a piece that starts `before` destination pixels
// into the area: where the piece's own sampling of a source mask starts.
int ownPieceOrigin(int areaOrigin, int areaSize, int before, double map) {
  const double position = ownZoomPosition(areaOrigin, map, before);
  // Positions past the area (a region stored wider than its image) sample
  // its last pixel.
  return std::min(ownZoomFloor(position), areaOrigin + areaSize - 1);
}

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

// Whether a source mask can be brought to a piece's size here, as the
// nearest-neighbour zoom of the mask and its AND with the destination's
// mask would bring it: when neither of them would report a fault.
bool ownSamplesMaskHere(const VekImage *srcMask, const VekImage *dstMask) {
  return srcMask->dataOrder == VEK_DATA_ORDER_PIXEL &&
         (dstMask == nullptr || ownRoiCoi(dstMask) > 0 ||
          dstMask->alphaChannel == 0);
}

// Clears the bits of a temporary mask whose bit in the destination's mask
// is clear, over the two masks' common size.
void ownAndMask(VekImage *temporary, const VekImage *dstMask) {
  int width = 0;
  int height = 0;
  char *from = nullptr;
  int step = 0;
  int bit = 0;
  if (!ownGetCommonRoiSize2(temporary, dstMask, 1, &width, &height) ||
      !ownGetBitRoiStart(dstMask, &from, &step, &bit)) {
    return;
  }
  for (int r = 0; r < height; ++r) {
    const char *maskRow = from + intptr_t{r} * step;
    char *row = temporary->imageData + intptr_t{r} * temporary->widthStep;
    for (int i = 0; i < width; ++i) {
      if (!ownTestBit(maskRow, bit + i)) ownClearBit(row, i);
    }
  }
}

VekZoomArgs ownPieceArgs(const OwnZoomCall &call, const VekImage *src,
                         const VekImage *target, const VekPiece *p, int first,
                         int height, const OwnZoomMask &mask,
                         VekZoomTiledSource *tiled);

// Brings a source mask to a width x height piece in the call's scratch: its
// region zoomed by nearest neighbour with the factors of the piece's size
// through the zoom's own plan and kernel, the bits it does not reach clear,
// then ANDed with the destination's mask. 0, or -1 after a report.
int ownSamplePieceMask(const OwnZoomTables &t, const VekImage *srcMask,
                       const VekImage *dstMask, const VekZoomPlan *plan,
                       int width, int height, OwnZoomMask *m) {
  // Rows as long as the piece's, so that the work follows the piece's size.
  const int rowBytes =
      ownRowBytes(VEK_DATA_ORDER_PIXEL, VEK_DEPTH_1U, 4, 1, width);
  std::memset(t.maskBits, 0, static_cast<size_t>(rowBytes) * height);
  VekROI whole{0, 0, 0, width, height};
  VekImage temporary{};
  temporary.nChannels = 1;
  temporary.depth = VEK_DEPTH_1U;
  temporary.dataOrder = VEK_DATA_ORDER_PIXEL;
  temporary.width = width;
  temporary.height = height;
  temporary.widthStep = rowBytes;
  temporary.imageData = t.maskBits;
  temporary.roi = &whole;
  // A mask is read as it is: its own mask plays no part.
  VekImage source = *srcMask;
  source.maskImage = nullptr;
  if (source.alphaChannel == 0 || source.nChannels != 1) {
    const VekZoomPlan maskPlan = ownZoomPlan(
        &source, width, ownZoomMaskExtent(plan->xScale, width), height,
        ownZoomMaskExtent(plan->yScale, height), VEK_INTER_NN);
    OwnZoomCall call;
    const int planned = ownPlanZoomCall(&source, &temporary, &maskPlan, &call);
    if (planned > 0) {
      const VekPiece piece{0, 0, call.dW, call.dH, 0};
      const VekZoomArgs args =
          ownPieceArgs(call, &source, &temporary, &piece, 0, call.dH,
                       OwnZoomMask{nullptr, 0, 0, nullptr}, nullptr);
      call.kernel(&args);
    }
    ownFree(call.tables.block);
    if (planned < 0) {
      VEK_REPORT(VEK_STS_BACKTRACE, kFuncName, "");
      return -1;
    }
  }
  if (dstMask != nullptr) ownAndMask(&temporary, dstMask);
  *m = {reinterpret_cast<const unsigned char *>(t.maskBits), rowBytes, 0,
        nullptr};
  return 0;
}

// The mask of a piece. The destination's mask alone is viewed at the piece.
// A source mask is brought to the piece's size from the piece's first source
// pixel on, as the pieces of tiled calls have always sampled it: the factors
// of that resampling follow the piece's size, so one mask brought to the
// whole area's size would give other bits. 0, or -1 after a report.
int ownPieceMask(const OwnZoomCall &call, VekImage *src, VekImage *dst,
                 const VekPiece *p, OwnZoomMask *m) {
  *m = {nullptr, 0, 0, nullptr};
  if (src->maskImage == nullptr) {
    if (dst->maskImage == nullptr) return 0;
    ownViewZoomMask(dst->maskImage, m);
    m->row += intptr_t{p->y} * m->step;
    m->bit += p->x;
    return 0;
  }
  const OwnZoomSide &from = call.from;
  const int dx =
      ownPieceOrigin(from.x, from.width, p->x, call.plan.xMap) - from.x;
  const int dy =
      ownPieceOrigin(from.y, from.height, p->y, call.plan.yMap) - from.y;
  VekImage source = *src;
  VekImage srcMask;
  VekROI srcMaskRoi;
  if (dx != 0 || dy != 0) {
    ownMoveMask(src->maskImage, dx, dy, &srcMask, &srcMaskRoi);
    source.maskImage = &srcMask;
  }
  VekImage target = *dst;
  VekImage dstMask;
  VekROI dstMaskRoi;
  if (dst->maskImage != nullptr && (p->x != 0 || p->y != 0)) {
    ownMoveMask(dst->maskImage, p->x, p->y, &dstMask, &dstMaskRoi);
    target.maskImage = &dstMask;
  }
  if (ownSamplesMaskHere(source.maskImage, target.maskImage)) {
    return ownSamplePieceMask(call.tables, source.maskImage, target.maskImage,
                              &call.plan, p->width, p->height, m);
  }
  // Masks that the zoom or the AND refuse: their own reports tell why.
  return ownPrepareZoomMask(&source, &target, &call.plan, p->width, p->height,
                            m);
}

// The pixels a window reaches before and after its column (row) entry.
int ownReachBefore(int interpolation) {
  return interpolation == VEK_INTER_CUBIC ? 1 : 0;
}
int ownReachAfter(int interpolation) {
  return interpolation == VEK_INTER_CUBIC    ? 2
         : interpolation == VEK_INTER_LINEAR ? 1
                                             : 0;
}

// The source columns (rows) that the windows of a piece's entries reach,
// cut to the image.
struct OwnReach {
  int first;
  int last;
};

OwnReach ownEntryReach(const int *entries, int count, int step, int origin,
                       int interpolation, int imageSize) {
  int low = entries[0];
  int high = entries[0];
  for (int k = 1; k < count; ++k) {
    low = std::min(low, entries[k]);
    high = std::max(high, entries[k]);
  }
  return {std::max(origin + low / step - ownReachBefore(interpolation), 0),
          std::min(origin + high / step + ownReachAfter(interpolation),
                   imageSize - 1)};
}

// Cuts a piece's columns into runs whose windows lie in one source tile or
// reach across tiles (a seam), and counts each column's entry from its run's
// base; the tiles are told apart by comparing entries with their edges, so
// that no column divides. The number of runs.
int ownCutRuns(const OwnZoomCall &call, const VekImage *src, const VekPiece *p,
               const VekTileWindow &window, VekZoomRun *runs, int *columns) {
  const bool planar = src->dataOrder == VEK_DATA_ORDER_PLANE;
  const int pixel = planar ? 1 : src->nChannels;
  const int before = ownReachBefore(call.plan.interpolation);
  const int after = ownReachAfter(call.plan.interpolation);
  const int tileWidth = window.tileWidth;
  const int origin = call.from.x;
  const int *entries = call.tables.columns + p->x;
  // The entry of an image column.
  auto entryOf = [&](int x) { return (x - origin) * pixel; };
  int tileX = (origin + entries[0] / pixel - before) / tileWidth * tileWidth;
  int count = 0;
  for (int i = 0; i < p->width; ++i) {
    const int e = entries[i];
    while (e >= entryOf(tileX + tileWidth + before)) tileX += tileWidth;
    const bool seam = e > entryOf(tileX + tileWidth - 1 - after);
    VekZoomRun *run = count > 0 ? &runs[count - 1] : nullptr;
    const bool joins =
        run != nullptr &&
        (seam ? run->seamEnd >= 0 : run->seamEnd < 0 && run->baseX == tileX);
    if (!joins) {
      run = &runs[count++];
      const int baseX = seam ? origin + e / pixel - before : tileX;
      *run = {i, i, baseX, -1, 0, tileX / tileWidth - window.firstColumn};
    }
    run->end = i + 1;
    if (seam) run->seamEnd = std::max(run->seamEnd, origin + e / pixel + after);
    columns[i] = e - entryOf(run->baseX);
  }
  for (int k = 0; k < count; ++k) {
    VekZoomRun &run = runs[k];
    const int width =
        run.seamEnd >= 0 ? run.seamEnd - run.baseX + 1 : tileWidth;
    run.rowSamples =
        planar ? width : width * src->nChannels - call.from.firstChannel;
  }
  return count;
}

// Holds the tiles of a tiled source that a piece reads and points the
// kernel's source at them. false when a tile could not be had.
bool ownHoldPieceSource(const OwnZoomCall &call, const VekImage *src,
                        const VekPiece *p, VekTileWindow *window,
                        VekZoomTiledSource *tiled) {
  const bool planar = src->dataOrder == VEK_DATA_ORDER_PLANE;
  const bool bits = src->depth == VEK_DEPTH_1U;
  const int pixel = planar || bits ? 1 : src->nChannels;
  const int interpolation = call.plan.interpolation;
  const OwnZoomTables &t = call.tables;
  const OwnReach x = ownEntryReach(t.columns + p->x, p->width, pixel,
                                   call.from.x, interpolation, src->width);
  const OwnReach y = ownEntryReach(t.rows + p->y, p->height, 1, call.from.y,
                                   interpolation, src->height);
  if (!ownHoldTileWindow(window, src, x.first, y.first, x.last, y.last)) {
    return false;
  }
  *tiled = {};
  tiled->window = window;
  tiled->top = call.from.y;
  tiled->plane = planar ? call.from.firstChannel : 0;
  tiled->channelOffset =
      planar || bits ? 0
                     : call.from.firstChannel * ownBytesPerSample(src->depth);
  tiled->row = t.sourceRow;
  tiled->rowBytes = t.sourceRowBytes;
  if (!bits) {
    tiled->runCount = ownCutRuns(call, src, p, *window, t.runs, t.pieceColumns);
    tiled->runs = t.runs;
    tiled->columns = t.pieceColumns;
  }
  return true;
}

// The kernel's arguments for a piece written into the view `target`.
// Rows first .. first + height - 1 of the piece.
VekZoomArgs ownPieceArgs(const OwnZoomCall &call, const VekImage *src,
                         const VekImage *target, const VekPiece *p, int first,
                         int height, const OwnZoomMask &mask,
                         VekZoomTiledSource *tiled) {
  const OwnZoomSide &from = call.from;
  const OwnZoomTables &t = call.tables;
  const bool planar = src->dataOrder == VEK_DATA_ORDER_PLANE;
  const bool bits = src->depth == VEK_DEPTH_1U;
  const OwnZoomSide to{target->roi->xOffset,
                       target->roi->yOffset + first,
                       p->width,
                       height,
                       call.to.firstChannel,
                       call.to.channels};
  const int y = p->y + first;
  VekZoomArgs args{};
  args.srcStep = call.rowStep;
  args.dst = ownZoomAreaStart(target, to);
  args.dstStep = ownInSamples(target, target->widthStep);
  args.width = p->width;
  args.height = height;
  args.rows = t.rows + y;
  args.columns = t.columns + p->x;
  args.rowWeights = t.rowWeights + intptr_t{y} * t.rowWeightBytes;
  args.columnWeights = t.columnWeights + intptr_t{p->x} * t.columnWeightBytes;
  if (t.cubicColumns != nullptr) {
    const float *a = t.cubicColumns + p->x;
    args.cubicColumns = {a, a + t.cubicStride, a + 2 * t.cubicStride};
  }
  for (int b = 0; b < 4; ++b) args.buffers[b] = t.buffers[b];
  args.mask =
      mask.row != nullptr ? mask.row + intptr_t{first} * mask.step : nullptr;
  args.maskStep = mask.step;
  args.maskBit = mask.bit;
  args.channels = from.channels;
  args.srcPixel = src->nChannels;
  args.dstPixel = target->nChannels;
  args.dstPlane =
      ownInSamples(target, int64_t{target->widthStep} * target->height);
  args.srcBit = bits ? from.x : 0;
  args.dstBit = bits ? to.x : 0;
  args.rowKernels = call.rowKernels;
  // Samples of a source row from the area's start to the image's row end;
  // the runs of a tiled source have their own.
  args.srcRowSamples =
      planar ? src->width - from.x
             : (src->width - from.x) * src->nChannels - from.firstChannel;
  if (tiled != nullptr) {
    args.src = tiled->row;
    args.tiled = tiled;
  } else {
    args.src = ownZoomAreaStart(src, from);
    args.srcPlane = ownInSamples(src, int64_t{src->widthStep} * src->height);
  }
  return args;
}

// The end of the band of a piece's rows from `first` on whose source rows
// lie in kBandTileRows tile rows of a tiled source (at least one row), so
// that a band holds no more tiles than that many tile rows across the
// piece's columns.
int ownBandEnd(const OwnZoomCall &call, const VekImage *src, const VekPiece *p,
               int first) {
  const int tileHeight = src->tileInfo->height;
  const int *rows = call.tables.rows + p->y;
  const int after = ownReachAfter(call.plan.interpolation);
  const int top = std::max(call.from.y + rows[first] -
                               ownReachBefore(call.plan.interpolation),
                           0) /
                  tileHeight;
  int end = first + 1;
  while (end < p->height &&
         std::min(call.from.y + rows[end] + after, src->height - 1) /
                 tileHeight <=
             top + kBandTileRows - 1) {
    ++end;
  }
  return end;
}

// The kernel over a piece of an untiled source, or band by band over the
// tiles of a tiled source that each band reads. false after a report.
bool ownRunPiece(const OwnZoomCall &call, const VekImage *src,
                 const VekImage *target, const VekPiece *p,
                 const OwnZoomMask &mask) {
  if (!ownIsTiled(src)) {
    const VekZoomArgs args =
        ownPieceArgs(call, src, target, p, 0, p->height, mask, nullptr);
    call.kernel(&args);
    return true;
  }
  for (int first = 0; first < p->height;) {
    const int end = ownBandEnd(call, src, p, first);
    const VekPiece band{p->x, p->y + first, p->width, end - first, p->index};
    VekTileWindow window{};
    VekZoomTiledSource tiled{};
    if (!ownHoldPieceSource(call, src, &band, &window, &tiled)) {
      VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
      return false;
    }
    const VekZoomArgs args =
        ownPieceArgs(call, src, target, p, first, end - first, mask, &tiled);
    call.kernel(&args);
    ownReleaseTileWindow(&window);
    first = end;
  }
  return true;
}

// One piece: the destination's tile got for writing when it is tiled, its
// mask, and the kernel. false after a report.
bool ownZoomPiece(const OwnZoomCall &call, VekImage *src, VekImage *dst,
                  const VekPieceWalk *walk, const VekPiece *p) {
  VekOpenPiece open{};
  if (!ownOpenWritten(walk, p, &open)) {
    ownClosePiece(&open);
    VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to write");
    return false;
  }
  OwnZoomMask mask;
  bool done = ownPieceMask(call, src, dst, p, &mask) >= 0;
  if (done) {
    done = ownRunPiece(call, src, &open.written.header, p, mask);
    ownReleaseZoomMask(&mask);
  }
  ownClosePiece(&open);
  return done;
}

// Plans the call, then walks the destination area piece by piece. A fault
// ends the call; the pieces already written stay written.
void ownZoomCall(VekImage *src, VekImage *dst, const VekZoomPlan *plan) {
  OwnZoomCall call;
  if (ownPlanZoomCall(src, dst, plan, &call) <= 0) return;
  VekPieceGrid grid;
  ownZoomPieceGrid(src, dst, call, &grid);
  const VekPieceWalk walk = {&grid, dst, nullptr, false, {}};
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    if (!ownZoomPiece(call, src, dst, &walk, &p)) break;
  }
  ownFree(call.tables.block);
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
  if (!ownTileFitsView(srcImage) || !ownTileFitsView(dstImage)) {
    VEK_REPORT(VEK_BAD_IMAGE_SIZE, kFuncName, VEK_TILE_TOO_LARGE);
    return;
  }
  ownZoomCall(srcImage, dstImage, &plan);
}
