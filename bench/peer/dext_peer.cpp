// The blur-and-decimate cases measured with OpenCV, single-threaded: pyrDown
// (a 5 x 5 blur, then every other pixel) for the halves, and the area
// resize for the thirds, which pyrDown cannot make, and for the half once
// more beside it.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../dext_cases.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;

void BM_DecimateBlur(benchmark::State &state) {
  const int shrink = static_cast<int>(state.range(1));
  cv::Mat src(kHeight, kWidth, CV_8UC3);
  cv::theRNG().state = 1;
  cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(256));
  const cv::Size size(benchcases::shrunkSize(kWidth, shrink),
                      benchcases::shrunkSize(kHeight, shrink));
  cv::Mat dst(size, src.type());
  for (auto _ : state) {
    if (shrink == 2) {
      cv::pyrDown(src, dst, size);
    } else {
      cv::resize(src, dst, size, 0, 0, cv::INTER_AREA);
    }
    benchmark::ClobberMemory();
  }
  benchcases::setDestinationPixels(state, shrink);
}
BENCHMARK(BM_DecimateBlur)->Apply(benchcases::decimateBlurCases);

// The same 2 x 2 mean to half by the area resize.
void BM_DecimateBlurVsArea(benchmark::State &state) {
  cv::Mat src(kHeight, kWidth, CV_8UC3);
  cv::theRNG().state = 1;
  cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(256));
  const cv::Size size(benchcases::shrunkSize(kWidth, 2),
                      benchcases::shrunkSize(kHeight, 2));
  cv::Mat dst(size, src.type());
  for (auto _ : state) {
    cv::resize(src, dst, size, 0, 0, cv::INTER_AREA);
    benchmark::ClobberMemory();
  }
  benchcases::setDestinationPixels(state, 2);
}
BENCHMARK(BM_DecimateBlurVsArea)->Apply(benchcases::decimateBlurAreaCases);

}  // namespace
