// The blur-and-decimate cases that vek's benchmarks and the peer's share:
// 1920 x 1080 8-bit three-channel sources shrunk to a half or a third, and
// the counter per destination pixel.
#ifndef VEK_BENCH_DEXT_CASES_H
#define VEK_BENCH_DEXT_CASES_H

#include <benchmark/benchmark.h>

#include "cases.h"

namespace benchcases {

// Arguments: interpolation (0 nearest, 1 linear), the shrink (2 or 3), the
// box size (0 for the default).
inline void decimateBlurCases(benchmark::internal::Benchmark *b) {
  b->ArgNames({"inter", "shrink", "box"});
  for (int inter : {0, 1}) {
    for (int shrink : {2, 3}) b->Args({inter, shrink, 0});
  }
  for (int box : {3, 31}) b->Args({0, 2, box});
  b->Unit(benchmark::kMicrosecond);
}

// The half with the default box, nearest neighbour: the same 2 x 2 mean that
// an area resize to half makes, measured against one.
inline void decimateBlurAreaCases(benchmark::internal::Benchmark *b) {
  b->ArgNames({"inter", "shrink", "box"});
  b->Args({0, 2, 0});
  b->Unit(benchmark::kMicrosecond);
}

// Destination size of a shrink, as vekDecimateBlur makes it.
inline int shrunkSize(int size, int shrink) { return size / shrink; }

inline void setDestinationPixels(benchmark::State &state, int shrink) {
  state.counters["ns/pixel"] =
      benchmark::Counter(static_cast<double>(shrunkSize(kWidth, shrink)) *
                             shrunkSize(kHeight, shrink),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

}  // namespace benchcases

#endif
