// vekResize of 1920 x 1080 images to half and to double size with nearest,
// linear and cubic interpolation.
#include <benchmark/benchmark.h>

#include <random>

#include "frame/ownframe.h"
#include "vek.h"
#include "zoom_cases.h"

namespace {

using benchcases::zoomedExtent;

// Times resizing between two separately allocated images of the same depth and channel count. The
// destination's extents come from the same factor over 2 that the resize call receives, so the two
// must change together. Both images are filled from a generator with a fixed seed, which keeps the
// input equal between runs, and time is reported per destination pixel.
VekImage *makeImage(int depth, int channels, int width, int height) {
  VekImage *image = vekCreateImageHeader(
      channels, 0, depth, "RGB", "RGB", VEK_DATA_ORDER_PIXEL, 0, 8, width,
      height, nullptr, nullptr, nullptr, nullptr);
  if (depth == VEK_DEPTH_32F) {
    vekAllocateImageFP(image, 1, 0.0f);
    float *samples = reinterpret_cast<float *>(image->imageData);
    std::mt19937 rng(1);
    for (int i = 0; i < image->dataSize / 4; ++i) {
      // Spreads the samples over 0 to 999 / 7, about 142.7, mostly with fractions, so the values
      // are not confined to 0 to 1.
      samples[i] = static_cast<float>(rng() % 1000) / 7.0f;
    }
  } else {
    vekAllocateImage(image, 0, 0);
    std::mt19937 rng(1);
    for (int i = 0; i < image->dataSize; ++i) {
      image->imageData[i] = static_cast<char>(rng());
    }
  }
  return image;
}

// Arguments: depth, channels, interpolation, factor over 2.
void BM_Resize(benchmark::State &state) {
  const int depth = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  const int inter = static_cast<int>(state.range(2));
  const int factor = static_cast<int>(state.range(3));
  VekImage *src =
      makeImage(depth, channels, benchcases::kWidth, benchcases::kHeight);
  VekImage *dst =
      makeImage(depth, channels, zoomedExtent(benchcases::kWidth, factor),
                zoomedExtent(benchcases::kHeight, factor));
  for (auto _ : state) {
    vekResize(src, dst, factor, 2, factor, 2, inter);
    benchmark::ClobberMemory();
  }
  benchcases::setOutputPixelsPerIteration(state, factor);
  vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(dst, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}
BENCHMARK(BM_Resize)->Apply(benchcases::zoomCases);

}  // namespace
