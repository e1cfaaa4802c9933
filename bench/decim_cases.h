// The decimation cases that vek's benchmarks and the peer's share: a
// 1920 x 1080 frame shrunk to half and to two thirds, timed per output pixel.
#ifndef VEK_BENCH_DECIM_CASES_H
#define VEK_BENCH_DECIM_CASES_H

#include <benchmark/benchmark.h>

#include "cases.h"
#include "vek.h"

namespace benchcases {

// Arguments: interpolation (vek's code), factor dst/src on both axes, depth
// (vek's code), channels.
inline void decimCases(benchmark::internal::Benchmark *b) {
  b->ArgNames({"inter", "dst", "src", "depth", "channels"});
  for (int inter = VEK_INTER_NN; inter <= VEK_INTER_SUPER; ++inter) {
    b->Args({inter, 1, 2, VEK_DEPTH_8U, 3});
    b->Args({inter, 2, 3, VEK_DEPTH_8U, 3});
  }
  b->Args({VEK_INTER_LINEAR, 1, 2, VEK_DEPTH_32F, 1});
  b->Args({VEK_INTER_LINEAR, 2, 3, VEK_DEPTH_32F, 1});
  b->Unit(benchmark::kMicrosecond);
}

inline int decimOutput(int size, int dst, int src) { return size * dst / src; }

// The time per output pixel.
inline void setOutputPixelsPerIteration(benchmark::State &state, int width,
                                        int height) {
  state.counters["ns/pixel"] =
      benchmark::Counter(static_cast<double>(width) * height,
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

}  // namespace benchcases

#endif
