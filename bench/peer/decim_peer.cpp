// The decimation cases of vek_bench measured with OpenCV's resize,
// single-threaded, under the same names, arguments and counters: nearest,
// linear, cubic and area interpolation for vek's four.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../decim_cases.h"
#include "vek.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;

// Runs the shared decimation cases through cv::resize, so each result pairs with the library
// benchmark of the same name and arguments. The interpolation code is translated once before
// timing, and the output size comes from the same helper the other side uses. Codes without a case
// of their own fall back to nearest neighbour.
int cvInterpolation(int vekInterpolation) {
  switch (vekInterpolation) {
    case VEK_INTER_LINEAR:
      return cv::INTER_LINEAR;
    case VEK_INTER_CUBIC:
      return cv::INTER_CUBIC;
    case VEK_INTER_SUPER:
      return cv::INTER_AREA;
    default:
      return cv::INTER_NEAREST;
  }
}

void BM_Decimate(benchmark::State &state) {
  const int inter = cvInterpolation(static_cast<int>(state.range(0)));
  const int dst = static_cast<int>(state.range(1));
  const int src = static_cast<int>(state.range(2));
  // Every depth other than 32-bit float is measured as 8-bit unsigned.
  const int depth = state.range(3) == VEK_DEPTH_32F ? CV_32F : CV_8U;
  const int channels = static_cast<int>(state.range(4));
  const int width = benchcases::decimOutput(kWidth, dst, src);
  const int height = benchcases::decimOutput(kHeight, dst, src);
  // cv::Mat takes rows before columns, whereas cv::Size below takes width first.
  cv::Mat from(kHeight, kWidth, CV_MAKETYPE(depth, channels));
  cv::theRNG().state = 1;
  cv::randu(from, cv::Scalar::all(0), cv::Scalar::all(256));
  // A destination already of the right size and type lets resize reuse its buffer instead of
  // allocating during the timing.
  cv::Mat to(height, width, from.type());
  for (auto _ : state) {
    // With both scale factors 0, resize derives them from the sizes, for example 1920 / 1280 =
    // 1.5.
    cv::resize(from, to, cv::Size(width, height), 0, 0, inter);
    benchmark::ClobberMemory();
  }
  benchcases::setOutputPixelsPerIteration(state, width, height);
}
BENCHMARK(BM_Decimate)->Apply(benchcases::decimCases);

}  // namespace
