// The perspective transform between a rectangle and a quadrangle, the
// quadrangle test, polygon clipping and the row spans a quadrangle covers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "warp/ownwarp.h"

namespace {

double ownCross(double ux, double uy, double vx, double vy) {
  return ux * vy - uy * vx;
}

// The turn at vertex k: the cross product of the edges into and out of it.
double ownTurn(const double quad[4][2], int k) {
  const double *prev = quad[(k + 3) % 4];
  const double *here = quad[k];
  const double *next = quad[(k + 1) % 4];
  return ownCross(here[0] - prev[0], here[1] - prev[1], next[0] - here[0],
                  next[1] - here[1]);
}

struct VekBox {
  double minX;
  double maxX;
  double minY;
  double maxY;
};

VekBox ownPolygonBox(const double polygon[][2], int count) {
  VekBox box{polygon[0][0], polygon[0][0], polygon[0][1], polygon[0][1]};
  for (int i = 1; i < count; ++i) {
    box.minX = std::min(box.minX, polygon[i][0]);
    box.maxX = std::max(box.maxX, polygon[i][0]);
    box.minY = std::min(box.minY, polygon[i][1]);
    box.maxY = std::max(box.maxY, polygon[i][1]);
  }
  return box;
}

// One clipping line: keep the points whose coordinate axis (0 x, 1 y) lies
// on the side sign (+1 at or above, -1 at or below) of value.
struct VekClipLine {
  int axis;
  double value;
  double sign;
};

// Signed distance to the line, positive on the kept side.
double ownSide(const double *point, const VekClipLine &line) {
  return (point[line.axis] - line.value) * line.sign;
}

int ownClipPass(const double in[][2], int count, double out[][2],
                const VekClipLine &line) {
  int n = 0;
  const int other = 1 - line.axis;
  for (int i = 0; i < count; ++i) {
    const double *prev = in[i];
    const double *cur = in[i == count - 1 ? 0 : i + 1];
    const double sPrev = ownSide(prev, line);
    const double sCur = ownSide(cur, line);
    if ((sPrev > 0.0 && sCur < 0.0) || (sPrev < 0.0 && sCur > 0.0)) {
      const double t =
          (line.value - prev[line.axis]) / (cur[line.axis] - prev[line.axis]);
      out[n][line.axis] = line.value;
      out[n][other] = prev[other] + (cur[other] - prev[other]) * t;
      ++n;
      if (sCur > 0.0) {
        out[n][0] = cur[0];
        out[n][1] = cur[1];
        ++n;
      }
    } else if (sCur >= 0.0) {
      out[n][0] = cur[0];
      out[n][1] = cur[1];
      ++n;
    }
  }
  return n;
}

int ownRemoveRepeats(double polygon[][2], int count) {
  if (count == 0) return 0;
  int n = 1;
  for (int i = 1; i < count; ++i) {
    if (polygon[i][0] == polygon[n - 1][0] &&
        polygon[i][1] == polygon[n - 1][1]) {
      continue;
    }
    polygon[n][0] = polygon[i][0];
    polygon[n][1] = polygon[i][1];
    ++n;
  }
  return n;
}

// First column of a span: a boundary within 1e-14 above a whole number takes
// that column in.
int ownSpanFirst(double l) {
  const double n = std::ceil(l);
  return static_cast<int>(1.0 - (n - l) < 1e-14 ? n - 1.0 : n);
}

int ownSpanLast(double r) {
  const double m = std::floor(r);
  return static_cast<int>(1.0 - (r - m) < 1e-14 ? m + 1.0 : m);
}

// One boundary chain of the scan: the edge it walks, ending at vertex end.
struct VekChain {
  int end;
  int step;  // -1 backward, +1 forward
  double xs;
  double ys;
  double slope;
  double dx;
  double dy;
};

// Moves a chain to its next edge that is not horizontal; false when it
// reaches the other chain's vertex first.
bool ownStepChain(const double polygon[][2], int count, VekChain *chain,
                  int otherEnd) {
  for (int guard = 0; guard < count; ++guard) {
    const int start = chain->end;
    const int end = (start + chain->step + count) % count;
    chain->end = end;
    const double dy = polygon[end][1] - polygon[start][1];
    if (dy != 0.0) {
      chain->xs = polygon[start][0];
      chain->ys = polygon[start][1];
      chain->dx = polygon[end][0] - polygon[start][0];
      chain->dy = dy;
      chain->slope = chain->dx / dy;
      return true;
    }
    if (end == otherEnd) return false;
  }
  return false;
}

double ownChainX(const VekChain &chain, int row) {
  // An edge too flat for its slope to be a number holds at most one row,
  // whose x lies between the edge's ends.
  if (!std::isfinite(chain.slope))
    return chain.xs + (row - chain.ys) / chain.dy * chain.dx;
  return chain.xs + chain.slope * (row - chain.ys);
}

}  // namespace

void ownPerspectiveCoeffs(int left, int top, int right, int bottom,
                          const double quad[4][2], double coeffs[9],
                          int *orientation, int direct) {
  const double x0 = quad[0][0], y0 = quad[0][1], x1 = quad[1][0],
               y1 = quad[1][1], x2 = quad[2][0], y2 = quad[2][1],
               x3 = quad[3][0], y3 = quad[3][1];
  const double sx = x0 - x1 + x2 - x3;
  const double sy = y0 - y1 + y2 - y3;
  const double dx1 = x1 - x2, dy1 = y1 - y2, dx2 = x3 - x2, dy2 = y3 - y2;
  const double den = dx1 * dy2 - dx2 * dy1;
  const double g = (sx * dy2 - dx2 * sy) / den;
  const double h = (dx1 * sy - dy1 * sx) / den;
  const double kx = 1.0 / (right - left);
  const double ky = 1.0 / (bottom - top);
  const double a = (x1 - x0 + g * x1) * kx;
  const double b = (x3 - x0 + h * x3) * ky;
  const double c = x0 - a * left - b * top;
  const double d = (y1 - y0 + g * y1) * kx;
  const double e = (y3 - y0 + h * y3) * ky;
  const double f = y0 - d * left - e * top;
  const double p = g * kx;
  const double q = h * ky;
  const double r = 1.0 - p * left - q * top;
  if (direct != 0) {
    const double m[9] = {a, b, c, d, e, f, p, q, r};
    std::memcpy(coeffs, m, sizeof m);
  } else {
    const double m[9] = {e * r - f * q, c * q - b * r, b * f - c * e,
                         f * p - d * r, a * r - c * p, c * d - a * f,
                         d * q - e * p, b * p - a * q, a * e - b * d};
    std::memcpy(coeffs, m, sizeof m);
  }
  *orientation = ownTurn(quad, 3) > 0.0 ? 1 : 0;
}

void ownPerspectiveCorners(const double coeffs[9], int left, int top, int right,
                           int bottom, double quad[4][2]) {
  const int corners[4][2] = {
      {left, top}, {right, top}, {right, bottom}, {left, bottom}};
  for (int k = 0; k < 4; ++k) {
    const double x = corners[k][0];
    const double y = corners[k][1];
    const double den = coeffs[6] * x + coeffs[7] * y + coeffs[8];
    quad[k][0] = (coeffs[0] * x + coeffs[1] * y + coeffs[2]) / den;
    quad[k][1] = (coeffs[3] * x + coeffs[4] * y + coeffs[5]) / den;
  }
}

int ownCheckQuadrangle(const double quad[4][2]) {
  // The turns at vertices 3, 0, 1, 2, in this order. A turn that is not
  // finite (vertices so far out that the product overflows) is as unusable
  // as a zero one.
  double turns[4];
  for (int i = 0; i < 4; ++i) {
    turns[i] = ownTurn(quad, (i + 3) % 4);
    if (turns[i] == 0.0 || !std::isfinite(turns[i])) return -5;
  }
  int positive = 0;
  for (double t : turns) positive += t > 0.0 ? 1 : 0;
  if (positive == 4) return 1;
  if (positive == 0) return 0;
  return -4;
}

bool ownIsFiniteMatrix(const double coeffs[9]) {
  for (int i = 0; i < 9; ++i) {
    if (!std::isfinite(coeffs[i])) return false;
  }
  return true;
}

void ownClipPolygon(double polygon[][2], double scratch[][2], int *count,
                    int left, int top, int right, int bottom) {
  const VekBox box = ownPolygonBox(polygon, *count);
  const double l = left, t = top, r = right, b = bottom;
  if (box.maxY < t || box.minY > b || box.maxX < l || box.minX > r) {
    *count = 0;
    return;
  }
  if (box.minY >= t && box.maxY <= b && box.minX >= l && box.maxX <= r) return;
  const VekClipLine lines[4] = {
      {1, t, 1.0}, {1, b, -1.0}, {0, l, 1.0}, {0, r, -1.0}};
  const bool needed[4] = {box.minY<t, box.maxY> b, box.minX<l, box.maxX> r};
  int n = *count;
  for (int pass = 0; pass < 4 && n > 0; ++pass) {
    if (!needed[pass]) continue;
    n = ownClipPass(polygon, n, scratch, lines[pass]);
    std::memcpy(polygon, scratch, sizeof(double) * 2 * n);
  }
  *count = ownRemoveRepeats(polygon, n);
}

int ownQuadRowSpans(const double quad[4][2], int left, int top, int right,
                    int bottom, int orientation, int **firstColumns,
                    int **lastColumns, int *firstRow, int *lastRow) {
  double polygon[VEK_POLYGON_CAPACITY][2];
  double scratch[VEK_POLYGON_CAPACITY][2];
  std::memcpy(polygon, quad, sizeof(double) * 8);
  int count = 4;
  ownClipPolygon(polygon, scratch, &count, left, top, right, bottom);
  if (count == 0) return 0;
  const VekBox box = ownPolygonBox(polygon, count);
  const int rowFirst = static_cast<int>(std::ceil(box.minY));
  const int rowLast = static_cast<int>(std::floor(box.maxY));
  if (static_cast<unsigned>(rowLast) - static_cast<unsigned>(rowFirst) >=
          0x7fffffffu ||
      std::floor(box.maxX) < std::ceil(box.minX)) {
    return 0;
  }
  const int rows = rowLast - rowFirst + 1;
  int *first = static_cast<int *>(ownMallocWords(rows));
  int *last = static_cast<int *>(ownMallocWords(rows));
  if (first == nullptr || last == nullptr || ownGetStatus() < 0) {
    ownFree(first);
    ownFree(last);
    return 0;
  }
  ownScanPolygon(polygon, count, orientation, first, last);
  *firstColumns = first;
  *lastColumns = last;
  *firstRow = rowFirst;
  *lastRow = rowLast;
  return 1;
}

void ownScanPolygon(const double polygon[][2], int count, int orientation,
                    int *firstColumns, int *lastColumns) {
  int topVertex = 0;
  for (int i = 1; i < count; ++i) {
    if (polygon[i][1] < polygon[topVertex][1]) topVertex = i;
  }
  const int firstRow = static_cast<int>(std::ceil(polygon[topVertex][1]));
  if (count == 1) {
    firstColumns[0] = lastColumns[0] =
        static_cast<int>(std::floor(polygon[0][0]));
    return;
  }
  firstColumns[0] =
      static_cast<int>(std::ceil(std::min(polygon[0][0], polygon[1][0])));
  lastColumns[0] =
      static_cast<int>(std::floor(std::max(polygon[0][0], polygon[1][0])));
  VekChain back{topVertex, -1, 0.0, 0.0, 0.0, 0.0, 0.0};
  VekChain fore{topVertex, 1, 0.0, 0.0, 0.0, 0.0, 0.0};
  bool stepBack = true;
  bool stepFore = true;
  int row = firstRow;
  // Every step moves one chain on by at least one vertex, so the walk is
  // bounded by the vertex count.
  for (int guard = 0; guard <= 2 * count; ++guard) {
    if (stepBack && !ownStepChain(polygon, count, &back, fore.end)) return;
    if (stepFore && !ownStepChain(polygon, count, &fore, back.end)) return;
    const double endBack = polygon[back.end][1];
    const double endFore = polygon[fore.end][1];
    const int lastRow =
        static_cast<int>(std::floor(std::min(endBack, endFore)));
    for (; row <= lastRow; ++row) {
      const double xb = ownChainX(back, row);
      const double xf = ownChainX(fore, row);
      const double l = orientation == 1 ? xb : xf;
      const double r = orientation == 1 ? xf : xb;
      firstColumns[row - firstRow] = ownSpanFirst(l);
      lastColumns[row - firstRow] = ownSpanLast(r);
    }
    if (back.end == fore.end) return;
    stepBack = endBack <= endFore;
    stepFore = endFore <= endBack;
  }
}
