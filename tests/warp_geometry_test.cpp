// The perspective transform, the quadrangle test, clipping and the row spans
// of a quadrangle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"
#include "warp/ownwarp.h"

namespace {

using Quad = double[4][2];

class WarpGeometry : public ReportsTest {};

void mapPoint(const double m[9], double x, double y, double *X, double *Y) {
  const double den = m[6] * x + m[7] * y + m[8];
  *X = (m[0] * x + m[1] * y + m[2]) / den;
  *Y = (m[3] * x + m[4] * y + m[5]) / den;
}

TEST_F(WarpGeometry, QuadOfIdentityIsTheRoiCorners) {
  OwnedImage image({VEK_DEPTH_8U, 1, 0, 40, 30});
  image.setRoi(0, 10, 20, 5, 4);
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Quad quad = {};
  vekGetPerspectiveQuad(image.get(), identity, quad);
  const Quad expected = {{10, 20}, {14, 20}, {14, 23}, {10, 23}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(quad[k][0], expected[k][0]);
    EXPECT_EQ(quad[k][1], expected[k][1]);
  }
  EXPECT_TRUE(reports().empty());
}

// Both faults are reported under the function's own name and leave the
// quadrangle as it was.
TEST_F(WarpGeometry, QuadReportsFaults) {
  OwnedImage image({VEK_DEPTH_8U, 1, 0, 40, 30});
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Quad quad = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  image.setRoi(0, 45, 0, 5, 4);
  vekGetPerspectiveQuad(image.get(), identity, quad);
  image->dataAlign = 3;
  vekGetPerspectiveQuad(image.get(), identity, quad);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].status, VEK_STS_BAD_ARG);
  EXPECT_EQ(reports()[0].context, "Bad rect ROI");
  EXPECT_EQ(reports()[1].status, VEK_BAD_ALIGN);
  EXPECT_EQ(reports()[1].context, "Incorrect Image");
  for (const Report &r : reports()) {
    EXPECT_EQ(r.funcName, "vekGetPerspectiveQuad");
    EXPECT_EQ(r.file, "vekwarp");
  }
  for (auto &vertex : quad) EXPECT_EQ(vertex[0], 7.0);
}

// The direct matrix carries the corners onto the vertices and the adjugate
// carries them back; for the rectangle's own corners both are the identity.
TEST_F(WarpGeometry, CoefficientsCarryCornersToVertices) {
  const Quad own = {{0, 0}, {99, 0}, {99, 49}, {0, 49}};
  double m[9];
  int orientation = -1;
  ownPerspectiveCoeffs(0, 0, 99, 49, own, m, &orientation, 1);
  EXPECT_EQ(orientation, 1);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], identity[i], 1e-12);
  ownPerspectiveCoeffs(0, 0, 99, 49, own, m, &orientation, 0);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i] / m[8], identity[i], 1e-12);

  const Quad quad = {{3.5, 2}, {80, 10}, {70.25, 60}, {-4, 44}};
  const int rect[4] = {5, 7, 25, 19};
  const double corners[4][2] = {{5, 7}, {25, 7}, {25, 19}, {5, 19}};
  double direct[9];
  double back[9];
  ownPerspectiveCoeffs(rect[0], rect[1], rect[2], rect[3], quad, direct,
                       &orientation, 1);
  ownPerspectiveCoeffs(rect[0], rect[1], rect[2], rect[3], quad, back,
                       &orientation, 0);
  Quad mapped;
  ownPerspectiveCorners(direct, rect[0], rect[1], rect[2], rect[3], mapped);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(mapped[k][0], quad[k][0], 1e-9);
    EXPECT_NEAR(mapped[k][1], quad[k][1], 1e-9);
    double x, y;
    mapPoint(back, quad[k][0], quad[k][1], &x, &y);
    EXPECT_NEAR(x, corners[k][0], 1e-9);
    EXPECT_NEAR(y, corners[k][1], 1e-9);
  }
}

TEST_F(WarpGeometry, QuadrangleKinds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *name;
    Quad quad;
    int kind;
  } cases[] = {
      {"clockwise on the screen", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, 1},
      {"counter-clockwise", {{0, 5}, {10, 5}, {10, 0}, {0, 0}}, 0},
      {"two equal vertices", {{0, 0}, {10, 0}, {10, 0}, {0, 5}}, -5},
      {"three on a line", {{0, 0}, {5, 0}, {10, 0}, {0, 5}}, -5},
      {"a point", {{2, 2}, {2, 2}, {2, 2}, {2, 2}}, -5},
      {"not a number", {{0, 0}, {10, nan}, {10, 5}, {0, 5}}, -5},
      {"turns overflowing",
       {{0, 0}, {1e160, 0}, {1e160, 1e160}, {0, 1e160}},
       -5},
      {"tiny but not zero",
       {{0, 0}, {1e-151, 0}, {1e-151, 1e-151}, {0, 1e-151}},
       1},
      {"crossed", {{0, 0}, {10, 0}, {0, 5}, {10, 5}}, -4},
      {"dart", {{0, 0}, {10, 0}, {3, 3}, {0, 10}}, -4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ownCheckQuadrangle(c.quad), c.kind);
  }
}

// Whether pixel (x, y) lies inside the convex quadrangle with a margin: a
// positive margin asks for clearly inside, a negative one allows a little
// outside.
bool insideQuad(const Quad q, double x, double y, double margin) {
  double sign = 0;
  for (int k = 0; k < 4; ++k) {
    const double *a = q[k];
    const double *b = q[(k + 1) % 4];
    const double ex = b[0] - a[0], ey = b[1] - a[1];
    const double cross =
        (ex * (y - a[1]) - ey * (x - a[0])) / std::sqrt(ex * ex + ey * ey);
    if (sign == 0) sign = ownCheckQuadrangle(q) == 1 ? 1 : -1;
    if (cross * sign < margin) return false;
  }
  return true;
}

struct Spans {
  bool any = false;
  int firstRow = 0;
  int lastRow = -1;
  std::vector<int> first;
  std::vector<int> last;
};

Spans spansOf(const Quad q, int left, int top, int right, int bottom) {
  Spans s;
  int *first = nullptr;
  int *last = nullptr;
  const int orientation = ownCheckQuadrangle(q) == 1 ? 1 : 0;
  s.any = ownQuadRowSpans(q, left, top, right, bottom, orientation, &first,
                          &last, &s.firstRow, &s.lastRow) != 0;
  if (!s.any) return s;
  s.first.assign(first, first + (s.lastRow - s.firstRow + 1));
  s.last.assign(last, last + (s.lastRow - s.firstRow + 1));
  ownFree(first);
  ownFree(last);
  return s;
}

// Every pixel clearly inside the quadrangle and the rectangle lies in its
// row's span, every pixel clearly outside does not; both vertex orders give
// the same spans.
TEST_F(WarpGeometry, SpansCoverThePixelsInside) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int tested = 0;
  for (int trial = 0; trial < 300; ++trial) {
    // Four points around a centre at growing angles: clockwise on the
    // screen, convex unless a radius dents it.
    Quad q;
    const double cx = 4 + 30 * unit(rng), cy = 4 + 30 * unit(rng);
    const double size = 3 + 25 * unit(rng);
    double angle = 6.283 * unit(rng);
    for (auto &v : q) {
      const double radius = size * (0.6 + 0.4 * unit(rng));
      v[0] = cx + radius * std::cos(angle);
      v[1] = cy + radius * std::sin(angle);
      angle += 0.4 + 1.1 * unit(rng);
    }
    if (ownCheckQuadrangle(q) != 1) continue;
    ++tested;
    const Quad reversed = {{q[3][0], q[3][1]},
                           {q[2][0], q[2][1]},
                           {q[1][0], q[1][1]},
                           {q[0][0], q[0][1]}};
    const int left = pick(rng, 0, 10), top = pick(rng, 0, 10);
    const int right = left + pick(rng, 1, 30), bottom = top + pick(rng, 1, 30);
    const Spans s = spansOf(q, left, top, right, bottom);
    const Spans r = spansOf(reversed, left, top, right, bottom);
    EXPECT_EQ(s.any, r.any);
    EXPECT_EQ(s.first, r.first);
    EXPECT_EQ(s.last, r.last);
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        const bool inSpan = s.any && y >= s.firstRow && y <= s.lastRow &&
                            x >= s.first[y - s.firstRow] &&
                            x <= s.last[y - s.firstRow];
        if (insideQuad(q, x, y, 1e-9)) {
          EXPECT_TRUE(inSpan) << trial << ": " << x << "," << y;
        }
        if (!insideQuad(q, x, y, -1e-9)) {
          EXPECT_FALSE(inSpan) << trial << ": " << x << "," << y;
        }
      }
    }
  }
  EXPECT_GT(tested, 100);
}

TEST_F(WarpGeometry, SpanEdgeCases) {
  const Quad outside = {{50, 50}, {60, 50}, {60, 60}, {50, 60}};
  EXPECT_FALSE(spansOf(outside, 0, 0, 20, 20).any);
  const Quad betweenRows = {{1, 3.2}, {9, 3.2}, {9, 3.8}, {1, 3.8}};
  EXPECT_FALSE(spansOf(betweenRows, 0, 0, 20, 20).any);
  const Quad betweenColumns = {{1.2, 1}, {1.8, 1}, {1.8, 9}, {1.2, 9}};
  EXPECT_FALSE(spansOf(betweenColumns, 0, 0, 20, 20).any);

  // A right edge passing within 1e-14 of column 5 takes that column in.
  const Quad nearly = {
      {0, 0}, {4.999999999999995, 0}, {4.999999999999995, 6}, {0, 6}};
  const Spans n = spansOf(nearly, 0, 0, 20, 20);
  ASSERT_TRUE(n.any);
  EXPECT_EQ(n.last[3], 5);
  EXPECT_EQ(n.first[3], 0);

  // An edge rising by the smallest double: its slope overflows, yet its
  // row's x lies between its ends.
  const Quad flat = {{1, 4.9406564584124654e-324}, {0.25, 0}, {-4, 3}, {1, 3}};
  const Spans f = spansOf(flat, 0, 0, 16, 2);
  ASSERT_TRUE(f.any);
  EXPECT_EQ(f.firstRow, 0);
  EXPECT_EQ(f.lastRow, 2);
  EXPECT_EQ(f.first, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(f.last, (std::vector<int>{0, 1, 1}));

  const Quad whole = {{-3, -2}, {30, -4}, {28, 31}, {-5, 29}};
  const Spans w = spansOf(whole, 2, 3, 17, 12);
  ASSERT_TRUE(w.any);
  EXPECT_EQ(w.firstRow, 3);
  EXPECT_EQ(w.lastRow, 12);
  for (size_t i = 0; i < w.first.size(); ++i) {
    EXPECT_EQ(w.first[i], 2);
    EXPECT_EQ(w.last[i], 17);
  }
}

// The four passes run top, bottom, left, right, each from the edge into
// vertex 1 on; a polygon inside stays, one outside vanishes.
TEST_F(WarpGeometry, ClipOrderAndRepeats) {
  double polygon[VEK_POLYGON_CAPACITY][2] = {
      {5, -5}, {15, 5}, {5, 15}, {-5, 5}};
  double scratch[VEK_POLYGON_CAPACITY][2];
  int count = 4;
  ownClipPolygon(polygon, scratch, &count, 0, 0, 10, 10);
  // The diamond's edges cut the square's corners exactly; the order of the
  // vertices shows the order of the passes.
  const double expected[][2] = {{0, 10}, {0, 0}, {10, 0}, {10, 10}};
  ASSERT_EQ(count, 4);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(polygon[i][0], expected[i][0]) << i;
    EXPECT_EQ(polygon[i][1], expected[i][1]) << i;
  }

  double inside[VEK_POLYGON_CAPACITY][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
  count = 4;
  ownClipPolygon(inside, scratch, &count, 0, 0, 10, 10);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(inside[0][0], 1.0);

  double away[VEK_POLYGON_CAPACITY][2] = {{11, 1}, {12, 1}, {12, 2}, {11, 2}};
  count = 4;
  ownClipPolygon(away, scratch, &count, 0, 0, 10, 10);
  EXPECT_EQ(count, 0);
}

}  // namespace
