// The YUV to RGB kernels: the 8-bit kernels over every Y, U, V triple in
// each layout they serve, and every dispatch level's row kernels against the
// scalar ones on rows that end at a guard page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "color/owncolor.h"
#include "color/ownyuv.h"
#include "frame/owncpu.h"
#include "models/yuv.h"
#include "support/guarded.h"
#include "support/images.h"

namespace {

void setCodes(VekImage *image, const char *model, const char *seq) {
  std::memcpy(image->colorModel, model, 4);
  std::memcpy(image->channelSeq, seq, 4);
}

// Every 8-bit triple: for each V, an image whose pixel (x, y) holds Y = x
// and U = y.
struct Exhaustive8u {
  int srcOrder;
  int dstOrder;
  const char *seq;
  bool fastPath;
  const char *name;
};

class Yuv2RgbExhaustive : public ::testing::TestWithParam<Exhaustive8u> {};

TEST_P(Yuv2RgbExhaustive, EveryTripleMatchesTheModel) {
  const Exhaustive8u &p = GetParam();
  OwnedImage src({VEK_DEPTH_8U, 3, p.srcOrder, 256, 256});
  OwnedImage dst({VEK_DEPTH_8U, 3, p.dstOrder, 256, 256});
  setCodes(src.get(), "YUV\0", "YUV\0");
  setCodes(dst.get(), "RGB\0", p.seq);
  int channel[3];
  model::rgbChannels(dst.get(), channel);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      setSampleBits(src.get(), x, y, 0, x);
      setSampleBits(src.get(), x, y, 1, y);
    }
  }
  // Each colour is Y plus an offset of U and V, clamped: the model gives the
  // offsets as the colours of Y = 0 before clamping.
  long mismatches = 0;
  for (int v = 0; v < 256; ++v) {
    for (int y = 0; y < 256; ++y) {
      char *row = sampleAddress(src.get(), 0, y, 2);
      const int step = p.srcOrder == VEK_DATA_ORDER_PIXEL ? 3 : 1;
      for (int x = 0; x < 256; ++x) row[x * step] = static_cast<char>(v);
    }
    if (p.fastPath) {
      ownYUV2RGBPlanar8u(
          ownYuvRowKernel(VEK_DEPTH_8U, VEK_YUV_PLANES_TO_PIXELS), dst.get(),
          src->imageData, dst->imageData, src->widthStep, 256, 256,
          dst->widthStep, 256);
    } else {
      ownYUV2RGB(ownYuvRowKernel(VEK_DEPTH_8U, VEK_YUV_STRIDED), src.get(),
                 dst.get(), src->imageData, dst->imageData, src->widthStep, 256,
                 256, dst->widthStep, 256, 256);
    }
    for (int u = 0; u < 256; ++u) {
      const model::Rgb at0 = p.fastPath ? model::planar8uOffsets(u, v)
                                        : model::fixedOffsets(u, v, 127);
      const int offset[3] = {static_cast<int>(at0.r), static_cast<int>(at0.g),
                             static_cast<int>(at0.b)};
      for (int c = 0; c < 3; ++c) {
        const unsigned char *row = reinterpret_cast<unsigned char *>(
            sampleAddress(dst.get(), 0, u, channel[c]));
        const int step = p.dstOrder == VEK_DATA_ORDER_PIXEL ? 3 : 1;
        for (int yv = 0; yv < 256; ++yv) {
          const int expected = std::clamp(yv + offset[c], 0, 255);
          if (row[yv * step] != expected && mismatches++ < 5) {
            ADD_FAILURE() << "Y " << yv << " U " << u << " V " << v
                          << " colour " << c << ": " << int{row[yv * step]}
                          << " instead of " << expected;
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Yuv2RgbExhaustive,
    ::testing::Values(Exhaustive8u{VEK_DATA_ORDER_PIXEL, VEK_DATA_ORDER_PIXEL,
                                   "RGB\0", false, "PixelRgb"},
                      Exhaustive8u{VEK_DATA_ORDER_PIXEL, VEK_DATA_ORDER_PIXEL,
                                   "BGR\0", false, "PixelBgr"},
                      Exhaustive8u{VEK_DATA_ORDER_PLANE, VEK_DATA_ORDER_PLANE,
                                   "BRG\0", false, "Planar"},
                      Exhaustive8u{VEK_DATA_ORDER_PLANE, VEK_DATA_ORDER_PIXEL,
                                   "RGB\0", true, "PlanarIntoPixels"},
                      Exhaustive8u{VEK_DATA_ORDER_PLANE, VEK_DATA_ORDER_PIXEL,
                                   "BGR\0", true, "PlanarIntoBgrPixels"}),
    [](const ::testing::TestParamInfo<Exhaustive8u> &info) {
      return std::string(info.param.name);
    });

// One row kernel and layout: sample bytes, source and destination steps in
// samples (1: planes).
struct RowCase {
  VekYuvDepth depth;
  VekYuvLayout layout;
  int sampleBytes;
  int srcStep;
  int dstStep;
};

// Rows of random samples, each channel's run ending at a guard page, so
// that a kernel reaching past its pixels faults.
class GuardedChannels {
 public:
  // edges: every byte 0 or 0xFF, so that samples lie at the ends of their
  // range, where the clamps and the widest products are.
  GuardedChannels(int width, int step, int bytes, std::mt19937 &rng, bool edges)
      : size_(
            static_cast<size_t>(std::max(1, ((width - 1) * step + 3) * bytes))),
        memory_(size_) {
    for (size_t i = 0; i < size_; ++i) {
      const auto byte = static_cast<unsigned char>(rng());
      memory_.data()[i] =
          static_cast<char>(edges ? (byte & 0x80 ? 0xFF : 0) : byte);
    }
    if (bytes == 4) tameFloats();
  }
  // Channel c of the row: the interleaved samples, or plane c of width
  // samples placed at the end of the memory.
  char *channel(int c, int width, int step, int bytes) const {
    if (step == 1) {
      return memory_.data() + size_ -
             static_cast<size_t>(3 - c) * width * bytes;
    }
    return memory_.data() + size_ -
           static_cast<size_t>((width - 1) * step + 3) * bytes + c * bytes;
  }
  std::vector<char> bytes() const {
    return std::vector<char>(memory_.data(), memory_.data() + size_);
  }

 private:
  // Float words that are not NaN, so that equal results compare equal as
  // bytes too.
  void tameFloats() {
    for (size_t i = 0; i + 4 <= size_; i += 4) {
      float f = 0;
      std::memcpy(&f, memory_.data() + i, 4);
      if (!std::isfinite(f)) std::memset(memory_.data() + i, 0, 4);
    }
  }
  size_t size_;
  GuardedBytes memory_;
};

TEST(Yuv2RgbLevels, EveryLevelGivesTheScalarRowsToTheBit) {
  constexpr VekYuvLayout kStrided = VEK_YUV_STRIDED;
  const RowCase cases[] = {
      {VEK_YUV_8U, kStrided, 1, 3, 3},
      {VEK_YUV_8U, kStrided, 1, 4, 3},
      {VEK_YUV_8U, kStrided, 1, 1, 1},
      {VEK_YUV_16U, kStrided, 2, 3, 3},
      {VEK_YUV_16U, kStrided, 2, 1, 1},
      {VEK_YUV_32S, kStrided, 4, 3, 3},
      {VEK_YUV_32S, kStrided, 4, 1, 1},
      {VEK_YUV_32F, kStrided, 4, 4, 3},
      {VEK_YUV_32F, kStrided, 4, 3, 3},
      {VEK_YUV_8U, kStrided, 1, 1, 3},
      {VEK_YUV_32F, kStrided, 4, 1, 1},
      {VEK_YUV_8U, VEK_YUV_PLANES_TO_PIXELS, 1, 1, 3},
  };
  std::mt19937 rng(15);
  for (int level = 1; level <= ownCpuLevel(); ++level) {
    for (const RowCase &k : cases) {
      for (int width : {1, 2, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100}) {
        for (bool edges : {false, true}) {
          const unsigned seed = static_cast<unsigned>(rng());
          std::mt19937 a(seed);
          std::mt19937 b(seed);
          GuardedChannels src(width, k.srcStep, k.sampleBytes, a, edges);
          GuardedChannels expected(width, k.dstStep, k.sampleBytes, a, false);
          GuardedChannels srcAgain(width, k.srcStep, k.sampleBytes, b, edges);
          GuardedChannels actual(width, k.dstStep, k.sampleBytes, b, false);
          auto rowOf = [&](const GuardedChannels &s, const GuardedChannels &d) {
            VekYuvRow row{};
            row.y = s.channel(0, width, k.srcStep, k.sampleBytes);
            row.u = s.channel(1, width, k.srcStep, k.sampleBytes);
            row.v = s.channel(2, width, k.srcStep, k.sampleBytes);
            row.r = d.channel(0, width, k.dstStep, k.sampleBytes);
            row.g = d.channel(1, width, k.dstStep, k.sampleBytes);
            row.b = d.channel(2, width, k.dstStep, k.sampleBytes);
            row.srcStep = k.srcStep;
            row.dstStep = k.dstStep;
            row.width = width;
            return row;
          };
          ownYuvRowKernelAt(VEK_CPU_SCALAR, k.depth,
                            k.layout)(rowOf(src, expected));
          ownYuvRowKernelAt(level, k.depth, k.layout)(rowOf(srcAgain, actual));
          EXPECT_EQ(actual.bytes(), expected.bytes())
              << "level " << level << " kernel " << k.depth << "/" << k.layout
              << " steps " << k.srcStep << "/" << k.dstStep << " width "
              << width << (edges ? " edges" : "");
        }
      }
    }
  }
}

// The 16-bit vector kernels add Y to an offset of U and V formed from
// 16-bit multiply-adds whose sums never leave 31 bits: every U against the
// V values at the ends and around the middle, every V against such U, with
// Y at 0, at 65535 and random, so that each offset meets both clamps. Every
// level, pixel order and planes, against the model.
TEST(Yuv2RgbLevels, The16BitKernelsGiveEveryOffsetOfUAndV) {
  constexpr int kAll = 65536;
  const int fixed[] = {0, 1, 2, 32766, 32767, 32768, 32769, 65534, 65535};
  std::mt19937 rng(22);
  std::vector<uint16_t> ys(kAll), us(kAll), vs(kAll);
  for (int level = 0; level <= ownCpuLevel(); ++level) {
    for (int step : {1, 3}) {
      for (int sweep = 0; sweep < 2; ++sweep) {
        for (int other : fixed) {
          for (int yKind = 0; yKind < 3; ++yKind) {
            for (int i = 0; i < kAll; ++i) {
              us[i] = static_cast<uint16_t>(sweep == 0 ? i : other);
              vs[i] = static_cast<uint16_t>(sweep == 0 ? other : i);
              ys[i] = static_cast<uint16_t>(yKind == 0   ? 0
                                            : yKind == 1 ? 65535
                                                         : rng());
            }
            std::vector<uint16_t> src(static_cast<size_t>(3) * kAll);
            std::vector<uint16_t> dst(src.size());
            VekYuvRow row{};
            uint16_t *channel[3];
            for (int c = 0; c < 3; ++c) {
              channel[c] = src.data() + (step == 1 ? c * kAll : c);
            }
            for (int i = 0; i < kAll; ++i) {
              channel[0][i * step] = ys[i];
              channel[1][i * step] = us[i];
              channel[2][i * step] = vs[i];
            }
            auto at = [&](uint16_t *base, int c) {
              return reinterpret_cast<char *>(base +
                                              (step == 1 ? c * kAll : c));
            };
            row.y = at(src.data(), 0);
            row.u = at(src.data(), 1);
            row.v = at(src.data(), 2);
            row.r = at(dst.data(), 0);
            row.g = at(dst.data(), 1);
            row.b = at(dst.data(), 2);
            row.srcStep = step;
            row.dstStep = step;
            row.width = kAll;
            ownYuvRowKernelAt(level, VEK_YUV_16U, VEK_YUV_STRIDED)(row);
            long mismatches = 0;
            for (int i = 0; i < kAll; ++i) {
              const model::Rgb e =
                  model::yuvToRgb(VEK_DEPTH_16U, ys[i], us[i], vs[i]);
              const double want[3] = {e.r, e.g, e.b};
              for (int c = 0; c < 3; ++c) {
                const uint16_t got = reinterpret_cast<const uint16_t *>(
                    at(dst.data(), c))[i * step];
                if (got != want[c] && mismatches++ < 3) {
                  ADD_FAILURE()
                      << "level " << level << " step " << step << " Y " << ys[i]
                      << " U " << us[i] << " V " << vs[i] << " colour " << c
                      << ": " << got << " instead of " << want[c];
                }
              }
            }
            if (mismatches != 0) return;
          }
        }
      }
    }
  }
}

// Float pixels whose colours lie within a double step of a point halfway
// between two floats, where a colour computed in another order or precision
// would round the other way: for each colour, random U and V, and Y the
// small rest from their scaled sum to the nearest midpoint, kept when it is
// small enough to be a float exactly to within that step.
struct FloatYuv {
  float y, u, v;
};

std::vector<FloatYuv> nearFloatMidpoints() {
  constexpr long double kRv = 1.135920183L, kGu = 0.3959190767L,
                        kGv = 0.5782887929L, kBu = 2.041101518L;
  std::mt19937 rng(23);
  auto sample = [&] {
    const float f =
        std::ldexp(1.0f + static_cast<float>(rng() % (1 << 23)) / (1 << 23),
                   static_cast<int>(rng() % 40) - 20);
    return rng() % 2 == 0 ? f : -f;
  };
  std::vector<FloatYuv> pixels;
  for (int trial = 0; trial < 300000; ++trial) {
    FloatYuv p{0.0f, sample(), sample()};
    const int colour = trial % 3;
    const long double sum = colour == 0   ? kRv * p.v
                            : colour == 1 ? -kGu * p.u - kGv * p.v
                                          : kBu * p.u;
    const auto f = static_cast<float>(sum);
    const float next = std::nextafter(f, sum > f ? INFINITY : -INFINITY);
    const long double rest = (static_cast<long double>(f) + next) / 2 - sum;
    if (std::fabs(rest) < std::ldexp(std::fabs(sum), -29)) {
      p.y = static_cast<float>(rest);
      pixels.push_back(p);
    }
  }
  return pixels;
}

// The float kernels compute each colour in double precision step by step as
// the scalar kernel does: the pixels near midpoints, and float samples from
// every exponent, zeros and infinities (a bit pattern every 4099 of all that
// are not NaN, turned into U and Y too), give the scalar bits at every level.
TEST(Yuv2RgbLevels, TheFloatKernelsGiveTheScalarBitsOverEveryExponent) {
  std::vector<FloatYuv> pixels = nearFloatMidpoints();
  ASSERT_GT(pixels.size(), 1000u);
  auto floatOf = [](uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return std::isnan(f) ? 0.0f : f;
  };
  for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 4099) {
    const auto b = static_cast<uint32_t>(bits);
    pixels.push_back(
        {floatOf(b * 40503u + 12345u), floatOf(b * 2654435761u), floatOf(b)});
  }
  const int width = static_cast<int>(pixels.size());
  for (int step : {1, 3}) {
    std::vector<float> src(static_cast<size_t>(3) * width);
    auto place = [&](std::vector<float> &v, int c) {
      return v.data() + (step == 1 ? static_cast<size_t>(c) * width : c);
    };
    for (int i = 0; i < width; ++i) {
      place(src, 0)[i * step] = pixels[i].y;
      place(src, 1)[i * step] = pixels[i].u;
      place(src, 2)[i * step] = pixels[i].v;
    }
    auto convert = [&](int level) {
      std::vector<float> dst(src.size());
      VekYuvRow row{};
      row.y = reinterpret_cast<const char *>(place(src, 0));
      row.u = reinterpret_cast<const char *>(place(src, 1));
      row.v = reinterpret_cast<const char *>(place(src, 2));
      row.r = reinterpret_cast<char *>(place(dst, 0));
      row.g = reinterpret_cast<char *>(place(dst, 1));
      row.b = reinterpret_cast<char *>(place(dst, 2));
      row.srcStep = step;
      row.dstStep = step;
      row.width = width;
      ownYuvRowKernelAt(level, VEK_YUV_32F, VEK_YUV_STRIDED)(row);
      return dst;
    };
    const std::vector<float> expected = convert(VEK_CPU_SCALAR);
    for (int level = 1; level <= ownCpuLevel(); ++level) {
      const std::vector<float> actual = convert(level);
      for (size_t i = 0; i < actual.size(); ++i) {
        if (std::memcmp(&actual[i], &expected[i], sizeof(float)) != 0) {
          const FloatYuv &p = pixels[step == 1 ? i % width : i / 3];
          FAIL() << "level " << level << " step " << step << " Y " << p.y
                 << " U " << p.u << " V " << p.v << ": " << actual[i]
                 << " instead of " << expected[i];
        }
      }
    }
  }
}

}  // namespace
