// vekWarpPerspective on 1920 x 1080 8-bit frames: a rotation with small
// perspective terms, nearest, linear and cubic, both directions; figures per
// destination pixel.
#include <benchmark/benchmark.h>

#include "frame/ownframe.h"
#include "images.h"
#include "vek.h"
#include "warp_cases.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;

VekImage *makeFrame(int channels) {
  return benchcases::makeRandom8u(channels, kWidth, kHeight);
}

void BM_Warp(benchmark::State &state) {
  const int channels = static_cast<int>(state.range(0));
  const int inter = static_cast<int>(state.range(1));
  const int dir = static_cast<int>(state.range(2));
  VekImage *src = makeFrame(channels);
  VekImage *dst = makeFrame(channels);
  double m[3][3];
  // The same matrix serves both directions; only dir changes how the call reads it.
  benchcases::warpMatrix(m);
  for (auto _ : state) {
    vekWarpPerspective(src, dst, m, dir, inter);
    benchmark::ClobberMemory();
  }
  // The destination is a full 1920 x 1080 frame, so the shared per-frame pixel counter applies
  // unchanged.
  benchcases::setPixelsPerIteration(state);
  vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(dst, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}
BENCHMARK(BM_Warp)->Apply(benchcases::warpCases);

}  // namespace
