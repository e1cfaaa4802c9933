// vekDecimate on a 1920 x 1080 frame: every interpolation to half and to two
// thirds on 8-bit three-channel pixels, and linear on 32-bit float samples.
#include <benchmark/benchmark.h>

#include <random>

#include "decim_cases.h"
#include "frame/ownframe.h"
#include "vek.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;

// Times shrinking a random frame for each combination of interpolation, factor, depth and channel
// count in the shared case list. makeImage allocates a source and a destination cleared to zero,
// fillRandom then overwrites the source alone, and the result is reported as time per output
// pixel.
VekImage *makeImage(int depth, int channels, int width, int height) {
  VekImage *image =
      vekCreateImageHeader(channels, 0, depth, "RGB", "RGB", 0, 0, 8, width,
                           height, nullptr, nullptr, nullptr, nullptr);
  if (depth == VEK_DEPTH_32F) {
    vekAllocateImageFP(image, 1, 0.0f);
  } else {
    vekAllocateImage(image, 1, 0);
  }
  return image;
}

void fillRandom(VekImage *image) {
  std::mt19937 rng(1);
  // Float samples are computed rather than assembled from random bytes, which could form NaNs or
  // infinities. They run from 0 to 999 / 7, about 142.7.
  if (image->depth == VEK_DEPTH_32F) {
    float *samples = reinterpret_cast<float *>(image->imageData);
    for (int i = 0; i < image->dataSize / 4; ++i) {
      samples[i] = static_cast<float>(rng() % 1000) / 7.0f;
    }
  } else {
    for (int i = 0; i < image->dataSize; ++i) {
      image->imageData[i] = static_cast<char>(rng());
    }
  }
}

void BM_Decimate(benchmark::State &state) {
  // The range indexes follow the argument order set in decimCases and must change together with
  // it.
  const int inter = static_cast<int>(state.range(0));
  const int dst = static_cast<int>(state.range(1));
  const int src = static_cast<int>(state.range(2));
  const int depth = static_cast<int>(state.range(3));
  const int channels = static_cast<int>(state.range(4));
  // Integer division gives 1920 * 2 / 3 = 1280 by 1080 * 2 / 3 = 720 for two thirds, and 960 x 540
  // for a half.
  const int width = benchcases::decimOutput(kWidth, dst, src);
  const int height = benchcases::decimOutput(kHeight, dst, src);
  VekImage *from = makeImage(depth, channels, kWidth, kHeight);
  VekImage *to = makeImage(depth, channels, width, height);
  fillRandom(from);
  // One call before the loop keeps first-call costs out of the timing.
  vekDecimate(from, to, dst, src, dst, src, inter);
  for (auto _ : state) {
    vekDecimate(from, to, dst, src, dst, src, inter);
    benchmark::ClobberMemory();
  }
  benchcases::setOutputPixelsPerIteration(state, width, height);
  vekDeallocate(from, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(to, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}
BENCHMARK(BM_Decimate)->Apply(benchcases::decimCases);

}  // namespace
