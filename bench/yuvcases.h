// The YUV to RGB cases that vek's benchmarks and the peer's share: depth (as
// vek's code) and the source's data order, into three channels in pixel
// order.
#ifndef VEK_BENCH_YUVCASES_H
#define VEK_BENCH_YUVCASES_H

#include <benchmark/benchmark.h>

#include "vek.h"

namespace benchcases {

inline void yuvCases(benchmark::internal::Benchmark *b) {
  b->ArgNames({"depth", "planar"});
  b->Args({VEK_DEPTH_8U, 0});
  b->Args({VEK_DEPTH_8U, 1});
  b->Args({VEK_DEPTH_16U, 0});
  b->Args({VEK_DEPTH_32F, 0});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace benchcases

#endif
