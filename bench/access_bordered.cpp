// The bordered fetch of a whole 1920 x 1080 8-bit 3-channel image with a
// 16-pixel margin in each border mode, against a plain copy of as many bytes
// and against filling a fresh buffer of that size: the fetch returns a fresh
// buffer, and where the C library maps every block that large anew (32-bit
// glibc above 512 KB) its first writes fault in every page on each call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "access/ownborder.h"
#include "access/ownrect.h"
#include "frame/ownframe.h"

namespace {

// Times a library call that returns a freshly allocated copy of a rectangle reaching past the
// image on every side, once per border mode, with a plain memcpy beside it. Both benchmarks take
// their byte count from fetchBytes, so their reported rates are directly comparable. Source
// creation and release stay outside the timed loops.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kMargin = 16;

VekImage *makeSource(int mode) {
  VekImage *image = vekCreateImageHeader(
      3, 0, VEK_DEPTH_8U, "RGB", "BGR", VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL,
      VEK_ALIGN_4BYTES, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  vekAllocateImage(image, 1, 77);
  vekSetBorderMode(image, mode, 15, 9);
  return image;
}

int64_t fetchBytes() {
  // Widening to 64 bits comes before the multiplication by the row count. The rectangle is 1952 x
  // 1112 pixels, and 1952 pixels of 3 bytes make 5856 bytes of samples per row.
  return int64_t{ownRowBytes(VEK_DATA_ORDER_PIXEL, VEK_DEPTH_8U, 4, 3,
                             kWidth + 2 * kMargin)} *
         (kHeight + 2 * kMargin);
}

void BM_BorderedFetch(benchmark::State &state) {
  VekImage *image = makeSource(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int rowStep = 0;
    // Starting at -16 with 32 added to each extent leaves 16 pixels outside the image on all four
    // sides.
    char *buffer =
        ownGetBorderedRect(image, -kMargin, -kMargin, kWidth + 2 * kMargin,
                           kHeight + 2 * kMargin, &rowStep);
    benchmark::DoNotOptimize(buffer);
    // Each fetch hands over a new buffer, so it must be freed in every iteration; the timing
    // therefore includes the release.
    ownFree(buffer);
  }
  state.SetBytesProcessed(state.iterations() * fetchBytes());
  vekDeallocate(image, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}
BENCHMARK(BM_BorderedFetch)
    ->ArgName("mode")
    ->Arg(VEK_BORDER_CONSTANT)
    ->Arg(VEK_BORDER_REPLICATE)
    ->Arg(VEK_BORDER_REFLECT)
    ->Arg(VEK_BORDER_WRAP)
    ->Unit(benchmark::kMicrosecond);

void BM_BorderedFetchMemcpyBaseline(benchmark::State &state) {
  const size_t bytes = static_cast<size_t>(fetchBytes());
  // Both vectors are written when constructed, so the loop does not pay for first touches of their
  // memory.
  std::vector<char> from(bytes, 77), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BorderedFetchMemcpyBaseline)->Unit(benchmark::kMicrosecond);

void BM_BorderedFetchFreshBufferBaseline(benchmark::State &state) {
  const int64_t bytes = fetchBytes();
  for (auto _ : state) {
    char *buffer = static_cast<char *>(ownMalloc(static_cast<int>(bytes)));
    std::memset(buffer, 77, static_cast<size_t>(bytes));
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
    ownFree(buffer);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_BorderedFetchFreshBufferBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
