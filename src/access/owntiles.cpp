// The shared tile walk: tile leases, pieces along grids, piece headers and
// the opening of a piece's written and read parts.
#include "access/owntiles.h"

#include <algorithm>
#include <climits>

namespace {

// End of the piece that starts at start on an axis of size pixels: the
// nearest block edge of any grid after start, or the axis's end.
int ownPieceEnd(int start, int size, int grids, const int *origin,
                const int *block) {
  int64_t end = size;
  for (int g = 0; g < grids; ++g) {
    const int64_t position = int64_t{origin[g]} + start;
    end = std::min(end, start + block[g] - position % block[g]);
  }
  return static_cast<int>(end);
}

// Where the piece after `done` starts; the first piece when done is the
// zero piece.
void ownNextPieceStart(const VekPieceGrid *grid, const VekPiece *done, int *x,
                       int *y) {
  *x = done->x;
  *y = done->y;
  if (grid->order == VekPieceOrder::kRows) {
    *x += done->width;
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
  const VekTilePlace place = ownPlacePiece(walk->grid, 0, piece);
  char *tile = ownLeaseTile(lease, image, place.column, place.row, mode);
  if (tile == nullptr) return false;
  ownViewTile(image, tile,
              {ownRoiCoi(image), place.x, place.y, piece->width, piece->height},
              view);
  return true;
}

}  // namespace

char *ownGetTileData(const VekImage *image, int xIndex, int yIndex, int mode) {
  image->tileInfo->callBack(image, xIndex, yIndex, mode);
  return image->tileInfo->tileData;
}

void ownReleaseTileData(const VekImage *image, int xIndex, int yIndex,
                        char *data) {
  image->tileInfo->tileData = data;
  image->tileInfo->callBack(image, xIndex, yIndex, VEK_RELEASE_TILE);
}

char *ownLeaseTile(VekTileLease *lease, const VekImage *image, int xIndex,
                   int yIndex, int mode) {
  *lease = {image, xIndex, yIndex, ownGetTileData(image, xIndex, yIndex, mode)};
  return lease->data;
}

void ownReturnTile(VekTileLease *lease) {
  if (lease->data == nullptr) return;
  ownReleaseTileData(lease->image, lease->xIndex, lease->yIndex, lease->data);
  lease->data = nullptr;
}

bool ownLeaseTileBand(VekTileBand *band, const VekImage *image, int first,
                      int count, int row, int mode, char **storage) {
  *band = {image, first, 0, row, storage};
  for (; band->count < count; ++band->count) {
    char *tile = ownGetTileData(image, first + band->count, row, mode);
    if (tile == nullptr) {
      ownReturnTileBand(band);
      return false;
    }
    storage[band->count] = tile;
  }
  return true;
}

void ownReturnTileBand(VekTileBand *band) {
  for (; band->count > 0; --band->count) {
    const int t = band->count - 1;
    ownReleaseTileData(band->image, band->first + t, band->row, band->data[t]);
  }
}

void ownStartPieceGrid(VekPieceGrid *grid, int width, int height,
                       VekPieceOrder order) {
  *grid = VekPieceGrid{};
  grid->width = width;
  grid->height = height;
  grid->order = order;
}

void ownSplitPieceGrid(VekPieceGrid *grid, int originX, int originY,
                       int blockWidth, int blockHeight) {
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
  ownSplitPieceGrid(grid, tiles.firstColumn * tiles.tileWidth + tiles.inTileX,
                    tiles.firstRow * tiles.tileHeight + tiles.inTileY,
                    tiles.tileWidth, tiles.tileHeight);
}

bool ownNextPiece(const VekPieceGrid *grid, VekPiece *piece) {
  const bool first = piece->width == 0;
  int x = 0;
  int y = 0;
  if (!first) ownNextPieceStart(grid, piece, &x, &y);
  if (x >= grid->width || y >= grid->height) return false;
  piece->index = first ? 0 : piece->index + 1;
  piece->x = x;
  piece->y = y;
  piece->width = ownPieceEnd(x, grid->width, grid->grids, grid->originX,
                             grid->blockWidth) -
                 x;
  piece->height = ownPieceEnd(y, grid->height, grid->grids, grid->originY,
                              grid->blockHeight) -
                  y;
  return true;
}

int ownCountPieces(const VekPieceGrid *grid) {
  VekPiece piece{};
  int count = 0;
  while (ownNextPiece(grid, &piece)) ++count;
  return count;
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
  view->header.roi = &view->roi;
  view->header.maskImage = nullptr;
  view->header.tileInfo = nullptr;
  view->header.dataBlock = nullptr;
}

void ownViewPieceRegion(const VekImage *image, int coi, const VekPiece *piece,
                        VekPieceView *view) {
  ownViewRegion(image,
                {coi, ownRoiLeft(image) + piece->x, ownRoiTop(image) + piece->y,
                 piece->width, piece->height},
                view);
}

void ownViewPixels(const VekImage *image, char *pixels, int width, int height,
                   int rowStep, VekROI roi, VekPieceView *view) {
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

char *ownFetchView(const VekImage *image, int x, int y, int width, int height,
                   VekMargins margins, VekPieceView *view) {
  const int64_t fetchWidth = int64_t{margins.left} + width + margins.right;
  const int64_t fetchHeight = int64_t{margins.top} + height + margins.bottom;
  if (fetchWidth > INT_MAX || fetchHeight > INT_MAX) return nullptr;
  int rowStep = 0;
  char *buffer = ownGetBorderedRect(image, x - margins.left, y - margins.top,
                                    static_cast<int>(fetchWidth),
                                    static_cast<int>(fetchHeight), &rowStep);
  if (buffer == nullptr) return nullptr;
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
  if (image == nullptr) return true;
  if (!walk->bordered) {
    return ownOpenPart(walk, image, VEK_GET_TILE_TO_READ, piece, &open->lease,
                       &open->read);
  }
  open->buffer = ownFetchView(image, ownRoiLeft(image) + piece->x,
                              ownRoiTop(image) + piece->y, piece->width,
                              piece->height, walk->margins, &open->read);
  return open->buffer != nullptr;
}

void ownClosePiece(VekOpenPiece *open) {
  ownReturnTile(&open->lease);
  ownFree(open->buffer);
  open->buffer = nullptr;
}
