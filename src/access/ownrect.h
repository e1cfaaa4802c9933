// Pixel access: the rectangle reader and region and channel geometry.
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

// The side of the square blocks that ownGetTileGrid gives an image without
// tiles, and so of the pieces an untiled image is walked in beside tiled
// ones: 128 x 128 pixels, large enough that the work of a piece (its tile
// calls, views and kernel set-up) is small beside the work on its pixels.
constexpr int VEK_UNTILED_BLOCK = 128;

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

#endif
