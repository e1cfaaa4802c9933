// vekYUV2RGB: the checks, then the conversion of the common area of two
// untiled images, or of the whole destination tile by tile from bordered
// fetches of the source; and the walk over a written image's tiles.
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

void convertPixels(const VekImage *src, const VekImage *dst,
                   const char *srcPixels, char *dstPixels, int srcRowStep,
                   int rows, int width, int dstRowStep, int srcPlaneRows,
                   int dstPlaneRows) {
  if (takesPlanarPath(src, dst)) {
    ownYUV2RGBPlanar8u(dst, srcPixels, dstPixels, srcRowStep, rows, width,
                       dstRowStep, srcPlaneRows);
  } else {
    ownYUV2RGB(src, dst, srcPixels, dstPixels, srcRowStep, rows, width,
               dstRowStep, srcPlaneRows, dstPlaneRows);
  }
}

void convertUntiled(const VekImage *src, const VekImage *dst) {
  convertPixels(src, dst, src->imageData, dst->imageData, src->widthStep,
                std::min(src->height, dst->height),
                std::min(src->width, dst->width), dst->widthStep, src->height,
                dst->height);
}

// The whole destination, piece by piece along its tiles (one piece when it
// is untiled), the source fetched at the same place with its borders. A
// missing destination tile is reported and the walk goes on by its rule; a
// failed fetch ends the conversion.
void convertTiles(const VekImage *src, const VekImage *dst) {
  const bool tiled = ownIsTiled(dst);
  const int dstRowStep = tiled ? ownTileRowBytes(dst) : dst->widthStep;
  const int dstPlaneRows = tiled ? dst->tileInfo->height : dst->height;
  VekTileWriteWalk walk;
  ownStartTileWrite(&walk, dst);
  char *tile = nullptr;
  while (ownNextTileToWrite(&walk, &tile)) {
    if (tile == nullptr) {
      VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to write");
      continue;
    }
    const VekPiece &p = walk.piece;
    int srcRowStep = 0;
    char *buffer =
        ownGetBorderedRect(src, p.x, p.y, p.width, p.height, &srcRowStep);
    if (buffer == nullptr) {
      ownReturnTile(&walk.lease);
      if (ownIsTiled(src)) {
        VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to read");
      } else {
        VEK_REPORT(VEK_STS_NO_MEM, kFuncName, "Allocation failure");
      }
      return;
    }
    convertPixels(src, dst, buffer, tile, srcRowStep, p.height, p.width,
                  dstRowStep, p.height, dstPlaneRows);
    ownFree(buffer);
    ownReturnTile(&walk.lease);
  }
}

}  // namespace

void ownStartTileWrite(VekTileWriteWalk *walk, const VekImage *image) {
  *walk = VekTileWriteWalk{};
  walk->image = image;
  ownStartPieceGrid(&walk->grid, image->width, image->height,
                    VekPieceOrder::kRows);
  if (ownIsTiled(image)) {
    ownSplitPieceGrid(&walk->grid, 0, 0, image->tileInfo->width,
                      image->tileInfo->height);
  }
}

bool ownNextTileToWrite(VekTileWriteWalk *walk, char **tile) {
  VekPiece &piece = walk->piece;
  if (walk->missed) {
    walk->missed = false;
    if (piece.x == 0) return false;
    piece.width = walk->grid.width - piece.x;  // the row's last piece
  }
  if (!ownNextPiece(&walk->grid, &piece)) return false;
  const VekImage *image = walk->image;
  if (!ownIsTiled(image)) {
    *tile = image->imageData;
    return true;
  }
  const VekTilePlace place = ownPlacePiece(&walk->grid, 0, &piece);
  *tile = ownLeaseTile(&walk->lease, image, place.column, place.row,
                       VEK_GET_TILE_TO_WRITE);
  walk->missed = *tile == nullptr;
  return true;
}

void vekYUV2RGB(VekImage *srcImage, VekImage *dstImage) {
  if (ownCheckImageHeader(srcImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  if (ownCheckImageHeader(dstImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  if (ownCheckColorPointers(srcImage, dstImage, kFuncName) == 0 ||
      ownCheckColorImages(srcImage, dstImage, kFuncName, "YUV", 3, "YUV", 3) ==
          0) {
    return;
  }
  if (!ownIsTiled(srcImage) && !ownIsTiled(dstImage)) {
    convertUntiled(srcImage, dstImage);
  } else {
    convertTiles(srcImage, dstImage);
  }
}
