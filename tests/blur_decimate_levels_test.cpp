// The row kernels of blur-and-decimate at every dispatch level against the
// scalar ones. Prefix rows: every lane count the vector kernels take and
// beyond, row lengths around the vector widths, sums that wrap 32 bits, and
// rows that end at a guard page. Whole calls on both sides of the choice
// between direct box sums and prefix rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filter/owndext.h"
#include "filter/owndextrow.h"
#include "frame/owncpu.h"
#include "models/decimate_blur.h"
#include "support/guarded.h"
#include "support/images.h"

namespace {

template <typename Column>
void checkClass(int prefixClass, std::mt19937 &rng) {
  for (int lanes = 1; lanes <= 9; ++lanes) {
    for (int pixels : {0, 1, 2, 3, 5, 8, 11, 16, 37, 64, 97, 300}) {
      const int total = pixels * lanes;
      SCOPED_TRACE("lanes " + std::to_string(lanes) + " total " +
                   std::to_string(total));
      GuardedBytes sums(sizeof(Column) * (total + 1));
      Column *c = reinterpret_cast<Column *>(sums.data() + sizeof(Column));
      for (int i = 0; i < total; ++i) {
        c[i] = static_cast<Column>(rng());
      }
      std::vector<uint32_t> expected(total + lanes, 7);
      ownDextRowsAt(VEK_CPU_SCALAR)
          .prefix[prefixClass](c, expected.data(), total, lanes);
      for (int level = 1; level < VEK_CPU_LEVELS; ++level) {
        GuardedBytes out(sizeof(uint32_t) * (total + lanes));
        std::memset(out.data(), 0x5A, out.size());
        ownDextRowsAt(level).prefix[prefixClass](
            c, reinterpret_cast<uint32_t *>(out.data()), total, lanes);
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size()), 0)
            << "level " << level;
      }
    }
  }
}

TEST(DecimateBlurLevels, PrefixRowsMatchTheScalarKernel) {
  std::mt19937 rng(8);
  checkClass<uint16_t>(VEK_DEXT_PREFIX_16, rng);
  checkClass<int32_t>(VEK_DEXT_PREFIX_32, rng);
}

// The box sums of pixels with all lanes kept: random offsets into a prefix
// row, boxes of every width up to 40 columns, weights 0 .. 255, values and
// prefixes that wrap 32 bits; the slack past the rows at a guard page.
TEST(DecimateBlurLevels, TakeRowsMatchTheScalarKernel) {
  std::mt19937 rng(9);
  struct Kind {
    int take;
    int lanes;
  };
  for (const Kind k :
       {Kind{VEK_DEXT_TAKE_NEAREST3, 3}, Kind{VEK_DEXT_TAKE_NEAREST4, 4},
        Kind{VEK_DEXT_TAKE_LINEAR3, 3}, Kind{VEK_DEXT_TAKE_LINEAR4, 4}}) {
    for (const int count : {0, 1, 2, 7, 30}) {
      const int box = (1 + static_cast<int>(rng() % 40)) * k.lanes;
      const int span = 60 * k.lanes + box + VEK_DEXT_TAKE_SLACK + k.lanes;
      SCOPED_TRACE("kind " + std::to_string(k.take) + " count " +
                   std::to_string(count));
      GuardedBytes prefixBytes(sizeof(uint32_t) * span);
      auto *prefix = reinterpret_cast<uint32_t *>(prefixBytes.data());
      for (int i = 0; i < span; ++i) prefix[i] = rng();
      std::vector<int> offsets(count);
      std::vector<uint8_t> weights(count);
      for (int i = 0; i < count; ++i) {
        offsets[i] = static_cast<int>(rng() % 60) * k.lanes;
        weights[i] = static_cast<uint8_t>(rng());
      }
      const size_t valueBytes =
          sizeof(int32_t) * (count * k.lanes + VEK_DEXT_TAKE_SLACK);
      std::vector<int32_t> expected(valueBytes / 4, 0);
      ownDextRowsAt(VEK_CPU_SCALAR)
          .take[k.take](prefix, offsets.data(), weights.data(), count, box,
                        expected.data());
      for (int level = 1; level < VEK_CPU_LEVELS; ++level) {
        GuardedBytes out(valueBytes);
        std::memset(out.data(), 0, out.size());
        ownDextRowsAt(level).take[k.take](
            prefix, offsets.data(), weights.data(), count, box,
            reinterpret_cast<int32_t *>(out.data()));
        EXPECT_EQ(std::memcmp(out.data(), expected.data(),
                              sizeof(int32_t) * count * k.lanes),
                  0)
            << "level " << level;
      }
    }
  }
}

// 8-bit samples of nearest neighbour (sums below 2^23) and of small linear
// boxes (horizontal mixes below 256 x 127 x 255), multipliers of 128 .. 256
// and their shifts, run lengths around the vector widths.
TEST(DecimateBlurLevels, EightBitPutsMatchTheScalarKernel) {
  std::mt19937 rng(10);
  for (const int put : {VEK_DEXT_PUT_NEAREST8, VEK_DEXT_PUT_LINEAR8}) {
    for (const int count : {0, 1, 7, 8, 9, 31, 100}) {
      SCOPED_TRACE("put " + std::to_string(put) + " count " +
                   std::to_string(count));
      const int64_t limit = put == VEK_DEXT_PUT_NEAREST8 ? 1 << 23 : 8290000;
      std::vector<int32_t> upper(count);
      std::vector<int32_t> lower(count);
      for (int k = 0; k < count; ++k) {
        upper[k] = static_cast<int32_t>(rng() % limit);
        lower[k] = static_cast<int32_t>(rng() % limit);
      }
      const int wy = static_cast<int>(rng() % 256);
      const auto m = static_cast<uint32_t>(128 + rng() % 129);
      // The shift that brings the largest result to at most 255.
      const int shift = put == VEK_DEXT_PUT_NEAREST8 ? 23 : 21;
      std::vector<uint8_t> expected(count + 1);
      ownDextRowsAt(VEK_CPU_SCALAR)
          .put[put](upper.data(), lower.data(), count, wy, m, shift,
                    expected.data());
      for (int level = 1; level < VEK_CPU_LEVELS; ++level) {
        GuardedBytes out(static_cast<size_t>(count) + 1);
        ownDextRowsAt(level).put[put](upper.data(), lower.data(), count, wy, m,
                                      shift,
                                      reinterpret_cast<uint8_t *>(out.data()));
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), count), 0)
            << "level " << level;
      }
    }
  }
}

// Boxes summed from column sums, directly and slid along the row, one row
// and (linear) two rows at once: every class of sums (uint16 below 2^15,
// int32 wrapping 32 bits, uint16 whose boxes stay below 2^15), boxes of one
// to seven columns (the fixed widths and beyond) and 31, weights 0 .. 255;
// steps mostly in runs of one or two pixels (a half's), slides over steps of
// 0 to 5 pixels, direct boxes also at random places; long rows at one step
// throughout. The last pixel's box, with
// the slack the kernels may read, ends at a guard page, and so do the values
// they may write.
TEST(DecimateBlurLevels, SumsRowsMatchTheScalarKernel) {
  std::mt19937 rng(12);
  struct Kind {
    int take;
    int lanes;
    bool linear;
  };
  for (const bool slide : {false, true}) {
    for (const int sumsClass :
         {VEK_DEXT_SUMS_16, VEK_DEXT_SUMS_32, VEK_DEXT_SUMS_16_SHORT}) {
      const size_t bytes = sumsClass == VEK_DEXT_SUMS_32 ? 4 : 2;
      for (const Kind k : {Kind{VEK_DEXT_TAKE_NEAREST3, 3, false},
                           Kind{VEK_DEXT_TAKE_NEAREST4, 4, false},
                           Kind{VEK_DEXT_TAKE_LINEAR3, 3, true},
                           Kind{VEK_DEXT_TAKE_LINEAR4, 4, true}}) {
        for (const int box : {1, 2, 3, 4, 7, 31}) {
          for (const int count : {0, 1, 2, 3, 7, 30, 61}) {
            const bool steady = count == 61;
            SCOPED_TRACE(std::string(slide ? "slide" : "direct") + " class " +
                         std::to_string(sumsClass) + " kind " +
                         std::to_string(k.take) + " box " +
                         std::to_string(box) + " count " +
                         std::to_string(count));
            const uint32_t top = sumsClass == VEK_DEXT_SUMS_32   ? UINT32_MAX
                                 : sumsClass == VEK_DEXT_SUMS_16 ? 32767
                                                                 : 32767 / box;
            const int end = steady ? 130 : 50;
            const int last = end * k.lanes;
            const size_t total =
                last + (box + k.linear) * k.lanes + VEK_DEXT_TAKE_SLACK;
            GuardedBytes sumBytes(bytes * total);
            GuardedBytes lowerBytes(bytes * total);
            for (size_t i = 0; i < total; ++i) {
              for (GuardedBytes *row : {&sumBytes, &lowerBytes}) {
                const uint32_t v =
                    top == UINT32_MAX ? rng() : rng() % (top + 1);
                std::memcpy(row->data() + bytes * i, &v, bytes);
              }
            }
            std::vector<int> offsets(count);
            int at = static_cast<int>(rng() % 20);
            const int run = 1 + static_cast<int>(rng() % 2);
            for (int i = 0; i < count; ++i) {
              offsets[i] = std::min(at, end) * k.lanes;
              // Mostly steps of one or two pixels, in runs.
              const int step =
                  !steady && rng() % 3 == 0 ? static_cast<int>(rng() % 6) : run;
              at = slide || steady || rng() % 4 != 0
                       ? at + step
                       : static_cast<int>(rng() % 51);
            }
            if (count > 0) offsets[count - 1] = last;
            std::vector<int32_t> weights(4 * count);
            for (int i = 0; i < 4 * count; ++i) weights[i] = (i / 4 * 97) % 256;
            const auto kernels = [&](int level) {
              const VekDextRowTable &t = ownDextRowsAt(level);
              return (slide ? t.slide : t.direct)[sumsClass][k.take];
            };
            const size_t valueBytes =
                sizeof(int32_t) * (count * k.lanes + VEK_DEXT_TAKE_SLACK);
            std::vector<int32_t> expected(valueBytes / 4, 0);
            kernels(VEK_CPU_SCALAR)(sumBytes.data(), offsets.data(),
                                    weights.data(), count, box,
                                    expected.data());
            for (int level = 1; level < VEK_CPU_LEVELS; ++level) {
              GuardedBytes out(valueBytes);
              std::memset(out.data(), 0, out.size());
              kernels(level)(sumBytes.data(), offsets.data(), weights.data(),
                             count, box,
                             reinterpret_cast<int32_t *>(out.data()));
              EXPECT_EQ(std::memcmp(out.data(), expected.data(),
                                    sizeof(int32_t) * count * k.lanes),
                        0)
                  << "level " << level;
            }
            if (!k.linear) continue;
            const auto pairs = [&](int level) {
              const VekDextRowTable &t = ownDextRowsAt(level);
              const int pairClass =
                  k.lanes == 4 ? VEK_DEXT_PAIR_LINEAR4 : VEK_DEXT_PAIR_LINEAR3;
              return (slide ? t.slidePair : t.directPair)[sumsClass][pairClass];
            };
            std::vector<int32_t> expectedLower(valueBytes / 4, 0);
            pairs(VEK_CPU_SCALAR)(sumBytes.data(), lowerBytes.data(),
                                  offsets.data(), weights.data(), count, box,
                                  expected.data(), expectedLower.data());
            for (int level = 1; level < VEK_CPU_LEVELS; ++level) {
              GuardedBytes upper(valueBytes);
              GuardedBytes lower(valueBytes);
              std::memset(upper.data(), 0, upper.size());
              std::memset(lower.data(), 0, lower.size());
              pairs(level)(sumBytes.data(), lowerBytes.data(), offsets.data(),
                           weights.data(), count, box,
                           reinterpret_cast<int32_t *>(upper.data()),
                           reinterpret_cast<int32_t *>(lower.data()));
              const size_t used = sizeof(int32_t) * count * k.lanes;
              EXPECT_EQ(std::memcmp(upper.data(), expected.data(), used), 0)
                  << "pair, level " << level;
              EXPECT_EQ(std::memcmp(lower.data(), expectedLower.data(), used),
                        0)
                  << "pair, level " << level;
            }
          }
        }
      }
    }
  }
}

// Whole calls at every level on both sides of the choices between boxes
// summed directly, slid along the row and taken from prefix rows: box
// widths from 1 to 24, so that the choice of direct sums turns within each
// sweep, at a half and a third (slid beyond it) and a fifth (prefix rows
// beyond it), for the pixel layouts the vector kernels take and those they
// leave, against the plain model.
TEST(DecimateBlurLevels, DirectAndPrefixBoxesGiveTheModelsResults) {
  std::mt19937 rng(13);
  struct Layout {
    int depth;
    int channels;
    int order;
  };
  for (const Layout f : {Layout{VEK_DEPTH_8U, 3, 0}, Layout{VEK_DEPTH_8U, 4, 0},
                         Layout{VEK_DEPTH_8U, 1, 0}, Layout{VEK_DEPTH_8U, 3, 1},
                         Layout{VEK_DEPTH_16U, 3, 0}}) {
    for (const int shrink : {2, 3, 5}) {
      for (const int inter :
           {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
        const int width = 61;
        const int nx = width / shrink;
        ASSERT_TRUE(ownDirectIsCheaper(nx, 1, width + 1, inter));
        ASSERT_FALSE(ownDirectIsCheaper(nx, 24, width + 24, inter));
        ASSERT_EQ(ownSlideIsCheaper(nx, width + 8), shrink < 5);
        OwnedImage src({f.depth, f.channels, f.order, width, 23});
        fillRandom(src.get(), rng);
        for (int box = 1; box <= 24; ++box) {
          SCOPED_TRACE("depth " + std::to_string(f.depth) + " channels " +
                       std::to_string(f.channels) + " order " +
                       std::to_string(f.order) + " shrink " +
                       std::to_string(shrink) + " inter " +
                       std::to_string(inter) + " box " + std::to_string(box));
          OwnedImage dst({f.depth, f.channels, f.order, nx, 23 / shrink});
          const model::DecimateBlur args{1, shrink, 1, shrink, inter, box, 3};
          OwnedImage expected = OwnedImage::copyOf(dst.get());
          model::decimateBlur(src.get(), expected.get(), args, false);
          const int suiteLevel = ownCpuLevel();
          for (int level = 0; level < VEK_CPU_LEVELS; ++level) {
            OwnedImage out = OwnedImage::copyOf(dst.get());
            ownLimitCpuLevel(level);
            vekDecimateBlur(src.get(), out.get(), 1, shrink, 1, shrink, inter,
                            box, 3);
            ownLimitCpuLevel(suiteLevel);
            EXPECT_EQ(out.bytes(), expected.bytes()) << "level " << level;
          }
        }
      }
    }
  }
}

}  // namespace
