// Edge blending after a warp onto a quadrangle: the pixel just outside each
// slanted edge takes its inside neighbour's value in the measure that the
// edge approaches it.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "access/owntiles.h"
#include "warp/ownwarp.h"
#include "warp/ownwarpsample.h"

namespace {

// A sample of a tiled image, opened as a one-pixel piece got in mode: its
// address, null when its tile could not be had. The piece holds the tile
// until it is closed.
char *ownOpenSample(const VekImage *image, int x, int y, int channel, int mode,
                    VekOpenPiece *open) {
  VekPieceGrid grid;
  // A grid of a single pixel split at the image's tile size, so that the ordinary piece calls find
  // the tile holding (x, y) and the place of the pixel in it.
  ownStartPieceGrid(&grid, 1, 1, VekPieceOrder::kRows);
  ownSplitPieceGrid(&grid, x, y, image->tileInfo->width,
                    image->tileInfo->height);
  const VekPiece piece = {0, 0, 1, 1, 0};
  // The image stands as both the written and the read side of the walk, so one walk serves either
  // mode.
  const VekPieceWalk walk = {&grid, image, image, false, {}};
  const bool writing = mode == VEK_GET_TILE_TO_WRITE;
  if (!(writing ? ownOpenWritten(&walk, &piece, open)
                : ownOpenRead(&walk, &piece, open))) {
    return nullptr;
  }
  // The view's header can span more than the one pixel; its ROI offset says where the pixel lies
  // in it.
  const VekPieceView &view = writing ? open->written : open->read;
  return ownPixelAddress(&view.header, view.roi.xOffset, view.roi.yOffset,
                         channel);
}

// Every depth other than 8U and 16U is read as float, so 1U images must be turned away earlier, as
// ownSmoothQuadEdges does. The cast for 8U matters where char is signed: a sample of 200 would
// otherwise read as -56.
double ownReadSample(const VekImage *image, const char *p) {
  switch (image->depth) {
    case VEK_DEPTH_8U:
      return static_cast<unsigned char>(*p);
    case VEK_DEPTH_16U:
      return ownLoad<uint16_t>(p);
    default:
      return ownLoad<float>(p);
  }
}

// Floats are stored as they come; integer samples are rounded, then clamped to the range of their
// depth before the narrowing cast, which would otherwise wrap.
void ownWriteSample(const VekImage *image, char *p, double value) {
  if (image->depth == VEK_DEPTH_32F) {
    ownStore<float>(p, static_cast<float>(value));
    return;
  }
  const int max = image->depth == VEK_DEPTH_8U ? 255 : 65535;
  int v = ownRoundNearest(value);
  v = v < 0 ? 0 : v > max ? max : v;
  if (image->depth == VEK_DEPTH_8U) {
    *p = static_cast<char>(v);
  } else {
    ownStore<uint16_t>(p, static_cast<uint16_t>(v));
  }
}

// The channels the blending touches; last < first when none.
void ownSmoothChannels(const VekImage *image, int *first, int *last) {
  // The channel of interest counts from one, with zero meaning none: a value of 2 gives first =
  // last = 1.
  const int coi = ownRoiCoi(image);
  if (coi > 0) {
    *first = *last = coi - 1;
    return;
  }
  *first = 0;
  *last = ownColourChannels(image) - 1;
}

// The bounds are inclusive and in image coordinates.
struct VekSmoothArea {
  const VekImage *image;
  int left;
  int top;
  int right;
  int bottom;
  int firstChannel;
  int lastChannel;
};

bool ownInArea(const VekSmoothArea &area, int x, int y) {
  return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
}

// Blends one pair; a pair reaching past the area by rounding is left alone.
// False when a tile could not be had.
bool ownBlendPair(const VekSmoothArea &area, int xOut, int yOut, int xIn,
                  int yIn, double wOut, double wIn) {
  // A skipped pair returns true so that the walk along the edge goes on; false would end the whole
  // smoothing.
  if (!ownInArea(area, xOut, yOut) || !ownInArea(area, xIn, yIn)) return true;
  return ownBlendWarpPixel(area.image, xOut, yOut, xIn, yIn, area.firstChannel,
                           area.lastChannel, wOut, wIn);
}

// Steps along the longer axis of the edge, one pixel pair per column or row, and blends across the
// other. For an edge from (0, 0) to (8, 2) with orientation 1, column 1 has yv = 0.25: row 0 is
// outside and row 1 inside, with wOut = 0.25 and wIn = 0.75. The nearer the edge comes to the
// outside pixel, the more that pixel takes from inside.
bool ownSmoothEdge(const VekSmoothArea &area, const double *from,
                   const double *to, int orientation) {
  const double dx = to[0] - from[0];
  const double dy = to[1] - from[1];
  // Axis-parallel edges are not slanted and get no blending. This also drops the edges that
  // clipping adds along the area's border, and points of zero length.
  if (dx == 0.0 || dy == 0.0) return true;
  if (std::fabs(dx) >= std::fabs(dy)) {
    const double slope = dy / dx;
    const bool outsideAbove = (orientation == 1) == (dx > 0.0);
    // Rounding inwards keeps j on the segment: ends at 1.2 and 3.7 visit columns 2 and 3.
    const int j0 = static_cast<int>(std::ceil(std::fmin(from[0], to[0])));
    const int j1 = static_cast<int>(std::floor(std::fmax(from[0], to[0])));
    for (int j = j0; j <= j1; ++j) {
      const double yv = (j - from[0]) * slope + from[1];
      const double below = ownFloor(yv);
      // An edge exactly on a pixel has no pair around it; both weights would be zero and the pixel
      // would be overwritten with 0.
      if (below == yv) continue;
      const double above = ownCeil(yv);
      const double out = outsideAbove ? below : above;
      const double in = outsideAbove ? above : below;
      if (!ownBlendPair(area, j, static_cast<int>(out), j, static_cast<int>(in),
                        std::fabs(yv - out), std::fabs(yv - in)))
        return false;
    }
    return true;
  }
  const double slope = dx / dy;
  // The same rule turned by a quarter: with orientation 1, an edge running towards larger y has
  // its outside at larger x.
  const bool outsideRight = (orientation == 1) == (dy > 0.0);
  const int j0 = static_cast<int>(std::ceil(std::fmin(from[1], to[1])));
  const int j1 = static_cast<int>(std::floor(std::fmax(from[1], to[1])));
  for (int j = j0; j <= j1; ++j) {
    const double xv = (j - from[1]) * slope + from[0];
    const double low = ownFloor(xv);
    if (low == xv) continue;
    const double high = ownCeil(xv);
    const double out = outsideRight ? high : low;
    const double in = outsideRight ? low : high;
    if (!ownBlendPair(area, static_cast<int>(out), j, static_cast<int>(in), j,
                      std::fabs(xv - out), std::fabs(xv - in)))
      return false;
  }
  return true;
}

}  // namespace

bool ownGetWarpSample(const VekImage *image, int x, int y, int channel,
                      double *value) {
  // Cleared first, because the piece is closed below even when opening it failed.
  VekOpenPiece open{};
  const char *at =
      ownOpenSample(image, x, y, channel, VEK_GET_TILE_TO_READ, &open);
  // The value is copied out before the close, as the address is good only while the piece holds
  // its tile; on failure *value stays untouched.
  if (at != nullptr) *value = ownReadSample(image, at);
  ownClosePiece(&open);
  return at != nullptr;
}

bool ownPutWarpSample(const VekImage *image, int x, int y, int channel,
                      double value) {
  VekOpenPiece open{};
  char *at = ownOpenSample(image, x, y, channel, VEK_GET_TILE_TO_WRITE, &open);
  if (at != nullptr) ownWriteSample(image, at, value);
  ownClosePiece(&open);
  return at != nullptr;
}

// Changes only the outside pixel. With wIn = 0.75, wOut = 0.25, an inside sample of 200 and an
// outside one of 100, it stores 175. When a tile fails, channels already blended keep their new
// values.
bool ownBlendWarpPixel(const VekImage *image, int xOut, int yOut, int xIn,
                       int yIn, int firstChannel, int lastChannel, double wOut,
                       double wIn) {
  // One blend for both kinds of image, so that a tiled destination gets the
  // bits of an untiled one.
  const bool tiled = ownIsTiled(image);
  for (int c = firstChannel; c <= lastChannel; ++c) {
    double in = 0.0;
    double out = 0.0;
    if (tiled) {
      // Each read closes its piece before the next opens, so no read piece is still held when the
      // write begins.
      if (!ownGetWarpSample(image, xIn, yIn, c, &in) ||
          !ownGetWarpSample(image, xOut, yOut, c, &out))
        return false;
    } else {
      in = ownReadSample(image, ownPixelAddress(image, xIn, yIn, c));
      out = ownReadSample(image, ownPixelAddress(image, xOut, yOut, c));
    }
    const double blended = wIn * in + wOut * out;
    if (tiled) {
      if (!ownPutWarpSample(image, xOut, yOut, c, blended)) return false;
    } else {
      ownWriteSample(image, ownPixelAddress(image, xOut, yOut, c), blended);
    }
  }
  return true;
}

// Must run after the warp, since it reads the warped pixels of the destination, and needs the
// orientation computed for the same quad. True also covers having nothing to blend.
bool ownSmoothQuadEdges(const VekImage *image, const double quad[4][2],
                        int left, int top, int right, int bottom,
                        int orientation) {
  if (image->depth == VEK_DEPTH_1U) return true;
  double polygon[VEK_POLYGON_CAPACITY][2];
  double scratch[VEK_POLYGON_CAPACITY][2];
  std::memcpy(polygon, quad, sizeof(double) * 8);
  int count = 4;
  // Clipping before the walk bounds the loops and the conversions to int by the area, however far
  // the corners lie outside it. It can add corners, hence the larger arrays.
  ownClipPolygon(polygon, scratch, &count, left, top, right, bottom);
  if (count < 3) return true;
  VekSmoothArea area{image, left, top, right, bottom, 0, 0};
  ownSmoothChannels(image, &area.firstChannel, &area.lastChannel);
  if (area.lastChannel < area.firstChannel) return true;
  for (int i = 0; i < count; ++i) {
    // The modulo closes the polygon: with five corners, the last edge runs from corner 4 to corner
    // 0.
    if (!ownSmoothEdge(area, polygon[i], polygon[(i + 1) % count], orientation))
      return false;
  }
  return true;
}
