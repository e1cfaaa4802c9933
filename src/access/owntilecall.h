// The tile callback protocol, the one place that calls the host's tile
// callback: a get and a release call, a tile held for an operation (the
// lease), a row of tiles held, and whole tiles copied out and in.
#ifndef VEK_OWNTILECALL_H
#define VEK_OWNTILECALL_H

#include "frame/ownframe.h"

// One get call: returns the tile's pixels, null when the host has none.
char *ownGetTileData(const VekImage *image, int xIndex, int yIndex, int mode);
// One release call, with the pointer that the tile's get gave put back into
// tileData first.
void ownReleaseTileData(const VekImage *image, int xIndex, int yIndex,
                        char *data);

// A tile held for an operation; zero-initialised it holds nothing.
struct VekTileLease {
  const VekImage *image;
  int xIndex;
  int yIndex;
  char *data;  // null while nothing is held
};

// Gets a tile into a lease that holds nothing; null when the host has none,
// and the lease then still holds nothing.
char *ownLeaseTile(VekTileLease *lease, const VekImage *image, int xIndex,
                   int yIndex, int mode);
// Releases the tile held, if any.
void ownReturnTile(VekTileLease *lease);

// Gets count tiles of one tile row for reading; 1 if any came back null.
int ownGetTileRow(const VekImage *image, char **tilePointers, int count,
                  int xIndex, int yIndex, int xIndexStep);
// Releases the tiles of ownGetTileRow, last obtained first.
void ownReleaseTileRow(const VekImage *image, char **tilePointers, int count,
                       int xIndex, int yIndex, int xIndexStep);

// Tiles first .. first + count - 1 of one tile row held at once, for an
// operation whose rows cross them all; zero-initialised it holds nothing.
struct VekTileBand {
  const VekImage *image;
  int first;
  int count;  // tiles held
  int row;
  char **data;  // the caller's storage, one pointer per tile
};

// Gets the tiles of a band in mode, from the left; false when one came back
// null, and then the tiles got before it are released and nothing is held.
bool ownGetTileBand(VekTileBand *band, const VekImage *image, int first,
                    int count, int row, int mode, char **storage);
// Releases the tiles held, the last got first.
void ownReleaseTileBand(VekTileBand *band);

// The first bytes of tile (xIndex, yIndex) copied out of the tile got for
// reading, or into the tile got for writing, and the tile released; false
// when it came back null.
bool ownReadTile(const VekImage *image, int xIndex, int yIndex, char *pixels,
                 int bytes);
bool ownWriteTile(const VekImage *image, int xIndex, int yIndex,
                  const char *pixels, int bytes);

#endif
