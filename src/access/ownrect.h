// Pixel access: the tile callback protocol, the rectangle reader, region and
// channel geometry, and the bordered rectangle fetch.
#ifndef VEK_OWNRECT_H
#define VEK_OWNRECT_H

#include "frame/ownframe.h"

// Where an image's region of interest starts and which channels it covers.
struct VekROILayout {
  char *start;            // first byte of the first processed channel
  int rowStep;            // widthStep
  int planeSize;          // widthStep x height
  int channelsToProcess;  // 1 with a COI; nChannels - 1 with alpha; else all
  int nChannels;          // the image's channel count
  int firstChannel;       // COI - 1 with a COI, else 0
  int bitOffset;          // 1-bit images: the region's left column
};

// The tiles that a region covers.
struct VekTileGrid {
  int inTileX;  // column of the region's first pixel inside its tile
  int inTileY;  // row of the region's first pixel inside its tile
  int tileHeight;
  int tileWidth;
  int firstColumn;  // tile column of the region's first pixel
  int firstRow;     // tile row of the region's first pixel
  int columns;      // tile columns covered
  int rows;         // tile rows covered
};

int ownRowBytes(int dataOrder, int depth, int align, int nChannels, int width);
int ownTileRowBytes(const VekImage *image);
char *ownPixelAddress(const VekImage *image, int x, int y, int channel);

// Copies columns x0..x1 and rows y0..y1 (inclusive, mirrored when x1 < x0 or
// y1 < y0) of an image into dst from (dstX, dstY) on; 0 on success, 1 when a
// tile or the tile pointer array could not be had.
int ownReadRect(const VekImage *image, int x0, int y0, int x1, int y1,
                char *dst, int dstX, int dstY, int dstRowStep, int dstPlaneStep,
                int pixelBytes, int planes);
// The same copy from one strided store; 1-bit stores (pixelBytes 0) only set
// bits.
void ownCopyRect(const char *src, int x0, int y0, int x1, int y1,
                 int srcRowStep, int srcPlaneStep, char *dst, int dstX,
                 int dstY, int dstRowStep, int dstPlaneStep, int pixelBytes,
                 int planes);
// Gets count tiles of one tile row for reading; 1 if any came back null.
int ownGetTileRow(const VekImage *image, char **tilePointers, int count,
                  int xIndex, int yIndex, int xIndexStep);
// Releases the tiles of ownGetTileRow, last obtained first.
void ownReleaseTileRow(const VekImage *image, char **tilePointers, int count,
                       int xIndex, int yIndex, int xIndexStep);

int ownGetRoiSize(const VekImage *image, int clip, int *width, int *height);
int ownGetCommonRoiSize2(const VekImage *a, const VekImage *b, int clip,
                         int *width, int *height);
int ownGetCommonRoiSize3(const VekImage *a, const VekImage *b,
                         const VekImage *c, int clip, int *width, int *height);
int ownGetRoiRect(const VekImage *image, int clip, int *x0, int *y0, int *x1,
                  int *y1);
void ownGetTileGrid(const VekImage *image, int roiHeight, int roiWidth,
                    VekTileGrid *grid);
int ownGetBitRoiStart(const VekImage *image, char **start, int *rowStep,
                      int *bitOffset);
int ownGetRoiStart(const VekImage *image, char **start, int *rowStep,
                   int *channelsToProcess, int *planeSize, int *leftColumn);
int ownGetRoiLayout(const VekImage *image, VekROILayout *layout, int clip);

// A freshly allocated (ownMalloc) buffer of width x height pixels from image
// position (x, y), pixels outside the image made up by the border modes;
// null on failure.
char *ownGetBorderedRect(const VekImage *image, int x, int y, int width,
                         int height, int *rowStep);
// The same pixels written into a caller's buffer of rows rowStep bytes apart
// (a multiple of 4) and planes planeStep bytes apart, for an image whose
// pixels the fetch can lay out and a rectangle of at least one pixel, which
// may start beyond the int range; 1-bit buffers must be cleared first.
// false when the image could not be read.
bool ownFillBorderedRect(const VekImage *image, int64_t x, int64_t y, int width,
                         int height, char *buffer, int rowStep, int planeStep);
// Where coordinate c of an axis of n pixels lies in the image under a border
// mode: its image coordinate, and the direction in which the image
// coordinates of c + 1, c + 2, ... run on from it: 1, -1 where a reflection
// mirrors them, 0 where replication repeats the edge. Coordinate -1 for the
// constant mode, which takes no pixel.
struct VekBorderPlace {
  int coordinate;
  int direction;
};
VekBorderPlace ownMapBorderCoordinate(int64_t c, int n, int mode);

void ownReplicatePixel(char *buffer, int column, int row, int columns, int rows,
                       int rowStep, int planeStep, int pixelBytes, int planes);
void ownReplicateColumn(char *buffer, int column, int row, int columns,
                        int rows, int rowStep, int planeStep, int pixelBytes,
                        int planes);
void ownReplicateRow(char *buffer, int column, int row, int columns, int rows,
                     int rowStep, int planeStep, int pixelBytes, int planes);

#endif
