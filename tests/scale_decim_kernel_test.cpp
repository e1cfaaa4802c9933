// The decimation kernels on values known by hand: interpolation and
// conversion per depth, the cubic's clamps and overshoot, the box means of
// super-sampling and its edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "models/decimate.h"
#include "scale/owndecim.h"
#include "support/images.h"
#include "support/reports.h"

namespace {

class DecimKernel : public ReportsTest {};

// A one-channel area of width x height samples, rows `width` apart, run
// through a kernel into a destination of dw x dh from the given starts.
template <typename T>
std::vector<T> runKernel(VekDecimChoice kernel, const std::vector<T> &src,
                         int width, int height, int dw, int dh, float sx,
                         float sy, float x0 = 0, float y0 = 0) {
  std::vector<T> dst(static_cast<size_t>(dw) * dh + 1, T(77));
  kernel.kernel(*kernel.rows, src.data(), dst.data(), 1, 1, 1, dw, dw,
                int64_t{dw} * dh, 1, 1, width, width, int64_t{width} * height,
                sx, sy, &x0, &y0);
  return dst;
}

VekDecimChoice kernelOf(int depth, int interpolate, bool xExact = false,
                        bool yExact = false) {
  return ownChooseDecimKernel(depth, interpolate, xExact, yExact);
}

// 2/3 of the block 0 0 90 / 0 0 90 / 90 90 180 (in a 4 x 4 source): the
// positions 0 and 1.5 on both axes.
TEST_F(DecimKernel, LinearTwoThirds) {
  const std::vector<uint8_t> src = {0,  0,  90,  0, 0, 0, 90, 0,
                                    90, 90, 180, 0, 0, 0, 0,  0};
  const auto out = runKernel(kernelOf(VEK_DEPTH_8U, VEK_INTER_LINEAR), src, 4,
                             4, 2, 2, 1.5f, 1.5f);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1),
            (std::vector<uint8_t>{0, 45, 45, 90}));
  EXPECT_EQ(out.back(), 77);
}

// Linear truncates: 0.999 of the way from 44 to 45 is 44.
TEST_F(DecimKernel, LinearNeverRoundsUp) {
  const std::vector<uint8_t> src = {44, 45, 45, 45, 44, 45, 45, 45};
  const auto out =
      runKernel(kernelOf(VEK_DEPTH_8U, VEK_INTER_LINEAR, false, true), src, 4,
                2, 1, 1, 1.5f, 1.0f, 0.999f, 0.0f);
  EXPECT_EQ(out[0], 44);
}

// A step edge 0 / 255 overshoots on both sides: 8 and 16 bits clamp, float
// keeps it.
TEST_F(DecimKernel, CubicOvershoot) {
  constexpr int kWidth = 12;
  std::vector<uint8_t> bytes(kWidth * 4);
  std::vector<float> floats(kWidth * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int v = x < 6 ? 0 : 255;
      bytes[y * kWidth + x] = static_cast<uint8_t>(v);
      floats[y * kWidth + x] = static_cast<float>(v);
    }
  }
  // Along rows from x = 1 in steps of 1.3: 1 2.3 3.6 4.9 6.2 7.5 8.8.
  const auto b = runKernel(kernelOf(VEK_DEPTH_8U, VEK_INTER_CUBIC, false, true),
                           bytes, kWidth, 4, 7, 1, 1.3f, 1.0f, 1.0f, 0.0f);
  const auto f =
      runKernel(kernelOf(VEK_DEPTH_32F, VEK_INTER_CUBIC, false, true), floats,
                kWidth, 4, 7, 1, 1.3f, 1.0f, 1.0f, 0.0f);
  // Before the edge the cubic dips below 0 at 4.9 and rises above 255 at
  // 6.2 past it.
  EXPECT_LT(f[3], 0.0f);
  EXPECT_GT(f[4], 255.0f);
  EXPECT_EQ(b[3], 0);
  EXPECT_EQ(b[4], 255);
  for (int i = 0; i < 7; ++i) {
    const float clamped = f[i] < 0 ? 0 : f[i] > 255 ? 255 : f[i];
    EXPECT_EQ(b[i], static_cast<int>(clamped)) << i;
  }
}

// The cubic's nearest node and the weights of the others' differences from
// it: none at the nodes, the Lagrange basis in between.
TEST_F(DecimKernel, CubicWeights) {
  struct Case {
    float t;
    int nodes[4];
  };
  const Case cases[] = {{0.0f, {1, 0, 2, 3}},
                        {0.3f, {1, 0, 2, 3}},
                        {0.5f, {2, 0, 1, 3}},
                        {1.0f, {2, 0, 1, 3}},
                        {1.7f, {3, 0, 1, 2}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t);
    const VekCubicTaps taps = ownCubicWeights(c.t);
    const double t = c.t;
    const double basis[4] = {
        -t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2,
        -(t + 1) * t * (t - 2) / 2, (t + 1) * t * (t - 1) / 6};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(taps.nodes[k], c.nodes[k]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(taps.w[k], basis[c.nodes[k + 1]], 1e-6);
      if (t == 0.0 || t == 1.0) {
        EXPECT_EQ(taps.w[k], 0.0f);
      }
    }
  }
}

// A position a hair before a node between samples far larger than the
// node's own: the value, 177.002, keeps the node's 177 rather than losing a
// unit to the rounding of the large differences.
TEST_F(DecimKernel, CubicNearANodeKeepsItsSample) {
  const std::vector<uint16_t> src = {0, 41842, 29623, 177, 59190, 0, 0, 0};
  const auto out =
      runKernel(kernelOf(VEK_DEPTH_16U, VEK_INTER_CUBIC, false, true), src, 8,
                1, 1, 1, 2.0f, 1.0f, 2.9999992847442627f);
  EXPECT_EQ(out[0], 177);
}

// A constant image comes back as the same constant from cubic decimation,
// whatever the fractions: in both directions and along either axis, for
// interleaved pixels (the row kernels) and planes, at every depth with
// cubic kernels, from 0 to the largest sample.
TEST_F(DecimKernel, CubicKeepsConstants) {
  struct Depth {
    int depth;
    std::vector<double> constants;
  };
  std::vector<double> bytes;
  for (int v = 0; v < 256; ++v) bytes.push_back(v);
  const Depth depths[] = {
      {VEK_DEPTH_8U, bytes},
      {VEK_DEPTH_16U, {0, 1, 100, 255, 30000, 32767, 65534, 65535}},
      {VEK_DEPTH_32F, {0, 0.1, -7.25, 100, 30000, 65535, 1e30, -3e38}}};
  struct Layout {
    int channels, order;
  };
  const Layout layouts[] = {{3, VEK_DATA_ORDER_PIXEL},
                            {1, VEK_DATA_ORDER_PIXEL},
                            {3, VEK_DATA_ORDER_PLANE}};
  constexpr int kFactors[][4] = {{2, 3, 3, 4}, {2, 3, 1, 1}, {1, 1, 3, 4}};
  for (const Depth &d : depths) {
    for (const Layout &l : layouts) {
      OwnedImage src({d.depth, l.channels, l.order, 40, 30});
      OwnedImage dst({d.depth, l.channels, l.order, 40, 30});
      for (const auto &f : kFactors) {
        for (const double v : d.constants) {
          SCOPED_TRACE(testing::Message()
                       << "depth " << d.depth << " channels " << l.channels
                       << " order " << l.order << " factors " << f[0] << "/"
                       << f[1] << " " << f[2] << "/" << f[3] << " value " << v);
          for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
              for (int c = 0; c < l.channels; ++c) {
                setSampleValue(src.get(), x, y, c, v);
              }
            }
          }
          ASSERT_EQ(vekDecimate(src.get(), dst.get(), f[0], f[1], f[2], f[3],
                                VEK_INTER_CUBIC),
                    1);
          int changed = 0;
          for (int y = 0; y < 30 * f[2] / f[3]; ++y) {
            for (int x = 0; x < 40 * f[0] / f[1]; ++x) {
              for (int c = 0; c < l.channels; ++c) {
                changed += sampleBits(dst.get(), x, y, c) !=
                           sampleBits(src.get(), x, y, c);
              }
            }
          }
          EXPECT_EQ(changed, 0);
        }
      }
    }
  }
  EXPECT_TRUE(reports().empty());
}

// Box means rounded to the nearest: (10 + 11 + 12 + 13) / 4 + 0.5 = 12.
TEST_F(DecimKernel, SuperHalf) {
  const std::vector<uint8_t> src = {10, 11, 0, 0, 12, 13, 0, 0,
                                    0,  0,  0, 0, 0,  0,  0, 0};
  const auto out = runKernel(kernelOf(VEK_DEPTH_8U, VEK_INTER_SUPER), src, 4, 4,
                             1, 1, 2.0f, 2.0f);
  EXPECT_EQ(out[0], 12);
  EXPECT_EQ(out[1], 77);
}

// A 1-bit box of 2 x 2 is set when at least two of its pixels are.
TEST_F(DecimKernel, SuperOneBitHalfRule) {
  const VekDecimChoice kernel = kernelOf(VEK_DEPTH_1U, VEK_INTER_SUPER);
  struct {
    uint8_t top, bottom;  // the high two bits of each row hold the box
    bool set;
  } cases[] = {{0xC0, 0x00, true},
               {0x80, 0x00, false},
               {0x40, 0x40, true},
               {0x00, 0x00, false},
               {0xC0, 0xC0, true}};
  for (const auto &k : cases) {
    const uint8_t src[4] = {k.top, 0, k.bottom, 0};
    uint8_t dst = 0x55;
    float x0 = 0;
    float y0 = 0;
    kernel.kernel(*kernel.rows, src, &dst, 1, 1, 1, 1, 8, 8, 0, 1, 16, 16, 32,
                  2.0f, 2.0f, &x0, &y0);
    // Bit 1 is written; the others keep 0x55's.
    EXPECT_EQ(dst, k.set ? 0x55 : 0x15) << int(k.top) << " " << int(k.bottom);
    EXPECT_EQ(x0, 2.0f);
    EXPECT_EQ(y0, 2.0f);
  }
}

// A start within the tolerance below a whole row counts as that row: the
// box from 0.99995 covers rows 1 and 2, not row 0, and its weights agree.
TEST_F(DecimKernel, SuperStartJustBelowAnEdge) {
  std::vector<uint8_t> src(6 * 6, 10);
  for (int x = 0; x < 6; ++x) src[x] = 250;      // row 0
  for (int y = 0; y < 6; ++y) src[y * 6] = 250;  // column 0
  const auto out = runKernel(kernelOf(VEK_DEPTH_8U, VEK_INTER_SUPER), src, 6, 6,
                             2, 2, 2.0f, 2.0f, 0.99995f, 0.99995f);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1),
            (std::vector<uint8_t>{10, 10, 10, 10}));
}

// Factor 2/5 on a 10 x 3 area: the last destination row ends inside source
// row 2 and no row follows it (nor a column after the last one).
TEST_F(DecimKernel, SuperLastBoxCutByTheEdge) {
  std::vector<uint8_t> src(10 * 3);
  for (int i = 0; i < 30; ++i) src[i] = static_cast<uint8_t>(i * 8);
  // 4 x 1 boxes of 2.5 x 2.5: rows 0, 1 whole, row 2 half.
  const auto out = runKernel(kernelOf(VEK_DEPTH_8U, VEK_INTER_SUPER), src, 10,
                             3, 4, 1, 2.5f, 2.5f);
  for (int i = 0; i < 4; ++i) {
    double sum = 0;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 10; ++x) {
        const double wx = std::max(0.0, std::min(x + 1.0, 2.5 * (i + 1)) -
                                            std::max(double(x), 2.5 * i));
        const double wy = std::min(1.0, std::max(0.0, 2.5 - y));
        sum += src[y * 10 + x] * wx * wy;
      }
    }
    EXPECT_EQ(out[i], static_cast<int>(sum / 6.25 + 0.5)) << i;
  }
  EXPECT_EQ(out[4], 77);
  // 9 columns: the last box, 5 .. 7.5, ends inside column 7.
  std::vector<uint8_t> narrow(9 * 3, 100);
  const auto cut = runKernel(kernelOf(VEK_DEPTH_8U, VEK_INTER_SUPER), narrow, 9,
                             3, 3, 1, 2.5f, 2.5f);
  EXPECT_EQ(std::vector<uint8_t>(cut.begin(), cut.end()),
            (std::vector<uint8_t>{100, 100, 100, 77}));
}

// Every kernel hands back the positions after its last column and row.
TEST_F(DecimKernel, PositionsCarryOn) {
  std::vector<float> src(16 * 16, 1.0f);
  for (int interpolate = 0; interpolate < 4; ++interpolate) {
    for (int exact = 0; exact < 3; ++exact) {
      SCOPED_TRACE(interpolate * 10 + exact);
      const VekDecimChoice kernel =
          kernelOf(VEK_DEPTH_32F, interpolate, exact == 1, exact == 2);
      float x0 = 0.0f;
      float y0 = 0.0f;
      std::vector<float> dst(5 * 4);
      kernel.kernel(*kernel.rows, src.data(), dst.data(), 1, 1, 1, 5, 5, 20, 1,
                    1, 16, 16, 256, 1.75f, 2.5f, &x0, &y0);
      EXPECT_FLOAT_EQ(x0, 5 * 1.75f);
      EXPECT_FLOAT_EQ(y0, 4 * 2.5f);
      for (float v : dst) EXPECT_FLOAT_EQ(v, 1.0f);
    }
  }
}

// A source region three rows from the image's bottom: the cubic window of
// the second row moves back a row, to the row above the region, and reads
// that row's samples.
TEST_F(DecimKernel, CubicWindowAboveAShallowRegion) {
  std::mt19937 rng(8);
  for (int depth : {VEK_DEPTH_8U, VEK_DEPTH_32F}) {
    SCOPED_TRACE(depth);
    OwnedImage src({depth, 1, 0, 9, 8});
    OwnedImage dst({depth, 1, 0, 6, 6});
    fillRandomBounded(src.get(), rng, 200);
    src.setRoi(0, 0, 5, 9, 3);
    const OwnedImage before = OwnedImage::copyOf(dst.get());
    const model::DecimFactors f{2, 3, 2, 3, VEK_INTER_CUBIC};
    ASSERT_EQ(vekDecimate(src.get(), dst.get(), f.xDst, f.xSrc, f.yDst, f.ySrc,
                          f.interpolate),
              1);
    EXPECT_EQ(model::checkDecimated(src.get(), before.get(), dst.get(), f), "");
  }
}

}  // namespace
