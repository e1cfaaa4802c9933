// The inline rounding of the warp kernels and the inline floor and ceil of
// the edge smoothing and the decimating blur give the C library's results,
// ties, signed zeros and every rounding mode included.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "frame/ownframe.h"
#include "warp/ownwarpsample.h"

namespace {

constexpr double kValues[] = {0.0,          -0.0,          0.5,
                              1.5,          2.5,           -0.5,
                              -1.5,         -2.5,          0.49999999999999994,
                              1e-300,       -1e-300,       3.7,
                              -3.7,         65535.5,       -65536.5,
                              2147483646.5, -2147483647.5, 123456.75};

class RoundingModes : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    saved_ = std::fegetround();
    ASSERT_EQ(std::fesetround(GetParam()), 0);
  }
  void TearDown() override { std::fesetround(saved_); }

 private:
  int saved_ = FE_TONEAREST;
};

TEST_P(RoundingModes, NearestIsTheLibrarysInTheModeInForce) {
  for (const double v : kValues) {
    EXPECT_EQ(ownRoundNearest(v), static_cast<int>(std::lrint(v))) << v;
  }
}

TEST_P(RoundingModes, WideIsTheLibrarysOverItsRange) {
  const double values[] = {0.0,        0.5,    1.5,          2.5,
                           65535.5,    1e-300, 0x1p40 + 0.5, 0x1p47 - 0.5,
                           0x1p51 - 1, 3.7e12, 98765.4321};
  for (const double v : values) {
    EXPECT_EQ(ownRoundWide(v), static_cast<int64_t>(std::llrint(v))) << v;
  }
}

// The C library's own functions, called rather than expanded inline by the
// compiler (whose expansion assumes rounding to nearest).
double (*volatile libraryFloor)(double) = ::floor;
double (*volatile libraryCeil)(double) = ::ceil;

TEST_P(RoundingModes, FloorAndCeilAreTheLibrarys) {
  const double extra[] = {0x1p31,        -0x1p31,    0x1p31 - 0.5,
                          -0x1p31 + 0.5, 0x1p52 + 1, -0x1p60,
                          NAN,           INFINITY,   -INFINITY};
  auto same = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) ||
           (a == b && std::signbit(a) == std::signbit(b));
  };
  for (const double v : kValues) {
    EXPECT_TRUE(same(ownFloor(v), libraryFloor(v))) << v;
    EXPECT_TRUE(same(ownCeil(v), libraryCeil(v))) << v;
  }
  for (const double v : extra) {
    EXPECT_TRUE(same(ownFloor(v), libraryFloor(v))) << v;
    EXPECT_TRUE(same(ownCeil(v), libraryCeil(v))) << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RoundingModes,
                         ::testing::Values(FE_TONEAREST, FE_DOWNWARD, FE_UPWARD,
                                           FE_TOWARDZERO));

}  // namespace
