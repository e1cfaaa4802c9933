// The resize cases of vek_bench measured with OpenCV's resize, under the
// same names, arguments and counters.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../zoom_cases.h"
#include "vek.h"

namespace {

using benchcases::zoomedExtent;

// Runs the shared enlargement cases through cv::resize on a random frame. BM_Resize decodes the
// case arguments, sizes the output with the shared helper and reports through the shared counter,
// so both sides agree on what one output pixel costs. Codes other than linear and cubic become
// nearest neighbour.
int cvInterpolation(int inter) {
  switch (inter) {
    case VEK_INTER_LINEAR:
      return cv::INTER_LINEAR;
    case VEK_INTER_CUBIC:
      return cv::INTER_CUBIC;
    default:
      return cv::INTER_NEAREST;
  }
}

// Arguments: depth (vek's code), channels, interpolation, factor over 2.
void BM_Resize(benchmark::State &state) {
  const int depth = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  const int inter = static_cast<int>(state.range(2));
  const int factor = static_cast<int>(state.range(3));
  const int type =
      CV_MAKETYPE(depth == VEK_DEPTH_32F ? CV_32F : CV_8U, channels);
  cv::Mat src(benchcases::kHeight, benchcases::kWidth, type);
  // Resetting the generator gives every run of a case the same source.
  cv::theRNG().state = 1;
  cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(256));
  const cv::Size size(zoomedExtent(benchcases::kWidth, factor),
                      zoomedExtent(benchcases::kHeight, factor));
  // Allocated up front with the final size and type, so the loop does not include an allocation.
  cv::Mat dst(size, type);
  for (auto _ : state) {
    cv::resize(src, dst, size, 0, 0, cvInterpolation(inter));
    benchmark::ClobberMemory();
  }
  // Takes the factor, not the size, so the factor must be the one used for size above.
  benchcases::setOutputPixelsPerIteration(state, factor);
}
BENCHMARK(BM_Resize)->Apply(benchcases::zoomCases);

}  // namespace
