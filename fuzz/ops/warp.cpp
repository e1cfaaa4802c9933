// vekWarpPerspective and vekWarpPerspectiveQ: matrices made of a rotation,
// scaling, shift and perspective terms, quadrangles of any vertices (both
// orientations, concave and degenerate ones), entries now and then NaN,
// infinite, huge or tiny; both directions, every interpolation with and
// without edge smoothing, tiles.
#include "models/warp.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/operations.h"

namespace {

double decodeOdd(ByteReader &in) {
  static constexpr double kOdd[] = {std::numeric_limits<double>::quiet_NaN(),
                                    HUGE_VAL,
                                    -HUGE_VAL,
                                    1e160,
                                    -1e160,
                                    DBL_MAX,
                                    1e-300,
                                    DBL_TRUE_MIN,
                                    0,
                                    -0.0,
                                    1e9,
                                    -1e9};
  return in.pick(kOdd);
}

// A value in [low, high] in quarters, now and then with a fraction of 64
// bits instead (vertices that are not on any grid), or one of the odd values.
double decodeCoordinate(ByteReader &in, int low, int high) {
  if (in.oneIn(32)) return decodeOdd(in);
  const double half = in.between(2 * low, 2 * high) / 2.0;
  const int quarter = in.byte();
  if (quarter < 254) return half + quarter % 2 / 4.0;
  const double upper = in.word(), lower = in.word();
  return half + (upper + lower / 4294967296.0) / 4294967296.0 / 2;
}

// Rotation by an angle (in steps of 2 degrees), scaling, shift and perspective
// terms about a centre, each entry now and then replaced by an odd value.
void decodeMatrix(ByteReader &in, double m[9]) {
  const double angle = in.between(-90, 90) * M_PI / 90;
  const double sx = in.between(-30, 30) / 10.0;
  const double sy = in.between(-30, 30) / 10.0;
  const double cx = in.between(0, 40), cy = in.between(0, 40);
  const double tx = in.between(-40, 40) / 4.0, ty = in.between(-40, 40) / 4.0;
  const bool perspective = in.oneIn(2);
  const double g = perspective ? in.between(-20, 20) / 2000.0 : 0;
  const double h = perspective ? in.between(-20, 20) / 2000.0 : 0;
  const double c = std::cos(angle), s = std::sin(angle);
  m[0] = c * sx, m[1] = -s * sy;
  m[3] = s * sx, m[4] = c * sy;
  m[2] = cx + tx - m[0] * cx - m[1] * cy;
  m[5] = cy + ty - m[3] * cx - m[4] * cy;
  m[6] = g, m[7] = h;
  m[8] = 1 - g * cx - h * cy;
  if (in.oneIn(4)) {
    for (int i = 0; i < 9; ++i)
      if (in.oneIn(6)) m[i] = decodeOdd(in);
  }
}

// Vertices about a rectangle, in either orientation, or anywhere.
void decodeQuad(ByteReader &in, double q[8]) {
  if (in.oneIn(3)) {
    for (int i = 0; i < 8; ++i) q[i] = decodeCoordinate(in, -20, 60);
    return;
  }
  const double left = in.between(-10, 30), top = in.between(-10, 30);
  const double width = in.between(1, 40), height = in.between(1, 40);
  const double corners[8] = {left, top,          left + width,
                             top,  left + width, top + height,
                             left, top + height};
  for (int i = 0; i < 8; ++i)
    q[i] = corners[i] + (in.oneIn(2) ? in.between(-24, 24) / 4.0 : 0);
  if (in.oneIn(4)) {
    // The other orientation: left and right swapped.
    for (int k : {0, 4})
      std::swap(q[k], q[k + 2]), std::swap(q[k + 1], q[k + 3]);
  }
  if (in.oneIn(6)) q[in.below(8)] = decodeOdd(in);
}

int decodeFlag(ByteReader &in) {
  return in.oneIn(16) ? in.pick({2, -1, INT_MAX}) : in.below(2);
}

int decodeInterpolation(ByteReader &in) {
  if (in.oneIn(16))
    return in.pick({3, -1, 32, VEK_INTER_SUPER | VEK_EDGE_SMOOTH});
  return in.below(3) | (in.oneIn(3) ? VEK_EDGE_SMOOTH : 0);
}

void decodeWarp(ByteReader &in, Args *args) {
  args->ints[0] = decodeFlag(in);
  args->ints[1] = decodeInterpolation(in);
  decodeMatrix(in, args->reals);
}

void decodeWarpQ(ByteReader &in, Args *args) {
  args->ints[0] = decodeFlag(in);
  args->ints[1] = decodeInterpolation(in);
  decodeQuad(in, args->reals);
}

void callWarp(VekImage *src, VekImage *dst, const Args &a) {
  double m[3][3];
  for (int i = 0; i < 9; ++i) m[i / 3][i % 3] = a.reals[i];
  vekWarpPerspective(src, dst, m, a.ints[0], a.ints[1]);
}

void callWarpQ(VekImage *src, VekImage *dst, const Args &a) {
  double q[4][2];
  for (int i = 0; i < 8; ++i) q[i / 2][i % 2] = a.reals[i];
  vekWarpPerspectiveQ(src, dst, q, a.ints[0], a.ints[1]);
}

// The model's absolute tolerances hold for vertices of pixel scale: none far
// out, and no turn so small (vertices nearly the same or in a line) that the
// matrix is ill-conditioned. Vertices on a quarter-pixel grid turn by 1/16
// at least.
bool modelled(const double q[4][2]) {
  for (int k = 0; k < 4; ++k) {
    if (!(std::fabs(q[k][0]) <= 1e5 && std::fabs(q[k][1]) <= 1e5)) return false;
    const double *a = q[(k + 3) % 4], *b = q[k], *c = q[(k + 1) % 4];
    const double turn =
        (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
    if (!(std::fabs(turn) >= 1e-3)) return false;
  }
  return true;
}

double distanceToSegment(const double *a, const double *b, double x, double y) {
  const double ex = b[0] - a[0], ey = b[1] - a[1];
  const double length2 = ex * ex + ey * ey;
  double t = length2 > 0 ? ((x - a[0]) * ex + (y - a[1]) * ey) / length2 : 0;
  t = std::fmin(1.0, std::fmax(0.0, t));
  return std::hypot(x - a[0] - t * ex, y - a[1] - t * ey);
}

// Edge blending changes pixels just outside the quadrangle's edges, less
// than a pixel away along a row or column: those within 1.5 of an edge are
// left out.
void leaveOutBlended(const double q[4][2],
                     std::vector<model::WarpPixel> *pixels, int width,
                     int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      model::WarpPixel &p = (*pixels)[size_t(y) * width + x];
      if (p.written) continue;
      for (int k = 0; k < 4; ++k) {
        if (distanceToSegment(q[k], q[(k + 1) % 4], x, y) <= 1.5)
          p.uncertain = true;
      }
    }
  }
}

std::string compareQuad(const VekImage *src, const VekImage *before,
                        const VekImage *after, const double q[4][2],
                        const Args &a) {
  if (!modelled(q)) return "";
  const int flag = a.ints[0];
  int inter = a.ints[1] & ~VEK_EDGE_SMOOTH;
  if (src->width == 1 || src->height == 1) {
    inter = VEK_INTER_NN;
  } else if (inter == VEK_INTER_CUBIC && (src->width < 4 || src->height < 4)) {
    inter = VEK_INTER_LINEAR;
  }
  std::vector<model::WarpPixel> expected =
      model::warp(src, before, q, flag, inter);
  if (flag == 0 && (a.ints[1] & VEK_EDGE_SMOOTH) != 0)
    leaveOutBlended(q, &expected, before->width, before->height);
  long compared = 0;
  return model::compareWarp(before, after, expected,
                            model::regionOf(before).channels, &compared);
}

std::string compareWarpQ(const VekImage *src, const VekImage *before,
                         const VekImage *after, const Args &a,
                         const CallTiles &) {
  double q[4][2];
  for (int i = 0; i < 8; ++i) q[i / 2][i % 2] = a.reals[i];
  return compareQuad(src, before, after, q, a);
}

// The quadrangle the matrix makes of the corners of the rectangle image's
// region.
std::string compareWarp(const VekImage *src, const VekImage *before,
                        const VekImage *after, const Args &a,
                        const CallTiles &) {
  const double *m = a.reals;
  double rect[4];
  model::roiRect(a.ints[0] == 0 ? src : before, rect);
  const double corners[4][2] = {{rect[0], rect[1]},
                                {rect[2], rect[1]},
                                {rect[2], rect[3]},
                                {rect[0], rect[3]}};
  double q[4][2];
  for (int k = 0; k < 4; ++k) {
    const double x = corners[k][0], y = corners[k][1];
    const double w = m[6] * x + m[7] * y + m[8];
    q[k][0] = (m[0] * x + m[1] * y + m[2]) / w;
    q[k][1] = (m[3] * x + m[4] * y + m[5]) / w;
  }
  return compareQuad(src, before, after, q, a);
}

bool insideImage(const VekImage *image) {
  const VekROI *r = image->roi;
  return r == nullptr || (r->xOffset >= 0 && r->yOffset >= 0 &&
                          int64_t{r->xOffset} + r->width <= image->width &&
                          int64_t{r->yOffset} + r->height <= image->height);
}

// A tiled source is read through bordered fetches, which give what the
// untiled warp reads only while the source region lies inside the image.
TiledRule tiledWarp(const VekImage *src, const VekImage *, const Args &,
                    const CallTiles &tiles) {
  return {tiles.src == nullptr || insideImage(src), true};
}

// Edge smoothing reads a destination tile that does not come as blank and
// skips writing it, without a report.
bool quietSmoothing(const Args &a, const CallTiles &tiles) {
  return a.ints[0] == 0 && (a.ints[1] & VEK_EDGE_SMOOTH) != 0 &&
         tiles.dst != nullptr;
}

constexpr ImageCall kWarp{decodeWarp, callWarp,    nullptr,   true,
                          nullptr,    compareWarp, tiledWarp, quietSmoothing};
constexpr ImageCall kWarpQ{decodeWarpQ, callWarpQ,     nullptr,
                           true,        nullptr,       compareWarpQ,
                           tiledWarp,   quietSmoothing};

}  // namespace

void fuzzWarp(ByteReader &in) { runImageCall(in, kWarp); }
void fuzzWarpQ(ByteReader &in) { runImageCall(in, kWarpQ); }
