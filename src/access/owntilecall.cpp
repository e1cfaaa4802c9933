// The tile callback protocol: every get and release call of the library.
#include "access/owntilecall.h"

#include <cstring>

// Passes tile pixels between the library and the host's callback through the one tileData field of
// an image's tile info. A get runs the callback and then reads the field; a release fills the
// field and then runs the callback. The leases, rows, bands and whole-tile copies are built on
// this pair. A later get on the same image can overwrite the field, so callers keep the pointer
// they were given and hand it back on release. A null pointer stands for a tile that is not held.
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
  // Together with the reset below, this makes a second return of the same lease do nothing.
  if (lease->data == nullptr) return;
  ownReleaseTileData(lease->image, lease->xIndex, lease->yIndex, lease->data);
  lease->data = nullptr;
}

int ownGetTileRow(const VekImage *image, char **tilePointers, int count,
                  int xIndex, int yIndex, int xIndexStep) {
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    tilePointers[i] = ownGetTileData(image, xIndex + i * xIndexStep, yIndex,
                                     VEK_GET_TILE_TO_READ);
    // The loop goes on past a null so that all count entries are filled; ownReleaseTileRow reads
    // each of them, also after a failed get.
    if (tilePointers[i] == nullptr) failed = 1;
  }
  return failed;
}

// Tiles that came back null were never handed out and are not released.
void ownReleaseTileRow(const VekImage *image, char **tilePointers, int count,
                       int xIndex, int yIndex, int xIndexStep) {
  for (int i = count - 1; i >= 0; --i) {
    if (tilePointers[i] == nullptr) continue;
    ownReleaseTileData(image, xIndex + i * xIndexStep, yIndex, tilePointers[i]);
  }
}

bool ownGetTileBand(VekTileBand *band, const VekImage *image, int first,
                    int count, int row, int mode, char **storage) {
  *band = {image, first, 0, row, storage};
  // The count grows only after a tile has arrived, so a null at the third tile leaves it at 2 and
  // the release gives back exactly first + 1 and first.
  for (; band->count < count; ++band->count) {
    char *tile = ownGetTileData(image, first + band->count, row, mode);
    if (tile == nullptr) {
      ownReleaseTileBand(band);
      return false;
    }
    storage[band->count] = tile;
  }
  return true;
}

void ownReleaseTileBand(VekTileBand *band) {
  for (; band->count > 0; --band->count) {
    const int t = band->count - 1;
    ownReleaseTileData(band->image, band->first + t, band->row, band->data[t]);
  }
}

bool ownReadTile(const VekImage *image, int xIndex, int yIndex, char *pixels,
                 int bytes) {
  VekTileLease lease{};
  const char *tile =
      ownLeaseTile(&lease, image, xIndex, yIndex, VEK_GET_TILE_TO_READ);
  if (tile == nullptr) return false;
  std::memcpy(pixels, tile, static_cast<size_t>(bytes));
  ownReturnTile(&lease);
  return true;
}

bool ownWriteTile(const VekImage *image, int xIndex, int yIndex,
                  const char *pixels, int bytes) {
  VekTileLease lease{};
  char *tile =
      ownLeaseTile(&lease, image, xIndex, yIndex, VEK_GET_TILE_TO_WRITE);
  if (tile == nullptr) return false;
  std::memcpy(tile, pixels, static_cast<size_t>(bytes));
  ownReturnTile(&lease);
  return true;
}
