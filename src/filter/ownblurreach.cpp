// Which tiles the bordered source fetches of an in-place blur read, so that
// no tile is written back while a block still to come reads it.
#include <cstdint>
#include <cstring>

#include "filter/ownblur.h"

namespace {

// The image coordinate that a border mode gives the outside coordinate c on
// an axis of length n, or -1 when the mode supplies a constant.
int ownBorderCoordinate(int c, int n, int mode) {
  const int64_t period = int64_t{2} * n;
  switch (mode & 3) {
    case VEK_BORDER_REPLICATE:
      return c < 0 ? 0 : n - 1;
    case VEK_BORDER_REFLECT: {
      const int64_t m = ((c % period) + period) % period;
      return static_cast<int>(m < n ? m : period - 1 - m);
    }
    case VEK_BORDER_WRAP:
      return static_cast<int>(((int64_t{c} % n) + n) % n);
    default:
      return -1;
  }
}

// Marks the tiles of the image coordinates that positions from..to of an
// axis of length n read, outside positions mapped by lowMode below 0 and by
// highMode from n on.
void ownMarkTiles(int from, int to, int n, int lowMode, int highMode, int tile,
                  unsigned char *marks) {
  for (int c = from; c <= to; ++c) {
    const int m = c < 0    ? ownBorderCoordinate(c, n, lowMode)
                  : c >= n ? ownBorderCoordinate(c, n, highMode)
                           : c;
    if (m >= 0) marks[m / tile] = 1;
  }
}

// Marks the tile columns and rows that a fetch of columns x0..x1 and rows
// y0..y1 may read. Rows above and below the image map their columns by the
// top and bottom modes, rows inside by the left and right modes; the tiles
// read lie among the marked columns crossed with the marked rows.
void ownMarkFetch(const VekImage *image, int x0, int x1, int y0, int y1,
                  int tileWidth, int tileHeight, unsigned char *columns,
                  unsigned char *rows) {
  const int *mode = image->borderMode;
  const int w = image->width;
  const int h = image->height;
  ownMarkTiles(y0, y1, h, mode[0], mode[1], tileHeight, rows);
  if (y0 < h && y1 >= 0) {
    ownMarkTiles(x0, x1, w, mode[2], mode[3], tileWidth, columns);
  }
  if (y0 < 0 && (mode[0] & 3) != VEK_BORDER_CONSTANT) {
    ownMarkTiles(x0, x1, w, mode[0], mode[0], tileWidth, columns);
  }
  if (y1 >= h && (mode[1] & 3) != VEK_BORDER_CONSTANT) {
    ownMarkTiles(x0, x1, w, mode[1], mode[1], tileWidth, columns);
  }
}

}  // namespace

int ownBlurBlockEnd(int start, int origin, int tile, int size) {
  const int64_t end = int64_t{start} + tile - (int64_t{origin} + start) % tile;
  return end < size ? static_cast<int>(end) : size;
}

int ownBlurLastReaders(const VekImage *image, const OwnBlurBlocks *blocks,
                       int nCols, int nRows, int anchorX, int anchorY,
                       int *lastReader) {
  const int tileWidth = blocks->tileWidth;
  const int tileHeight = blocks->tileHeight;
  const int tilesX = (image->width + tileWidth - 1) / tileWidth;
  const int tilesY = (image->height + tileHeight - 1) / tileHeight;
  unsigned char *marks =
      static_cast<unsigned char *>(ownMalloc(tilesX + tilesY));
  if (marks == nullptr) return 0;
  unsigned char *columns = marks;
  unsigned char *rows = marks + tilesX;
  for (int t = 0; t < tilesX * tilesY; ++t) lastReader[t] = -1;

  int block = 0;
  for (int bx = 0; bx < blocks->width;) {
    const int ex =
        ownBlurBlockEnd(bx, blocks->originX, tileWidth, blocks->width);
    const int x0 = blocks->originX + bx - anchorX;
    for (int by = 0; by < blocks->height; ++block) {
      const int ey =
          ownBlurBlockEnd(by, blocks->originY, tileHeight, blocks->height);
      const int y0 = blocks->originY + by - anchorY;
      std::memset(marks, 0, static_cast<size_t>(tilesX) + tilesY);
      ownMarkFetch(image, x0, x0 + nCols + (ex - bx) - 1, y0,
                   y0 + nRows + (ey - by) - 1, tileWidth, tileHeight, columns,
                   rows);
      for (int ty = 0; ty < tilesY; ++ty) {
        if (!rows[ty]) continue;
        for (int tx = 0; tx < tilesX; ++tx) {
          if (columns[tx]) lastReader[ty * tilesX + tx] = block;
        }
      }
      by = ey;
    }
    bx = ex;
  }
  ownFree(marks);
  return 1;
}
