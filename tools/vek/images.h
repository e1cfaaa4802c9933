// Library images over a pixel store: untiled (all pixels in one buffer,
// converted in and out) or tiled (tiles handed out through the callback).
#ifndef VEK_TOOL_IMAGES_H
#define VEK_TOOL_IMAGES_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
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
  const VekLayout &layout() const { return layout_; }
  void load(PixelStore &store);
  void save(PixelStore &store) const;

 private:
  VekLayout layout_;
  std::vector<unsigned char> block_;
  VekImage *header_ = nullptr;
};

class TileHost;

// Where the callback of a header finds its host, and the first tile of the
// header's part of the image.
struct TileClient {
  TileHost *host;
  int firstColumn;
  int firstRow;
};

// The host side of the tile callback over a store. Tiles are read from the
// store when first got and written back to it when released after a get for
// writing; released tiles stay in a cache of bounded size, shared by the
// headers of all threads (the host serialises their calls). The host checks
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
  // Shows the share of tiles written and the time left on stderr while it
  // runs, when it is a terminal.
  void showProgress(bool show) { progress_ = show; }
  int tileWidth() const { return info_.width; }
  size_t tileBytes() const { return tileBytes_; }
  int tileHeight() const { return info_.height; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  const VekLayout &layout() const { return layout_; }
  // Throws ToolError for a file that failed and for protocol faults.
  void finish();
  size_t peakCacheBytes() const { return peakBytes_; }

 private:
  struct Tile {
    std::vector<unsigned char> pixels;
    int readHolds = 0;
    int writeHolds = 0;
    uint64_t readHash = 0;
    bool hashReady = false;                         // readHash was taken
    bool writtenSinceHash = false;                  // the hash no longer holds
    std::list<std::pair<int, int>>::iterator idle;  // valid when not held
    bool isIdle = false;
    int pending = 0;                // gets and releases under way
    bool loading = false;           // its pixels are coming from the store
    bool loaded = false;            // they came
    bool writing = false;           // they are going to the store
    std::condition_variable moved;  // they came or went
    int waiters = 0;                // threads waiting for that
  };

  friend class TileView;
  static void callBack(const VekImage *image, int xIndex, int yIndex, int mode);
  // What one header holds of one tile.
  struct Holds {
    int reads = 0;
    int writes = 0;
  };

  void get(std::unique_lock<std::mutex> &hold, const TileClient &client,
           VekTileInfo &info, int xIndex, int yIndex, int mode);
  void release(std::unique_lock<std::mutex> &hold, const TileClient &client,
               const VekTileInfo &info, int xIndex, int yIndex);
  Tile &holdTile(std::unique_lock<std::mutex> &hold, int xIndex, int yIndex);
  void checkUnchanged(std::unique_lock<std::mutex> &hold, const Tile &tile,
                      int xIndex, int yIndex);
  void releaseHold(Tile &tile, int xIndex, int yIndex);
  void writeBack(std::unique_lock<std::mutex> &hold, Tile &tile, int xIndex,
                 int yIndex);
  void settle(Tile &tile, int xIndex, int yIndex);
  template <class Done>
  void waitFor(std::unique_lock<std::mutex> &hold, Tile &tile, Done done);
  void dropTile(const std::pair<int, int> &index);
  std::vector<unsigned char> takeBuffer();
  void evictIdleTiles();
  void transfer(int xIndex, int yIndex, Tile &tile, bool toStore);
  uint64_t hashOf(const Tile &tile) const;
  void fault(const std::string &what, int xIndex, int yIndex);
  void noteWritten(int xIndex, int yIndex);
  void showShare() const;

  PixelStore &store_;
  VekLayout layout_;
  TileClient client_;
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
  std::vector<std::vector<unsigned char>> spare_;  // buffers of dropped tiles
  std::map<std::tuple<const TileClient *, int, int>, Holds> holds_;
  std::list<std::pair<int, int>> idleOrder_;  // least recently used first
  size_t heldBytes_ = 0;
  size_t peakBytes_ = 0;
  std::mutex lock_;       // held by the callback but while pixels move
  std::mutex storeLock_;  // for stores that take one call at a time
  std::vector<bool> written_;
  int writtenCount_ = 0;
  std::chrono::steady_clock::time_point started_;
  size_t runBytes_;
  std::string ioFailure_;
  std::vector<std::string> faults_;
};

// A header of its own over a tile host, for the calls of one thread: the
// part of the image of width x height pixels from tile (firstColumn,
// firstRow), all of it by default.
class TileView {
 public:
  TileView(TileHost &host, int firstColumn, int firstRow, int width,
           int height);
  explicit TileView(TileHost &host);
  ~TileView();
  TileView(const TileView &) = delete;
  TileView &operator=(const TileView &) = delete;

  VekImage *image() const { return header_; }  // null if refused

 private:
  TileClient client_;
  VekTileInfo info_{};
  VekImage *header_ = nullptr;
};

#endif
