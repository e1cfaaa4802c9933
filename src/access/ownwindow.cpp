// Tiles held over a rectangle and its rows copied out of them.
#include "access/ownwindow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "access/ownrect.h"
#include "access/owntiles.h"

namespace {

// Holds the tiles under a rectangle as one row-by-row array of pointers and turns image
// coordinates into addresses inside them. The hold call fills the window's geometry, which the
// read functions rely on without checking it, so reads belong between a successful hold and the
// release. Rows are copied tile by tile, each part's address coming from the single-pixel lookup.
char **ownWindowTileRow(const VekTileWindow *w, int row) {
  return w->tiles + intptr_t{row} * w->columns;
}

void ownReleaseTileRows(VekTileWindow *w, int rows) {
  for (int r = rows - 1; r >= 0; --r) {
    ownReleaseTileRow(w->image, ownWindowTileRow(w, r), w->columns,
                      w->firstColumn, w->firstRow + r, 1);
  }
}

}  // namespace

bool ownHoldTileWindow(VekTileWindow *window, const VekImage *image, int x0,
                       int y0, int x1, int y1) {
  const VekTileInfo *info = image->tileInfo;
  VekTileWindow &w = *window;
  // Clearing first leaves tiles null on each early failure, so releasing a window that was not
  // held does nothing.
  w = {};
  w.image = image;
  w.x0 = x0;
  w.x1 = x1;
  w.firstColumn = x0 / info->width;
  w.firstRow = y0 / info->height;
  w.tileWidth = info->width;
  w.tileHeight = info->height;
  w.tileRowBytes = ownTileRowBytes(image);
  w.tilePlaneBytes = int64_t{w.tileRowBytes} * info->height;
  const int sample = ownBytesPerSample(image->depth);
  w.pixelBytes = image->dataOrder == VEK_DATA_ORDER_PLANE
                     ? sample
                     : sample * image->nChannels;
  // Both ends are inclusive: with tiles 128 wide, x0 = 100 and x1 = 300 give columns 0 to 2, so 3.
  w.columns = x1 / info->width - w.firstColumn + 1;
  w.rows = y1 / info->height - w.firstRow + 1;
  const int64_t bytes = int64_t{w.columns} * w.rows * int64_t{sizeof(char *)};
  if (bytes > INT32_MAX) return false;
  w.tiles = static_cast<char **>(ownMalloc(static_cast<int>(bytes)));
  if (w.tiles == nullptr) return false;
  for (int r = 0; r < w.rows; ++r) {
    char **tiles = ownWindowTileRow(&w, r);
    if (ownGetTileRow(image, tiles, w.columns, w.firstColumn, w.firstRow + r,
                      1) != 0) {
      // The count r + 1 takes in the row that has just failed, along with those above it.
      ownReleaseTileRows(&w, r + 1);
      ownFree(w.tiles);
      w.tiles = nullptr;
      return false;
    }
  }
  return true;
}

void ownReleaseTileWindow(VekTileWindow *window) {
  if (window->tiles == nullptr) return;
  ownReleaseTileRows(window, window->rows);
  ownFree(window->tiles);
  window->tiles = nullptr;
}

void ownWindowRow(const VekTileWindow *window, int y, int plane, int xa, int xb,
                  char *dst, int dstX) {
  const VekTileWindow &w = *window;
  int at = dstX;  // the destination column of the next part
  // Each pass ends at a tile's edge or xb: with tiles 128 wide, 100..300 is copied as 100..127,
  // 128..255 and 256..300.
  for (int x = xa; x <= xb;) {
    const int tileX = x / w.tileWidth * w.tileWidth;
    const int to = std::min(xb, tileX + w.tileWidth - 1);
    const char *from = ownWindowPixel(&w, x, y, plane);
    if (w.pixelBytes == 0) {
      // A byte address can't express a bit position, so the copy starts from the tile's first
      // column and passes x - tileX as the offset.
      ownCopyRect(ownWindowPixel(&w, tileX, y, plane), x - tileX, 0, to - tileX,
                  0, 0, 0, dst, at, 0, 0, 0, 0, 1);
    } else {
      std::memcpy(dst + intptr_t{at} * w.pixelBytes, from,
                  static_cast<size_t>(to - x + 1) * w.pixelBytes);
    }
    at += to - x + 1;
    x = to + 1;
  }
}

VekWindowRow ownWindowRowAt(const VekTileWindow *window, int y, int plane) {
  const VekTileWindow &w = *window;
  return {
      ownWindowTileRow(&w, y / w.tileHeight - w.firstRow),
      int64_t{y % w.tileHeight} * w.tileRowBytes + plane * w.tilePlaneBytes};
}

const char *ownWindowPixel(const VekTileWindow *window, int x, int y,
                           int plane) {
  const VekTileWindow &w = *window;
  const int column = x / w.tileWidth - w.firstColumn;
  const int row = y / w.tileHeight - w.firstRow;
  const char *tile = ownWindowTileRow(&w, row)[column];
  const int inTileX = x % w.tileWidth;
  // For 1-bit images this reaches only the byte holding the pixel; the caller picks the bit.
  const int64_t inTile =
      int64_t{y % w.tileHeight} * w.tileRowBytes + plane * w.tilePlaneBytes +
      (w.pixelBytes == 0 ? inTileX / 8 : int64_t{inTileX} * w.pixelBytes);
  return tile + inTile;
}
