// The shared tile walk: pieces along grids, divisions and sample cuts, piece
// headers, tiles held across pieces and the opening of a piece's written and
// read parts.
#include "access/owntiles.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Nearest-neighbour positions before a limit are counted rounded up: shifted
// by just under one step, the factor kept in single precision as decimation
// counts them.
constexpr float kNearestShift = 0.99999f;

// End of the piece that starts at start on an axis of size pixels along the
// grids of blocks: the nearest block edge of any grid after start, or the
// axis's end.
int64_t ownGridEnd(int start, int size, int grids, const int *origin,
                   const int *block) {
  int64_t end = size;
  for (int g = 0; g < grids; ++g) {
    // The pixel's distance from the grid's zero, widened before adding. With origin 10 and block
    // 64, start 0 gives 0 + 64 - 10 = 54; start 54 then sits on an edge (64 % 64 = 0) and the next
    // end is 118.
    const int64_t position = int64_t{origin[g]} + start;
    end = std::min(end, start + block[g] - position % block[g]);
  }
  return end;
}

int64_t ownDividedEnd(int start, int size, int divisions) {
  // Fewer than two divisions, or more divisions than pixels, give block 0 and leave the axis
  // uncut.
  const int block = divisions > 1 ? size / divisions : 0;
  if (block <= 0) return size;
  const int k = start / block;
  // The last division takes the remainder: 10 pixels in 3 divisions have block 3 and end at 3, 6
  // and 10.
  return k >= divisions - 1 ? size : int64_t{k + 1} * block;
}

// The pixels of cells 0 .. k of the sample cuts.
int64_t ownCellEnd(const VekSampleCuts &c, int64_t k, int size) {
  // Cell k ends where sample positions reach the far edge of tile firstTile + k, moved by reach.
  // With firstTile 0, tile 8, reach 0, start 0 and step 2, cell 0 has limit 8 and holds the 4
  // pixels at positions 0, 2, 4 and 6.
  return ownPositionsBefore(
      double{1.0} * (c.firstTile + k + 1) * c.tile + c.reach, c.start, c.step,
      size, c.nearest);
}

// The cell that holds pixel i: the first whose end lies past it, found from
// the tile of its position and corrected by the cells' own ends.
int64_t ownCellOf(const VekSampleCuts &c, int i, int size) {
  const double shift = c.nearest ? kNearestShift * c.step : 0.0;
  // Inverts the limit test of ownCellEnd to get a first guess. Rounding can put it a cell off, so
  // the two loops below settle it with the same ends that cut the pieces.
  const double position =
      c.start + static_cast<double>(i) * c.step - c.reach - shift;
  int64_t k = std::max<int64_t>(
      0, static_cast<int64_t>(std::floor(position / c.tile)) - c.firstTile);
  while (k > 0 && ownCellEnd(c, k - 1, size) > i) --k;
  while (ownCellEnd(c, k, size) <= i) ++k;
  // Here the end of cell k lies past i and that of cell k - 1 does not, so cells without pixels
  // are skipped. With tile 8, start 0 and step 20, pixel 1 at position 20 belongs to cell 2, as
  // cell 1 holds nothing.
  return k;
}

int64_t ownCutEnd(int start, int size, const VekAxisCuts &cuts) {
  int64_t end = ownDividedEnd(start, size, cuts.divisions);
  if (cuts.sampled) {
    const VekSampleCuts &c = cuts.samples;
    end = std::min(end, ownCellEnd(c, ownCellOf(c, start, size), size));
  }
  return end;
}

int ownPieceEnd(int start, int size, int grids, const int *origin,
                const int *block, const VekAxisCuts &cuts) {
  // Each candidate end lies after start and none exceeds size, so the cast to int keeps the value
  // and a piece has at least one pixel, which the walk needs to advance.
  return static_cast<int>(
      std::min(ownGridEnd(start, size, grids, origin, block),
               ownCutEnd(start, size, cuts)));
}

// Where the piece after `done` starts; the first piece when done is the
// zero piece.
void ownNextPieceStart(const VekPieceGrid *grid, const VekPiece *done, int *x,
                       int *y) {
  *x = done->x;
  *y = done->y;
  if (grid->order == VekPieceOrder::kRows) {
    *x += done->width;
    // A piece's height depends on its y alone, so the pieces of a band share it and the last one's
    // height leads to the next band. After the last band y reaches the grid's height, which ends
    // the walk; in the other order x reaches the width.
    if (*x >= grid->width) {
      *x = 0;
      *y += done->height;
    }
  } else {
    *y += done->height;
    if (*y >= grid->height) {
      *y = 0;
      *x += done->width;
    }
  }
}

// Views the piece's part of an image: its tile got in mode when the image is
// tiled, its own pixels otherwise.
bool ownOpenPart(const VekPieceWalk *walk, const VekImage *image, int mode,
                 const VekPiece *piece, VekTileLease *lease,
                 VekPieceView *view) {
  if (!ownIsTiled(image)) {
    ownViewPieceRegion(image, ownRoiCoi(image), piece, view);
    return true;
  }
  // Uses split 0, so the tiles of an image opened here must be the first split added to the walk's
  // grid. The grid cuts at tile edges, which keeps the piece inside this one tile.
  const VekTilePlace place = ownPlacePiece(walk->grid, 0, piece);
  char *tile = ownLeaseTile(lease, image, place.column, place.row, mode);
  if (tile == nullptr) return false;
  ownViewTile(image, tile,
              {ownRoiCoi(image), place.x, place.y, piece->width, piece->height},
              view);
  return true;
}

}  // namespace

void ownStartPieceGrid(VekPieceGrid *grid, int width, int height,
                       VekPieceOrder order) {
  *grid = VekPieceGrid{};
  grid->width = width;
  grid->height = height;
  grid->order = order;
}

void ownSplitPieceGrid(VekPieceGrid *grid, int originX, int originY,
                       int blockWidth, int blockHeight) {
  // Splits are numbered in the order they are added, and ownPlacePiece takes that number. The grid
  // must have been started first, since starting it clears the count.
  const int g = grid->grids++;
  grid->originX[g] = originX;
  grid->originY[g] = originY;
  grid->blockWidth[g] = blockWidth;
  grid->blockHeight[g] = blockHeight;
}

void ownImagePieceGrid(const VekImage *image, int width, int height,
                       VekPieceOrder order, VekPieceGrid *grid) {
  VekTileGrid tiles;
  ownGetTileGrid(image, height, width, &tiles);
  ownStartPieceGrid(grid, width, height, order);
  // Rebuilds the region's absolute position from tile column and offset: column 2 of 64-pixel
  // tiles with offset 5 gives 133, which ownPlacePiece splits back into 2 and 5.
  ownSplitPieceGrid(grid, tiles.firstColumn * tiles.tileWidth + tiles.inTileX,
                    tiles.firstRow * tiles.tileHeight + tiles.inTileY,
                    tiles.tileWidth, tiles.tileHeight);
}

void ownDividePieceGrid(VekPieceGrid *grid, int columns, int rows) {
  // These cuts come on top of the tile splits; the nearest edge of either kind ends a piece.
  grid->cutsX.divisions = columns;
  grid->cutsY.divisions = rows;
}

void ownSampleCutsX(VekPieceGrid *grid, VekSampleCuts cuts) {
  grid->cutsX.sampled = true;
  grid->cutsX.samples = cuts;
}

void ownSampleCutsY(VekPieceGrid *grid, VekSampleCuts cuts) {
  grid->cutsY.sampled = true;
  grid->cutsY.samples = cuts;
}

int64_t ownPositionsBefore(double limit, double start, float step,
                           int64_t count, bool nearest) {
  int64_t n = 0;
  if (nearest) {
    // Rounds up by adding almost one step before truncating. With start 0 and step 2, limit 8
    // gives 4 and limit 9 gives 5. The step must not be zero.
    n = static_cast<int64_t>((limit - start + kNearestShift * step) / step);
  } else {
    n = static_cast<int64_t>((limit - start) / step);
    // Truncation drops a position that still lies before the limit: limit 9 with step 2 gives 4,
    // and position 8 < 9 makes it 5. At limit 8 the fourth step lands on the limit itself and is
    // not counted.
    if (start + static_cast<double>(n) * step < limit) ++n;
  }
  // A limit before start counts as no positions, and the count never goes past the axis.
  return std::max<int64_t>(0, std::min(n, count));
}

VekTilePlace ownPieceCell(const VekPieceGrid *grid, const VekPiece *piece) {
  VekTilePlace place{};
  // An axis without sample cuts keeps tile index 0.
  if (grid->cutsX.sampled) {
    const VekSampleCuts &c = grid->cutsX.samples;
    place.column =
        c.firstTile + static_cast<int>(ownCellOf(c, piece->x, grid->width));
  }
  if (grid->cutsY.sampled) {
    const VekSampleCuts &c = grid->cutsY.samples;
    place.row =
        c.firstTile + static_cast<int>(ownCellOf(c, piece->y, grid->height));
  }
  return place;
}

bool ownNextPiece(const VekPieceGrid *grid, VekPiece *piece) {
  // Width 0 marks a walk that has not begun, so callers pass a zeroed piece first and then the
  // same piece again.
  const bool first = piece->width == 0;
  int x = 0;
  int y = 0;
  if (!first) ownNextPieceStart(grid, piece, &x, &y);
  // Returns before the piece is changed, so it still describes the last one. An empty grid ends
  // here on the first call.
  if (x >= grid->width || y >= grid->height) return false;
  piece->index = first ? 0 : piece->index + 1;
  piece->x = x;
  piece->y = y;
  piece->width = ownPieceEnd(x, grid->width, grid->grids, grid->originX,
                             grid->blockWidth, grid->cutsX) -
                 x;
  piece->height = ownPieceEnd(y, grid->height, grid->grids, grid->originY,
                              grid->blockHeight, grid->cutsY) -
                  y;
  return true;
}

int ownCountPieces(const VekPieceGrid *grid) {
  VekPiece piece{};
  int count = 0;
  while (ownNextPiece(grid, &piece)) ++count;
  return count;
}

void ownEndBand(const VekPieceGrid *grid, VekPiece *piece) {
  if (grid->order == VekPieceOrder::kRows) {
    // Stretching the piece to the band's end makes the next ownNextPiece wrap: in a grid 100 wide,
    // a piece at x 40 gets width 60 and the following x of 100 becomes 0. Skipped pieces take no
    // index.
    piece->width = grid->width - piece->x;
  } else {
    piece->height = grid->height - piece->y;
  }
}

VekTilePlace ownPlacePiece(const VekPieceGrid *grid, int split,
                           const VekPiece *piece) {
  const int x = grid->originX[split] + piece->x;
  const int y = grid->originY[split] + piece->y;
  const int w = grid->blockWidth[split];
  const int h = grid->blockHeight[split];
  return {x / w, y / h, x % w, y % h};
}

void ownViewRegion(const VekImage *image, VekROI roi, VekPieceView *view) {
  view->header = *image;
  view->roi = roi;
  // The header points at the region stored in the same view, so a filled view must not be copied
  // or moved: the copy's header would still refer to the old region.
  view->header.roi = &view->roi;
  view->header.maskImage = nullptr;
  view->header.tileInfo = nullptr;
  view->header.dataBlock = nullptr;
}

void ownViewPieceRegion(const VekImage *image, int coi, const VekPiece *piece,
                        VekPieceView *view) {
  // Piece coordinates count from the region's corner, while the view's region counts from the
  // image's.
  ownViewRegion(image,
                {coi, ownRoiLeft(image) + piece->x, ownRoiTop(image) + piece->y,
                 piece->width, piece->height},
                view);
}

void ownViewPixels(const VekImage *image, char *pixels, int width, int height,
                   int rowStep, VekROI roi, VekPieceView *view) {
  // Copies the whole image header, so it has to come before the assignments below, which replace
  // the pixel pointer and the geometry.
  ownViewRegion(image, roi, view);
  VekImage &header = view->header;
  header.imageData = pixels;
  header.width = width;
  header.height = height;
  header.widthStep = rowStep;
  header.dataSize = static_cast<int>(
      ownDataSizeWide(image->dataOrder, rowStep, height, image->nChannels));
}

bool ownTileFitsView(const VekImage *image) {
  if (!ownIsTiled(image)) return true;
  const VekTileInfo *tiles = image->tileInfo;
  // Computed in 64 bits because ownViewPixels narrows the data size to int; this tells beforehand
  // whether a tile's size survives that.
  const int64_t rowBytes =
      ownRowBytesWide(image->dataOrder, image->depth, image->dataAlign,
                      image->nChannels, tiles->width);
  return ownDataSizeWide(image->dataOrder, rowBytes, tiles->height,
                         image->nChannels) <= INT_MAX;
}

void ownViewTile(const VekImage *image, char *tileData, VekROI roi,
                 VekPieceView *view) {
  const VekTileInfo *tiles = image->tileInfo;
  ownViewPixels(image, tileData, tiles->width, tiles->height,
                ownTileRowBytes(image), roi, view);
}

void ownWholeImageGrid(const VekImage *image, VekPieceGrid *grid) {
  ownStartPieceGrid(grid, image->width, image->height, VekPieceOrder::kRows);
  if (ownIsTiled(image)) {
    // The origin is 0 because this walk covers the whole image and ignores its region of interest.
    ownSplitPieceGrid(grid, 0, 0, image->tileInfo->width,
                      image->tileInfo->height);
  }
}

void ownHoldImage(VekHeldTile *held, const VekImage *image, int mode,
                  VekPieceGrid *grid) {
  *held = VekHeldTile{};
  held->image = image;
  // Leaves mode at 0 for an untiled image, which ownViewHeld takes as the sign to view the image's
  // own pixels. A tiled image therefore needs a nonzero mode.
  if (!ownIsTiled(image)) return;
  held->mode = mode;
  // Read before the split is added, since that call raises the count; the grid must already have
  // been started.
  held->split = grid->grids;
  ownSplitPieceGrid(grid, ownRoiLeft(image), ownRoiTop(image),
                    image->tileInfo->width, image->tileInfo->height);
}

bool ownViewHeld(VekHeldTile *held, const VekPieceGrid *grid,
                 const VekPiece *piece) {
  const VekImage *image = held->image;
  if (held->mode == 0) {
    ownViewPieceRegion(image, ownRoiCoi(image), piece, &held->view);
    return true;
  }
  const VekTilePlace place = ownPlacePiece(grid, held->split, piece);
  const VekROI roi = {ownRoiCoi(image), place.x, place.y, piece->width,
                      piece->height};
  const VekTileLease &lease = held->lease;
  // Other splits can cut one tile into several pieces. The tile then stays held across
  // neighbouring pieces and just the region moves, which the header sees through its pointer.
  if (lease.data != nullptr && lease.xIndex == place.column &&
      lease.yIndex == place.row) {
    held->view.roi = roi;
    return true;
  }
  // The old tile goes back before the next is asked for, so at most one is held, and none after a
  // failed get.
  ownReturnTile(&held->lease);
  char *tile =
      ownLeaseTile(&held->lease, image, place.column, place.row, held->mode);
  if (tile == nullptr) return false;
  ownViewTile(image, tile, roi, &held->view);
  return true;
}

// Needed after the walk, because ownViewHeld releases a tile only when a piece in another one
// follows.
void ownDropHeld(VekHeldTile *held) { ownReturnTile(&held->lease); }

char *ownFetchView(const VekImage *image, int x, int y, int width, int height,
                   VekMargins margins, VekPieceView *view) {
  // Summed in 64 bits so that large margins are caught by the test below instead of overflowing.
  const int64_t fetchWidth = int64_t{margins.left} + width + margins.right;
  const int64_t fetchHeight = int64_t{margins.top} + height + margins.bottom;
  if (fetchWidth > INT_MAX || fetchHeight > INT_MAX) return nullptr;
  int rowStep = 0;
  char *buffer = ownGetBorderedRect(image, x - margins.left, y - margins.top,
                                    static_cast<int>(fetchWidth),
                                    static_cast<int>(fetchHeight), &rowStep);
  if (buffer == nullptr) return nullptr;
  // The region leaves the margins around it inside the buffer, so a filter can read past its
  // edges: a 10 x 10 piece with margins of 1 gives a 12 x 12 buffer with the region at (1, 1). The
  // caller must free the returned buffer.
  ownViewPixels(image, buffer, static_cast<int>(fetchWidth),
                static_cast<int>(fetchHeight), rowStep,
                {ownRoiCoi(image), margins.left, margins.top, width, height},
                view);
  return buffer;
}

bool ownOpenWritten(const VekPieceWalk *walk, const VekPiece *piece,
                    VekOpenPiece *open) {
  return ownOpenPart(walk, walk->written, VEK_GET_TILE_TO_WRITE, piece,
                     &open->lease, &open->written);
}

bool ownOpenRead(const VekPieceWalk *walk, const VekPiece *piece,
                 VekOpenPiece *open) {
  const VekImage *image = walk->read;
  // A walk that reads no image succeeds here and leaves the read view untouched.
  if (image == nullptr) return true;
  if (!walk->bordered) {
    return ownOpenPart(walk, image, VEK_GET_TILE_TO_READ, piece, &open->lease,
                       &open->read);
  }
  // The fetched copy belongs to the open piece until ownClosePiece frees it; no tile stays in the
  // lease for it.
  open->buffer = ownFetchView(image, ownRoiLeft(image) + piece->x,
                              ownRoiTop(image) + piece->y, piece->width,
                              piece->height, walk->margins, &open->read);
  return open->buffer != nullptr;
}

bool ownOpenCellTile(const VekPieceGrid *grid, const VekPiece *piece,
                     const VekImage *image, VekOpenPiece *open) {
  const VekTilePlace cell = ownPieceCell(grid, piece);
  char *tile = ownLeaseTile(&open->lease, image, cell.column, cell.row,
                            VEK_GET_TILE_TO_READ);
  if (tile == nullptr) return false;
  const VekTileInfo *tiles = image->tileInfo;
  // The region spans the whole tile and not the piece, because the piece is measured in sample
  // pixels and its cell names the tile those samples fall in.
  ownViewTile(image, tile,
              {ownRoiCoi(image), 0, 0, tiles->width, tiles->height},
              &open->read);
  return true;
}

void ownClosePiece(VekOpenPiece *open) {
  // The views point into this tile or buffer, so they must no longer be used. Clearing both lets
  // the same structure open the next piece.
  ownReturnTile(&open->lease);
  ownFree(open->buffer);
  open->buffer = nullptr;
}
