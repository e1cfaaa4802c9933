// The tool's tile host catches a library that breaks the tile protocol, and
// keeps its cache within bounds on pictures larger than the cache.
#include <gtest/gtest.h>

#include <string>

#include "images.h"
#include "report.h"
#include "store.h"
#include "threads.h"
#include "toolrun.h"

namespace {

constexpr int kTile = 8;

struct HostCase {
  const char *name;
  void (*misuse)(const VekImage *image);
  const char *message;  // "" when the host must find nothing
};

void get(const VekImage *image, int x, int y, int mode) {
  image->tileInfo->callBack(image, x, y, mode);
}
void release(const VekImage *image, int x, int y) {
  image->tileInfo->callBack(image, x, y, VEK_RELEASE_TILE);
}

const HostCase kCases[] = {
    {"get and release in order",
     [](const VekImage *image) {
       get(image, 0, 0, VEK_GET_TILE_TO_READ);
       char *first = image->tileInfo->tileData;
       get(image, 1, 0, VEK_GET_TILE_TO_READ);
       get(image, 1, 0, VEK_GET_TILE_TO_READ);  // held twice
       release(image, 1, 0);
       release(image, 1, 0);
       image->tileInfo->tileData = first;
       release(image, 0, 0);
     },
     ""},
    {"tile written after a get for reading",
     [](const VekImage *image) {
       get(image, 1, 1, VEK_GET_TILE_TO_READ);
       image->tileInfo->tileData[5] ^= 1;
       release(image, 1, 1);
     },
     "a tile got for reading was written (tile 1,1)"},
    {"get for writing on the source",
     [](const VekImage *image) { get(image, 0, 1, VEK_GET_TILE_TO_WRITE); },
     "get for writing on the source (tile 0,1)"},
    {"release without a get",
     [](const VekImage *image) { release(image, 2, 0); },
     "release of a tile not held (tile 2,0)"},
    {"release with another tile's pointer",
     [](const VekImage *image) {
       get(image, 0, 0, VEK_GET_TILE_TO_READ);
       get(image, 1, 0, VEK_GET_TILE_TO_READ);
       release(image, 0, 0);
     },
     "release with another tile's pointer (tile 0,0)"},
    {"tile never released",
     [](const VekImage *image) { get(image, 2, 1, VEK_GET_TILE_TO_READ); },
     "tile still held at the end (tile 2,1)"},
    {"tile outside the image",
     [](const VekImage *image) { get(image, 3, 0, VEK_GET_TILE_TO_READ); },
     "get of a tile outside the image (tile 3,0)"},
};

TEST(TileHostTest, FindsEveryBreachOfTheProtocol) {
  for (const HostCase &c : kCases) {
    SCOPED_TRACE(c.name);
    Raster picture = makePicture(20, 12, 3, SampleType::U8, 1);
    RasterStore store(picture);
    TileHost host(store, {20, 12, 3, SampleType::U8, false}, kTile, kTile,
                  size_t(1) << 20, false);
    c.misuse(host.image());
    std::string found;
    try {
      host.finish();
    } catch (const ToolError &error) {
      found = error.what();
    }
    if (*c.message == '\0')
      EXPECT_EQ(found, "");
    else
      EXPECT_NE(found.find(c.message), std::string::npos) << found;
  }
}

// The picture blurred by a box of width x height anchored at (x, y) in one
// call on untiled images: what the tiled blurs must give.
Raster blurredUntiled(Raster &picture, const VekLayout &layout, int width,
                      int height, int x, int y) {
  Raster result = picture;
  RasterStore in(picture), out(result);
  UntiledImage src(layout), dst(layout);
  src.load(in);
  vekBlur(src.image(), dst.image(), width, height, x, y);
  dst.save(out);
  return result;
}

// A blur through two hosts whose cache holds a small part of the picture:
// the result is the untiled one and the cache stays near its bound.
TEST(TileHostTest, CacheStaysBounded) {
  Raster picture = makePicture(160, 120, 3, SampleType::U16, 2);
  Raster tiled = picture;
  const VekLayout layout{160, 120, 3, SampleType::U16, false};
  const Raster untiled = blurredUntiled(picture, layout, 5, 5, 2, 2);
  const size_t cache = 12 * 1024;  // the picture is 115200 bytes
  RasterStore in(picture), out(tiled);
  TileHost src(in, layout, 16, 16, cache, false);
  TileHost dst(out, layout, 16, 16, cache, true);
  vekBlur(src.image(), dst.image(), 5, 5, 2, 2);
  src.finish();
  dst.finish();
  EXPECT_TRUE(sameRaster(tiled, untiled));
  // Held tiles may go past the bound; here one row of ten 1.5 kB tiles.
  EXPECT_LE(src.peakCacheBytes(), cache + 10 * 1536);
  EXPECT_LE(dst.peakCacheBytes(), cache + 10 * 1536);
}

// Progress, when shown, is the share of tiles written and the time left,
// on one line that each step rewrites, ended once all is done.
TEST(TileHostTest, ProgressShowsTheShareAndTheTimeLeft) {
  Raster picture = makePicture(40, 24, 3, SampleType::U8, 4);
  Raster result = picture;
  const VekLayout layout{40, 24, 3, SampleType::U8, false};
  RasterStore in(picture), out(result);
  TileHost src(in, layout, 8, 8, size_t(1) << 20, false);
  TileHost dst(out, layout, 8, 8, size_t(1) << 20, true);
  dst.showProgress(true);
  ::testing::internal::CaptureStderr();
  vekBlur(src.image(), dst.image(), 3, 3, 1, 1);
  src.finish();
  dst.finish();
  const std::string shown = ::testing::internal::GetCapturedStderr();
  // 15 tiles: the first step shows 6%, the last 100% and 0 s left.
  EXPECT_EQ(shown.find("\rvek:   6% done, "), 0u) << shown;
  EXPECT_NE(shown.find("\rvek: 100% done, 0 s left  \n"), std::string::npos)
      << shown;
  EXPECT_EQ(shown.back(), '\n');
}

// Threads that each blur bands of rows through headers of their own over
// two shared hosts with a small cache: the result is the untiled one, and
// every thread installs the handler that keeps the library's faults.
TEST(TileHostTest, SharedByThreads) {
  Raster picture = makePicture(200, 150, 3, SampleType::U8, 3);
  Raster tiled = picture;
  const VekLayout layout{200, 150, 3, SampleType::U8, false};
  const Raster untiled = blurredUntiled(picture, layout, 7, 3, 3, 1);
  RasterStore in(picture), out(tiled);
  TileHost src(in, layout, 16, 8, 8 * 1024, false);
  TileHost dst(out, layout, 16, 8, 8 * 1024, true);
  constexpr int kBands = 25;  // of 6 rows, across tile rows
  runPieces(8, kBands, [&](int band) {
    TileView s(src), d(dst);
    VekROI region;
    vekSetROI(&region, 0, 0, band * 6, 200, 6);
    s.image()->roi = &region;
    d.image()->roi = &region;
    vekBlur(s.image(), d.image(), 7, 3, 3, 1);
  });
  src.finish();
  dst.finish();
  checkLibrary();
  EXPECT_TRUE(sameRaster(tiled, untiled));
}

}  // namespace
