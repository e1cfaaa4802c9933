// vekYUV2RGB on 1920 x 1080 images into three channels in pixel order: 8-bit
// from pixel order and from planes (the fast path), 16-bit and float; and
// 8-bit into a 64 x 64-tiled destination.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "cases.h"
#include "frame/ownframe.h"
#include "vek.h"
#include "yuvcases.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;
using benchcases::setPixelsPerIteration;
// Times the YUV to RGB conversion on images whose pixels come from a generator with a fixed seed,
// so runs compare on the same data. The cases over depth and source order convert between two
// images with pixels of their own. The tiled case gives the destination a header only: the library
// asks a callback for each tile, and the callback finds its buffer through the record's id, which
// points to a store on the benchmark's stack. That store must outlive the conversions.
constexpr int kTile = 64;

// With a tile record the image stays a bare header, since its pixels live in the tiles. The codes
// serve as both colour model and channel order.
VekImage *makeImage(int depth, int order, const char *codes,
                    VekTileInfo *tiles) {
  VekImage *image =
      vekCreateImageHeader(3, 0, depth, codes, codes, order, 0, 8, kWidth,
                           kHeight, nullptr, nullptr, nullptr, tiles);
  if (tiles != nullptr) return image;
  if (depth == VEK_DEPTH_32F) {
    vekAllocateImageFP(image, 0, 0.0f);
  } else {
    vekAllocateImage(image, 0, 0);
  }
  std::mt19937 rng(1);
  if (depth == VEK_DEPTH_32F) {
    float *samples = reinterpret_cast<float *>(image->imageData);
    for (int i = 0; i < image->dataSize / 4; ++i) {
      // Floats take one of 256 levels from 0 to 1, as 8-bit samples divided by 255 would; dataSize
      // counts bytes, hence the division by 4.
      samples[i] = static_cast<float>(rng() % 256) / 255.0f;
    }
  } else {
    for (int i = 0; i < image->dataSize; ++i) {
      image->imageData[i] = static_cast<char>(rng());
    }
  }
  return image;
}

// Arguments: depth, planar source.
void BM_Yuv2Rgb(benchmark::State &state) {
  const int depth = static_cast<int>(state.range(0));
  // The planar argument, 0 or 1, is passed on unchanged as the data order code.
  const int order = static_cast<int>(state.range(1));
  VekImage *src = makeImage(depth, order, "YUV", nullptr);
  VekImage *dst = makeImage(depth, VEK_DATA_ORDER_PIXEL, "RGB", nullptr);
  for (auto _ : state) {
    vekYUV2RGB(src, dst);
    benchmark::ClobberMemory();
  }
  setPixelsPerIteration(state);
  vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(dst, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}
BENCHMARK(BM_Yuv2Rgb)->Apply(benchcases::yuvCases);

struct TileStore {
  std::vector<std::vector<char>> tiles;
  int columns;
};

void tileCallBack(const VekImage *image, int xIndex, int yIndex, int mode) {
  TileStore *store = static_cast<TileStore *>(image->tileInfo->id);
  if (mode != VEK_RELEASE_TILE) {
    // Tiles are stored row by row: with 30 columns, tile (2, 1) is entry 32. A release needs no
    // work because the store keeps its buffers.
    image->tileInfo->tileData =
        store->tiles[static_cast<size_t>(yIndex) * store->columns + xIndex]
            .data();
  }
}

// 8-bit pixel order into a 64 x 64-tiled destination: a bordered fetch of
// the source per tile.
void BM_Yuv2RgbTiled8u(benchmark::State &state) {
  TileStore store;
  store.columns = (kWidth + kTile - 1) / kTile;
  // Rounded up: 1143 / 64 gives 17 rows, the last holding only 56 image lines in a full-sized
  // buffer.
  const int rows = (kHeight + kTile - 1) / kTile;
  for (int t = 0; t < store.columns * rows; ++t) {
    store.tiles.emplace_back(static_cast<size_t>(kTile) * kTile * 3);
  }
  VekTileInfo info = {tileCallBack, &store, nullptr, kTile, kTile};
  VekImage *src = makeImage(VEK_DEPTH_8U, VEK_DATA_ORDER_PIXEL, "YUV", nullptr);
  VekImage *dst = makeImage(VEK_DEPTH_8U, VEK_DATA_ORDER_PIXEL, "RGB", &info);
  for (auto _ : state) {
    vekYUV2RGB(src, dst);
    benchmark::ClobberMemory();
  }
  setPixelsPerIteration(state);
  vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  // Only the header is released, as the record and the tiles belong to this function.
  vekDeallocate(dst, VEK_IMAGE_HEADER);
}
BENCHMARK(BM_Yuv2RgbTiled8u)->Unit(benchmark::kMillisecond);

}  // namespace
