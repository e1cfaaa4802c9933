// Perspective warps between the ROI rectangle of one image and a quadrangle
// of the other: the entry points, the quadrangle of a matrix, and the two
// drivers, which run one kernel over untiled images and cut tiled ones into
// parts warped one by one from a fetched source rectangle.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "access/owntiles.h"
#include "frame/owncpu.h"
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

// Borders are inclusive: a rectangle with left = right is one pixel wide, which is why the width
// and height add 1.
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

// Scales the matrix by a power of two (which changes no position's bits) so
// that its denominator row is of order one: the products of four
// denominators in a row's reciprocals then neither overflow nor vanish.
void ownNormalizeMatrix(double m[9]) {
  const double largest =
      std::fmax(std::fabs(m[6]), std::fmax(std::fabs(m[7]), std::fabs(m[8])));
  // A zero or infinite row gives no usable exponent, so the matrix stays as it is.
  if (!(largest > 0.0) || !std::isfinite(largest)) return;
  const int exponent = std::ilogb(largest);
  // The nine elements share one factor, which cancels when a position is divided by its
  // denominator. A largest value of 1000 has exponent 9 and becomes 1000 / 512, about 1.95; the
  // result lies in 1..2.
  for (int i = 0; i < 9; ++i) m[i] = std::ldexp(m[i], -exponent);
}

// The source-position buffer for runs of up to columns pixels.
double *ownPositionBuffer(int columns) {
  // Each pixel takes 16 bytes, an x and a y in double. The product is formed in 64 bits because
  // ownMalloc takes an int: 200000000 columns would need 3200000000 bytes and are refused with
  // null. The caller frees the buffer.
  const int64_t bytes = int64_t{16} * columns;
  if (bytes > INT_MAX) return nullptr;
  return static_cast<double *>(ownMalloc(static_cast<int>(bytes)));
}

// Samples from one pixel to the next in the pixel-order kernels: a planar
// image that they warp (one channel on both sides) has its pixels adjacent.
int ownPixelStride(const VekImage *image) {
  return image->dataOrder == VEK_DATA_ORDER_PLANE ? 1 : image->nChannels;
}

// The channels an image's region selects, the first and how many; false
// when the image selects none (one channel, and that one alpha).
bool ownRegionChannels(const VekImage *image, int *first, int *count) {
  const int coi = ownRoiCoi(image);
  if (image->roi == nullptr && image->alphaChannel != 0 &&
      image->nChannels == 1) {
    return false;
  }
  *first = coi > 0 ? coi - 1 : 0;
  *count = coi > 0 ? 1 : ownColourChannels(image);
  return true;
}

// One warp call, fixed before any pixel is visited: the transform from
// destination to source points, the pixels it visits and how the kernels
// take the images. Destination coordinates are image coordinates for
// warpFlag 0 and count from the region's first pixel for warpFlag 1. The
// parts of a tiled warp run this one plan over their own areas, so that
// tiling changes no pixel.
struct VekWarpPlan {
  const VekImage *src;
  VekImage *dst;
  const double (*quad)[2];
  const char *funcName;
  int warpFlag;
  int inter;
  VekRect srcArea;  // the source region, clipped to the image
  VekRect dstArea;  // the destination region in the call's coordinates
  double m[9];
  int orientation;
  int srcChannel;  // the source's first processed channel
  int channels;
  bool planar;
  bool inside;   // warpFlag 1: the quadrangle lies inside srcArea
  int firstRow;  // warpFlag 0: the quadrangle's row spans in dstArea
  int lastRow;
  int *firstColumns;
  int *lastColumns;
  double *buffer;
  VekWarpChoice kernel;
};

// The channels both images process; false when an image selects none, or
// when their counts differ (reported).
bool ownPlanChannels(VekWarpPlan *plan) {
  int srcCount = 0;
  int dstCount = 0;
  int dstChannel = 0;
  if (!ownRegionChannels(plan->src, &plan->srcChannel, &srcCount) ||
      !ownRegionChannels(plan->dst, &dstChannel, &dstCount)) {
    return false;
  }
  if (srcCount != dstCount) {
    VEK_REPORT(VEK_STS_BAD_ARG, plan->funcName, kChannelsDiffer);
    return false;
  }
  plan->channels = srcCount;
  plan->planar = plan->src->dataOrder == VEK_DATA_ORDER_PLANE && srcCount != 1;
  return true;
}

// Runs the plan's kernel over the destination area of width x height pixels
// from (x, y): src holds the source samples from (srcX, srcY) on, and dst
// shows the destination with its region's first pixel at (x, y).
void ownRunPlan(const VekWarpPlan &plan, const VekImage *src, int srcX,
                int srcY, const VekImage *dst, int x, int y, int width,
                int height) {
  VekROILayout srcLayout;
  VekROILayout dstLayout;
  if (ownGetRoiLayout(src, &srcLayout, 1) == 0 ||
      ownGetRoiLayout(dst, &dstLayout, 1) == 0) {
    return;
  }
  VekWarpArgs a{};
  a.src = ownPixelAddress(src, 0, 0, plan.srcChannel);
  a.dst = dstLayout.start;
  a.srcX = srcX;
  a.srcY = srcY;
  a.dstX = x;
  a.dstY = y;
  a.width = width;
  a.height = height;
  a.srcRowStep = src->widthStep;
  a.dstRowStep = dst->widthStep;
  a.srcChannelStride = plan.planar ? srcLayout.planeSize : ownPixelStride(src);
  a.dstChannelStride = plan.planar ? dstLayout.planeSize : ownPixelStride(dst);
  a.channels = plan.channels;
  a.firstRow = plan.firstRow;
  a.lastRow = plan.lastRow;
  a.firstColumns = plan.firstColumns;
  a.lastColumns = plan.lastColumns;
  a.left = plan.srcArea.left;
  a.top = plan.srcArea.top;
  a.right = plan.srcArea.right;
  a.bottom = plan.srcArea.bottom;
  std::memcpy(a.m, plan.m, sizeof a.m);
  a.maxX = srcX + src->width - 1;
  a.maxY = srcY + src->height - 1;
  a.inter = plan.inter;
  a.bitOffset = dstLayout.bitOffset;
  a.buffer = plan.buffer;
  a.rows = plan.kernel.rows;
  plan.kernel.kernel(&a);
}

// The box of whole pixels around the points, floor and ceil outwards.
VekRect ownPointsBox(const double points[][2], int count) {
  // The first point seeds the extremes, so count must be at least 1. Points spanning 2.3 to 7.1
  // give 2 to 8.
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
  // The limit lies well within an int, so the fetch margin can be added and the width of a box of
  // 2000000001 pixels still does not overflow. A denominator of 0 produces infinities or NaN, and
  // those end at the limit as well.
  constexpr double kLimit = 1e9;
  for (int i = 0; i < count; ++i) {
    for (int a = 0; a < 2; ++a) {
      double &v = points[i][a];
      v = std::isnan(v) ? kLimit : std::fmax(-kLimit, std::fmin(kLimit, v));
    }
  }
}

// Whether the matrix's denominator has one sign at every point, clear of
// its rounding: then the positions of the pixels between the points lie
// between the points' images. Where it comes near zero, positions are
// ratios of rounding errors, which the points' images do not bound.
bool ownDenominatorsClear(const double m[9], const double points[][2],
                          int count) {
  constexpr double kRelative = 1e-6;
  int positive = 0;
  for (int i = 0; i < count; ++i) {
    const double a = m[6] * points[i][0], b = m[7] * points[i][1];
    const double den = a + b + m[8];
    const double scale = std::fabs(a) + std::fabs(b) + std::fabs(m[8]);
    if (!(std::fabs(den) > kRelative * scale)) return false;
    positive += den > 0 ? 1 : 0;
  }
  return positive == 0 || positive == count;
}

// Borders are inclusive, so boxes sharing a single row or column do meet.
bool ownBoxesMeet(const VekRect &a, const VekRect &b) {
  return a.left <= b.right && a.top <= b.bottom && b.left <= a.right &&
         b.top <= a.bottom;
}

// The source footprint of a part (the area of width x height pixels from
// (x, y)) in source image coordinates; false when the part takes nothing
// from the source. For warpFlag 0 only the part's pixels inside the
// quadrangle count: the quadrangle clipped to the part, carried back by the
// matrix, so that a denominator changing sign elsewhere in the part cannot
// throw the box off. Those pixels are written wherever their positions
// fall, from the clamped edge samples beyond the source, so such a part is
// never skipped. A part whose points the matrix carries near its horizon
// takes the whole source.
bool ownPartFootprint(const VekWarpPlan &plan, int x, int y, int width,
                      int height, VekRect *box) {
  double points[VEK_POLYGON_CAPACITY][2];
  int count = 4;
  const double *m = plan.m;
  if (plan.warpFlag == 0) {
    double scratch[VEK_POLYGON_CAPACITY][2];
    std::memcpy(points, plan.quad, sizeof(double) * 8);
    ownClipPolygon(points, scratch, &count, x, y, x + width - 1,
                   y + height - 1);
    if (count == 0) return false;
  } else {
    const int right = x + width - 1, bottom = y + height - 1;
    const double corners[4][2] = {{double(x), double(y)},
                                  {double(right), double(y)},
                                  {double(right), double(bottom)},
                                  {double(x), double(bottom)}};
    std::memcpy(points, corners, sizeof corners);
  }
  if (!ownDenominatorsClear(m, points, count)) {
    *box = {0, 0, plan.src->width - 1, plan.src->height - 1};
    return ownBoxesMeet(*box, plan.srcArea);
  }
  for (int i = 0; i < count; ++i) {
    const double px = points[i][0], py = points[i][1];
    const double den = m[6] * px + m[7] * py + m[8];
    points[i][0] = (m[0] * px + m[1] * py + m[2]) / den;
    points[i][1] = (m[3] * px + m[4] * py + m[5]) / den;
  }
  ownBoundPoints(points, count);
  *box = ownPointsBox(points, count);
  return plan.warpFlag == 0 || ownBoxesMeet(*box, plan.srcArea);
}

// The rectangle a part fetches: its footprint moved into the source image,
// so that positions beyond an edge read that edge's samples as they do
// untiled, and widened by the margin.
VekRect ownFetchRect(const VekImage *src, const VekRect &box) {
  const int maxX = src->width - 1, maxY = src->height - 1;
  const auto clamp = [](int v, int high) {
    return v < 0 ? 0 : v > high ? high : v;
  };
  return {clamp(clamp(box.left, maxX) - kFetchMargin, maxX),
          clamp(clamp(box.top, maxY) - kFetchMargin, maxY),
          clamp(clamp(box.right, maxX) + kFetchMargin, maxX),
          clamp(clamp(box.bottom, maxY) + kFetchMargin, maxY)};
}

// Warps one part of the destination from its fetched source rectangle into
// the part opened by the walk over the destination.
void ownWarpPart(const VekWarpPlan &plan, const VekPieceWalk &walk,
                 const VekPiece &piece) {
  const int x = plan.dstArea.left + piece.x;
  const int y = plan.dstArea.top + piece.y;
  VekRect box;
  if (!ownPartFootprint(plan, x, y, piece.width, piece.height, &box)) return;
  const VekImage *src = plan.src;
  const VekRect fetch = ownFetchRect(src, box);
  VekPieceView srcView;
  char *fetched = ownFetchView(src, fetch.left, fetch.top, ownRectWidth(fetch),
                               ownRectHeight(fetch), VekMargins{}, &srcView);
  if (fetched == nullptr || ownGetStatus() < 0) {
    ownFree(fetched);
    // A fetch that failed on a missing tile stores no fault of its own; the
    // warp reports it, so that the stored status does not read as success.
    if (ownGetStatus() < 0) {
      VEK_REPORT(VEK_STS_BACKTRACE, plan.funcName, "");
    } else {
      VEK_REPORT(VEK_STS_ERROR, plan.funcName, "Error get tile to read");
    }
    return;
  }
  VekOpenPiece open{};
  if (!ownOpenWritten(&walk, &piece, &open)) {
    ownFree(fetched);
    VEK_REPORT(VEK_STS_ERROR, plan.funcName, "Error get tile to write");
    return;
  }
  ownRunPlan(plan, &srcView.header, fetch.left, fetch.top, &open.written.header,
             x, y, piece.width, piece.height);
  ownFree(fetched);
  ownClosePiece(&open);
}

// Runs the plan over the whole destination area: at once on untiled
// images, else part by part along the destination's tiles (or blocks of
// VEK_UNTILED_BLOCK), each part from its own fetched source rectangle.
void ownWarpArea(const VekWarpPlan &plan) {
  const int width = ownRectWidth(plan.dstArea);
  const int height = ownRectHeight(plan.dstArea);
  if (!ownIsTiled(plan.src) && !ownIsTiled(plan.dst)) {
    ownRunPlan(plan, plan.src, 0, 0, plan.dst, plan.dstArea.left,
               plan.dstArea.top, width, height);
    return;
  }
  VekPieceGrid grid;
  ownImagePieceGrid(plan.dst, width, height, VekPieceOrder::kRows, &grid);
  const VekPieceWalk walk = {&grid, plan.dst, nullptr, false, {}};
  VekPiece piece{};
  while (ownNextPiece(&grid, &piece)) {
    ownWarpPart(plan, walk, piece);
    if (ownGetStatus() < 0) return;
  }
}

// Tiles that a piece header cannot show end the call before any tile call.
bool ownTilesFit(const VekImage *src, const VekImage *dst,
                 const char *funcName) {
  if (ownTileFitsView(src) && ownTileFitsView(dst)) return true;
  VEK_REPORT(VEK_BAD_IMAGE_SIZE, funcName, VEK_TILE_TOO_LARGE);
  return false;
}

// The kernel for the plan's depth, data order and the pixels it visits.
void ownPlanKernel(VekWarpPlan *plan) {
  const VekWarpVisit visit = plan->warpFlag == 0 ? VEK_WARP_SPANS
                             : plan->inside      ? VEK_WARP_RECT
                                                 : VEK_WARP_RECT_CLIP;
  plan->kernel = ownChooseWarpKernel(plan->src->depth, plan->planar, visit);
}

// The source-position buffer for the plan's widest run; false, reported,
// when it cannot be had.
bool ownPlanBuffer(VekWarpPlan *plan) {
  plan->buffer = ownPositionBuffer(ownRectWidth(plan->dstArea));
  if (plan->buffer != nullptr && ownGetStatus() >= 0) return true;
  VEK_REPORT(VEK_STS_BACKTRACE, plan->funcName, "");
  return false;
}

// The spans, the buffer and the warp of a planned rectangle-to-quadrangle
// call; everything it obtains is released.
void ownWarpSpansPlanned(VekWarpPlan *plan) {
  const VekRect &r = plan->dstArea;
  if (ownQuadRowSpans(plan->quad, r.left, r.top, r.right, r.bottom,
                      plan->orientation, &plan->firstColumns,
                      &plan->lastColumns, &plan->firstRow,
                      &plan->lastRow) == 0) {
    if (ownGetStatus() < 0) VEK_REPORT(VEK_STS_BACKTRACE, plan->funcName, "");
    return;
  }
  ownPlanKernel(plan);
  if (ownPlanBuffer(plan)) ownWarpArea(*plan);
  ownFree(plan->buffer);
  ownFree(plan->firstColumns);
  ownFree(plan->lastColumns);
}

// A plan holding only the call's arguments, the interpolation without the
// edge-smoothing flag, which the kernels do not take.
VekWarpPlan ownWarpPlanOf(const VekImage *src, VekImage *dst,
                          const double quad[4][2], int interpolate,
                          const char *funcName, int warpFlag) {
  VekWarpPlan plan{};
  plan.src = src;
  plan.dst = dst;
  plan.quad = quad;
  plan.funcName = funcName;
  plan.warpFlag = warpFlag;
  plan.inter = interpolate & ~VEK_EDGE_SMOOTH;
  return plan;
}

void ownWarpRectToQuad(const VekImage *src, VekImage *dst,
                       const double quad[4][2], int interpolate,
                       const char *funcName) {
  const bool smooth = (interpolate & VEK_EDGE_SMOOTH) != 0;
  int width = 0;
  int height = 0;
  if (ownGetRoiSize(src, 1, &width, &height) == 0) return;
  if (width < 2 || height < 2) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName,
               "srcImage Rectangle ROI is degenerate to length or point");
    return;
  }
  VekWarpPlan plan = ownWarpPlanOf(src, dst, quad, interpolate, funcName, 0);
  if (!ownRoiRectOf(src, 1, &plan.srcArea) ||
      !ownRoiRectOf(dst, 1, &plan.dstArea)) {
    return;
  }
  const VekRect &s = plan.srcArea;
  ownPerspectiveCoeffs(s.left, s.top, s.right, s.bottom, quad, plan.m,
                       &plan.orientation, 0);
  if (!ownIsFiniteMatrix(plan.m)) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, kDegenerateQuad);
    return;
  }
  ownNormalizeMatrix(plan.m);
  if ((ownIsTiled(src) || ownIsTiled(dst)) && !ownTilesFit(src, dst, funcName))
    return;
  if (ownPlanChannels(&plan)) ownWarpSpansPlanned(&plan);
  const VekRect &d = plan.dstArea;
  if (smooth && ownGetStatus() >= 0 &&
      !ownSmoothQuadEdges(dst, quad, d.left, d.top, d.right, d.bottom,
                          plan.orientation)) {
    VEK_REPORT(VEK_STS_ERROR, funcName, "Error get tile to write");
  }
}

void ownWarpQuadToRect(const VekImage *src, VekImage *dst,
                       const double quad[4][2], int interpolate,
                       const char *funcName) {
  int width = 0;
  int height = 0;
  if (ownGetRoiSize(dst, 1, &width, &height) == 0) return;
  if (width < 2 || height < 2) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName,
               "dstImage Rectangle ROI is degenerate to length or point");
    return;
  }
  if ((ownIsTiled(src) || ownIsTiled(dst)) && !ownTilesFit(src, dst, funcName))
    return;
  VekWarpPlan plan = ownWarpPlanOf(src, dst, quad, interpolate, funcName, 1);
  VekRect dstRegion;
  if (!ownRoiRectOf(src, 1, &plan.srcArea) ||
      !ownRoiRectOf(dst, 1, &dstRegion) || !ownPlanChannels(&plan)) {
    return;
  }
  plan.dstArea = {0, 0, width - 1, height - 1};
  ownPerspectiveCoeffs(0, 0, width - 1, height - 1, quad, plan.m,
                       &plan.orientation, 1);
  if (!ownIsFiniteMatrix(plan.m)) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, kDegenerateQuad);
    return;
  }
  ownNormalizeMatrix(plan.m);
  const VekRect &s = plan.srcArea;
  plan.inside = true;
  for (int k = 0; k < 4; ++k) {
    plan.inside = plan.inside && s.left <= quad[k][0] &&
                  quad[k][0] <= s.right && s.top <= quad[k][1] &&
                  quad[k][1] <= s.bottom;
  }
  ownPlanKernel(&plan);
  if (ownPlanBuffer(&plan)) ownWarpArea(plan);
  ownFree(plan.buffer);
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
  // The three rows lie one after another in memory, so they become the flat row-by-row matrix used
  // elsewhere.
  std::memcpy(m, coeffs, sizeof m);
  // The ROI's corners are carried through the matrix. The order in which they are written to quad
  // is the order the warp expects its vertices in.
  ownPerspectiveCorners(m, rect.left, rect.top, rect.right, rect.bottom, quad);
}

void vekWarpPerspectiveQ(VekImage *srcImage, VekImage *dstImage,
                         double quad[4][2], int warpFlag, int interpolate) {
  const OwnDoubleRounding doubleRounding;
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
    ownWarpQuadToRect(srcImage, dstImage, quad, adjusted, kWarpQName);
  } else {
    ownWarpRectToQuad(srcImage, dstImage, quad, adjusted, kWarpQName);
  }
}

void vekWarpPerspective(VekImage *srcImage, VekImage *dstImage,
                        double coeffs[3][3], int warpFlag, int interpolate) {
  double quad[4][2] = {};
  const OwnDoubleRounding doubleRounding;
  vekGetPerspectiveQuad(warpFlag == 0 ? srcImage : dstImage, coeffs, quad);
  if (ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, kWarpName, "");
    return;
  }
  vekWarpPerspectiveQ(srcImage, dstImage, quad, warpFlag, interpolate);
  if (ownGetStatus() < 0) VEK_REPORT(VEK_STS_BACKTRACE, kWarpName, "");
}
