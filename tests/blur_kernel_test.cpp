// The blur kernels on plain buffers against the per-pixel model: every depth,
// both data orders, COIs, destination ROIs, masks, and the caller's rounding
// mode left as it was.
#include <gtest/gtest.h>

#include <cfenv>
#include <random>
#include <string>

#include "blur_model.h"
#include "filter/ownblur.h"

namespace {

using blurtest::Box;
using blurtest::Image;

constexpr int kDepths[] = {VEK_DEPTH_1U,  VEK_DEPTH_8U,  VEK_DEPTH_8S,
                           VEK_DEPTH_16U, VEK_DEPTH_16S, VEK_DEPTH_32S,
                           VEK_DEPTH_32F};

struct KernelCase {
  int depth;
  int channels;
  int order;
  int alpha;
  int srcCoi;
  int dstCoi;
  int width;
  int height;
  Box box;
  int dstX;
  int dstY;
  bool masked;

  std::string describe() const {
    return "depth " + std::to_string(depth) + " channels " +
           std::to_string(channels) + " order " + std::to_string(order) +
           " alpha " + std::to_string(alpha) + " coi " +
           std::to_string(srcCoi) + "->" + std::to_string(dstCoi) + " size " +
           std::to_string(width) + "x" + std::to_string(height) + " box " +
           std::to_string(box.nCols) + "x" + std::to_string(box.nRows) +
           " anchor " + std::to_string(box.anchorX) + "," +
           std::to_string(box.anchorY) + " at " + std::to_string(dstX) + "," +
           std::to_string(dstY) + (masked ? " masked" : "");
  }
};

KernelCase randomCase(std::mt19937 &rng) {
  auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  KernelCase c{};
  c.depth = kDepths[pick(0, 6)];
  c.channels = c.depth == VEK_DEPTH_1U ? 1 : pick(1, 4);
  c.order = pick(0, 1);
  c.alpha = c.channels > 1 && pick(0, 2) == 0 ? c.channels : 0;
  c.srcCoi = pick(0, 2) == 0 ? pick(1, c.channels) : 0;
  c.dstCoi = c.srcCoi ? pick(1, c.channels) : 0;
  c.width = pick(1, 23);
  c.height = pick(1, 17);
  c.box.nCols = pick(1, 15);
  c.box.nRows = pick(1, 15);
  c.box.anchorX = pick(0, c.box.nCols - 1);
  c.box.anchorY = pick(0, c.box.nRows - 1);
  c.dstX = pick(0, 9);
  c.dstY = pick(0, 5);
  c.masked = pick(0, 3) == 0;
  return c;
}

// Runs the kernel of a case on random pixels and checks the whole
// destination, padding included, against the model.
void checkKernelCase(const KernelCase &c, std::mt19937 &rng) {
  SCOPED_TRACE(c.describe());
  const Box &box = c.box;
  Image src(c.depth, c.channels, c.order, box.nCols + c.width,
            box.nRows + c.height, 4, c.alpha);
  Image dst(c.depth, c.channels, c.order, c.dstX + c.width + 3,
            c.dstY + c.height + 2, 8, c.alpha);
  Image mask(VEK_DEPTH_1U, 1, 0, c.width, c.height);
  blurtest::fillRandom(src.h, rng);
  blurtest::fillRandom(dst.h, rng);
  blurtest::fillRandom(mask.h, rng);
  VekROI srcRoi = {c.srcCoi, box.anchorX, box.anchorY, c.width, c.height};
  VekROI dstRoi = {c.dstCoi, c.dstX, c.dstY, c.width, c.height};
  src->roi = &srcRoi;
  dst->roi = &dstRoi;

  Image expected(c.depth, c.channels, c.order, dst->width, dst->height, 8,
                 c.alpha);
  std::memcpy(expected->imageData, dst->imageData,
              static_cast<size_t>(dst->dataSize));
  expected->roi = &dstRoi;
  expected->maskImage = c.masked ? mask.h : nullptr;
  blurtest::modelBlur(src.h, expected.h, box);

  const OwnBlurKernel kernel = ownBlurKernelFor(c.depth);
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel(src.h, dst.h, c.masked ? mask.h : nullptr, c.width, c.height,
                   box.nRows, box.nCols, box.anchorX, box.anchorY,
                   blurtest::reciprocal(box.nCols, box.nRows)),
            1);
  EXPECT_EQ(blurtest::firstDifference(expected.bytes(), dst.bytes()), "");
}

TEST(BlurKernel, MatchesModelOnRandomCases) {
  const unsigned seed = 20240501;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    checkKernelCase(randomCase(rng), rng);
    if (HasFailure()) return;
  }
}

// The kernels switch to truncation for their own work only: with the
// caller's mode set upward, results equal the model and the mode survives.
TEST(BlurKernel, KeepsCallersRoundingMode) {
  std::mt19937 rng(7);
  for (const int depth : kDepths) {
    KernelCase c = randomCase(rng);
    c.depth = depth;
    c.channels = 1;
    c.alpha = c.srcCoi = c.dstCoi = 0;
    c.box = {5, 5, 2, 2};
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    checkKernelCase(c, rng);
    EXPECT_EQ(std::fegetround(), FE_UPWARD) << "depth " << depth;
    std::fesetround(FE_TONEAREST);
  }
}

}  // namespace
