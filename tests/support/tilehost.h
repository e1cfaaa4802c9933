// Test host that hands out the pixels of an ordinary image as tiles through
// the tile callback, records every call and checks the protocol.
#ifndef VEK_TESTS_TILEHOST_H
#define VEK_TESTS_TILEHOST_H

#include <cstddef>
#include <string>
#include <vector>

#include "vek.h"

class TileHost {
 public:
  struct Call {
    int mode;
    int xIndex;
    int yIndex;
    char *tileData;  // tileData seen on entry (release) or handed out (get)
  };

  // Where a tile's pixels lie in its pages: ending where the guard page
  // after them begins, or starting where the one before them ends.
  enum class Placement { kBeforeGuard, kAfterGuard };

  // Splits the pixels of picture (an untiled image) into tiles of
  // tileWidth x tileHeight pixels (multiples of 8), each in memory of its own.
  TileHost(const VekImage &picture, int tileWidth, int tileHeight,
           Placement placement = Placement::kBeforeGuard);
  ~TileHost();
  TileHost(const TileHost &) = delete;
  TileHost &operator=(const TileHost &) = delete;

  // Moves every tile's pixels to the given end of its pages; only before the
  // first get.
  void place(Placement placement);
  // The tiled header: the picture's format, roi and mask null, tileInfo set.
  VekImage *image();
  // Gets of tile (xIndex, yIndex) in the given modes (both get modes by
  // default) return null from now on.
  void failTile(int xIndex, int yIndex,
                int modes = VEK_GET_TILE_TO_READ | VEK_GET_TILE_TO_WRITE);
  // The get with this number (0 for the first one) returns null, whatever
  // its tile.
  void failGet(int number);
  // Gets that returned null so far.
  int nullGets() const { return nullGets_; }
  const std::vector<Call> &calls() const;
  void clearCalls();
  // Faults of the protocol seen so far, plus tiles still held; empty when
  // every get was released exactly once with its own pointer.
  std::vector<std::string> protocolErrors() const;
  // Copies the tiles' pixels back into an untiled image of the same format.
  void gatherInto(VekImage *untiled) const;

 private:
  struct Tile {
    char *pages;  // the tile's own pages, between two guard pages
    char *data;   // the tile's pixels, at one end of its pages
    int holds;    // gets not yet released
    int failingModes;
  };

  static void callBack(const VekImage *image, int xIndex, int yIndex, int mode);
  void get(int xIndex, int yIndex, int mode);
  void release(int xIndex, int yIndex);
  Tile *tileAt(int xIndex, int yIndex);
  char *dataOf(char *pages, Placement placement) const;
  void fault(const std::string &what, int xIndex, int yIndex);
  // Copies the pixels of tile (xIndex, yIndex) that lie inside the image
  // between the picture and the tile.
  void copyTile(const VekImage &picture, int xIndex, int yIndex,
                bool toTile) const;

  // All tiles live in one mapping, so that only held tiles split it; it
  // starts with a guard page.
  char *mapping_;
  size_t mappingBytes_;
  size_t tilePageBytes_;  // the pages of one tile, without its guard page
  VekImage header_;
  VekTileInfo tileInfo_;
  int columns_;
  int rows_;
  int tileRowBytes_;
  size_t tileBytes_;
  std::vector<Tile> tiles_;
  std::vector<Call> calls_;
  std::vector<std::string> errors_;
  std::vector<int> failingGets_;
  int gets_ = 0;
  int nullGets_ = 0;
};

#endif
