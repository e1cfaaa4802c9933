// Every dispatch level gives the scalar kernels' bits: the same calls at
// the scalar level and at the level in force, byte for byte, on rows long
// enough for the vector bodies and their tails.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/owncpu.h"
#include "scale/owndecimrows.h"
#include "support/guarded.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"

namespace {

class DecimLevels : public ReportsTest {};

// The destination bytes after one call at a dispatch level.
std::vector<unsigned char> decimateAt(int level, const OwnedImage &src,
                                      const OwnedImage &dst, int xDst, int xSrc,
                                      int yDst, int ySrc, int interpolate) {
  OwnedImage out = OwnedImage::copyOf(dst.get());
  const int suiteLevel = ownCpuLevel();
  ownLimitCpuLevel(level);
  vekDecimate(src.get(), out.get(), xDst, xSrc, yDst, ySrc, interpolate);
  ownLimitCpuLevel(suiteLevel);
  return out.bytes();
}

TEST_F(DecimLevels, MatchTheScalarKernels) {
  std::mt19937 rng(31);
  constexpr int kDepths[] = {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32F};
  for (int n = 0; n < 300; ++n) {
    const int depth = kDepths[pick(rng, 0, 2)];
    const int channels = pick(rng, 1, 4);
    const int order = pick(rng, 0, 3) == 0;
    const Format f{depth,
                   channels,
                   order,
                   pick(rng, 4, 90),
                   pick(rng, 4, 30),
                   4 << pick(rng, 0, 3),
                   pick(rng, 0, 1) * channels};
    OwnedImage src(f);
    fillRandomBounded(src.get(), rng, 1000);
    OwnedImage dst({depth, channels, order, pick(rng, 4, 90), pick(rng, 4, 30),
                    4, f.alpha});
    fillRandomBounded(dst.get(), rng, 1000);
    const int xSrc = pick(rng, 1, 5);
    const int ySrc = pick(rng, 1, 5);
    const int xDst = pick(rng, 1, xSrc);
    const int yDst = pick(rng, 1, ySrc);
    const int interpolate = pick(rng, 0, 3);
    SCOPED_TRACE("case " + std::to_string(n));
    const auto scalar = decimateAt(VEK_CPU_SCALAR, src, dst, xDst, xSrc, yDst,
                                   ySrc, interpolate);
    EXPECT_EQ(scalar, decimateAt(ownCpuLevel(), src, dst, xDst, xSrc, yDst,
                                 ySrc, interpolate))
        << "depth " << depth << " channels " << channels << " order " << order
        << " " << f.width << " x " << f.height << " factors " << xDst << "/"
        << xSrc << " " << yDst << "/" << ySrc << " interpolate " << interpolate;
    ASSERT_TRUE(reports().empty());
  }
}

// The cases the vector kernels take, at widths around their block sizes:
// halving three-channel bytes, every other float, the column sums and
// three-channel pass of super-sampling, and the steps of linear and cubic on
// rows without gaps.
TEST_F(DecimLevels, VectorPathsMatchTheScalarKernels) {
  std::mt19937 rng(8);
  struct Path {
    int depth;
    int channels;
    int xDst, xSrc, yDst, ySrc;
    int interpolate;
  };
  const Path paths[] = {
      {VEK_DEPTH_8U, 3, 1, 2, 1, 2, VEK_INTER_SUPER},
      {VEK_DEPTH_8U, 1, 1, 2, 1, 2, VEK_INTER_SUPER},
      {VEK_DEPTH_8U, 3, 2, 3, 2, 3, VEK_INTER_SUPER},
      {VEK_DEPTH_32F, 1, 1, 2, 2, 3, VEK_INTER_NN},
      {VEK_DEPTH_32F, 1, 2, 3, 3, 4, VEK_INTER_SUPER},
      {VEK_DEPTH_32F, 3, 2, 3, 3, 5, VEK_INTER_SUPER},
      {VEK_DEPTH_16U, 3, 3, 4, 2, 3, VEK_INTER_SUPER},
      {VEK_DEPTH_8U, 3, 2, 3, 2, 3, VEK_INTER_LINEAR},
      {VEK_DEPTH_32F, 1, 2, 3, 2, 3, VEK_INTER_LINEAR},
      {VEK_DEPTH_8U, 1, 3, 5, 2, 3, VEK_INTER_LINEAR},
      {VEK_DEPTH_8U, 3, 2, 3, 2, 3, VEK_INTER_CUBIC},
      {VEK_DEPTH_8U, 4, 3, 5, 2, 3, VEK_INTER_CUBIC},
      {VEK_DEPTH_32F, 1, 2, 3, 2, 3, VEK_INTER_CUBIC},
  };
  for (const Path &p : paths) {
    for (int width = 30; width < 90; width += 7) {
      SCOPED_TRACE("depth " + std::to_string(p.depth) + " channels " +
                   std::to_string(p.channels) + " interpolate " +
                   std::to_string(p.interpolate) + " width " +
                   std::to_string(width));
      OwnedImage src({p.depth, p.channels, 0, width, 9});
      fillRandomBounded(src.get(), rng, 1000);
      OwnedImage dst({p.depth, p.channels, 0, width, 9});
      const auto scalar = decimateAt(VEK_CPU_SCALAR, src, dst, p.xDst, p.xSrc,
                                     p.yDst, p.ySrc, p.interpolate);
      EXPECT_EQ(scalar, decimateAt(ownCpuLevel(), src, dst, p.xDst, p.xSrc,
                                   p.yDst, p.ySrc, p.interpolate));
    }
  }
  EXPECT_TRUE(reports().empty());
}

// The step of linear along x over three-sample pixels reads only the column
// blends its taps need, and writes only its pixels: both end at an
// inaccessible page. The samples are the scalar kernel's.
template <typename T>
void checkAcross3(const VekDecimRowsOf<T> &rows, std::mt19937 &rng) {
  constexpr ptrdiff_t kPixelStep = 3;
  for (int n = 1; n <= 21; ++n) {
    SCOPED_TRACE("pixels " + std::to_string(n));
    std::vector<ptrdiff_t> offsets(n);
    std::vector<VekLinearWeights> weights(n);
    double x = 0.5 * pick(rng, 0, 3);
    for (int i = 0; i < n; ++i, x += 1.75) {
      offsets[i] = static_cast<ptrdiff_t>(x) * kPixelStep;
      const float t = static_cast<float>(x - static_cast<int>(x));
      weights[i] = {1.0f - t, t};
    }
    const ptrdiff_t origin = offsets[0];
    const size_t span = offsets[n - 1] + 2 * kPixelStep - origin;
    GuardedBytes blends(span * sizeof(float));
    auto *v = reinterpret_cast<float *>(blends.data());
    for (size_t k = 0; k < span; ++k) {
      v[k] = static_cast<float>(pick(rng, 0, 2550)) / 10.0f;
    }
    std::vector<T> expected(3 * n);
    ownAcross3Samples(expected.data(), v, origin, offsets.data(),
                      weights.data(), n, kPixelStep);
    GuardedBytes out(3 * n * sizeof(T));
    rows.across3(reinterpret_cast<T *>(out.data()), v, origin, offsets.data(),
                 weights.data(), n, kPixelStep);
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size()), 0);
  }
}

TEST_F(DecimLevels, LinearAcrossThreeChannelsStaysInItsBlends) {
  std::mt19937 rng(12);
  checkAcross3(ownDecimRows().bytes, rng);
  checkAcross3(ownDecimRows().floats, rng);
}

}  // namespace
