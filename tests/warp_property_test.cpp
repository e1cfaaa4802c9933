// Both warps against the plain model over random formats, regions and
// matrices: every depth and data order, both directions, every
// interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/warp.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"
#include "support/subject.h"
#include "warp/ownwarp.h"

namespace {

// Every trial draws a layout, two images, their regions, a direction, an interpolation and a
// matrix kind from one generator, so an added or removed draw changes the trials after it. The
// matrix is turned into a quadrangle for the model, whose result is computed before the library
// warps the destination in place. Some forward trials then warp a saved copy again with edge
// smoothing and compare it with the model's blending of the checked result.
class WarpProperty : public ReportsTest {};

struct Layout {
  int depth;
  int order;
  int channels;
  int alpha;
  bool coi;
};

// A matrix of one kind about the centre (cx, cy).
void matrixOf(int kind, double cx, double cy, double m[3][3]) {
  const double a = 10.0 * 3.14159265358979 / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  // Starts as the identity, so each kind sets only the entries that differ.
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  switch (kind) {
    case 0:  // identity
      break;
    case 1:  // translation
      r[0][2] = 3.25;
      r[1][2] = -2.5;
      break;
    case 2:  // rotation about the centre
      // The offsets keep the centre fixed: at (cx, cy) the row gives c * cx - s * cy + cx - c * cx
      // + s * cy = cx.
      r[0][0] = c, r[0][1] = -s, r[0][2] = cx - c * cx + s * cy;
      r[1][0] = s, r[1][1] = c, r[1][2] = cy - s * cx - c * cy;
      break;
    case 3:  // scaling about the centre
      r[0][0] = 0.7, r[0][2] = 0.3 * cx;
      r[1][1] = 1.3, r[1][2] = -0.3 * cy;
      break;
    case 4:  // rotation with mild perspective
      r[0][0] = c, r[0][1] = -s, r[0][2] = cx - c * cx + s * cy;
      r[1][0] = s, r[1][1] = c, r[1][2] = cy - s * cx - c * cy;
      // The last row gives exactly 1 at the centre in exact arithmetic. Over a 40 x 32 image it
      // strays by at most 0.002 * 20 + 0.0015 * 16 = 0.064, so the denominator stays well away
      // from zero.
      r[2][0] = 0.002, r[2][1] = -0.0015,
      r[2][2] = 1.0 - 0.002 * cx + 0.0015 * cy;
      break;
    default:  // mirror: the quadrangle's vertices turn the other way
      r[0][0] = -0.95, r[0][1] = 0.1, r[0][2] = 1.95 * cx - 0.1 * cy;
      r[1][2] = 0.5;
      break;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
}

Layout randomLayout(std::mt19937 &rng) {
  const int depths[] = {VEK_DEPTH_1U, VEK_DEPTH_8U, VEK_DEPTH_16U,
                        VEK_DEPTH_32F};
  const int depth = depths[pick(rng, 0, 3)];
  // Bitmaps come only as one channel in pixel order, so they return before an order is drawn.
  if (depth == VEK_DEPTH_1U) return {depth, VEK_DATA_ORDER_PIXEL, 1, 0, false};
  const int order = pick(rng, 0, 1);
  switch (pick(rng, 0, 3)) {
    case 0:
      return {depth, order, 1, 0, false};
    case 1:
      return {depth, order, 3, 0, false};
    case 2:
      return {depth, order, 4, 4, false};
    default:
      return {depth, order, 3, 0, true};
  }
}

OwnedImage makeImage(const Layout &l, std::mt19937 &rng) {
  OwnedImage image({l.depth, l.channels, l.order, pick(rng, 14, 40),
                    pick(rng, 12, 32), 4 << pick(rng, 0, 3), l.alpha});
  fillRandomBounded(image.get(), rng, 1000);
  return image;
}

void randomRoi(OwnedImage &image, std::mt19937 &rng, int coi) {
  const int w = image->width, h = image->height;
  // A channel of interest is passed through the region, so an image with one cannot go without a
  // region; the others skip it one time in three.
  if (coi == 0 && pick(rng, 0, 2) == 0) return;
  // Starting in the first third leaves room for the smallest size of 2: a width of 14 gives x up
  // to 4 and at least 10 columns to its right.
  const int x = pick(rng, 0, w / 3), y = pick(rng, 0, h / 3);
  image.setRoi(coi, x, y, pick(rng, 2, w - x), pick(rng, 2, h - y));
}

std::string describe(const VekImage *image) {
  std::string text =
      std::to_string(image->width) + "x" + std::to_string(image->height);
  if (image->roi != nullptr) {
    text += " ";
    text += describeRoi(*image->roi);
  }
  return text;
}

TEST_F(WarpProperty, MatchesModel) {
  std::mt19937 rng(2024);
  long compared = 0;
  long total = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const Layout layout = randomLayout(rng);
    OwnedImage src = makeImage(layout, rng);
    OwnedImage dst = makeImage(layout, rng);
    const int coi = layout.coi ? pick(rng, 1, layout.channels) : 0;
    randomRoi(src, rng, coi);
    // Drawn apart from the source's channel, so channel 1 may be warped into channel 3.
    randomRoi(dst, rng, layout.coi ? pick(rng, 1, layout.channels) : 0);
    const int warpFlag = pick(rng, 0, 1);
    const int inter = pick(rng, 0, 2);
    const int kind = pick(rng, 0, 5);
    // The matrix applies to the source's rectangle in the forward direction and to the
    // destination's otherwise; the centre and the quadrangle must come from the same image.
    const VekImage *rectImage = warpFlag == 0 ? src.get() : dst.get();
    double m[3][3];
    matrixOf(kind, rectImage->width / 2.0, rectImage->height / 2.0, m);
    double quad[4][2];
    vekGetPerspectiveQuad(rectImage, m, quad);
    const std::string what =
        "trial " + std::to_string(trial) + " depth " +
        std::to_string(layout.depth) + " order " +
        std::to_string(layout.order) + " flag " + std::to_string(warpFlag) +
        " inter " + std::to_string(inter) + " kind " + std::to_string(kind) +
        " channels " + std::to_string(layout.channels) + " alpha " +
        std::to_string(layout.alpha) + " src " + describe(src.get()) + " dst " +
        describe(dst.get());
    int modelInter = inter;
    if (src->width < 4 || src->height < 4) modelInter = std::min(inter, 1);
    const auto expected =
        model::warp(src.get(), dst.get(), quad, warpFlag, modelInter);
    // Keeps the pixels from before the warp, for the comparison and as the start of the blended
    // run.
    OwnedImage before = OwnedImage::copyOf(dst.get());
    vekWarpPerspective(src.get(), dst.get(), m, warpFlag, inter);
    ASSERT_TRUE(reports().empty()) << what << ": " << reports()[0].context;
    ASSERT_EQ(
        model::compareWarp(before.get(), dst.get(), expected,
                           model::regionOf(dst.get()).channels, &compared),
        "")
        << what;
    total += dst->width * dst->height;
    if (warpFlag == 0 && pick(rng, 0, 1) == 0) {
      // Edge blending on top of the warp just checked.
      OwnedImage blended = OwnedImage::copyOf(before.get());
      vekWarpPerspective(src.get(), blended.get(), m, 0,
                         inter | VEK_EDGE_SMOOTH);
      double rect[4];
      model::roiRect(dst.get(), rect);
      // The mirror kind reverses the vertices' turn, so the model must be told which way they go.
      const int orientation = ownCheckQuadrangle(quad) == 1 ? 1 : 0;
      // Blends dst in place, so from here it holds the expected image and no longer the plain
      // warp.
      model::smoothEdges(dst.get(), quad, rect, orientation);
      ASSERT_EQ(firstDifference(dst.bytes(), blended.bytes()), "")
          << what << " blended";
    }
  }
  // Keeps the comparison from passing by leaving out many pixels: for a total of 200000, more than
  // 190000 must have been compared.
  EXPECT_GT(compared, total * 95 / 100);
}

}  // namespace
