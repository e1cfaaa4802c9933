// The tile walk that operations share: the pieces of a rectangle along tile
// grids, blocks, divisions or the cuts where sample positions pass a
// source's tiles, the headers that show one piece to an operation, tiles held
// across the pieces that lie in them, and the opening of a piece of a written
// image together with what it reads of another. Tiles are got and released
// through owntilecall. Nothing here reports: callers report each fault with
// their own text.
#ifndef VEK_OWNTILES_H
#define VEK_OWNTILES_H

#include "access/ownborder.h"
#include "access/ownrect.h"
#include "access/owntilecall.h"

constexpr int VEK_MAX_PIECE_GRIDS = 3;

enum class VekPieceOrder {
  kRows,    // row by row from the top, each row from the left
  kColumns  // column by column from the left, each from the top
};

// Cuts along one axis of destination pixels at the edges of a source's
// tiles, as the pixels' sample positions start + i x step pass them: cell k
// holds the pixels whose positions, moved on by reach, lie before the end of
// tile firstTile + k. Nearest-neighbour cuts count a position that falls
// short of an edge by less than a step as past it, so that the pixel it
// rounds to lies in the next tile. Cells may hold no pixel.
struct VekSampleCuts {
  double start;
  float step;
  double reach;
  int tile;
  int firstTile;
  bool nearest;
};

// Where the pieces end along one axis beside the grids of blocks: in
// `divisions` blocks of equal size, the last taking the remainder (0 or 1
// for none), and at the sample cuts when `sampled`.
struct VekAxisCuts {
  int divisions;
  bool sampled;
  VekSampleCuts samples;
};

// A rectangle of width x height cut along up to three grids of blocks and
// the cuts of each axis: along each axis a piece ends at the nearest block
// edge of any grid or cut, so that each piece lies inside one block of every
// grid and one cell of the cuts. Without grids or cuts the rectangle is one
// piece.
struct VekPieceGrid {
  int width;
  int height;
  VekPieceOrder order;
  int grids;
  int originX[VEK_MAX_PIECE_GRIDS];  // image position of the rectangle's
  int originY[VEK_MAX_PIECE_GRIDS];  // first pixel in each grid's image
  int blockWidth[VEK_MAX_PIECE_GRIDS];
  int blockHeight[VEK_MAX_PIECE_GRIDS];
  VekAxisCuts cutsX;
  VekAxisCuts cutsY;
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
// Cuts the rectangle into columns x rows blocks of equal size, the last of
// each row and column taking the remainder.
void ownDividePieceGrid(VekPieceGrid *grid, int columns, int rows);
// Cuts the rectangle's columns (rows) where their sample positions pass the
// tiles of a source.
void ownSampleCutsX(VekPieceGrid *grid, VekSampleCuts cuts);
void ownSampleCutsY(VekPieceGrid *grid, VekSampleCuts cuts);
// The pixels from the first on, at most count, whose positions from start
// on (step apart) lie before limit, by the rule of the sample cuts.
int64_t ownPositionsBefore(double limit, double start, float step,
                           int64_t count, bool nearest);
// The source tile column and row whose cells of the sample cuts hold the
// piece (0 along an axis without them).
VekTilePlace ownPieceCell(const VekPieceGrid *grid, const VekPiece *piece);
// Moves to the next piece; a zero-initialised piece stands before the first.
// false when there is none.
bool ownNextPiece(const VekPieceGrid *grid, VekPiece *piece);
int ownCountPieces(const VekPieceGrid *grid);
// Makes the piece the last of its band (row or column of pieces), so that
// the next piece starts the next band.
void ownEndBand(const VekPieceGrid *grid, VekPiece *piece);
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

// The whole of an image from pixel (0, 0) cut along its tiles; an untiled
// image is one piece.
void ownWholeImageGrid(const VekImage *image, VekPieceGrid *grid);

// One image of a walk whose tile stays held while the pieces lie in it, for
// walks over several images: a tiled image splits the walk's grid along its
// tiles from its region's origin, and each piece is viewed in the tile that
// holds it, got in mode (and the one held before released) when it is
// another; an untiled image is viewed in its own pixels.
struct VekHeldTile {
  const VekImage *image;
  int mode;   // 0 for an untiled image
  int split;  // the grid split of its tiles
  VekTileLease lease;
  VekPieceView view;
};

void ownHoldImage(VekHeldTile *held, const VekImage *image, int mode,
                  VekPieceGrid *grid);
// Views the piece's part; false when its tile came back null.
bool ownViewHeld(VekHeldTile *held, const VekPieceGrid *grid,
                 const VekPiece *piece);
// Releases the tile held, if any.
void ownDropHeld(VekHeldTile *held);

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
// Views the whole source tile of the piece's cell (ownPieceCell), got for
// reading into the open piece's read part; false when it came back null.
bool ownOpenCellTile(const VekPieceGrid *grid, const VekPiece *piece,
                     const VekImage *image, VekOpenPiece *open);
// Releases the tile held and frees the fetched buffer; nothing stays held.
void ownClosePiece(VekOpenPiece *open);

#endif
