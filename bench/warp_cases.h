// The warp cases that vek's benchmarks and the peer's share: a rotation by
// 10 degrees about the frame's centre with small perspective terms, 8-bit
// frames of 1 and 3 channels, every interpolation, both directions.
#ifndef VEK_BENCH_WARP_CASES_H
#define VEK_BENCH_WARP_CASES_H

#include <benchmark/benchmark.h>

#include <cmath>

#include "cases.h"
#include "vek.h"

namespace benchcases {

// The matrix carrying source points to destination points (direction 0);
// direction 1 reads it as carrying destination points to source points.
inline void warpMatrix(double m[3][3]) {
  const double a = 10.0 * 3.14159265358979323846 / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double cx = kWidth / 2.0, cy = kHeight / 2.0;
  const double p = 2e-5, q = -1.5e-5;
  const double r[3][3] = {{c, -s, cx - c * cx + s * cy},
                          {s, c, cy - s * cx - c * cy},
                          {p, q, 1.0 - p * cx - q * cy}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
  }
}

// Arguments: channels, interpolation (vek's code), direction (vek's
// warpFlag).
inline void warpCases(benchmark::internal::Benchmark *b) {
  b->ArgNames({"channels", "inter", "dir"});
  for (int channels : {3, 1}) {
    for (int inter : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
      for (int dir : {0, 1}) b->Args({channels, inter, dir});
    }
  }
  b->Unit(benchmark::kMillisecond);
}

}  // namespace benchcases

#endif
