// Perspective warps inside the library: the transform between a rectangle
// and a quadrangle, the quadrangle tests and scan conversion, the row kernels
// and the edge blending that the warp drivers run.
#ifndef VEK_OWNWARP_H
#define VEK_OWNWARP_H

#include <array>
#include <cstdint>

#include "access/ownrect.h"

// Room for a quadrangle clipped by four lines, with space to spare for the
// vertices a pass may add.
constexpr int VEK_POLYGON_CAPACITY = 64;

// The matrix carrying the rectangle onto the quadrangle (direct non-zero) or
// its adjugate carrying the quadrangle back (direct 0); orientation 1 when
// the turn at vertex 3 is positive. Needs right > left and bottom > top.
void ownPerspectiveCoeffs(int left, int top, int right, int bottom,
                          const double quad[4][2], double coeffs[9],
                          int *orientation, int direct);
// The rectangle's corners (left, top), (right, top), (right, bottom),
// (left, bottom) through the matrix.
void ownPerspectiveCorners(const double coeffs[9], int left, int top, int right,
                           int bottom, double quad[4][2]);
// The quadrangle of the image's region under coeffs, in image coordinates;
// reports and leaves quad alone on a fault.
void vekGetPerspectiveQuad(const VekImage *image, const double coeffs[3][3],
                           double quad[4][2]);
// 1 convex with positive turns, 0 convex with negative turns, -4 concave or
// crossed, -5 degenerate (a turn that is zero or not finite).
int ownCheckQuadrangle(const double quad[4][2]);
// Whether all nine entries are finite numbers.
bool ownIsFiniteMatrix(const double coeffs[9]);
// Clips the polygon of *count vertices to the rectangle in place; scratch
// holds as many vertices as the polygon.
void ownClipPolygon(double polygon[][2], double scratch[][2], int *count,
                    int left, int top, int right, int bottom);
// The first and last column covered on each row firstRow..lastRow of the
// rectangle (arrays from ownMallocWords, to ownFree); 0 when no pixel is
// covered or the arrays could not be had.
int ownQuadRowSpans(const double quad[4][2], int left, int top, int right,
                    int bottom, int orientation, int **firstColumns,
                    int **lastColumns, int *firstRow, int *lastRow);
// Fills the spans of a convex polygon, element 0 for its top row.
void ownScanPolygon(const double polygon[][2], int count, int orientation,
                    int *firstColumns, int *lastColumns);

// Source positions through the matrix m of the n pixels from column x0 of
// row y: buffer[k] the x and buffer[n + k] the y of column x0 + k. Each
// position depends on its pixel alone, not on where the run starts, so that
// parts of an area get the positions of the whole: one division per four
// columns from a multiple of four.
using VekPerspectiveRow = void (*)(double *buffer, int n, const double m[9],
                                   int x0, int y);

// Q14 weights of the first two of four cubic sample points at offsets
// i / 512 (i = 0..1536); the other two are entries 1536 - i reversed.
struct VekCubicWeights {
  short w0;
  short w1;
};
extern const std::array<VekCubicWeights, 1537> ownCubicTable8u;

struct VekWarpRowTable;

// The arguments of one warp kernel call, in the coordinates of the whole
// warp on both sides. The kernel visits the area of width x height pixels
// from (dstX, dstY): every pixel (rectangles), or those inside the row spans
// of rows firstRow..lastRow (spans). dst is the area's first pixel (for 1-bit
// images the byte holding it, at bitOffset). src holds the source samples
// from (srcX, srcY) to (maxX, maxY), src itself at (srcX, srcY). The clipped
// rectangle samples only positions inside left..right, top..bottom. Channel
// strides are channel counts in pixel order and plane sizes in bytes in
// planar order.
struct VekWarpArgs {
  const char *src;
  char *dst;
  int srcX;
  int srcY;
  int dstX;
  int dstY;
  int srcRowStep;
  int dstRowStep;
  int srcChannelStride;
  int dstChannelStride;
  int channels;
  int firstRow;
  int lastRow;
  const int *firstColumns;
  const int *lastColumns;
  int width;
  int height;
  int left;
  int top;
  int right;
  int bottom;
  double m[9];
  int maxX;
  int maxY;
  int inter;
  int bitOffset;  // 1-bit kernels: the bit of the area's first pixel
  double *buffer;
  // The level's position and sample rows, looked up with the kernel.
  const VekWarpRowTable *rows;
};

using VekWarpKernel = void (*)(const VekWarpArgs *args);

// The index of the kernel table: the depth's class, the data order (0
// pixel, 1 planar), then the pixels visited: the row spans of a quadrangle,
// a whole rectangle, or a rectangle sampling only inside the source region.
// The kernel chooses the interpolation once per call. 1-bit images have the
// same kernels in both data orders.
enum VekWarpDepth : int {
  VEK_WARP_1U,
  VEK_WARP_8U,
  VEK_WARP_16U,
  VEK_WARP_32F,
  VEK_WARP_DEPTHS
};

enum VekWarpVisit : int {
  VEK_WARP_SPANS,
  VEK_WARP_RECT,
  VEK_WARP_RECT_CLIP,
  VEK_WARP_VISITS
};

struct VekWarpKernels {
  VekWarpKernel kernels[VEK_WARP_DEPTHS][2][VEK_WARP_VISITS];
};
void ownFillWarpKernelsSse2(VekWarpKernels *kernels);

// What a warp call runs: the kernel and the row kernels of the dispatch
// level in force, looked up together once and passed down in VekWarpArgs.
struct VekWarpChoice {
  VekWarpKernel kernel;
  const VekWarpRowTable *rows;
};

// The choice for a depth (1U, 8U, 16U or 32F), data order and visit.
VekWarpChoice ownChooseWarpKernel(int depth, bool planar, VekWarpVisit visit);

// The source as the samplers read it: pixel (x, y) of the first processed
// channel at base + (y - minY) x rowStep + (x - minX) x pixelStride samples,
// channel j channelStep bytes further on; samples held from minX..maxX and
// minY..maxY.
struct VekWarpSource {
  const char *base;
  int rowStep;
  int pixelStride;
  int channelStep;
  int minX;
  int minY;
  int maxX;
  int maxY;
};

// One run of 8-bit samples: n positions (xs, ys), destination pixels
// dstStep bytes apart with channels dstChannelStep bytes apart; with clip
// (left, top, right, bottom) only positions inside it are sampled.
using VekWarpRow8u = void (*)(const VekWarpSource *source, const double *xs,
                              const double *ys, int n, char *dst,
                              intptr_t dstStep, intptr_t dstChannelStep,
                              int channels, const double *clip);
struct VekWarpRowTable {
  VekWarpRow8u nearest8u;
  VekWarpRow8u linear8u;
  VekWarpRow8u cubic8u;
  VekPerspectiveRow perspective;
};
const VekWarpRowTable &ownWarpRowTable();
void ownFillWarpRowsSse2(VekWarpRowTable *table);
void ownFillWarpRowsAvx2(VekWarpRowTable *table);

// Blends the destination pixels just outside the slanted edges of the
// quadrangle with their inside neighbours; dstRect bounds what is touched.
// False, the pixel at hand left as it was, when a tile could not be had.
bool ownSmoothQuadEdges(const VekImage *image, const double quad[4][2],
                        int left, int top, int right, int bottom,
                        int orientation);
bool ownGetWarpSample(const VekImage *image, int x, int y, int channel,
                      double *value);
bool ownPutWarpSample(const VekImage *image, int x, int y, int channel,
                      double value);
bool ownBlendWarpPixel(const VekImage *image, int xOut, int yOut, int xIn,
                       int yIn, int firstChannel, int lastChannel, double wOut,
                       double wIn);

#endif
