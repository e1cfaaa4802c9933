// vekBlur on 1920 x 1080 images: boxes from 3 x 3 to 31 x 31 (the cost per
// pixel should not grow with the box), several depths, pixel order and
// planar, and in place by tile size against the same call untiled. Then 5 x 5
// on 8-bit RGB by image size (the cost per pixel should not grow with the
// image), tiled source and destination by tile size against the same call
// untiled, and a box as wide as a 65536 x 1 image in 32 x 32 tiles.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "cases.h"
#include "frame/ownframe.h"
#include "images.h"
#include "vek.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;
using benchcases::makeTiles;
using benchcases::setPixelsPerIteration;
using benchcases::tileCallBack;
using benchcases::TileStore;

VekImage *makeImage(int depth, int channels, int order, VekTileInfo *tiles,
                    int width = kWidth, int height = kHeight) {
  VekImage *image =
      vekCreateImageHeader(channels, 0, depth, "RGB", "RGB", order, 0, 8, width,
                           height, nullptr, nullptr, nullptr, tiles);
  if (tiles) return image;
  if (depth == VEK_DEPTH_32F) {
    vekAllocateImageFP(image, 1, 0.0f);
  } else {
    vekAllocateImage(image, 0, 0);
  }
  std::mt19937 rng(1);
  if (depth == VEK_DEPTH_32F) {
    float *samples = reinterpret_cast<float *>(image->imageData);
    for (int i = 0; i < image->dataSize / 4; ++i) {
      samples[i] = static_cast<float>(rng() % 1000) / 7.0f;
    }
  } else {
    for (int i = 0; i < image->dataSize; ++i) {
      image->imageData[i] = static_cast<char>(rng());
    }
  }
  return image;
}

// Square tiles of these sides; 0 runs the same call untiled, the yardstick.
void tileSizes(benchmark::internal::Benchmark *b) {
  b->ArgName("tile")->Unit(benchmark::kMillisecond);
  for (int side : {0, 64, 128, 256, 512}) b->Arg(side);
}

// Arguments: depth, channels, box size.
void runBlur(benchmark::State &state, int order) {
  const int depth = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  const int box = static_cast<int>(state.range(2));
  VekImage *src = makeImage(depth, channels, order, nullptr);
  VekImage *dst = makeImage(depth, channels, order, nullptr);
  vekBlur(src, dst, box, box, box / 2, box / 2);  // scratch memory warmed up
  for (auto _ : state) {
    vekBlur(src, dst, box, box, box / 2, box / 2);
    benchmark::ClobberMemory();
  }
  setPixelsPerIteration(state);
  vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(dst, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}

void BM_Blur(benchmark::State &state) { runBlur(state, VEK_DATA_ORDER_PIXEL); }
BENCHMARK(BM_Blur)->Apply(benchcases::blurCases);

void BM_BlurPlanar(benchmark::State &state) {
  runBlur(state, VEK_DATA_ORDER_PLANE);
}
BENCHMARK(BM_BlurPlanar)
    ->ArgNames({"depth", "channels", "box"})
    ->Args({VEK_DEPTH_8U, 3, 5})
    ->Unit(benchmark::kMillisecond);

// 8-bit three-channel 5 x 5 in place on 1920 x 1080, tiles of tile x tile
// (0: untiled, the yardstick).
void BM_BlurInPlaceTiled(benchmark::State &state) {
  const int tile = static_cast<int>(state.range(0));
  TileStore store;
  VekTileInfo info = {tileCallBack, &store, nullptr, tile, tile};
  if (tile > 0) makeTiles(&store, kWidth, kHeight, tile, 3, 1);
  VekImage *image = makeImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL,
                              tile > 0 ? &info : nullptr);
  vekBlur(image, image, 5, 5, 2, 2);
  for (auto _ : state) {
    vekBlur(image, image, 5, 5, 2, 2);
    benchmark::ClobberMemory();
  }
  setPixelsPerIteration(state);
  vekDeallocate(
      image, tile > 0 ? VEK_IMAGE_HEADER : VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}
BENCHMARK(BM_BlurInPlaceTiled)->Apply(tileSizes);

void setPixelsOf(benchmark::State &state, int width, int height) {
  state.counters["ns/pixel"] =
      benchmark::Counter(static_cast<double>(width) * height,
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

// 8-bit three-channel 5 x 5 between untiled images of width x height.
void BM_BlurBySize(benchmark::State &state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  VekImage *src =
      makeImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, nullptr, width, height);
  VekImage *dst =
      makeImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, nullptr, width, height);
  vekBlur(src, dst, 5, 5, 2, 2);
  for (auto _ : state) {
    vekBlur(src, dst, 5, 5, 2, 2);
    benchmark::ClobberMemory();
  }
  setPixelsOf(state, width, height);
  vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(dst, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}
BENCHMARK(BM_BlurBySize)->Apply(benchcases::imageSizes);

// 8-bit three-channel 5 x 5 on 1920 x 1080 from a tiled source into a tiled
// destination, tiles of tile x tile (0: both untiled, the yardstick).
void BM_BlurTiledBoth(benchmark::State &state) {
  const int tile = static_cast<int>(state.range(0));
  TileStore srcTiles;
  TileStore dstTiles;
  VekTileInfo srcInfo = {tileCallBack, &srcTiles, nullptr, tile, tile};
  VekTileInfo dstInfo = {tileCallBack, &dstTiles, nullptr, tile, tile};
  if (tile > 0) {
    makeTiles(&srcTiles, kWidth, kHeight, tile, 3, 2);
    makeTiles(&dstTiles, kWidth, kHeight, tile, 3, 2);
  }
  VekImage *src = makeImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL,
                            tile > 0 ? &srcInfo : nullptr);
  VekImage *dst = makeImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL,
                            tile > 0 ? &dstInfo : nullptr);
  vekBlur(src, dst, 5, 5, 2, 2);
  for (auto _ : state) {
    vekBlur(src, dst, 5, 5, 2, 2);
    benchmark::ClobberMemory();
  }
  setPixelsPerIteration(state);
  vekDeallocate(
      src, tile > 0 ? VEK_IMAGE_HEADER : VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(
      dst, tile > 0 ? VEK_IMAGE_HEADER : VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}
BENCHMARK(BM_BlurTiledBoth)->Apply(tileSizes);

// A 65536 x 1 8-bit image in 32 x 32 tiles blurred with a 65536 x 1 box into
// an untiled (0) or a tiled (1) destination; transposed, the same with a
// 1 x 65536 image and box.
void BM_BlurLongBoxTiled(benchmark::State &state) {
  constexpr int kLong = 65536;
  constexpr int kSmallTile = 32;
  const bool dstTiled = state.range(0) != 0;
  const bool tall = state.range(1) != 0;
  const int width = tall ? 1 : kLong;
  const int height = tall ? kLong : 1;
  TileStore srcTiles;
  TileStore dstTiles;
  makeTiles(&srcTiles, width, height, kSmallTile, 1, 2);
  if (dstTiled) makeTiles(&dstTiles, width, height, kSmallTile, 1, 2);
  VekTileInfo srcInfo = {tileCallBack, &srcTiles, nullptr, kSmallTile,
                         kSmallTile};
  VekTileInfo dstInfo = {tileCallBack, &dstTiles, nullptr, kSmallTile,
                         kSmallTile};
  VekImage *src =
      makeImage(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, &srcInfo, width, height);
  VekImage *dst = makeImage(VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL,
                            dstTiled ? &dstInfo : nullptr, width, height);
  for (auto _ : state) {
    vekBlur(src, dst, width, height, width / 2, height / 2);
    benchmark::ClobberMemory();
  }
  vekDeallocate(src, VEK_IMAGE_HEADER);
  vekDeallocate(
      dst, dstTiled ? VEK_IMAGE_HEADER : VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}
BENCHMARK(BM_BlurLongBoxTiled)
    ->ArgNames({"dstTiled", "tall"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
