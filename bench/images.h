// Random 8-bit images, tiles kept in memory of their own that a callback
// hands out, and the image sizes that per-pixel figures are taken by.
#ifndef VEK_BENCH_IMAGES_H
#define VEK_BENCH_IMAGES_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include "vek.h"

namespace benchcases {

// An untiled 8-bit pixel-order image of random samples (seed 1).
inline VekImage *makeRandom8u(int channels, int width, int height) {
  VekImage *image = vekCreateImageHeader(
      channels, 0, VEK_DEPTH_8U, "RGB", "RGB", VEK_DATA_ORDER_PIXEL, 0, 8,
      width, height, nullptr, nullptr, nullptr, nullptr);
  vekAllocateImage(image, 0, 0);
  std::mt19937 rng(1);
  for (int i = 0; i < image->dataSize; ++i) {
    image->imageData[i] = static_cast<char>(rng());
  }
  return image;
}

// A host that does no work: every tile lies in memory of its own from the
// start, a get hands out its pointer and a release does nothing.
struct TileStore {
  std::vector<std::vector<char>> tiles;
  int columns;
};

inline void tileCallBack(const VekImage *image, int xIndex, int yIndex,
                         int mode) {
  auto *store = static_cast<TileStore *>(image->tileInfo->id);
  if (mode == VEK_RELEASE_TILE) return;
  image->tileInfo->tileData =
      store->tiles[static_cast<size_t>(yIndex) * store->columns + xIndex]
          .data();
}

// The tiles of a width x height image with random pixels of pixelBytes
// each, tile x tile pixels in each.
inline void makeTiles(TileStore *store, int width, int height, int tile,
                      int pixelBytes, unsigned seed) {
  store->columns = (width + tile - 1) / tile;
  const int rows = (height + tile - 1) / tile;
  const size_t tileBytes = static_cast<size_t>(tile) * tile * pixelBytes;
  std::mt19937 rng(seed);
  for (int t = 0; t < store->columns * rows; ++t) {
    std::vector<char> pixels(tileBytes);
    for (char &byte : pixels) byte = static_cast<char>(rng());
    store->tiles.push_back(std::move(pixels));
  }
}

// Widths and heights from VGA to 8K, by which the cost per pixel should not
// grow.
inline void imageSizes(benchmark::internal::Benchmark *b) {
  b->ArgNames({"width", "height"});
  b->Args({640, 480});
  b->Args({1920, 1080});
  b->Args({3840, 2160});
  b->Args({7680, 4320});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace benchcases

#endif
