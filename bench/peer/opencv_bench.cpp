// The cases of vek_bench measured with OpenCV, single-threaded, under the
// same names, arguments and counters, so that the figures line up.
#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "../cases.h"
#include "vek.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;
using benchcases::runMemcpy;
using benchcases::setPixelsPerIteration;

int cvDepth(int vekDepth) {
  switch (vekDepth) {
    case VEK_DEPTH_16U:
      return CV_16U;
    case VEK_DEPTH_32F:
      return CV_32F;
    default:
      return CV_8U;
  }
}

// Random samples drawn from [0, high) in every channel.
cv::Mat randomMat(int type, double high) {
  cv::Mat mat(kHeight, kWidth, type);
  cv::theRNG().state = 1;
  cv::randu(mat, cv::Scalar::all(0), cv::Scalar::all(high));
  return mat;
}

int64_t bytesOf(const cv::Mat &mat) {
  return static_cast<int64_t>(mat.total() * mat.elemSize());
}

// Arguments: depth (vek's code), channels, box size. Normalized box with the
// anchor at its centre, pixels beyond the edge 0 as with vek's default border.
void BM_Blur(benchmark::State &state) {
  const int depth = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  const int box = static_cast<int>(state.range(2));
  const double high = depth == VEK_DEPTH_8U ? 256 : 65536;
  cv::Mat src = randomMat(CV_MAKETYPE(cvDepth(depth), channels), high);
  cv::Mat dst(src.size(), src.type());
  for (auto _ : state) {
    cv::blur(src, dst, cv::Size(box, box), cv::Point(-1, -1),
             cv::BORDER_CONSTANT);
    benchmark::ClobberMemory();
  }
  setPixelsPerIteration(state);
}
BENCHMARK(BM_Blur)->Apply(benchcases::blurCases);

void BM_CopyWhole8u3(benchmark::State &state) {
  cv::Mat src = randomMat(CV_8UC3, 256);
  cv::Mat dst(src.size(), src.type());
  for (auto _ : state) {
    src.copyTo(dst);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesOf(src));
}
BENCHMARK(BM_CopyWhole8u3);

// Channel 1 counted from 0: vek's channel of interest 2.
void BM_CopyCoi2Into1Channel8u(benchmark::State &state) {
  cv::Mat src = randomMat(CV_8UC3, 256);
  cv::Mat dst(src.size(), CV_8UC1);
  for (auto _ : state) {
    cv::extractChannel(src, dst, 1);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesOf(dst));
}
BENCHMARK(BM_CopyCoi2Into1Channel8u);

// A random mask of zeros and ones, about half set, as vek's random mask bits.
void BM_CopyMasked8u3(benchmark::State &state) {
  cv::Mat src = randomMat(CV_8UC3, 256);
  cv::Mat dst = randomMat(CV_8UC3, 256);
  cv::Mat mask = randomMat(CV_8UC1, 2);
  for (auto _ : state) {
    src.copyTo(dst, mask);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesOf(src));
}
BENCHMARK(BM_CopyMasked8u3);

void BM_MemcpyRgb(benchmark::State &state) {
  runMemcpy(state, int64_t{kWidth} * 3 * kHeight);
}
BENCHMARK(BM_MemcpyRgb);

void BM_MemcpyGray(benchmark::State &state) {
  runMemcpy(state, int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_MemcpyGray);

}  // namespace

int main(int argc, char **argv) {
  cv::setNumThreads(0);  // every call runs on the calling thread
  cv::setUseOptimized(true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("peer", "OpenCV " + cv::getVersionString());
  benchmark::AddCustomContext("peer threads",
                              std::to_string(cv::getNumThreads()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
