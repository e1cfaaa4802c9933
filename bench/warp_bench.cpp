// vekWarpPerspective on 1920 x 1080 8-bit frames: a rotation with small
// perspective terms, nearest, linear and cubic, both directions; figures per
// destination pixel.
#include <benchmark/benchmark.h>

#include <random>

#include "frame/ownframe.h"
#include "vek.h"
#include "warp_cases.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;

// Times a perspective warp between two frames of equal size, for the shared list of channel
// counts, interpolations and directions. Both frames come from makeFrame with the same seed, so
// they start with identical bytes and the destination memory has been written before timing.
VekImage *makeFrame(int channels) {
  VekImage *image = vekCreateImageHeader(
      channels, 0, VEK_DEPTH_8U, "RGB", "RGB", VEK_DATA_ORDER_PIXEL, 0, 8,
      kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  vekAllocateImage(image, 0, 0);
  std::mt19937 rng(1);
  for (int i = 0; i < image->dataSize; ++i) {
    image->imageData[i] = static_cast<char>(rng());
  }
  return image;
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
