// The blur kernels on plain buffers against the per-pixel model: every depth,
// both data orders, COIs, destination ROIs, masks, and the caller's rounding
// mode left as it was.
#include <gtest/gtest.h>

#include <cfenv>
#include <random>
#include <string>

#include "filter/ownblur.h"
#include "models/blur.h"
#include "support/images.h"
#include "support/random.h"

namespace {

using model::Box;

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
  KernelCase c{};
  c.depth = kAllDepths[pick(rng, 0, 6)];
  c.channels = c.depth == VEK_DEPTH_1U ? 1 : pick(rng, 1, 4);
  c.order = pick(rng, 0, 1);
  c.alpha = c.channels > 1 && pick(rng, 0, 2) == 0 ? c.channels : 0;
  c.srcCoi = pick(rng, 0, 2) == 0 ? pick(rng, 1, c.channels) : 0;
  c.dstCoi = c.srcCoi ? pick(rng, 1, c.channels) : 0;
  c.width = pick(rng, 1, 23);
  c.height = pick(rng, 1, 17);
  c.box.nCols = pick(rng, 1, 15);
  c.box.nRows = pick(rng, 1, 15);
  c.box.anchorX = pick(rng, 0, c.box.nCols - 1);
  c.box.anchorY = pick(rng, 0, c.box.nRows - 1);
  c.dstX = pick(rng, 0, 9);
  c.dstY = pick(rng, 0, 5);
  c.masked = pick(rng, 0, 3) == 0;
  return c;
}

// Runs the kernel of a case on random pixels and checks the whole
// destination, padding included, against the model.
void checkKernelCase(const KernelCase &c, std::mt19937 &rng) {
  SCOPED_TRACE(c.describe());
  const Box &box = c.box;
  OwnedImage src({c.depth, c.channels, c.order, box.nCols + c.width,
                  box.nRows + c.height, 4, c.alpha});
  OwnedImage dst({c.depth, c.channels, c.order, c.dstX + c.width + 3,
                  c.dstY + c.height + 2, 8, c.alpha});
  OwnedImage mask({VEK_DEPTH_1U, 1, 0, c.width, c.height});
  fillRandomBounded(src.get(), rng, model::kBlurSampleLimit);
  fillRandomBounded(dst.get(), rng, model::kBlurSampleLimit);
  fillRandom(mask.get(), rng);
  src.setRoi(c.srcCoi, box.anchorX, box.anchorY, c.width, c.height);
  dst.setRoi(c.dstCoi, c.dstX, c.dstY, c.width, c.height);

  OwnedImage expected = OwnedImage::copyOf(dst.get());
  expected->maskImage = c.masked ? mask.get() : nullptr;
  model::blur(src.get(), expected.get(), box);

  const VekBlurPlan plan =
      ownPlanBlur(c.depth, c.width, c.height, box.nCols, box.nRows, box.anchorX,
                  box.anchorY, model::boxReciprocal(box.nCols, box.nRows));
  ASSERT_NE(plan.kernels, nullptr);
  EXPECT_TRUE(ownBlurBuffer(plan, src.get(), dst.get(),
                            c.masked ? mask.get() : nullptr));
  EXPECT_EQ(firstDifference(expected.bytes(), dst.bytes()), "");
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
  for (const int depth : kAllDepths) {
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

// Boxes so tall that 32-bit column sums of 8- or 16-bit samples would
// overflow give the exact mean. Every buffer row is the same memory (row step
// 0), so the tall buffer costs nothing.
TEST(BlurKernel, TallBoxesKeepExactSums) {
  struct TallCase {
    int depth;
    int nRows;
    double value;
  };
  const TallCase cases[] = {
      {VEK_DEPTH_8U, 8500000, 255},
      {VEK_DEPTH_8S, 16800000, -128},
      {VEK_DEPTH_16U, 33000, 65535},
      {VEK_DEPTH_16S, 65600, -32768},
  };
  const int width = 2, height = 2, nCols = 1;
  for (const TallCase &k : cases) {
    SCOPED_TRACE("depth " + std::to_string(k.depth) + " rows " +
                 std::to_string(k.nRows));
    OwnedImage row({k.depth, 1, 0, width + nCols, 1});
    for (int x = 0; x < width + nCols; ++x) {
      setSampleValue(row.get(), x, 0, 0, k.value);
    }
    VekImage src = *row.get();
    src.widthStep = 0;
    src.height = k.nRows + height;
    VekROI roi = {0, 0, 0, width, height};
    src.roi = &roi;
    OwnedImage dst({k.depth, 1, 0, width, height});
    const float inv = model::boxReciprocal(nCols, k.nRows);
    ASSERT_TRUE(ownBlurBuffer(
        ownPlanBlur(k.depth, width, height, nCols, k.nRows, 0, 0, inv), &src,
        dst.get(), nullptr));
    const double mean = model::boxMean(k.depth, k.value * nCols * k.nRows, inv);
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        EXPECT_EQ(sampleValue(dst.get(), i, j, 0), mean) << i << "," << j;
      }
    }
  }
}

}  // namespace

namespace {

// Float arithmetic of the float kernels, one rounded step at a time.
float addF(float a, float b) {
  volatile float r = a + b;
  return r;
}
double addD(double a, double b) {
  volatile double r = a + b;
  return r;
}
double subD(double a, double b) {
  volatile double r = a - b;
  return r;
}
double mulD(double a, double b) {
  volatile double r = a * b;
  return r;
}

// The running sums of the 32-bit kernels, written out: samples converted to
// float, column sums of floats rounded at every addition, a double window
// moved by column differences, all toward zero.
std::vector<double> runningBlur(const VekImage *in, int width, int height,
                                int nCols, int nRows, float inv) {
  const int saved = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  auto at = [&](int x, int y) {
    volatile float sample = static_cast<float>(sampleValue(in, x, y, 0));
    return static_cast<float>(sample);
  };
  std::vector<float> sums(static_cast<size_t>(width + nCols), 0.0f);
  for (int x = 0; x < width + nCols; ++x) {
    for (int y = 0; y < nRows; ++y) sums[x] = addF(sums[x], at(x, y));
  }
  std::vector<double> out;
  for (int j = 0; j < height; ++j) {
    double window = 0;
    for (int x = 0; x < nCols; ++x) window = addD(window, sums[x]);
    for (int i = 0; i < width; ++i) {
      const double product = mulD(window, inv);
      if (in->depth == VEK_DEPTH_32F) {
        volatile float mean = static_cast<float>(product);
        out.push_back(static_cast<float>(mean));
      } else {
        out.push_back(static_cast<int32_t>(static_cast<int64_t>(product)));
      }
      window = addD(window, subD(sums[i + nCols], sums[i]));
    }
    for (int x = 0; x < width + nCols && j + 1 < height; ++x) {
      sums[x] = addF(addF(sums[x], at(x, j + nRows)), -at(x, j));
    }
  }
  std::fesetround(saved);
  return out;
}

// Fractional floats and large integers, whose sums round: every conversion,
// column and window step is rounded to its type, also where the FPU
// computes wider.
TEST(BlurKernel, ThirtyTwoBitSumsRoundEveryStep) {
  const int width = 40, height = 30, nCols = 7, nRows = 5;
  for (const int depth : {VEK_DEPTH_32F, VEK_DEPTH_32S}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    OwnedImage src({depth, 1, 0, width + nCols, height + nRows});
    OwnedImage dst({depth, 1, 0, width, height});
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(-2.1e9, 2.1e9);
    for (int y = 0; y < src->height; ++y) {
      for (int x = 0; x < src->width; ++x) {
        const double v = value(rng);
        setSampleValue(src.get(), x, y, 0,
                       depth == VEK_DEPTH_32F ? v / 3e5 : v);
      }
    }
    VekROI roi = {0, 3, 2, width, height};
    src->roi = &roi;
    const float inv = model::boxReciprocal(nCols, nRows);
    ASSERT_TRUE(ownBlurBuffer(
        ownPlanBlur(depth, width, height, nCols, nRows, 3, 2, inv), src.get(),
        dst.get(), nullptr));
    const std::vector<double> expected =
        runningBlur(src.get(), width, height, nCols, nRows, inv);
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        ASSERT_EQ(sampleValue(dst.get(), i, j, 0),
                  expected[static_cast<size_t>(j) * width + i])
            << i << "," << j;
      }
    }
  }
}

}  // namespace
