// The resize cases that vek's benchmarks and the peer's share: 1920 x 1080
// sources to half and to double size, by depth, channels and interpolation.
#ifndef VEK_BENCH_ZOOM_CASES_H
#define VEK_BENCH_ZOOM_CASES_H

#include <benchmark/benchmark.h>

#include "cases.h"
#include "vek.h"

namespace benchcases {

// Enlarging factor over 2: 1 halves each axis, 4 doubles it.
constexpr int kHalf = 1;
constexpr int kDouble = 4;

inline int zoomedExtent(int extent, int factor) { return extent * factor / 2; }

inline void zoomCases(benchmark::internal::Benchmark *b) {
  b->ArgNames({"depth", "channels", "inter", "factor"});
  for (int factor : {kHalf, kDouble}) {
    for (int inter : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
      b->Args({VEK_DEPTH_8U, 3, inter, factor});
    }
    b->Args({VEK_DEPTH_8U, 1, VEK_INTER_CUBIC, factor});
    b->Args({VEK_DEPTH_32F, 1, VEK_INTER_LINEAR, factor});
  }
  b->Unit(benchmark::kMillisecond);
}

// Time per destination pixel.
inline void setOutputPixelsPerIteration(benchmark::State &state, int factor) {
  state.counters["ns/pixel"] = benchmark::Counter(
      double(zoomedExtent(kWidth, factor)) * zoomedExtent(kHeight, factor),
      benchmark::Counter::kIsIterationInvariantRate |
          benchmark::Counter::kInvert);
}

}  // namespace benchcases

#endif
