// The tile walk that operations share: tiles held through the host's
// callback, the pieces of a rectangle along tile grids or chosen blocks, the
// headers that show one piece to an operation, and the opening of a piece of
// a written image together with what it reads of another. Nothing here
// reports: callers report each fault with their own text.
#ifndef VEK_OWNTILES_H
#define VEK_OWNTILES_H

#include "access/ownrect.h"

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
bool ownLeaseTileBand(VekTileBand *band, const VekImage *image, int first,
                      int count, int row, int mode, char **storage);
// Releases the tiles held, the last got first.
void ownReturnTileBand(VekTileBand *band);

constexpr int VEK_MAX_PIECE_GRIDS = 3;

enum class VekPieceOrder {
  kRows,    // row by row from the top, each row from the left
  kColumns  // column by column from the left, each from the top
};

// A rectangle of width x height cut along up to three grids of blocks: along
// each axis a piece ends at the nearest block edge of any grid, so that each
// piece lies inside one block of every grid. Without grids the rectangle is
// one piece.
struct VekPieceGrid {
  int width;
  int height;
  VekPieceOrder order;
  int grids;
  int originX[VEK_MAX_PIECE_GRIDS];  // image position of the rectangle's
  int originY[VEK_MAX_PIECE_GRIDS];  // first pixel in each grid's image
  int blockWidth[VEK_MAX_PIECE_GRIDS];
  int blockHeight[VEK_MAX_PIECE_GRIDS];
};

// A piece: its part of the rectangle and the pieces walked before it.
struct VekPiece {
  int x;
  int y;
  int width;
  int height;
  int index;
};

// Where a piece lies in one grid: its block (tile) and its first pixel
// inside that block.
struct VekTilePlace {
  int column;
  int row;
  int x;
  int y;
};

void ownStartPieceGrid(VekPieceGrid *grid, int width, int height,
                       VekPieceOrder order);
// Adds a grid of blockWidth x blockHeight blocks in which the rectangle
// starts at image position (originX, originY).
void ownSplitPieceGrid(VekPieceGrid *grid, int originX, int originY,
                       int blockWidth, int blockHeight);
// The rectangle from an image's region origin cut along the image's tiles,
// or 128 x 128 blocks when it is untiled (ownGetTileGrid).
void ownImagePieceGrid(const VekImage *image, int width, int height,
                       VekPieceOrder order, VekPieceGrid *grid);
// Moves to the next piece; a zero-initialised piece stands before the first.
// false when there is none.
bool ownNextPiece(const VekPieceGrid *grid, VekPiece *piece);
int ownCountPieces(const VekPieceGrid *grid);
VekTilePlace ownPlacePiece(const VekPieceGrid *grid, int split,
                           const VekPiece *piece);

// A header that shows pixels to an operation as an untiled image without
// mask and with a region of its own; it owns nothing and must stay where it
// was made, as header.roi points into it.
struct VekPieceView {
  VekImage header;
  VekROI roi;
};

// A part of an untiled image: its own pixels under the region roi.
void ownViewRegion(const VekImage *image, VekROI roi, VekPieceView *view);
// The piece's part of an untiled image, from the image's region origin, under
// the channel of interest coi (0 for a mask).
void ownViewPieceRegion(const VekImage *image, int coi, const VekPiece *piece,
                        VekPieceView *view);
// Pixels in the image's format that lie elsewhere: a tile, a fetched buffer
// or a saved tile, of width x height with rows of rowStep bytes.
void ownViewPixels(const VekImage *image, char *pixels, int width, int height,
                   int rowStep, VekROI roi, VekPieceView *view);
// Whether a piece header can show a tile of the image: untiled, or tiles whose
// data size fits the header's int dataSize. Operations refuse images whose
// tiles do not, with VEK_BAD_IMAGE_SIZE and this text, before any tile call.
bool ownTileFitsView(const VekImage *image);
constexpr char VEK_TILE_TOO_LARGE[] = "Tile too large";
// A tile of a tiled image under the region roi; its tiles fit a view.
void ownViewTile(const VekImage *image, char *tileData, VekROI roi,
                 VekPieceView *view);

// Pixels that a bordered fetch takes beyond a piece on each side.
struct VekMargins {
  int left;
  int top;
  int right;
  int bottom;
};

// Fetches (ownGetBorderedRect) the width x height pixels at image position
// (x, y) with the margins around them, and views the buffer with a region
// over the piece; the buffer (to ownFree), or null when it could not be had.
char *ownFetchView(const VekImage *image, int x, int y, int width, int height,
                   VekMargins margins, VekPieceView *view);

// A walk over the pieces of a written image that read another image. The
// written image is viewed at its region origin plus the piece's position,
// through its tile got for writing when it is tiled. The read image is
// fetched with the margins when bordered, else viewed like the written one,
// through its tile got for reading when it is tiled. Split 0 of the grid is
// the tiled image's tile grid; only one of the two is viewed through a tile.
struct VekPieceWalk {
  const VekPieceGrid *grid;
  const VekImage *written;
  const VekImage *read;  // null when nothing is read
  bool bordered;
  VekMargins margins;
};

// A piece opened: its views, the tile held and the fetched buffer.
// Zero-initialised it holds nothing; it must stay where it was opened.
struct VekOpenPiece {
  VekPieceView written;
  VekPieceView read;
  VekTileLease lease;
  char *buffer;
};

// Open the written and the read part of a piece, in the order an operation
// needs; false when the tile or the fetch could not be had.
bool ownOpenWritten(const VekPieceWalk *walk, const VekPiece *piece,
                    VekOpenPiece *open);
bool ownOpenRead(const VekPieceWalk *walk, const VekPiece *piece,
                 VekOpenPiece *open);
// Releases the tile held and frees the fetched buffer; nothing stays held.
void ownClosePiece(VekOpenPiece *open);

#endif
