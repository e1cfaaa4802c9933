// The zoom's vertical row steps at the level in force give the scalar rows'
// results to the bit, over row lengths that leave every kind of
// tail and over the extremes of the weights and samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/owncpu.h"
#include "scale/ownzoom.h"
#include "support/guarded.h"

namespace {

// Weights in units of 1/16384, so 16384 is the full weight of one row. The list takes both ends,
// one step short of the top and the half, where a rounding or signed-range slip would show first.
constexpr int kQ14Weights[] = {0, 1, 8192, 16383, 16384};
// Fractions run from -1 to 2, not just 0 to 1, because a cubic window shifted to stay inside the
// image puts the position outside its middle interval.
constexpr float kCubicFractions[] = {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 2.0f};

// Compares representations, not values: 0.0f and -0.0f differ here, though == would call them
// equal. The empty case is settled before memcmp, since data() of an empty vector may be null.
template <class T>
bool sameBits(const std::vector<T> &a, const std::vector<T> &b) {
  return a.size() == b.size() &&
         (a.empty() ||
          std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

TEST(ZoomLevels, RowStepsMatchTheScalarRows) {
  const int level = ownCpuLevel();
  if (level == VEK_CPU_SCALAR)
    GTEST_SKIP() << "the scalar rows are the reference";
  const VekZoomRowKernels &scalar = ownZoomLevelTables()[0].rows;
  const VekZoomRowKernels &rows = ownZoomKernels().rows;
  std::mt19937 rng(4);
  {
    for (int n = 0; n <= 70; ++n) {
      SCOPED_TRACE("level " + std::to_string(level) + " length " +
                   std::to_string(n));
      // 8-bit rows hold at most 16320, 16-bit rows any 16-bit value.
      std::vector<uint16_t> b0(n), b1(n), w0(n), w1(n);
      for (int k = 0; k < n; ++k) {
        b0[k] = static_cast<uint16_t>(rng() % 16321);
        b1[k] = static_cast<uint16_t>(k % 5 == 0 ? 16320 : rng() % 16321);
        w0[k] = static_cast<uint16_t>(k % 7 == 0 ? 65535 : rng());
        w1[k] = static_cast<uint16_t>(rng());
      }
      std::vector<float> f0(n), f1(n), q[4];
      for (int k = 0; k < n; ++k) {
        f0[k] = static_cast<float>(rng() % 100000) / 7.0f - 3000.0f;
        f1[k] = static_cast<float>(rng() % 100000) / 3.0f;
      }
      // Cubic rows that overshoot both ends of the integer ranges.
      for (auto &row : q) {
        row.resize(n);
        for (float &v : row) v = static_cast<float>(rng() % 90000) - 10000.0f;
      }
      const float *window[4] = {q[0].data(), q[1].data(), q[2].data(),
                                q[3].data()};
      for (int wy : kQ14Weights) {
        std::vector<uint8_t> e8(n), a8(n);
        scalar.linear8u(b0.data(), b1.data(), wy, e8.data(), n);
        rows.linear8u(b0.data(), b1.data(), wy, a8.data(), n);
        EXPECT_TRUE(sameBits(e8, a8)) << "linear 8-bit, wy " << wy;
        std::vector<uint16_t> e16(n), a16(n);
        scalar.linear16u(w0.data(), w1.data(), wy, e16.data(), n);
        rows.linear16u(w0.data(), w1.data(), wy, a16.data(), n);
        EXPECT_TRUE(sameBits(e16, a16)) << "linear 16-bit, wy " << wy;
        std::vector<float> ef(n), af(n);
        const float fy = static_cast<float>(wy) / 16384;
        scalar.linear32f(f0.data(), f1.data(), fy, ef.data(), n);
        rows.linear32f(f0.data(), f1.data(), fy, af.data(), n);
        EXPECT_TRUE(sameBits(ef, af)) << "linear float, fy " << fy;
      }
      for (float t : kCubicFractions) {
        std::vector<uint8_t> e8(n), a8(n);
        scalar.cubic8u(window, t, e8.data(), n);
        rows.cubic8u(window, t, a8.data(), n);
        EXPECT_TRUE(sameBits(e8, a8)) << "cubic 8-bit, t " << t;
        std::vector<uint16_t> e16(n), a16(n);
        scalar.cubic16u(window, t, e16.data(), n);
        rows.cubic16u(window, t, a16.data(), n);
        EXPECT_TRUE(sameBits(e16, a16)) << "cubic 16-bit, t " << t;
        std::vector<float> ef(n), af(n);
        scalar.cubic32f(window, t, ef.data(), n);
        rows.cubic32f(window, t, af.data(), n);
        EXPECT_TRUE(sameBits(ef, af)) << "cubic float, t " << t;
      }
      // Two rows of one window, as an enlargement makes them.
      for (int k = 0; k + 1 < 6; ++k) {
        const float t0 = kCubicFractions[k];
        const float t1 = kCubicFractions[5 - k];
        std::vector<uint8_t> e0(n), e1(n), a0(n), a1(n);
        scalar.cubicPairs8u(window, t0, t1, e0.data(), e1.data(), n);
        rows.cubicPairs8u(window, t0, t1, a0.data(), a1.data(), n);
        EXPECT_TRUE(sameBits(e0, a0) && sameBits(e1, a1))
            << "cubic 8-bit pair, t " << t0 << " and " << t1;
      }
      if (HasFailure()) return;
    }
  }
}

// The vertical cubic steps floor with the tolerance as the scalar rows do
// for values at and around each integer's threshold n - 0.00001: at the
// fraction 0 a window's result is its second row's value.
TEST(ZoomLevels, CubicRowsFloorAtTheTolerance) {
  const VekZoomRowKernels &scalar = ownZoomLevelTables()[0].rows;
  const VekZoomRowKernels &rows = ownZoomKernels().rows;
  std::vector<float> values;
  for (float n : {0.0f, 1.0f, 2.0f, 3.0f, 100.0f, 127.0f, 128.0f, 255.0f,
                  256.0f, 4097.0f, 65535.0f, 65536.0f, 1e9f, 4e9f}) {
    const float threshold = static_cast<float>(n - 0.00001);
    for (float v : {n, threshold, -threshold}) {
      float up = v;
      float down = v;
      for (int k = 0; k < 3; ++k) {
        values.push_back(up);
        values.push_back(down);
        up = std::nextafter(up, 2e9f);
        down = std::nextafter(down, -2e9f);
      }
    }
    for (int j = 1; j < 30; ++j) values.push_back(n - j * 1e-6f);
  }
  const int n = static_cast<int>(values.size());
  const std::vector<float> zeros(n, 0.0f), far(n, 12345.0f);
  const float *window[4] = {zeros.data(), values.data(), far.data(),
                            zeros.data()};
  std::vector<uint8_t> e8(n), a8(n);
  scalar.cubic8u(window, 0.0f, e8.data(), n);
  rows.cubic8u(window, 0.0f, a8.data(), n);
  EXPECT_TRUE(sameBits(e8, a8));
  std::vector<uint16_t> e16(n), a16(n);
  scalar.cubic16u(window, 0.0f, e16.data(), n);
  rows.cubic16u(window, 0.0f, a16.data(), n);
  EXPECT_TRUE(sameBits(e16, a16));
  // Values just below an integer that the tolerance floors up to it, and
  // values just below those that it does not.
  int raised = 0;
  int kept = 0;
  for (int k = 0; k < n; ++k) {
    if (values[k] > 127 && values[k] < 128) ++(e8[k] == 128 ? raised : kept);
  }
  EXPECT_GT(raised, 0);
  EXPECT_GT(kept, 0);
}

// A row of samples that ends right before a guard page.
template <class T>
class GuardedRow {
 public:
  explicit GuardedRow(int samples)
      : samples_(samples), memory_(std::max<size_t>(1, samples * sizeof(T))) {}
  T *data() const {
    return reinterpret_cast<T *>(memory_.data() + memory_.size()) - samples_;
  }

 private:
  int samples_;
  GuardedBytes memory_;
};

// Ascending column entries of `width` pixels of `lanes` samples for a
// linear row: the first pair at pixel 1, then `step(i)` pixels on.
template <class Step>
std::vector<int> linearColumns(int width, int lanes, Step step) {
  std::vector<int> columns(width);
  int pixel = 1;
  for (int i = 0; i < width; ++i) {
    if (i > 0) pixel += step(i);
    columns[i] = pixel * lanes;
  }
  return columns;
}

// The column tables of the horizontal linear steps: steps of 0 to 2 pixels
// at random, and halving steps of two pixels, whose pairs the wider levels
// read as contiguous samples, broken by one shorter step at every place of
// a block.
std::vector<std::vector<int>> linearColumnTables(std::mt19937 &rng, int lanes) {
  std::vector<std::vector<int>> tables;
  for (int width = 0; width <= 40; ++width) {
    tables.push_back(linearColumns(
        width, lanes, [&](int) { return static_cast<int>(rng() % 3); }));
  }
  for (int width : {7, 8, 9, 16, 23, 40}) {
    for (int shortAt = -1; shortAt < 18; ++shortAt) {
      tables.push_back(linearColumns(
          width, lanes, [&](int i) { return i == shortAt ? 1 : 2; }));
    }
  }
  return tables;
}

// The samples of a row of T from `first` on, `count` of them, in a row
// that ends at a guard page.
template <class T>
std::unique_ptr<GuardedRow<T>> guardedCopy(const std::vector<T> &row, int first,
                                           int count) {
  auto copy = std::make_unique<GuardedRow<T>>(count);
  std::copy(row.begin() + first, row.begin() + first + count, copy->data());
  return copy;
}

// The level's step over a row cut into spans at the given destination
// columns, each span's samples in their own row that ends at a guard page
// right after its last pair.
template <class T>
std::vector<OwnLinearRow<T>> linearSpansAt(VekZoomColumnRows<T> step,
                                           const std::vector<T> &row,
                                           const std::vector<int> &columns,
                                           const void *weights, int lanes,
                                           const std::vector<int> &cuts) {
  std::vector<std::unique_ptr<GuardedRow<T>>> rows;
  std::vector<VekZoomSpan<T>> spans;
  std::vector<int> entries(columns.size());
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    const int first = cuts[k];
    const int end = cuts[k + 1];
    if (first == end) continue;
    const int base = columns[first];
    const int samples = columns[end - 1] - base + 2 * lanes;
    rows.push_back(guardedCopy(row, base, samples));
    for (int i = first; i < end; ++i) entries[i] = columns[i] - base;
    spans.push_back({rows.back()->data(), first, end - first, samples});
  }
  std::vector<OwnLinearRow<T>> out(columns.size() * lanes + 1);
  step({spans.data(), static_cast<int>(spans.size()), entries.data(), weights},
       out.data());
  out.pop_back();
  return out;
}

// The horizontal linear steps of every level give the scalar steps' rows,
// over one span and over a row cut into spans (as a tiled source's runs),
// every span's row ending at a guard page after its last pair.
TEST(ZoomLevels, ColumnStepsMatchTheScalarSteps) {
  const VekZoomRowKernels &scalar = ownZoomLevelTables()[0].rows;
  std::mt19937 rng(6);
  for (int packing = 0; packing < 2; ++packing) {
    const int lanes = packing == 0 ? 1 : 3;
    for (const std::vector<int> &columns : linearColumnTables(rng, lanes)) {
      const int width = static_cast<int>(columns.size());
      const int samples = width > 0 ? columns.back() + 2 * lanes : 0;
      std::vector<uint8_t> bytes(samples);
      std::vector<float> floats(samples);
      for (int k = 0; k < samples; ++k) {
        bytes[k] = static_cast<uint8_t>(rng());
        floats[k] = static_cast<float>(rng() % 100000) / 7.0f;
      }
      std::vector<int16_t> pairs(2 * width);
      std::vector<float> fractions(width);
      for (int i = 0; i < width; ++i) {
        const int f = i % 4 == 0 ? 16384 * (i % 8 == 0) : rng() % 16385;
        pairs[2 * i] = static_cast<int16_t>(16384 - f);
        pairs[2 * i + 1] = static_cast<int16_t>(f);
        fractions[i] = static_cast<float>(f) / 16384;
      }
      const std::vector<int> whole{0, width};
      const std::vector<int> thirds{0, width / 3, 2 * width / 3, width};
      const std::vector<uint16_t> e16 =
          linearSpansAt(scalar.columns8u[packing], bytes, columns, pairs.data(),
                        lanes, whole);
      const std::vector<float> ef =
          linearSpansAt(scalar.columns32f[packing], floats, columns,
                        fractions.data(), lanes, whole);
      for (int level = 1; level <= ownCpuLevel(); ++level) {
        const VekZoomRowKernels &rows = ownZoomLevelTables()[level].rows;
        for (const std::vector<int> &cuts : {whole, thirds}) {
          SCOPED_TRACE("level " + std::to_string(level) + " lanes " +
                       std::to_string(lanes) + " width " +
                       std::to_string(width) + " spans " +
                       std::to_string(cuts.size() - 1));
          EXPECT_TRUE(
              sameBits(e16, linearSpansAt(rows.columns8u[packing], bytes,
                                          columns, pairs.data(), lanes, cuts)))
              << "linear 8-bit";
          EXPECT_TRUE(sameBits(
              ef, linearSpansAt(rows.columns32f[packing], floats, columns,
                                fractions.data(), lanes, cuts)))
              << "linear float";
        }
      }
      if (HasFailure()) return;
    }
  }
}

// Column entries of `lanes`-sample pixels for a cubic row: the first
// window starts at the row's start and the last ends with the row. Steps of
// 0 to 2 pixels at random, of 2 (halving) or of 0 and 1 (doubling).
std::vector<int> cubicColumns(std::mt19937 &rng, int width, int lanes, int kind,
                              int *rowSamples) {
  std::vector<int> columns(width);
  int pixel = 1;
  for (int i = 0; i < width; ++i) {
    if (i > 0) {
      pixel += kind == 0 ? static_cast<int>(rng() % 3) : kind == 1 ? 2 : i % 2;
    }
    columns[i] = pixel * lanes;
  }
  *rowSamples = (pixel + 3) * lanes;
  return columns;
}

// The horizontal cubic steps of 8-bit one- and three-sample pixels at the
// level in force give the scalar kernel's rows by the fractions, over rows
// that end at the guard page right after the last window, fractions over
// -1 .. 2 with both ends, and widths around the vector blocks.
TEST(ZoomLevels, CubicColumnStepsMatchTheScalarKernel) {
  const int level = ownCpuLevel();
  const VekZoomRowKernels &rows = ownZoomKernels().rows;
  std::mt19937 rng(8);
  for (int kind = 0; kind < 3; ++kind) {
    for (int width = 0; width <= 40; ++width) {
      for (int packing = 0; packing < 2; ++packing) {
        const int lanes = packing == 0 ? 1 : 3;
        SCOPED_TRACE("level " + std::to_string(level) + " columns " +
                     std::to_string(kind) + " width " + std::to_string(width) +
                     " lanes " + std::to_string(lanes));
        int samples = 0;
        const std::vector<int> columns =
            cubicColumns(rng, width, lanes, kind, &samples);
        GuardedBytes guarded(static_cast<size_t>(samples));
        auto *row = reinterpret_cast<uint8_t *>(guarded.data());
        for (int k = 0; k < samples; ++k) {
          row[k] = static_cast<uint8_t>(k % 11 == 0 ? 255 * (k % 2) : rng());
        }
        std::vector<float> fractions(width), a(width), b(width), c(width);
        for (int i = 0; i < width; ++i) {
          constexpr float kEnds[] = {-1.0f, 2.0f, 0.0f, 1.0f};
          // Rounded to float here, or x87 would hand the coefficients below
          // the fraction's excess precision.
          fractions[i] = ownRoundToType<float>(
              i % 5 == 0 ? kEnds[(i / 5) % 4]
                         : static_cast<float>(rng() % 3001) / 1000.0f - 1.0f);
          const OwnCubicCoefficients k = ownCubicCoefficientsAt(fractions[i]);
          a[i] = k.a;
          b[i] = k.b;
          c[i] = k.c;
        }
        const size_t n = static_cast<size_t>(width) * lanes;
        std::vector<float> expected(n), actual(n + 1, -7.0f);
        if (lanes == 1) {
          ownCubicColumns<1>(row, columns.data(), fractions.data(), 1, 1, width,
                             expected.data());
        } else {
          ownCubicColumns<3>(row, columns.data(), fractions.data(), 3, 3, width,
                             expected.data());
        }
        rows.cubicColumns8u[packing](row, columns.data(),
                                     {a.data(), b.data(), c.data()}, width,
                                     samples, actual.data());
        EXPECT_EQ(actual[n], -7.0f) << "a sample written past the row";
        actual.pop_back();
        EXPECT_TRUE(sameBits(expected, actual));
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
