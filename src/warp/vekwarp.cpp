// Perspective warps between the ROI rectangle of one image and a quadrangle
// of the other: the entry points, the quadrangle of a matrix, and the two
// drivers, which run one kernel over untiled images and cut tiled ones into
// parts warped one by one from a fetched source rectangle.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "access/owntiles.h"
#include "warp/ownwarp.h"

namespace {

constexpr char kReportFile[] = "vekwarp";
constexpr char kWarpName[] = "vekWarpPerspective";
constexpr char kWarpQName[] = "vekWarpPerspectiveQ";
constexpr char kQuadName[] = "vekGetPerspectiveQuad";
constexpr char kDegenerateQuad[] =
    "Quadrangle is degenerate to triangle or length or point";
constexpr char kChannelsDiffer[] =
    "Number of processed channels of srcImage != Number of processed "
    "channels of dstImage";

// Source pixels a tile part fetches beyond its footprint: the cubic
// neighbourhood and the rounding of the footprint's box.
constexpr int kFetchMargin = 3;

struct VekRect {
  int left;
  int top;
  int right;
  int bottom;
};

bool ownRoiRectOf(const VekImage *image, int clip, VekRect *rect) {
  return ownGetRoiRect(image, clip, &rect->left, &rect->top, &rect->right,
                       &rect->bottom) != 0;
}

int ownRectWidth(const VekRect &r) { return r.right - r.left + 1; }
int ownRectHeight(const VekRect &r) { return r.bottom - r.top + 1; }

// The kernel table index of a depth and layout.
int ownKernelIndex(int depth, bool planar) {
  const int base = depth == VEK_DEPTH_8U ? 0 : depth == VEK_DEPTH_16U ? 2 : 4;
  return base + (planar ? 1 : 0);
}

// Scales the matrix by a power of two (which changes no position's bits) so
// that its denominator row is of order one: the products of four
// denominators in a row's reciprocals then neither overflow nor vanish.
void ownNormalizeMatrix(double m[9]) {
  const double largest =
      std::fmax(std::fabs(m[6]), std::fmax(std::fabs(m[7]), std::fabs(m[8])));
  if (!(largest > 0.0) || !std::isfinite(largest)) return;
  const int exponent = std::ilogb(largest);
  for (int i = 0; i < 9; ++i) m[i] = std::ldexp(m[i], -exponent);
}

// The source-position buffer for runs of up to columns pixels.
double *ownPositionBuffer(int columns) {
  const int64_t bytes = int64_t{16} * columns;
  if (bytes > INT_MAX) return nullptr;
  return static_cast<double *>(ownMalloc(static_cast<int>(bytes)));
}

// Samples from one pixel to the next in the pixel-order kernels: a planar
// image that they warp (one channel on both sides) has its pixels adjacent.
int ownPixelStride(const VekImage *image) {
  return image->dataOrder == VEK_DATA_ORDER_PLANE ? 1 : image->nChannels;
}

// Kernel arguments shared by both directions: pointers, steps, strides and
// the matrix.
void ownFillKernelArgs(const VekImage *src, const VekImage *dst,
                       const VekROILayout &srcLayout,
                       const VekROILayout &dstLayout, bool planar,
                       const double m[9], int inter, VekWarpArgs *args) {
  *args = VekWarpArgs{};
  args->srcRowStep = src->widthStep;
  args->dstRowStep = dst->widthStep;
  args->srcChannelStride = planar ? srcLayout.planeSize : ownPixelStride(src);
  args->dstChannelStride = planar ? dstLayout.planeSize : ownPixelStride(dst);
  args->channels = srcLayout.channelsToProcess;
  std::memcpy(args->m, m, sizeof args->m);
  ownNormalizeMatrix(args->m);
  args->maxX = src->width - 1;
  args->maxY = src->height - 1;
  args->inter = inter;
}

bool ownIsPlanar(const VekImage *src, const VekROILayout &srcLayout,
                 const VekROILayout &dstLayout) {
  return src->dataOrder == VEK_DATA_ORDER_PLANE &&
         !(srcLayout.channelsToProcess == 1 &&
           dstLayout.channelsToProcess == 1);
}

void ownWarpRectToQuad(const VekImage *src, VekImage *dst,
                       const double quad[4][2], int interpolate,
                       const char *funcName, int top);
void ownWarpQuadToRect(const VekImage *src, VekImage *dst,
                       const double quad[4][2], int interpolate,
                       const char *funcName, int top, const VekRect &coefRect);

// Steps 6 to 13 of the rectangle-to-quadrangle warp on untiled images.
void ownWarpSpansUntiled(const VekImage *src, VekImage *dst,
                         const double quad[4][2], int inter,
                         const char *funcName, int top, const VekRect &dstRect,
                         const double m[9], int orientation) {
  VekROILayout srcLayout;
  VekROILayout dstLayout;
  if (ownGetRoiLayout(src, &srcLayout, top) == 0 ||
      ownGetRoiLayout(dst, &dstLayout, top) == 0) {
    return;
  }
  if (srcLayout.channelsToProcess != dstLayout.channelsToProcess) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, kChannelsDiffer);
    return;
  }
  int *firstColumns = nullptr;
  int *lastColumns = nullptr;
  int firstRow = 0;
  int lastRow = 0;
  if (ownQuadRowSpans(quad, dstRect.left, dstRect.top, dstRect.right,
                      dstRect.bottom, orientation, &firstColumns, &lastColumns,
                      &firstRow, &lastRow) == 0) {
    if (ownGetStatus() < 0) VEK_REPORT(VEK_STS_BACKTRACE, funcName, "");
    return;
  }
  const bool planar = ownIsPlanar(src, srcLayout, dstLayout);
  VekWarpArgs args;
  ownFillKernelArgs(src, dst, srcLayout, dstLayout, planar, m, inter, &args);
  args.src = ownPixelAddress(src, 0, 0, srcLayout.firstChannel);
  args.dst = ownPixelAddress(dst, 0, firstRow, dstLayout.firstChannel);
  args.firstRow = firstRow;
  args.lastRow = lastRow;
  args.firstColumns = firstColumns;
  args.lastColumns = lastColumns;
  args.buffer = ownPositionBuffer(ownRectWidth(dstRect));
  if (args.buffer == nullptr || ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, funcName, "");
  } else if (src->depth == VEK_DEPTH_1U) {
    ownWarpSpans1u(&args);
  } else {
    ownWarpTables().spans[ownKernelIndex(src->depth, planar)](&args);
  }
  ownFree(args.buffer);
  ownFree(firstColumns);
  ownFree(lastColumns);
}

// Steps 4 to 12 of the quadrangle-to-rectangle warp on untiled images.
void ownWarpRectUntiled(const VekImage *src, VekImage *dst,
                        const double quad[4][2], int inter,
                        const char *funcName, int top, int width, int height,
                        const VekRect &coefRect) {
  VekRect srcRect;
  VekROILayout srcLayout;
  VekROILayout dstLayout;
  if (!ownRoiRectOf(src, top, &srcRect) ||
      ownGetRoiLayout(src, &srcLayout, top) == 0 ||
      ownGetRoiLayout(dst, &dstLayout, 1) == 0) {
    return;
  }
  if (srcLayout.channelsToProcess != dstLayout.channelsToProcess) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, kChannelsDiffer);
    return;
  }
  const VekRect rect =
      top == 1 ? VekRect{0, 0, width - 1, height - 1} : coefRect;
  double m[9];
  int orientation = 0;
  ownPerspectiveCoeffs(rect.left, rect.top, rect.right, rect.bottom, quad, m,
                       &orientation, 1);
  if (!ownIsFiniteMatrix(m)) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, kDegenerateQuad);
    return;
  }
  bool inside = true;
  for (int k = 0; k < 4; ++k) {
    inside = inside && srcRect.left <= quad[k][0] &&
             quad[k][0] <= srcRect.right && srcRect.top <= quad[k][1] &&
             quad[k][1] <= srcRect.bottom;
  }
  if (top != 1 && ownGetRoiSize(dst, 1, &width, &height) == 0) return;
  const bool planar = ownIsPlanar(src, srcLayout, dstLayout);
  VekWarpArgs args;
  ownFillKernelArgs(src, dst, srcLayout, dstLayout, planar, m, inter, &args);
  args.src = ownPixelAddress(src, 0, 0, srcLayout.firstChannel);
  args.dst = dstLayout.start;
  args.width = width;
  args.height = height;
  args.left = srcRect.left;
  args.top = srcRect.top;
  args.right = srcRect.right;
  args.bottom = srcRect.bottom;
  args.bitOffset = dstLayout.bitOffset;
  args.buffer = ownPositionBuffer(width);
  if (args.buffer == nullptr || ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, funcName, "");
    ownFree(args.buffer);
    return;
  }
  if (src->depth == VEK_DEPTH_1U) {
    (inside ? ownWarpRect1u : ownWarpRectClip1u)(&args);
  } else {
    const VekWarpTables &tables = ownWarpTables();
    const int index = ownKernelIndex(src->depth, planar);
    (inside ? tables.rect[index] : tables.rectClip[index])(&args);
  }
  ownFree(args.buffer);
}

// The box of whole pixels around the points, floor and ceil outwards.
VekRect ownPointsBox(const double points[][2], int count) {
  double minX = points[0][0], maxX = points[0][0];
  double minY = points[0][1], maxY = points[0][1];
  for (int i = 1; i < count; ++i) {
    minX = std::fmin(minX, points[i][0]);
    maxX = std::fmax(maxX, points[i][0]);
    minY = std::fmin(minY, points[i][1]);
    maxY = std::fmax(maxY, points[i][1]);
  }
  return {static_cast<int>(std::floor(minX)),
          static_cast<int>(std::floor(minY)), static_cast<int>(std::ceil(maxX)),
          static_cast<int>(std::ceil(maxY))};
}

// Points given in double kept to a range that converts to int safely.
void ownBoundPoints(double points[][2], int count) {
  constexpr double kLimit = 1e9;
  for (int i = 0; i < count; ++i) {
    for (int a = 0; a < 2; ++a) {
      double &v = points[i][a];
      v = std::isnan(v) ? kLimit : std::fmax(-kLimit, std::fmin(kLimit, v));
    }
  }
}

bool ownBoxesMeet(const VekRect &a, const VekRect &b) {
  return a.left <= b.right && a.top <= b.bottom && b.left <= a.right &&
         b.top <= a.bottom;
}

// What the tile walk shares between the parts of one warp.
struct VekWarpTiles {
  const VekImage *src;
  VekImage *dst;
  const double (*quad)[2];
  int inter;
  const char *funcName;
  int warpFlag;
  VekRect srcArea;  // the source region, clipped to the image
  VekRect dstArea;  // the destination area in image coordinates
  const double *m;  // warpFlag 0: destination to source points
};

// The source footprint of a part in source image coordinates; false when
// the part takes nothing from the source. For warpFlag 0 only the part's
// pixels inside the quadrangle count: the quadrangle clipped to the part,
// carried back by the matrix, so that a denominator changing sign elsewhere
// in the part cannot throw the box off.
bool ownPartFootprint(const VekWarpTiles &w, const VekPiece &piece,
                      const VekRect &coefRect, VekRect *box) {
  double points[VEK_POLYGON_CAPACITY][2];
  int count = 4;
  if (w.warpFlag == 0) {
    double scratch[VEK_POLYGON_CAPACITY][2];
    std::memcpy(points, w.quad, sizeof(double) * 8);
    const int left = w.dstArea.left + piece.x;
    const int top = w.dstArea.top + piece.y;
    ownClipPolygon(points, scratch, &count, left, top, left + piece.width - 1,
                   top + piece.height - 1);
    if (count == 0) return false;
    for (int i = 0; i < count; ++i) {
      const double x = points[i][0], y = points[i][1];
      const double *m = w.m;
      const double den = m[6] * x + m[7] * y + m[8];
      points[i][0] = (m[0] * x + m[1] * y + m[2]) / den;
      points[i][1] = (m[3] * x + m[4] * y + m[5]) / den;
    }
  } else {
    double mp[9];
    int orientation = 0;
    ownPerspectiveCoeffs(coefRect.left, coefRect.top, coefRect.right,
                         coefRect.bottom, w.quad, mp, &orientation, 1);
    ownPerspectiveCorners(mp, 0, 0, piece.width - 1, piece.height - 1, points);
  }
  ownBoundPoints(points, count);
  *box = ownPointsBox(points, count);
  return ownBoxesMeet(*box, w.srcArea);
}

// Warps one part of the destination from its fetched source rectangle.
void ownWarpPart(const VekWarpTiles &w, const VekPieceGrid &grid,
                 const VekPiece &piece) {
  const int width = ownRectWidth(w.dstArea);
  const int height = ownRectHeight(w.dstArea);
  const VekRect coefRect{-piece.x, -piece.y, -piece.x + width - 1,
                         -piece.y + height - 1};
  VekRect box;
  if (!ownPartFootprint(w, piece, coefRect, &box)) return;
  const VekImage *src = w.src;
  const VekRect fetch{
      box.left - kFetchMargin < 0 ? 0 : box.left - kFetchMargin,
      box.top - kFetchMargin < 0 ? 0 : box.top - kFetchMargin,
      box.right + kFetchMargin > src->width - 1 ? src->width - 1
                                                : box.right + kFetchMargin,
      box.bottom + kFetchMargin > src->height - 1 ? src->height - 1
                                                  : box.bottom + kFetchMargin};
  VekPieceView srcView;
  char *fetched = ownFetchView(src, fetch.left, fetch.top, ownRectWidth(fetch),
                               ownRectHeight(fetch), VekMargins{}, &srcView);
  if (fetched == nullptr || ownGetStatus() < 0) {
    ownFree(fetched);
    // A fetch that failed on a missing tile stores no fault of its own; the
    // warp reports it, so that the stored status does not read as success.
    if (ownGetStatus() < 0) {
      VEK_REPORT(VEK_STS_BACKTRACE, w.funcName, "");
    } else {
      VEK_REPORT(VEK_STS_ERROR, w.funcName, "Error get tile to read");
    }
    return;
  }
  srcView.roi = {ownRoiCoi(src), w.srcArea.left - fetch.left,
                 w.srcArea.top - fetch.top, ownRectWidth(w.srcArea),
                 ownRectHeight(w.srcArea)};
  double partQuad[4][2];
  std::memcpy(partQuad, w.quad, sizeof partQuad);
  VekPieceView dstView;
  VekTileLease lease{};
  const VekImage *dst = w.dst;
  const int coi = ownRoiCoi(dst);
  if (ownIsTiled(dst)) {
    const VekTilePlace place = ownPlacePiece(&grid, 0, &piece);
    if (ownLeaseTile(&lease, dst, place.column, place.row,
                     VEK_GET_TILE_TO_WRITE) == nullptr) {
      ownFree(fetched);
      VEK_REPORT(VEK_STS_ERROR, w.funcName, "Error get tile to write");
      return;
    }
    ownViewTile(dst, lease.data,
                {coi, place.x, place.y, piece.width, piece.height}, &dstView);
    if (w.warpFlag == 0) {
      for (auto &vertex : partQuad) {
        vertex[0] -= static_cast<double>(place.column) * dst->tileInfo->width;
        vertex[1] -= static_cast<double>(place.row) * dst->tileInfo->height;
      }
    }
  } else {
    ownViewRegion(dst,
                  {coi, w.dstArea.left + piece.x, w.dstArea.top + piece.y,
                   piece.width, piece.height},
                  &dstView);
  }
  if (w.warpFlag == 0) {
    ownWarpRectToQuad(&srcView.header, &dstView.header, partQuad, w.inter,
                      w.funcName, 0);
  } else {
    for (auto &vertex : partQuad) {
      vertex[0] -= fetch.left;
      vertex[1] -= fetch.top;
    }
    ownWarpQuadToRect(&srcView.header, &dstView.header, partQuad, w.inter,
                      w.funcName, 0, coefRect);
  }
  ownFree(fetched);
  ownReturnTile(&lease);
}

// The tile path: the destination area cut along the destination's tiles
// (or 128 x 128 blocks), each part warped on its own.
void ownWarpTiled(const VekWarpTiles &w) {
  if (!ownTileFitsView(w.src) || !ownTileFitsView(w.dst)) {
    VEK_REPORT(VEK_BAD_IMAGE_SIZE, w.funcName, VEK_TILE_TOO_LARGE);
    return;
  }
  VekPieceGrid grid;
  ownImagePieceGrid(w.dst, ownRectWidth(w.dstArea), ownRectHeight(w.dstArea),
                    VekPieceOrder::kRows, &grid);
  VekPiece piece{};
  while (ownNextPiece(&grid, &piece)) {
    ownWarpPart(w, grid, piece);
    if (ownGetStatus() < 0) return;
  }
}

void ownWarpRectToQuad(const VekImage *src, VekImage *dst,
                       const double quad[4][2], int interpolate,
                       const char *funcName, int top) {
  const bool smooth = (interpolate & VEK_EDGE_SMOOTH) != 0;
  const int inter = interpolate & ~VEK_EDGE_SMOOTH;
  int width = 0;
  int height = 0;
  if (ownGetRoiSize(src, top, &width, &height) == 0) return;
  if (width < 2 || height < 2) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName,
               "srcImage Rectangle ROI is degenerate to length or point");
    return;
  }
  VekRect srcRect;
  VekRect dstRect;
  if (!ownRoiRectOf(src, top, &srcRect) || !ownRoiRectOf(dst, top, &dstRect)) {
    return;
  }
  double m[9];
  int orientation = 0;
  ownPerspectiveCoeffs(srcRect.left, srcRect.top, srcRect.right, srcRect.bottom,
                       quad, m, &orientation, 0);
  if (!ownIsFiniteMatrix(m)) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, kDegenerateQuad);
    return;
  }
  if (!ownIsTiled(src) && !ownIsTiled(dst)) {
    ownWarpSpansUntiled(src, dst, quad, inter, funcName, top, dstRect, m,
                        orientation);
  } else if (top == 1) {
    ownWarpTiled({src, dst, quad, inter, funcName, 0, srcRect, dstRect, m});
  }
  if (smooth && top == 1 && ownGetStatus() >= 0 &&
      !ownSmoothQuadEdges(dst, quad, dstRect.left, dstRect.top, dstRect.right,
                          dstRect.bottom, orientation)) {
    VEK_REPORT(VEK_STS_ERROR, funcName, "Error get tile to write");
  }
}

void ownWarpQuadToRect(const VekImage *src, VekImage *dst,
                       const double quad[4][2], int interpolate,
                       const char *funcName, int top, const VekRect &coefRect) {
  const int inter = interpolate & ~VEK_EDGE_SMOOTH;
  int width = 0;
  int height = 0;
  if (top == 1) {
    if (ownGetRoiSize(dst, 1, &width, &height) == 0) return;
    if (width < 2 || height < 2) {
      VEK_REPORT(VEK_STS_BAD_ARG, funcName,
                 "dstImage Rectangle ROI is degenerate to length or point");
      return;
    }
  }
  if (ownIsTiled(src) || ownIsTiled(dst)) {
    if (top != 1) return;
    VekRect srcArea;
    VekRect dstArea;
    if (!ownRoiRectOf(src, 1, &srcArea) || !ownRoiRectOf(dst, 1, &dstArea)) {
      return;
    }
    ownWarpTiled(
        {src, dst, quad, inter, funcName, 1, srcArea, dstArea, nullptr});
    return;
  }
  ownWarpRectUntiled(src, dst, quad, inter, funcName, top, width, height,
                     coefRect);
}

}  // namespace

void vekGetPerspectiveQuad(const VekImage *image, const double coeffs[3][3],
                           double quad[4][2]) {
  if (ownCheckImageHeader(image) != 0) {
    VEK_REPORT(ownGetStatus(), kQuadName, "Incorrect Image");
    return;
  }
  VekRect rect;
  if (!ownRoiRectOf(image, 1, &rect)) {
    VEK_REPORT(VEK_STS_BAD_ARG, kQuadName, "Bad rect ROI");
    return;
  }
  double m[9];
  std::memcpy(m, coeffs, sizeof m);
  ownPerspectiveCorners(m, rect.left, rect.top, rect.right, rect.bottom, quad);
}

void vekWarpPerspectiveQ(VekImage *srcImage, VekImage *dstImage,
                         double quad[4][2], int warpFlag, int interpolate) {
  if (ownCheckImageHeader(srcImage) != 0) {
    VEK_REPORT(ownGetStatus(), kWarpQName, "Incorrect Image");
    return;
  }
  if (ownCheckImageHeader(dstImage) != 0) {
    VEK_REPORT(ownGetStatus(), kWarpQName, "Incorrect Image");
    return;
  }
  const VekImage &src = *srcImage;
  const VekImage &dst = *dstImage;
  if (src.depth != dst.depth) {
    VEK_REPORT(VEK_STS_BAD_ARG, kWarpQName,
               "srcImage->depth != dstImage->depth");
  }
  if (src.origin != dst.origin) {
    VEK_REPORT(VEK_STS_BAD_ARG, kWarpQName,
               "srcImage->origin != dstImage->origin");
  }
  if (src.depth != VEK_DEPTH_1U &&
      !(src.nChannels == 1 && dst.nChannels == 1) &&
      src.dataOrder != dst.dataOrder) {
    VEK_REPORT(VEK_STS_BAD_ARG, kWarpQName,
               "srcImage->dataOrder != dstImage->dataOrder");
  }
  if ((src.depth & VEK_DEPTH_SIGN) != 0) {
    VEK_REPORT(VEK_STS_BAD_ARG, kWarpQName, "srcImage->depth & VEK_DEPTH_SIGN");
  }
  if (warpFlag != 0 && warpFlag != 1) {
    VEK_REPORT(VEK_STS_BAD_ARG, kWarpQName, "warpFlag != 0 && warpFlag != 1");
  }
  if (srcImage == dstImage) {
    VEK_REPORT(VEK_STS_BAD_ARG, kWarpQName,
               "This function is not in-place function");
  }
  if (ownGetStatus() < 0) return;
  const int kind = ownCheckQuadrangle(quad);
  if (kind == -5) {
    VEK_REPORT(VEK_STS_BAD_ARG, kWarpQName, kDegenerateQuad);
    return;
  }
  if (kind == -4) {
    VEK_REPORT(VEK_STS_BAD_ARG, kWarpQName, "Quadrangle is concave");
    return;
  }
  int inter = interpolate & ~VEK_EDGE_SMOOTH;
  if (inter != VEK_INTER_NN && inter != VEK_INTER_LINEAR &&
      inter != VEK_INTER_CUBIC) {
    VEK_REPORT(VEK_STS_BAD_ARG, kWarpQName,
               "interpolate != VEK_INTER_NN && interpolate != "
               "VEK_INTER_LINEAR && interpolate != VEK_INTER_CUBIC");
    return;
  }
  if (src.depth == VEK_DEPTH_1U || src.width == 1 || src.height == 1) {
    inter = VEK_INTER_NN;
  } else if (inter == VEK_INTER_CUBIC && (src.width < 4 || src.height < 4)) {
    inter = VEK_INTER_LINEAR;
  }
  const int adjusted = inter | (interpolate & VEK_EDGE_SMOOTH);
  if (warpFlag == 1) {
    ownWarpQuadToRect(srcImage, dstImage, quad, adjusted, kWarpQName, 1,
                      VekRect{});
  } else {
    ownWarpRectToQuad(srcImage, dstImage, quad, adjusted, kWarpQName, 1);
  }
}

void vekWarpPerspective(VekImage *srcImage, VekImage *dstImage,
                        double coeffs[3][3], int warpFlag, int interpolate) {
  double quad[4][2] = {};
  vekGetPerspectiveQuad(warpFlag == 0 ? srcImage : dstImage, coeffs, quad);
  if (ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, kWarpName, "");
    return;
  }
  vekWarpPerspectiveQ(srcImage, dstImage, quad, warpFlag, interpolate);
  if (ownGetStatus() < 0) VEK_REPORT(VEK_STS_BACKTRACE, kWarpName, "");
}
