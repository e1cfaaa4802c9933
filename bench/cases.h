// What vek's benchmarks and the peer's share, so that their figures line up:
// the frame size, the per-pixel counter, the memcpy yardstick and the blur
// cases (depth as vek's code, channels, box size).
#ifndef VEK_BENCH_CASES_H
#define VEK_BENCH_CASES_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "vek.h"

namespace benchcases {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

inline void setPixelsPerIteration(benchmark::State &state) {
  state.counters["ns/pixel"] = benchmark::Counter(
      kWidth * kHeight, benchmark::Counter::kIsIterationInvariantRate |
                            benchmark::Counter::kInvert);
}

// memcpy of the same number of bytes, the yardstick of the copies.
inline void runMemcpy(benchmark::State &state, int64_t bytes) {
  std::vector<char> from(static_cast<size_t>(bytes), 1);
  std::vector<char> to(static_cast<size_t>(bytes));
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

inline void blurCases(benchmark::internal::Benchmark *b) {
  b->ArgNames({"depth", "channels", "box"});
  for (int channels : {1, 3}) {
    for (int box : {3, 5, 9, 15, 31}) b->Args({VEK_DEPTH_8U, channels, box});
  }
  for (int channels : {1, 3}) {
    b->Args({VEK_DEPTH_16U, channels, 5});
    b->Args({VEK_DEPTH_32F, channels, 5});
  }
  b->Unit(benchmark::kMillisecond);
}

}  // namespace benchcases

#endif
