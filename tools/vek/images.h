// Library images over a pixel store: untiled (all pixels in one buffer,
// converted in and out) or tiled (tiles handed out through the callback).
#ifndef VEK_TOOL_IMAGES_H
#define VEK_TOOL_IMAGES_H

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "store.h"
#include "vek.h"

// Creates the header of an image of that layout with the given pixels (null
// for a tiled image); null after the library refused.
VekImage *createHeader(const VekLayout &layout, char *pixels,
                       VekTileInfo *tileInfo);

class UntiledImage {
 public:
  explicit UntiledImage(const VekLayout &layout);  // zero-filled pixels
  ~UntiledImage();
  UntiledImage(const UntiledImage &) = delete;
  UntiledImage &operator=(const UntiledImage &) = delete;

  VekImage *image() const { return header_; }  // null if refused
  void load(PixelStore &store);
  void save(PixelStore &store) const;

 private:
  VekLayout layout_;
  std::vector<unsigned char> block_;
  VekImage *header_ = nullptr;
};

// The host side of the tile callback over a store. Tiles are read from the
// store when first got and written back to it when released after a get for
// writing; released tiles stay in a cache of bounded size. The host checks
// the library's side of the protocol: a get for writing on a source, a
// release of a tile not held or with another pointer, a tile got for reading
// that comes back changed, and tiles still held at the end.
class TileHost {
 public:
  TileHost(PixelStore &store, const VekLayout &layout, int tileWidth,
           int tileHeight, size_t cacheBytes, bool writable);
  ~TileHost();
  TileHost(const TileHost &) = delete;
  TileHost &operator=(const TileHost &) = delete;

  VekImage *image() const { return header_; }  // null if refused
  // Shows "tiles written / total" on stderr while it runs, when it is a
  // terminal.
  void showProgress(bool show) { progress_ = show; }
  // Throws ToolError for a file that failed and for protocol faults.
  void finish();
  size_t peakCacheBytes() const { return peakBytes_; }

 private:
  struct Tile {
    std::vector<unsigned char> pixels;
    int readHolds = 0;
    int writeHolds = 0;
    uint64_t readHash = 0;
    std::list<std::pair<int, int>>::iterator idle;  // valid when not held
    bool isIdle = false;
  };

  static void callBack(const VekImage *image, int xIndex, int yIndex, int mode);
  void get(int xIndex, int yIndex, int mode);
  void release(int xIndex, int yIndex);
  Tile &loadTile(int xIndex, int yIndex);
  void evictIdleTiles();
  void transfer(int xIndex, int yIndex, Tile &tile, bool toStore);
  uint64_t hashOf(const Tile &tile) const;
  void fault(const std::string &what, int xIndex, int yIndex);
  void noteWritten(int xIndex, int yIndex);

  PixelStore &store_;
  VekLayout layout_;
  VekTileInfo info_{};
  VekImage *header_ = nullptr;
  size_t tileRowBytes_;
  size_t tileBytes_;
  int columns_;
  int rows_;
  size_t cacheBytes_;
  bool writable_;
  bool progress_ = false;
  std::map<std::pair<int, int>, Tile> tiles_;
  std::list<std::pair<int, int>> idleOrder_;  // least recently used first
  size_t heldBytes_ = 0;
  size_t peakBytes_ = 0;
  std::vector<bool> written_;
  int writtenCount_ = 0;
  std::vector<unsigned char> run_;
  std::string ioFailure_;
  std::vector<std::string> faults_;
};

#endif
