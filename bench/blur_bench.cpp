// vekBlur on 1920 x 1080 images: boxes from 3 x 3 to 31 x 31 (the cost per
// pixel should not grow with the box), several depths, pixel order and
// planar, and in place on a 64 x 64-tiled image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "cases.h"
#include "frame/ownframe.h"
#include "vek.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;
using benchcases::setPixelsPerIteration;
constexpr int kTile = 64;

VekImage *makeImage(int depth, int channels, int order, VekTileInfo *tiles) {
  VekImage *image =
      vekCreateImageHeader(channels, 0, depth, "RGB", "RGB", order, 0, 8,
                           kWidth, kHeight, nullptr, nullptr, nullptr, tiles);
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

// Tiles of an image kept in memory of their own, handed out by the callback.
struct TileStore {
  std::vector<std::vector<char>> tiles;
  int columns;
};

void tileCallBack(const VekImage *image, int xIndex, int yIndex, int mode) {
  TileStore *store = static_cast<TileStore *>(image->tileInfo->id);
  if (mode != VEK_RELEASE_TILE) {
    image->tileInfo->tileData =
        store->tiles[static_cast<size_t>(yIndex) * store->columns + xIndex]
            .data();
  }
}

// 8-bit three-channel 5 x 5 in place on a 64 x 64-tiled image.
void BM_BlurInPlaceTiled(benchmark::State &state) {
  TileStore store;
  store.columns = (kWidth + kTile - 1) / kTile;
  const int rows = (kHeight + kTile - 1) / kTile;
  const size_t tileBytes = static_cast<size_t>(kTile) * kTile * 3;
  std::mt19937 rng(1);
  for (int t = 0; t < store.columns * rows; ++t) {
    std::vector<char> tile(tileBytes);
    for (char &byte : tile) byte = static_cast<char>(rng());
    store.tiles.push_back(std::move(tile));
  }
  VekTileInfo info = {tileCallBack, &store, nullptr, kTile, kTile};
  VekImage *image = makeImage(VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, &info);
  vekBlur(image, image, 5, 5, 2, 2);
  for (auto _ : state) {
    vekBlur(image, image, 5, 5, 2, 2);
    benchmark::ClobberMemory();
  }
  setPixelsPerIteration(state);
  vekDeallocate(image, VEK_IMAGE_HEADER);
}
BENCHMARK(BM_BlurInPlaceTiled)->Unit(benchmark::kMillisecond);

}  // namespace
