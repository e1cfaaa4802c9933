// Which tiles the bordered source fetches of an in-place blur read, so that
// no tile is written back while a block still to come reads it.
#include "filter/ownblurreach.h"

#include <algorithm>
#include <cstdint>

namespace {

// The tiles marked along one axis: a flag per tile and the list of the
// marked ones, so that a block's marks are visited and cleared in the time
// it takes to make them.
struct OwnTileMarks {
  int *flags;
  int *list;
  int count;
};

void ownMarkTile(OwnTileMarks *marks, int tile) {
  if (!marks->flags[tile]) {
    marks->flags[tile] = 1;
    marks->list[marks->count++] = tile;
  }
}

void ownClearMarks(OwnTileMarks *marks) {
  for (int i = 0; i < marks->count; ++i) marks->flags[marks->list[i]] = 0;
  marks->count = 0;
}

// Marks the tiles of the image coordinates that positions from..to of an
// axis of length n read: the inside ones directly, outside positions mapped
// by lowMode below 0 and by highMode from n on. Outside the image every mode
// repeats within 2n positions (the reflection's period, which the wrap's and
// the replication's divide), so at most 2n positions per side are mapped.
void ownMarkTiles(int64_t from, int64_t to, int n, int lowMode, int highMode,
                  int tile, OwnTileMarks *marks) {
  const int64_t period = 2 * int64_t{n};
  const int64_t first = std::max<int64_t>(from, 0);
  const int64_t last = std::min<int64_t>(to, n - 1);
  for (int64_t t = first / tile; first <= last && t <= last / tile; ++t) {
    ownMarkTile(marks, static_cast<int>(t));
  }
  const int64_t lowEnd = std::min<int64_t>(to, -1);
  for (int64_t c = std::max(from, lowEnd - period + 1); c <= lowEnd; ++c) {
    const int m = ownMapBorderCoordinate(c, n, lowMode).coordinate;
    if (m >= 0) ownMarkTile(marks, m / tile);
  }
  const int64_t highBegin = std::max<int64_t>(from, n);
  const int64_t highEnd = std::min(to, highBegin + period - 1);
  for (int64_t c = highBegin; c <= highEnd; ++c) {
    const int m = ownMapBorderCoordinate(c, n, highMode).coordinate;
    if (m >= 0) ownMarkTile(marks, m / tile);
  }
}

// Marks the tile columns and rows that a fetch of columns x0..x1 and rows
// y0..y1 may read. Rows above and below the image map their columns by the
// top and bottom modes, rows inside by the left and right modes; the tiles
// read lie among the marked columns crossed with the marked rows.
void ownMarkFetch(const VekImage *image, int64_t x0, int64_t x1, int64_t y0,
                  int64_t y1, int tileWidth, int tileHeight,
                  OwnTileMarks *columns, OwnTileMarks *rows) {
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

bool ownBlurLastReaders(const VekImage *image, const VekPieceGrid *grid,
                        VekMargins margins, int *lastReader) {
  const int tileWidth = grid->blockWidth[0];
  const int tileHeight = grid->blockHeight[0];
  const int tilesX = (image->width - 1) / tileWidth + 1;
  const int tilesY = (image->height - 1) / tileHeight + 1;
  const int axes = tilesX + tilesY;
  int *scratch = static_cast<int *>(ownMallocWords(2 * axes));
  if (scratch == nullptr) return false;
  for (int i = 0; i < axes; ++i) scratch[i] = 0;
  OwnTileMarks columns = {scratch, scratch + axes, 0};
  OwnTileMarks rows = {scratch + tilesX, scratch + axes + tilesX, 0};
  for (int t = 0; t < tilesX * tilesY; ++t) lastReader[t] = -1;

  VekPiece p{};
  while (ownNextPiece(grid, &p)) {
    // The fetch's far edges may lie beyond the int range.
    const int64_t x0 = int64_t{grid->originX[0]} + p.x - margins.left;
    const int64_t y0 = int64_t{grid->originY[0]} + p.y - margins.top;
    const int64_t x1 = x0 + margins.left + p.width + margins.right - 1;
    const int64_t y1 = y0 + margins.top + p.height + margins.bottom - 1;
    ownMarkFetch(image, x0, x1, y0, y1, tileWidth, tileHeight, &columns, &rows);
    for (int r = 0; r < rows.count; ++r) {
      for (int c = 0; c < columns.count; ++c) {
        lastReader[rows.list[r] * tilesX + columns.list[c]] = p.index;
      }
    }
    ownClearMarks(&columns);
    ownClearMarks(&rows);
  }
  ownFree(scratch);
  return true;
}
