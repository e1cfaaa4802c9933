// vekYUV2RGB: the checks, then the conversion of the common area of two
// untiled images, or of the whole destination tile by tile from bordered
// fetches of the source.
#include <algorithm>

#include "color/owncolor.h"

namespace {

constexpr char kReportFile[] = "vekcolor";
constexpr char kFuncName[] = "vekYUV2RGB";

// An 8-bit planar source into a pixel-order destination takes the fast path,
// from its first three planes whatever its channel count.
bool takesPlanarPath(const VekImage *src, const VekImage *dst) {
  return dst->dataOrder == VEK_DATA_ORDER_PIXEL &&
         src->dataOrder == VEK_DATA_ORDER_PLANE && src->depth == VEK_DEPTH_8U;
}

// The row kernel of the call, looked up once; null when the source depth
// has none, which the conversion reports.
VekYuvRowKernel chooseKernel(const VekImage *src, const VekImage *dst) {
  return ownYuvRowKernel(src->depth, takesPlanarPath(src, dst)
                                         ? VEK_YUV_PLANES_TO_PIXELS
                                         : VEK_YUV_STRIDED);
}

void convertPixels(VekYuvRowKernel kernel, const VekImage *src,
                   const VekImage *dst, const char *srcPixels, char *dstPixels,
                   int srcRowStep, int rows, int width, int dstRowStep,
                   int srcPlaneRows, int dstPlaneRows) {
  if (takesPlanarPath(src, dst)) {
    ownYUV2RGBPlanar8u(kernel, dst, srcPixels, dstPixels, srcRowStep, rows,
                       width, dstRowStep, srcPlaneRows);
  } else {
    ownYUV2RGB(kernel, src, dst, srcPixels, dstPixels, srcRowStep, rows, width,
               dstRowStep, srcPlaneRows, dstPlaneRows);
  }
}

void convertUntiled(VekYuvRowKernel kernel, const VekImage *src,
                    const VekImage *dst) {
  convertPixels(kernel, src, dst, src->imageData, dst->imageData,
                src->widthStep, std::min(src->height, dst->height),
                std::min(src->width, dst->width), dst->widthStep, src->height,
                dst->height);
}

// Converts an opened piece: the source fetched with its borders, the
// destination in its tile or its own pixels.
void convertPiece(VekYuvRowKernel kernel, const VekImage *src,
                  const VekImage *dst, const VekOpenPiece &open) {
  const VekImage &from = open.read.header;
  const VekImage &to = open.written.header;
  const VekROI &at = open.written.roi;
  convertPixels(kernel, src, dst, from.imageData,
                ownPixelAddress(&to, at.xOffset, at.yOffset, 0), from.widthStep,
                at.height, at.width, to.widthStep, from.height, to.height);
}

// The whole destination, piece by piece along its tiles (one piece when it
// is untiled), the source fetched at the same place with its borders. A
// missing destination tile is reported and the rest of its tile row
// skipped, a missing first tile of a row ending the conversion; a failed
// fetch ends it too.
void convertTiles(VekYuvRowKernel kernel, const VekImage *src,
                  const VekImage *dst) {
  VekPieceGrid grid;
  ownWholeImageGrid(dst, &grid);
  const VekPieceWalk walk = {&grid, dst, src, true, {}};
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    VekOpenPiece open{};
    if (!ownOpenWritten(&walk, &p, &open)) {
      VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to write");
      if (p.x == 0) return;
      ownEndBand(&grid, &p);
      continue;
    }
    if (!ownOpenRead(&walk, &p, &open)) {
      ownClosePiece(&open);
      if (ownIsTiled(src)) {
        VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to read");
      } else {
        VEK_REPORT(VEK_STS_NO_MEM, kFuncName, "Allocation failure");
      }
      return;
    }
    convertPiece(kernel, src, dst, open);
    ownClosePiece(&open);
  }
}

}  // namespace

void vekYUV2RGB(VekImage *srcImage, VekImage *dstImage) {
  if (ownCheckImageHeader(srcImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  if (ownCheckImageHeader(dstImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  if (!ownCheckColorPointers(srcImage, dstImage, kFuncName) ||
      !ownCheckColorImages(srcImage, dstImage, kFuncName, "YUV", 3, "YUV", 3)) {
    return;
  }
  const VekYuvRowKernel kernel = chooseKernel(srcImage, dstImage);
  if (!ownIsTiled(srcImage) && !ownIsTiled(dstImage)) {
    convertUntiled(kernel, srcImage, dstImage);
  } else {
    convertTiles(kernel, srcImage, dstImage);
  }
}
