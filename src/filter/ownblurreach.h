// Which blocks of an in-place blur read which tiles, so that no tile is
// written back while a block still to come reads it.
#ifndef VEK_OWNBLURREACH_H
#define VEK_OWNBLURREACH_H

#include "access/owntiles.h"

// For every tile of a tiled image (tile row by tile row), the walk index of
// the last piece of grid whose bordered source fetch, the piece with the
// margins around it, may read it, or -1. Split 0 of grid is the image's tile
// grid. False when scratch memory cannot be had.
bool ownBlurLastReaders(const VekImage *image, const VekPieceGrid *grid,
                        VekMargins margins, int *lastReader);

#endif
