// The tiles of a tiled image that cover a rectangle, held for reading all at
// once, and the rows of the rectangle copied out of them one at a time, so
// that an operation reads a tiled source in place without fetching it whole.
#ifndef VEK_OWNWINDOW_H
#define VEK_OWNWINDOW_H

#include <cstdint>

#include "frame/ownframe.h"

struct VekTileWindow {
  const VekImage *image;
  int x0;  // the rectangle, inclusive, in image coordinates
  int x1;
  int firstColumn;  // its tiles
  int firstRow;
  int columns;
  int rows;
  char **tiles;  // rows x columns tile pointers, row by row
  int tileWidth;
  int tileHeight;
  int tileRowBytes;
  int64_t tilePlaneBytes;
  int pixelBytes;  // of one plane, 0 for 1-bit images
};

// Gets the tiles of columns x0..x1 and rows y0..y1 for reading, a tile row at
// a time from the top, each from the left. false when a tile or the pointer
// array could not be had; every tile got is then released.
bool ownHoldTileWindow(VekTileWindow *window, const VekImage *image, int x0,
                       int y0, int x1, int y1);
// Releases the tiles, the last tile row first, each from the right.
void ownReleaseTileWindow(VekTileWindow *window);
// Copies columns xa..xb (inside the window) of image row y and of the
// given plane (0 in pixel order) into a row buffer from column dstX on;
// 1-bit rows only set bits, so dst must be zeroed.
void ownWindowRow(const VekTileWindow *window, int y, int plane, int xa, int xb,
                  char *dst, int dstX);
// Where row y of a plane lies in the window's tiles: the tiles of its tile
// row, one a tile column, and the bytes from a tile's start to the row.
struct VekWindowRow {
  char *const *tiles;
  int64_t offset;
};
VekWindowRow ownWindowRowAt(const VekTileWindow *window, int y, int plane);
// The pixel (x, y) of the given plane inside its held tile.
const char *ownWindowPixel(const VekTileWindow *window, int x, int y,
                           int plane);

#endif
