// vekDecimate against the plain model over random cases: sizes (sources under
// 4 pixels too), exact and inexact factors, every interpolation and depth,
// both data orders, regions and channels of interest; untiled, and with the
// source, the destination or both handed out as tiles.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "models/decimate.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

class DecimProperty : public ReportsTest {};

constexpr int kDepths[] = {VEK_DEPTH_1U, VEK_DEPTH_8U, VEK_DEPTH_16U,
                           VEK_DEPTH_32F};

struct DecimCase {
  Format src;
  Format dst;
  bool srcRoi;
  VekROI srcRegion;
  bool dstRoi;
  VekROI dstRegion;
  model::DecimFactors factors;
};

std::string describe(const DecimCase &k) {
  auto format = [](const Format &f) {
    return "depth " + std::to_string(f.depth) + " channels " +
           std::to_string(f.channels) + " alpha " + std::to_string(f.alpha) +
           " order " + std::to_string(f.order) + " " + std::to_string(f.width) +
           " x " + std::to_string(f.height) + " align " +
           std::to_string(f.align);
  };
  auto region = [](bool has, const VekROI &r) {
    return has ? describeRoi(r) : std::string("no roi");
  };
  const model::DecimFactors &f = k.factors;
  return "src " + format(k.src) + ", " + region(k.srcRoi, k.srcRegion) +
         "; dst " + format(k.dst) + ", " + region(k.dstRoi, k.dstRegion) +
         "; factors " + std::to_string(f.xDst) + "/" + std::to_string(f.xSrc) +
         " x " + std::to_string(f.yDst) + "/" + std::to_string(f.ySrc) +
         " interpolate " + std::to_string(f.interpolate);
}

VekROI randomRegion(std::mt19937 &rng, const Format &f, int coi) {
  return {coi, pick(rng, 0, f.width - 1), pick(rng, 0, f.height - 1),
          pick(rng, 1, f.width + 2), pick(rng, 1, f.height + 2)};
}

// A factor dst/src of at most 1; denominators odd or powers of two, so that
// no nearest-neighbour position falls on a pixel edge, where positions kept
// relative to tiles may round to the other side.
void randomFactor(std::mt19937 &rng, int *dst, int *src) {
  static const int kSteps[][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 4},
                                  {3, 5}, {2, 5}, {4, 7}, {1, 4}, {5, 8},
                                  {3, 7}, {7, 9}, {4, 9}, {3, 8}, {2, 2}};
  const auto &s = kSteps[pick(rng, 0, 14)];
  *dst = s[0];
  *src = s[1];
}

DecimCase randomCase(std::mt19937 &rng, bool tiles) {
  DecimCase k{};
  const int depth = kDepths[pick(rng, 0, 3)];
  const int order = pick(rng, 0, 1);
  const int maxSize = tiles ? 44 : 30;
  k.src = {depth,
           1,
           order,
           pick(rng, 1, maxSize),
           pick(rng, 1, maxSize),
           4 << pick(rng, 0, 3)};
  k.dst = {depth,
           1,
           order,
           pick(rng, 1, maxSize),
           pick(rng, 1, maxSize),
           4 << pick(rng, 0, 3)};
  int srcCoi = 0;
  int dstCoi = 0;
  if (depth != VEK_DEPTH_1U) {
    const int shape = pick(rng, 0, 3);
    const int channels = pick(rng, 1, 4);
    k.src.channels = k.dst.channels = channels;
    if (shape == 1 && channels > 1) {
      k.src.alpha = k.dst.alpha = channels;  // the alpha channel goes too
    } else if (shape == 2) {
      k.src.channels = pick(rng, 2, 4);
      k.dst.channels = 1;
      srcCoi = pick(rng, 1, k.src.channels);
    } else if (shape == 3) {
      k.dst.channels = pick(rng, 1, 4);
      srcCoi = pick(rng, 1, k.src.channels);
      dstCoi = pick(rng, 1, k.dst.channels);
    }
  }
  k.srcRoi = srcCoi > 0 || pick(rng, 0, 2) > 0;
  k.dstRoi = dstCoi > 0 || pick(rng, 0, 2) > 0;
  k.srcRegion = randomRegion(rng, k.src, srcCoi);
  k.dstRegion = randomRegion(rng, k.dst, dstCoi);
  randomFactor(rng, &k.factors.xDst, &k.factors.xSrc);
  randomFactor(rng, &k.factors.yDst, &k.factors.ySrc);
  k.factors.interpolate = pick(rng, 0, 3);
  return k;
}

// Float samples lie in [-1000, 1000].
void fill(VekImage *image, std::mt19937 &rng) {
  fillRandomBounded(image, rng, 1000);
}

double sampleRange(int depth) {
  switch (depth) {
    case VEK_DEPTH_8U:
      return 255;
    case VEK_DEPTH_16U:
      return 65535;
    case VEK_DEPTH_32F:
      return 2000;
    default:
      return 1;
  }
}

// One case with each of the images untiled or tiled; the result and the
// model's check, or the protocol faults of the tile hosts.
std::string runCase(
    const DecimCase &k, std::mt19937 &rng, bool tiledSrc, bool tiledDst,
    int tile,
    TileHost::Placement placement = TileHost::Placement::kBeforeGuard) {
  Subject src(k.src, rng);
  Subject dst(k.dst, rng);
  fill(src.picture().get(), rng);
  fill(dst.picture().get(), rng);
  if (k.srcRoi) src.picture().setRoi(k.srcRegion);
  if (k.dstRoi) dst.picture().setRoi(k.dstRegion);
  const OwnedImage before = OwnedImage::copyOf(dst.picture().get());
  if (tiledSrc) src.tile(tile, tile, placement);
  if (tiledDst) dst.tile(tile, tile, placement);
  const model::DecimFactors &f = k.factors;
  const int result = vekDecimate(src.header(), dst.header(), f.xDst, f.xSrc,
                                 f.yDst, f.ySrc, f.interpolate);
  dst.gather();
  std::string faults = src.protocolFaults() + dst.protocolFaults();
  if (!faults.empty()) return "tile protocol: " + faults;
  if (result != 1) return "result " + std::to_string(result);
  const bool tiled = tiledSrc || tiledDst;
  return model::checkDecimated(src.picture().get(), before.get(),
                               dst.picture().get(), f,
                               tiled ? sampleRange(k.src.depth) : 0);
}

TEST_F(DecimProperty, UntiledMatchesModel) {
  std::mt19937 rng(20261224);
  for (int n = 0; n < 1500; ++n) {
    const DecimCase k = randomCase(rng, false);
    const std::string fault = runCase(k, rng, false, false, 8);
    ASSERT_EQ(fault, "") << "case " << n << ": " << describe(k);
    ASSERT_TRUE(reports().empty())
        << "case " << n << ": " << describe(k) << ": " << reports()[0].context;
  }
}

// Tiles of 8 or 16 pixels, right before an inaccessible page or right after
// one; positions kept relative to tiles round differently from the untiled
// run, so values are compared within the rounding distance the model allows.
TEST_F(DecimProperty, TiledMatchesModel) {
  std::mt19937 rng(7);
  for (int n = 0; n < 900; ++n) {
    DecimCase k = randomCase(rng, true);
    const int way = n % 3;
    // 1-bit linear and cubic sample the nearest pixel from position 0, so
    // every few steps a position falls on a pixel edge, which positions
    // relative to tiles may round to either side of.
    if (k.src.depth == VEK_DEPTH_1U && way != 1 &&
        (k.factors.interpolate == VEK_INTER_LINEAR ||
         k.factors.interpolate == VEK_INTER_CUBIC)) {
      k.factors.interpolate = VEK_INTER_NN;
    }
    const auto placement = n / 3 % 2 == 0 ? TileHost::Placement::kBeforeGuard
                                          : TileHost::Placement::kAfterGuard;
    const std::string fault =
        runCase(k, rng, way != 1, way != 0, 8 << pick(rng, 0, 1), placement);
    ASSERT_EQ(fault, "") << "case " << n << " way " << way << ": "
                         << describe(k);
    ASSERT_TRUE(reports().empty())
        << "case " << n << ": " << describe(k) << ": " << reports()[0].context;
  }
}

}  // namespace
