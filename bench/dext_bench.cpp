// vekDecimateBlur on a 1920 x 1080 8-bit three-channel image: to a half and
// a third with the default box, nearest neighbour and linear, and at boxes
// of 3 and 31 (the cost should not grow with the box); the half once more
// under a name of its own, to stand beside the peer's area resize.
#include <benchmark/benchmark.h>

#include <random>

#include "dext_cases.h"
#include "vek.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;

VekImage *makeImage(int width, int height) {
  VekImage *image =
      vekCreateImageHeader(3, 0, VEK_DEPTH_8U, "RGB", "BGR", 0, 0, 8, width,
                           height, nullptr, nullptr, nullptr, nullptr);
  vekAllocateImage(image, 0, 0);
  std::mt19937 rng(1);
  for (int i = 0; i < image->dataSize; ++i) {
    image->imageData[i] = static_cast<char>(rng());
  }
  return image;
}

void BM_DecimateBlur(benchmark::State &state) {
  const int inter = static_cast<int>(state.range(0));
  const int shrink = static_cast<int>(state.range(1));
  const int box = static_cast<int>(state.range(2));
  VekImage *src = makeImage(kWidth, kHeight);
  VekImage *dst = makeImage(benchcases::shrunkSize(kWidth, shrink),
                            benchcases::shrunkSize(kHeight, shrink));
  for (auto _ : state) {
    vekDecimateBlur(src, dst, 1, shrink, 1, shrink, inter, box, box);
    benchmark::ClobberMemory();
  }
  benchcases::setDestinationPixels(state, shrink);
  vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(dst, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}
BENCHMARK(BM_DecimateBlur)->Apply(benchcases::decimateBlurCases);
BENCHMARK(BM_DecimateBlur)
    ->Name("BM_DecimateBlurVsArea")
    ->Apply(benchcases::decimateBlurAreaCases);

}  // namespace
