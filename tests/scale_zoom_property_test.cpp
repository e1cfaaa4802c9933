// vekResize with nearest, linear and cubic interpolation on random cases
// against the per-pixel model: random sizes (sources of 1 to 4 pixels too),
// factors that enlarge and shrink each axis on its own, every depth and data
// order, regions, channels of interest, alpha channels and masks on either
// side. Row padding and pixels outside the area must keep their bytes.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "models/zoom.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"

namespace {

class ZoomProperty : public ReportsTest {};

constexpr int kZoomDepths[] = {VEK_DEPTH_1U, VEK_DEPTH_8U, VEK_DEPTH_16U,
                               VEK_DEPTH_32F};
constexpr int kFactors[][2] = {{2, 1}, {3, 2}, {5, 3},   {1, 2},
                               {2, 3}, {3, 7}, {57, 17}, {1, 1}};

struct ZoomSide {
  int width;
  int height;
  bool hasRoi;
  VekROI roi;
  bool hasMask;
  VekROI maskRoi;
};

struct ZoomCase {
  int depth;
  int channels;
  int order;
  int alpha;
  ZoomSide src;
  ZoomSide dst;
  model::Factors factors;
  int interpolate;

  std::string describe() const {
    auto side = [](const ZoomSide &s) {
      std::string text =
          std::to_string(s.width) + "x" + std::to_string(s.height);
      if (s.hasRoi) {
        text += " ";
        text += describeRoi(s.roi);
      }
      if (s.hasMask) {
        text += " mask(at " + std::to_string(s.maskRoi.xOffset) + "," +
                std::to_string(s.maskRoi.yOffset) + " size " +
                std::to_string(s.maskRoi.width) + "x" +
                std::to_string(s.maskRoi.height) + ")";
      }
      return text;
    };
    return "depth " + std::to_string(depth) + " channels " +
           std::to_string(channels) + " order " + std::to_string(order) +
           " alpha " + std::to_string(alpha) + " src " + side(src) + " dst " +
           side(dst) + " factors " + std::to_string(factors.xDst) + "/" +
           std::to_string(factors.xSrc) + " x " + std::to_string(factors.yDst) +
           "/" + std::to_string(factors.ySrc) + " interpolate " +
           std::to_string(interpolate);
  }
};

ZoomSide randomSide(std::mt19937 &rng, int coi, int maxWidth, int maxHeight) {
  ZoomSide s{};
  // Tiny images now and then: the edge rules of 1- to 4-pixel sources.
  const bool tiny = pick(rng, 0, 3) == 0;
  s.width = tiny ? pick(rng, 1, 4) : pick(rng, 1, maxWidth);
  s.height = tiny ? pick(rng, 1, 4) : pick(rng, 1, maxHeight);
  s.hasRoi = coi != 0 || pick(rng, 0, 1) == 1;
  const int x = pick(rng, 0, s.width - 1);
  const int y = pick(rng, 0, s.height - 1);
  s.roi = {coi, x, y, pick(rng, 1, s.width + 3 - x),
           pick(rng, 1, s.height + 3 - y)};
  s.hasMask = pick(rng, 0, 3) == 0;
  s.maskRoi = {0, pick(rng, 0, 5), pick(rng, 0, 5), pick(rng, 1, 70),
               pick(rng, 1, 50)};
  return s;
}

ZoomCase randomCase(std::mt19937 &rng) {
  ZoomCase c{};
  c.depth = kZoomDepths[pick(rng, 0, 3)];
  c.channels = c.depth == VEK_DEPTH_1U ? 1 : pick(rng, 1, 4);
  c.order = pick(rng, 0, 1);
  c.alpha = c.channels > 1 && pick(rng, 0, 2) == 0 ? c.channels : 0;
  const bool coi = pick(rng, 0, 2) == 0;
  c.src = randomSide(rng, coi ? pick(rng, 1, c.channels) : 0, 30, 22);
  c.dst = randomSide(rng, coi ? pick(rng, 1, c.channels) : 0, 40, 30);
  const auto &fx = kFactors[pick(rng, 0, 7)];
  const auto &fy = kFactors[pick(rng, 0, 7)];
  c.factors = {fx[0], fx[1], fy[0], fy[1]};
  c.interpolate = pick(rng, 0, 2);
  return c;
}

// One side of a case: its picture with random pixels (floats bounded so that
// sums stay exact enough to compare) and, when asked, a random mask.
struct SideImages {
  OwnedImage picture;
  std::optional<OwnedImage> mask;
  VekROI roi;

  SideImages(const ZoomCase &c, const ZoomSide &s, std::mt19937 &rng)
      : picture({c.depth, c.channels, c.order, s.width, s.height, 8, c.alpha}),
        roi(s.roi) {
    fillRandomBounded(picture.get(), rng, 1000);
    if (s.hasMask) {
      mask.emplace(Format{VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, 64, 48});
      fillRandom(mask->get(), rng);
      mask->setRoi(s.maskRoi);
    }
    picture->roi = s.hasRoi ? &roi : nullptr;
    picture->maskImage = mask ? mask->get() : nullptr;
  }
};

void checkCase(const ZoomCase &c, std::mt19937 &rng) {
  SideImages src(c, c.src, rng);
  SideImages dst(c, c.dst, rng);
  OwnedImage expected = OwnedImage::copyOf(dst.picture.get());
  model::zoom(src.picture.get(), expected.get(), c.factors, c.interpolate);
  vekResize(src.picture.get(), dst.picture.get(), c.factors.xDst,
            c.factors.xSrc, c.factors.yDst, c.factors.ySrc, c.interpolate);
  EXPECT_EQ(firstDifference(expected.bytes(), dst.picture.bytes()), "");
}

TEST_F(ZoomProperty, RandomCasesMatchTheModel) {
  const unsigned seed = 12;
  std::mt19937 rng(seed);
  for (int n = 0; n < 1500; ++n) {
    const ZoomCase c = randomCase(rng);
    SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(n) +
                 ": " + c.describe());
    reset();
    checkCase(c, rng);
    const int processed = [&] {
      if (c.src.hasRoi && c.src.roi.coi != 0) return 1;
      return c.channels - (c.alpha != 0 ? 1 : 0);
    }();
    const int dstProcessed = [&] {
      if (c.dst.hasRoi && c.dst.roi.coi != 0) return 1;
      return c.channels - (c.alpha != 0 ? 1 : 0);
    }();
    // A channel mismatch is the one fault random cases can meet.
    for (const Report &r : reports()) {
      EXPECT_TRUE(processed != dstProcessed) << r.funcName << ": " << r.context;
    }
    if (HasFailure()) break;
  }
}

}  // namespace
