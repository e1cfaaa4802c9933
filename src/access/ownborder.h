// The bordered rectangle fetch: a fresh buffer holding a rectangle of an
// image, the pixels beyond its edges made up by the border modes, and the
// in-buffer replication that it builds on.
#ifndef VEK_OWNBORDER_H
#define VEK_OWNBORDER_H

#include "frame/ownframe.h"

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
