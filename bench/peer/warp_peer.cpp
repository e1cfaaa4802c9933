// The warp cases of vek_bench measured with OpenCV's warpPerspective under
// the same names, arguments and counters. Direction 0 maps source points to
// destination points, direction 1 reads the matrix the other way
// (WARP_INVERSE_MAP), as vek's warpFlag does.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../warp_cases.h"
#include "vek.h"

namespace {

int cvInterpolation(int vekInter) {
  switch (vekInter) {
    case VEK_INTER_LINEAR:
      return cv::INTER_LINEAR;
    case VEK_INTER_CUBIC:
      return cv::INTER_CUBIC;
    default:
      return cv::INTER_NEAREST;
  }
}

void BM_Warp(benchmark::State &state) {
  const int channels = static_cast<int>(state.range(0));
  const int inter = static_cast<int>(state.range(1));
  const int dir = static_cast<int>(state.range(2));
  cv::Mat src(benchcases::kHeight, benchcases::kWidth, CV_8UC(channels));
  cv::theRNG().state = 1;
  cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(256));
  cv::Mat dst(src.size(), src.type());
  double m[3][3];
  benchcases::warpMatrix(m);
  const cv::Mat matrix(3, 3, CV_64F, m);
  const int flags =
      cvInterpolation(inter) | (dir == 1 ? cv::WARP_INVERSE_MAP : 0);
  for (auto _ : state) {
    cv::warpPerspective(src, dst, matrix, dst.size(), flags);
    benchmark::ClobberMemory();
  }
  benchcases::setPixelsPerIteration(state);
}
BENCHMARK(BM_Warp)->Apply(benchcases::warpCases);

}  // namespace
