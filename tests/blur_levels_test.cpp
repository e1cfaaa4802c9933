// The blur's row kernels at every dispatch level against the scalar ones on
// rows that end at a guard page; the integer forms of trunc(sum x inv) over
// every sum they are used for; and whole blurs at each level against the
// scalar level, under the caller's upward rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filter/ownblurrow.h"
#include "frame/owncpu.h"
#include "models/blur.h"
#include "support/guarded.h"
#include "support/images.h"

namespace {

// The classes the vector levels speed up.
struct RowClass {
  int rowClass;
  int sampleBytes;
  double largest;  // largest sample (integers)
  bool isFloat;
  const char *name;
};

constexpr RowClass kClasses[] = {
    {VEK_BLUR_ROWS_8U16, 1, 255, false, "8u16"},
    {VEK_BLUR_ROWS_16U32, 2, 65535, false, "16u32"},
    {VEK_BLUR_ROWS_32F, 4, 0, true, "32f"},
};

int sumBytesOf(const RowClass &k) {
  return k.rowClass == VEK_BLUR_ROWS_8U16 ? 2 : 4;
}

// The row kernels run under round-toward-zero, which the driver sets.
class TowardZero {
 public:
  TowardZero() : saved_(std::fegetround()) { std::fesetround(FE_TOWARDZERO); }
  ~TowardZero() { std::fesetround(saved_); }

 private:
  int saved_;
};

// Rows of rowBytes bytes, step bytes apart, the last one ending at a guard
// page; every byte starts random, the same for every copy made with one
// seed.
class GuardedRows {
 public:
  GuardedRows(int rows, int rowBytes, int step, unsigned seed)
      : bytes_(guardedRowsSize(rows, rowBytes, step)),
        rows_(rows),
        rowBytes_(rowBytes),
        step_(step) {
    std::mt19937_64 rng(seed);
    for (size_t i = 0; i < bytes_.size(); i += 8) {
      const uint64_t word = rng();
      std::memcpy(bytes_.data() + i, &word,
                  std::min<size_t>(8, bytes_.size() - i));
    }
  }
  char *row(int r) const { return bytes_.data() + intptr_t{r} * step_; }
  int step() const { return step_; }
  std::vector<char> all() const {
    return std::vector<char>(bytes_.data(), bytes_.data() + bytes_.size());
  }
  // The bytes between rows, which no kernel may write.
  std::vector<char> padding() const {
    std::vector<char> out;
    for (int r = 0; r + 1 < rows_; ++r) {
      out.insert(out.end(), row(r) + rowBytes_, row(r + 1));
    }
    return out;
  }

 private:
  GuardedBytes bytes_;
  int rows_;
  int rowBytes_;
  int step_;
};

// A float of random sign, mantissa and binary exponent (-24 .. 24), so that
// float column sums and double window sums of them round.
float spreadFloat(std::mt19937 &rng) {
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  const int exponent = std::uniform_int_distribution<int>(-24, 24)(rng);
  const double sign = rng() % 2 != 0 ? -1.0 : 1.0;
  return static_cast<float>(sign * std::ldexp(mantissa(rng), exponent));
}

// Writes count random samples (or column sums up to largest) of a class,
// step bytes apart.
void fillSamples(char *at, int count, int step, int bytes, double largest,
                 bool isFloat, std::mt19937 &rng) {
  const int mode = std::uniform_int_distribution<int>(0, 3)(rng);
  for (int x = 0; x < count; ++x) {
    char *p = at + intptr_t{x} * step;
    if (isFloat) {
      const float v = spreadFloat(rng);
      std::memcpy(p, &v, 4);
      continue;
    }
    // Mostly random; sometimes all at the largest value, the extreme the
    // narrow arithmetic must hold.
    const uint64_t top = static_cast<uint64_t>(largest);
    const uint64_t v = mode == 0 ? top : rng() % (top + 1);
    std::memcpy(p, &v, static_cast<size_t>(bytes));
  }
}

std::vector<int> vectorLevels() {
  std::vector<int> levels;
  for (int level = VEK_CPU_SSE2; level <= ownDetectCpuLevel(); ++level) {
    levels.push_back(level);
  }
  return levels;
}

struct ColumnCase {
  int count;
  int nRows;
  int stepSamples;  // 1 contiguous, 3 as one channel of three
};

// Setup and update (in place and into another row) of one case at a level,
// compared byte for byte with the scalar kernels.
void checkColumns(const RowClass &k, int level, const ColumnCase &c,
                  unsigned seed) {
  const VekBlurRowKernels &scalar =
      ownBlurRowKernelsAt(VEK_CPU_SCALAR, k.rowClass);
  const VekBlurRowKernels &fast = ownBlurRowKernelsAt(level, k.rowClass);
  std::mt19937 rng(seed);
  const int step = c.stepSamples * k.sampleBytes;
  const int rowBytes = (c.count - 1) * step + k.sampleBytes;
  const int rowStep = rowBytes + k.sampleBytes * (seed % 5);
  GuardedRows src(c.nRows + 1, rowBytes, rowStep, seed);
  for (int y = 0; y <= c.nRows; ++y) {
    fillSamples(src.row(y), c.count, step, k.sampleBytes, k.largest, k.isFloat,
                rng);
  }
  const int sumsBytes = c.count * sumBytesOf(k);
  GuardedRows expected(1, sumsBytes, sumsBytes, seed);
  GuardedRows actual(1, sumsBytes, sumsBytes, seed);
  TowardZero towardZero;
  scalar.setup(expected.row(0), src.row(0), rowStep, c.nRows, c.count, step);
  fast.setup(actual.row(0), src.row(0), rowStep, c.nRows, c.count, step);
  ASSERT_EQ(expected.all(), actual.all()) << "setup";
  GuardedRows expectedNext(1, sumsBytes, sumsBytes, seed + 1);
  GuardedRows actualNext(1, sumsBytes, sumsBytes, seed + 1);
  scalar.update(expected.row(0), expectedNext.row(0), src.row(c.nRows),
                src.row(0), c.count, step);
  fast.update(actual.row(0), actualNext.row(0), src.row(c.nRows), src.row(0),
              c.count, step);
  ASSERT_EQ(expectedNext.all(), actualNext.all()) << "update into a new row";
  scalar.update(expected.row(0), expected.row(0), src.row(c.nRows), src.row(0),
                c.count, step);
  fast.update(actual.row(0), actual.row(0), src.row(c.nRows), src.row(0),
              c.count, step);
  ASSERT_EQ(expected.all(), actual.all()) << "update in place";
}

TEST(BlurLevels, ColumnSumsMatchScalarOnGuardedRows) {
  for (const int level : vectorLevels()) {
    for (const RowClass &k : kClasses) {
      for (const int nRows : {1, 5, 31, k.sampleBytes == 1 ? 257 : 300}) {
        for (const int stepSamples : {1, 3}) {
          for (int count = 1; count <= 67; ++count) {
            const ColumnCase c = {count, nRows, stepSamples};
            SCOPED_TRACE("level " + std::to_string(level) + " class " + k.name +
                         " count " + std::to_string(count) + " rows " +
                         std::to_string(nRows) + " step " +
                         std::to_string(stepSamples));
            checkColumns(k, level, c,
                         static_cast<unsigned>(count * 131 + nRows));
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

struct SlideCase {
  int width;
  int nCols;
  int nRows;
  int lanes;
  int channels;
  int rows;
  bool masked;
};

std::string describe(const SlideCase &c) {
  return "width " + std::to_string(c.width) + " box " +
         std::to_string(c.nCols) + "x" + std::to_string(c.nRows) + " lanes " +
         std::to_string(c.lanes) + " channels " + std::to_string(c.channels) +
         " rows " + std::to_string(c.rows) + (c.masked ? " masked" : "");
}

// One slide case at a level: column sums of nRows samples in guarded rows,
// the means written into guarded destination rows with padding, under a
// guarded mask, compared byte for byte with the scalar kernel.
void checkSlide(const RowClass &k, int level, const SlideCase &c,
                unsigned seed) {
  std::mt19937 rng(seed);
  const int sumBytes = sumBytesOf(k);
  const int count = (c.width + c.nCols) * c.lanes;
  std::vector<std::unique_ptr<GuardedRows>> sums;
  const void *rowSums[VEK_BLUR_MAX_SLIDE_ROWS];
  const double largestSum = k.isFloat ? k.largest : k.largest * c.nRows;
  for (int r = 0; r < c.rows; ++r) {
    sums.push_back(std::make_unique<GuardedRows>(1, count * sumBytes,
                                                 count * sumBytes, seed + r));
    fillSamples(sums.back()->row(0), count, sumBytes, sumBytes, largestSum,
                k.isFloat, rng);
    rowSums[r] = sums.back()->row(0);
  }
  const int pixelStep = c.lanes * k.sampleBytes;
  const int rowBytes = (c.width - 1) * pixelStep + c.channels * k.sampleBytes;
  const int dstStep = rowBytes + 3 * k.sampleBytes;
  GuardedRows expected(c.rows, rowBytes, dstStep, seed);
  GuardedRows actual(c.rows, rowBytes, dstStep, seed);
  const std::vector<char> padding = actual.padding();
  const int maskBytes = (c.width + 7) / 8;
  GuardedRows mask(c.rows, maskBytes, maskBytes + 1, seed + 99);
  VekBlurWindow window{};
  window.width = c.width;
  window.nCols = c.nCols;
  window.nRows = c.nRows;
  window.lanes = c.lanes;
  window.channels = c.channels;
  window.dstChannelStep = k.sampleBytes;
  window.dstPixelStep = pixelStep;
  window.inv = model::boxReciprocal(c.nCols, c.nRows);
  window.scales = ownBlurScales(window.inv, c.nCols, c.nRows);
  const char *maskRows = c.masked ? mask.row(0) : nullptr;
  TowardZero towardZero;
  ownBlurRowKernelsAt(VEK_CPU_SCALAR, k.rowClass)
      .slide(window, rowSums, c.rows, expected.row(0), dstStep, maskRows,
             mask.step());
  ownBlurRowKernelsAt(level, k.rowClass)
      .slide(window, rowSums, c.rows, actual.row(0), dstStep, maskRows,
             mask.step());
  EXPECT_EQ(actual.padding(), padding);
  EXPECT_EQ(expected.all(), actual.all());
}

TEST(BlurLevels, WindowSlideMatchesScalarOnGuardedRows) {
  struct Box {
    int nCols;
    int nRows;
  };
  // Small and large boxes, an area whose multiply-high is not exact
  // (14 x 14), one whose multiply-high subtracts a bias (7 x 7), and a box
  // whose 16-bit sums leave the vector range.
  const Box boxes[] = {{3, 3}, {5, 5}, {15, 15}, {31, 31},  {2, 1},
                       {1, 7}, {7, 7}, {14, 14}, {100, 100}};
  // Interleaved channels all written (1 and 3), and three of four written.
  const int layouts[][2] = {{1, 1}, {3, 3}, {4, 3}};
  unsigned seed = 1;
  for (const int level : vectorLevels()) {
    for (const RowClass &k : kClasses) {
      const int slideRows = ownBlurRowKernelsAt(level, k.rowClass).slideRows;
      for (const Box &box : boxes) {
        for (const auto &layout : layouts) {
          for (int width = 1; width <= 67; ++width) {
            const SlideCase c = {width,         box.nCols,
                                 box.nRows,     layout[0],
                                 layout[1],     1 + width % slideRows,
                                 width % 3 == 0};
            SCOPED_TRACE("level " + std::to_string(level) + " class " + k.name +
                         " " + describe(c));
            checkSlide(k, level, c, ++seed);
            if (HasFailure()) return;
          }
        }
      }
    }
  }
}

// trunc(s x inv) as the scalar kernels form it: the double product, exact for
// these sums, truncated.
int64_t truncatedMean(int64_t sum, float inv) {
  return static_cast<int64_t>(static_cast<double>(sum) * inv);
}

// The 16-bit multiply-high, wherever it says it is exact, gives every 8-bit
// window sum's mean; it is exact for every area up to 185 and for 15 x 15.
TEST(BlurLevels, MultiplyHighIsExactOverEveryEightBitSum) {
  for (int area = 2; area <= 257; ++area) {
    const float inv = model::boxReciprocal(area, 1);
    const int largest = 255 * area;
    const VekBlurMulHigh form = ownBlurMulHigh(inv, area, largest);
    if (area <= 185 || area == 225) {
      EXPECT_TRUE(form.exact) << "area " << area;
    }
    if (!form.exact) continue;
    for (int s = 0; s <= largest; ++s) {
      const int64_t biased = s > form.bias ? s - form.bias : 0;
      const int64_t mean = ((biased * form.multiplier) >> 16) >> form.shift;
      ASSERT_EQ(mean, truncatedMean(s, inv)) << "area " << area << " sum " << s;
    }
  }
}

// inv = factor x 2^-shift with factor below 2^24 for every area; then
// (s x factor) >> shift is trunc(s x inv) for every 8-bit sum of boxes up to
// 32 x 32 and every 16-bit sum up to 4 x 4.
TEST(BlurLevels, IntegerProductIsExactOverEverySum) {
  for (int area = 1; area <= 8192; ++area) {
    const float inv = model::boxReciprocal(area, 1);
    const VekBlurFraction f = ownBlurFraction(inv);
    ASSERT_LT(f.factor, 1u << 24) << "area " << area;
    ASSERT_EQ(std::ldexp(static_cast<double>(f.factor), -f.shift),
              static_cast<double>(inv))
        << "area " << area;
  }
  for (const auto &range :
       {std::pair<int, int>{255, 1024}, std::pair<int, int>{65535, 16}}) {
    for (int area = 2; area <= range.second; ++area) {
      const float inv = model::boxReciprocal(area, 1);
      const VekBlurFraction f = ownBlurFraction(inv);
      const int64_t largest = int64_t{range.first} * area;
      for (int64_t s = 0; s <= largest; ++s) {
        ASSERT_EQ((s * f.factor) >> f.shift, truncatedMean(s, inv))
            << "area " << area << " sum " << s;
      }
    }
  }
}

// The slide at the level in force on column sums that make the window sum
// of output i exactly first + i: c[i] = floor((first + i) / nCols) with one
// box row. Covers every sum of the box, chunk by chunk; lanes channels are
// interleaved, each with its own start.
void checkEverySum(int rowClass, int sampleBytes, int largest, int nCols,
                   int lanes) {
  const VekBlurRowKernels &kernels = ownBlurRowKernels(rowClass);
  const float inv = model::boxReciprocal(nCols, 1);
  const int64_t total = int64_t{largest} * nCols + 1;
  constexpr int kChunk = 1 << 18;
  std::vector<int32_t> sums32;
  std::vector<uint16_t> sums16;
  std::vector<char> out;
  for (int64_t first = 0; first < total; first += kChunk) {
    const int width =
        static_cast<int>(std::min<int64_t>(kChunk, total - first));
    const int count = (width + nCols) * lanes;
    sums32.assign(static_cast<size_t>(count), 0);
    sums16.assign(static_cast<size_t>(count), 0);
    for (int x = 0; x < width + nCols; ++x) {
      for (int ch = 0; ch < lanes; ++ch) {
        const int64_t value =
            std::min<int64_t>((first + x + 17 * ch) / nCols, largest);
        sums32[static_cast<size_t>(x * lanes + ch)] =
            static_cast<int32_t>(value);
        sums16[static_cast<size_t>(x * lanes + ch)] =
            static_cast<uint16_t>(value);
      }
    }
    out.assign(static_cast<size_t>(width) * lanes * sampleBytes, 0);
    VekBlurWindow window{};
    window.width = width;
    window.nCols = nCols;
    window.nRows = 1;
    window.lanes = lanes;
    window.channels = lanes;
    window.dstChannelStep = sampleBytes;
    window.dstPixelStep = lanes * sampleBytes;
    window.inv = inv;
    window.scales = ownBlurScales(inv, nCols, 1);
    const void *rowSums = kernels.sumBytes == 2
                              ? static_cast<const void *>(sums16.data())
                              : static_cast<const void *>(sums32.data());
    {
      TowardZero towardZero;
      kernels.slide(window, &rowSums, 1, out.data(), 0, nullptr, 0);
    }
    std::vector<int64_t> sum(static_cast<size_t>(lanes), 0);
    for (int ch = 0; ch < lanes; ++ch) {
      for (int t = 0; t < nCols; ++t) sum[ch] += sums32[t * lanes + ch];
    }
    for (int i = 0; i < width; ++i) {
      for (int ch = 0; ch < lanes; ++ch) {
        if (i > 0) {
          sum[ch] += sums32[(i - 1 + nCols) * lanes + ch] -
                     sums32[(i - 1) * lanes + ch];
        }
        uint32_t mean = 0;
        std::memcpy(&mean,
                    out.data() + (intptr_t{i} * lanes + ch) * sampleBytes,
                    static_cast<size_t>(sampleBytes));
        ASSERT_EQ(mean, truncatedMean(sum[ch], inv))
            << "box " << nCols << " lanes " << lanes << " sum " << sum[ch];
      }
    }
  }
}

TEST(BlurLevels, SlideIsExactOverEverySumOfTheBoxes) {
  for (int nCols = 2; nCols <= 300; ++nCols) {
    checkEverySum(VEK_BLUR_ROWS_8U16, 1, 255, nCols, 1);
    if (HasFatalFailure()) return;
  }
  for (const int nCols : {25, 225, 961}) {
    checkEverySum(VEK_BLUR_ROWS_8U16, 1, 255, nCols, 1);
    checkEverySum(VEK_BLUR_ROWS_8U16, 1, 255, nCols, 3);
  }
  for (const int nCols : {2, 3, 5, 9, 16, 25}) {
    checkEverySum(VEK_BLUR_ROWS_16U32, 2, 65535, nCols, 1);
  }
  checkEverySum(VEK_BLUR_ROWS_16U32, 2, 65535, 25, 3);
}

// Runs a blur with the kernel tables of a level, then restores the suite's.
void blurAtLevel(int level, VekImage *src, VekImage *dst, int nCols, int nRows,
                 int anchorX, int anchorY) {
  const int suiteLevel = ownCpuLevel();
  ownLimitCpuLevel(level);
  vekBlur(src, dst, nCols, nRows, anchorX, anchorY);
  ownLimitCpuLevel(suiteLevel);
}

// A constant image keeps trunc(sum x inv) of its constant box sum at every
// level while the caller rounds upward: 255 blurred 5 x 5 gives 254.
TEST(BlurLevels, ConstantImagesGiveTheTruncatedMeanUnderUpwardRounding) {
  struct Case {
    int depth;
    int channels;
    double value;
  };
  const Case cases[] = {{VEK_DEPTH_8U, 1, 255},    {VEK_DEPTH_8U, 3, 255},
                        {VEK_DEPTH_16U, 1, 65535}, {VEK_DEPTH_16U, 3, 65535},
                        {VEK_DEPTH_32F, 1, 255},   {VEK_DEPTH_32F, 3, 255}};
  const int width = 100, height = 9;
  const float inv = model::boxReciprocal(5, 5);
  for (int level = VEK_CPU_SCALAR; level <= ownDetectCpuLevel(); ++level) {
    for (const Case &c : cases) {
      SCOPED_TRACE("level " + std::to_string(level) + " depth " +
                   std::to_string(c.depth) + " channels " +
                   std::to_string(c.channels));
      OwnedImage src({c.depth, c.channels, 0, width, height});
      OwnedImage dst({c.depth, c.channels, 0, width, height});
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          for (int ch = 0; ch < c.channels; ++ch) {
            setSampleValue(src.get(), x, y, ch, c.value);
          }
        }
      }
      vekSetBorderMode(src.get(), VEK_BORDER_REPLICATE, 15, 0);
      ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
      blurAtLevel(level, src.get(), dst.get(), 5, 5, 2, 2);
      EXPECT_EQ(std::fegetround(), FE_UPWARD);
      std::fesetround(FE_TONEAREST);
      const double mean = model::boxMean(c.depth, c.value * 25, inv);
      if (c.depth == VEK_DEPTH_8U) {
        EXPECT_EQ(mean, 254);
      }
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          for (int ch = 0; ch < c.channels; ++ch) {
            ASSERT_EQ(sampleValue(dst.get(), x, y, ch), mean)
                << x << "," << y << "," << ch;
          }
        }
      }
    }
  }
}

// Whole blurs of random images wide enough for the vector kernels, every
// layout, region and mask, give at each level the scalar level's bytes.
TEST(BlurLevels, WholeBlursMatchTheScalarLevel) {
  const unsigned seed = 20240611;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  constexpr int kDepths[] = {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32F};
  for (int i = 0; i < 120; ++i) {
    const int depth = kDepths[pick(0, 2)];
    const int channels = pick(1, 4);
    const int order = pick(0, 3) == 0 ? 1 : 0;
    const int alpha = channels > 1 && pick(0, 3) == 0 ? channels : 0;
    const int width = pick(1, 150);
    const int height = pick(1, 12);
    const int nCols = pick(1, 35);
    const int nRows = nCols == 1 ? pick(2, 35) : pick(1, 35);
    const bool coi = pick(0, 4) == 0;
    const bool masked = pick(0, 3) == 0;
    const std::string text =
        "case " + std::to_string(i) + " depth " + std::to_string(depth) +
        " channels " + std::to_string(channels) + " order " +
        std::to_string(order) + " alpha " + std::to_string(alpha) + " size " +
        std::to_string(width) + "x" + std::to_string(height) + " box " +
        std::to_string(nCols) + "x" + std::to_string(nRows) +
        (coi ? " coi" : "") + (masked ? " masked" : "");
    SCOPED_TRACE(text);
    OwnedImage src({depth, channels, order, width, height, 8, alpha});
    OwnedImage mask({VEK_DEPTH_1U, 1, 0, width, height});
    fillRandomBounded(src.get(), rng, model::kBlurSampleLimit);
    fillRandom(mask.get(), rng);
    if (depth == VEK_DEPTH_32F) {
      for (int k = 0; k < src->dataSize / 4; ++k) {
        const float v = spreadFloat(rng);
        std::memcpy(src->imageData + 4 * k, &v, 4);
      }
    }
    VekROI srcRoi = {coi ? pick(1, channels) : 0, pick(0, 3), pick(0, 2), width,
                     height};
    VekROI dstRoi = {coi ? pick(1, channels) : 0, pick(0, 5), pick(0, 2), width,
                     height};
    src->roi = &srcRoi;
    vekSetBorderMode(src.get(), pick(0, 3), 15, pick(0, 300));
    OwnedImage dstScalar(
        {depth, channels, order, width + 6, height + 3, 8, alpha});
    fillRandomBounded(dstScalar.get(), rng, model::kBlurSampleLimit);
    OwnedImage dstLevel(
        {depth, channels, order, width + 6, height + 3, 8, alpha});
    std::memcpy(dstLevel->imageData, dstScalar->imageData,
                static_cast<size_t>(dstScalar->dataSize));
    dstScalar->roi = &dstRoi;
    dstLevel->roi = &dstRoi;
    dstScalar->maskImage = masked ? mask.get() : nullptr;
    dstLevel->maskImage = masked ? mask.get() : nullptr;
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    blurAtLevel(VEK_CPU_SCALAR, src.get(), dstScalar.get(), nCols, nRows,
                nCols / 2, nRows / 2);
    for (const int level : vectorLevels()) {
      SCOPED_TRACE("level " + std::to_string(level));
      blurAtLevel(level, src.get(), dstLevel.get(), nCols, nRows, nCols / 2,
                  nRows / 2);
      EXPECT_EQ(firstDifference(dstScalar.bytes(), dstLevel.bytes()), "");
    }
    std::fesetround(FE_TONEAREST);
    if (HasFailure()) return;
  }
}

}  // namespace
