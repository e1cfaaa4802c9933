// The cases of bench/tool_threads.sh measured with OpenCV on its default
// threads, on the same 7680 x 4320 8-bit RGB picture: the figures that the
// tool's threaded runs are set beside.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int kWidth = 7680;
constexpr int kHeight = 4320;

// The tool's warp bench case: 10 degrees about the centre of a 1920 x 1080
// frame with small perspective terms.
constexpr double kWarp[3][3] = {{0.9848, -0.1736, 108.4},
                                {0.1736, 0.9848, -158.5},
                                {2e-5, -1.5e-5, 0.9889}};

enum Case { kBlur5x5, kHalfLinear, kHalfCubic, kWarpLinear, kYuv2Rgb };

// OpenCV's default number of threads for the run of one case, its own
// single thread again afterwards (the other peer cases run on one).
struct DefaultThreads {
  DefaultThreads() { cv::setNumThreads(-1); }
  ~DefaultThreads() { cv::setNumThreads(0); }
};

void BM_ToolThreads8K(benchmark::State &state) {
  const DefaultThreads threads;
  cv::Mat src(kHeight, kWidth, CV_8UC3);
  cv::theRNG().state = 1;
  cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(256));
  const Case which = static_cast<Case>(state.range(0));
  const bool half = which == kHalfLinear || which == kHalfCubic;
  cv::Mat dst(half ? kHeight / 2 : kHeight, half ? kWidth / 2 : kWidth,
              src.type());
  const cv::Mat matrix(3, 3, CV_64F, const_cast<double *>(&kWarp[0][0]));
  for (auto _ : state) {
    switch (which) {
      case kBlur5x5:
        cv::blur(src, dst, cv::Size(5, 5), cv::Point(-1, -1),
                 cv::BORDER_REPLICATE);
        break;
      case kHalfLinear:
        cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
        break;
      case kHalfCubic:
        cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_CUBIC);
        break;
      case kWarpLinear:
        cv::warpPerspective(src, dst, matrix, dst.size(), cv::INTER_LINEAR);
        break;
      case kYuv2Rgb:
        cv::cvtColor(src, dst, cv::COLOR_YUV2RGB);
        break;
    }
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = cv::getNumThreads();
}
BENCHMARK(BM_ToolThreads8K)
    ->ArgName("case")
    ->DenseRange(kBlur5x5, kYuv2Rgb)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
