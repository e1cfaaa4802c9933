// vek_bench's YUV to RGB cases measured with OpenCV's cvtColor
// (COLOR_YUV2RGB), single-threaded, under the same names and counters.
// cvtColor takes interleaved pixels only, so the planar case measures the
// same interleaved conversion.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../cases.h"
#include "../yuvcases.h"
#include "vek.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;

// Arguments: depth (vek's code), planar source (ignored, see above).
void BM_Yuv2Rgb(benchmark::State &state) {
  const int depth = static_cast<int>(state.range(0));
  const int cvDepth = depth == VEK_DEPTH_16U   ? CV_16U
                      : depth == VEK_DEPTH_32F ? CV_32F
                                               : CV_8U;
  const double high = depth == VEK_DEPTH_32F   ? 1.0
                      : depth == VEK_DEPTH_16U ? 65536
                                               : 256;
  cv::Mat src(kHeight, kWidth, CV_MAKETYPE(cvDepth, 3));
  cv::theRNG().state = 1;
  cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(high));
  cv::Mat dst(src.size(), src.type());
  for (auto _ : state) {
    cv::cvtColor(src, dst, cv::COLOR_YUV2RGB);
    benchmark::ClobberMemory();
  }
  benchcases::setPixelsPerIteration(state);
}
BENCHMARK(BM_Yuv2Rgb)->Apply(benchcases::yuvCases);

}  // namespace
