// vekResize to half size with linear interpolation, 8-bit RGB: tiled source
// and destination against untiled images by tile size, eight bands of one
// image against one call, and the time per pixel by image size.
#include <benchmark/benchmark.h>

#include "images.h"
#include "vek.h"

namespace {

constexpr int kChannels = 3;

VekImage *makeImage(int width, int height) {
  return benchcases::makeRandom8u(kChannels, width, height);
}

void release(VekImage *image) {
  vekDeallocate(image, VEK_IMAGE_HEADER | VEK_IMAGE_DATA | VEK_IMAGE_ROI);
}

// A tiled header of width x height pixels in tiles of tile x tile.
struct TiledImage {
  benchcases::TileStore store;
  VekTileInfo info;
  VekImage *header;

  TiledImage(int width, int height, int tile) {
    benchcases::makeTiles(&store, width, height, tile, kChannels, 1);
    info = {benchcases::tileCallBack, &store, nullptr, tile, tile};
    header = vekCreateImageHeader(kChannels, 0, VEK_DEPTH_8U, "RGB", "RGB",
                                  VEK_DATA_ORDER_PIXEL, 0, 8, width, height,
                                  nullptr, nullptr, nullptr, &info);
  }
  ~TiledImage() { vekDeallocate(header, VEK_IMAGE_HEADER); }
  TiledImage(const TiledImage &) = delete;
  TiledImage &operator=(const TiledImage &) = delete;
};

constexpr int kWidth = 1920;
constexpr int kHeight = 1088;  // eight bands of 136 source rows

void setPixelsPerIteration(benchmark::State &state, double pixels) {
  state.counters["ns/pixel"] =
      benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
}

// Untiled images, the source width x height.
void runResizeHalf(benchmark::State &state, int width, int height) {
  VekImage *src = makeImage(width, height);
  VekImage *dst = makeImage(width / 2, height / 2);
  for (auto _ : state) {
    vekResize(src, dst, 1, 2, 1, 2, VEK_INTER_LINEAR);
    benchmark::ClobberMemory();
  }
  setPixelsPerIteration(state, double(width / 2) * (height / 2));
  release(src);
  release(dst);
}

void BM_ResizeHalfUntiled(benchmark::State &state) {
  runResizeHalf(state, kWidth, kHeight);
}
BENCHMARK(BM_ResizeHalfUntiled)->Unit(benchmark::kMillisecond);

// Argument: the tile size of both images.
void BM_ResizeHalfTiled(benchmark::State &state) {
  const int tile = static_cast<int>(state.range(0));
  TiledImage src(kWidth, kHeight, tile);
  TiledImage dst(kWidth / 2, kHeight / 2, tile);
  for (auto _ : state) {
    vekResize(src.header, dst.header, 1, 2, 1, 2, VEK_INTER_LINEAR);
    benchmark::ClobberMemory();
  }
  setPixelsPerIteration(state, double(kWidth / 2) * (kHeight / 2));
}
BENCHMARK(BM_ResizeHalfTiled)
    ->ArgName("tile")
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond);

// The same image in eight horizontal bands, one call per band.
void BM_ResizeHalfEightBands(benchmark::State &state) {
  constexpr int kBands = 8;
  VekImage *src = makeImage(kWidth, kHeight);
  VekImage *dst = makeImage(kWidth / 2, kHeight / 2);
  VekROI srcRoi{0, 0, 0, kWidth, kHeight / kBands};
  VekROI dstRoi{0, 0, 0, kWidth / 2, kHeight / 2 / kBands};
  src->roi = &srcRoi;
  dst->roi = &dstRoi;
  for (auto _ : state) {
    for (int b = 0; b < kBands; ++b) {
      srcRoi.yOffset = b * srcRoi.height;
      dstRoi.yOffset = b * dstRoi.height;
      vekResize(src, dst, 1, 2, 1, 2, VEK_INTER_LINEAR);
    }
    benchmark::ClobberMemory();
  }
  src->roi = nullptr;
  dst->roi = nullptr;
  setPixelsPerIteration(state, double(kWidth / 2) * (kHeight / 2));
  release(src);
  release(dst);
}
BENCHMARK(BM_ResizeHalfEightBands)->Unit(benchmark::kMillisecond);

// Arguments: the source's width and height.
void BM_ResizeHalfBySize(benchmark::State &state) {
  runResizeHalf(state, static_cast<int>(state.range(0)),
                static_cast<int>(state.range(1)));
}
BENCHMARK(BM_ResizeHalfBySize)->Apply(benchcases::imageSizes);

// The fixed cost of a call: a 4 x 4 source to 2 x 2.
void BM_ResizeHalfSmall(benchmark::State &state) {
  VekImage *src = makeImage(4, 4);
  VekImage *dst = makeImage(2, 2);
  for (auto _ : state) {
    vekResize(src, dst, 1, 2, 1, 2, VEK_INTER_LINEAR);
    benchmark::ClobberMemory();
  }
  release(src);
  release(dst);
}
BENCHMARK(BM_ResizeHalfSmall)->Unit(benchmark::kMicrosecond);

}  // namespace
