// vekCopy and vekSet: copying one image's region into another's and filling
// a region with a value, under masks and across tiles.
#include <algorithm>

#include "access/ownrect.h"
#include "copy/owncopy.h"
#include "copy/ownkernels.h"

namespace {

constexpr char kReportFile[] = "veksce";
constexpr char kCopyName[] = "vekCopy";
constexpr char kSetName[] = "vekSet";

constexpr int kAllReleaseFlags = VEK_IMAGE_HEADER | VEK_IMAGE_DATA |
                                 VEK_IMAGE_ROI | VEK_IMAGE_TILE |
                                 VEK_IMAGE_MASK;

// One piece of a tiled walk: the part of the rectangle inside one tile.
struct VekPiece {
  int tileColumn;  // tile indices in the tiled image
  int tileRow;
  int inTileX;  // position inside the tile
  int inTileY;
  int x;  // position inside the rectangle
  int y;
  int width;
  int height;
};

// Piece (column, row) of the grid, both counted from the grid's first tile.
VekPiece pieceAt(const VekTileGrid &grid, int width, int height, int column,
                 int row) {
  VekPiece piece;
  piece.tileColumn = grid.firstColumn + column;
  piece.tileRow = grid.firstRow + row;
  piece.inTileX = column == 0 ? grid.inTileX : 0;
  piece.inTileY = row == 0 ? grid.inTileY : 0;
  const int endX = column == grid.columns - 1
                       ? (grid.inTileX + width - 1) % grid.tileWidth + 1
                       : grid.tileWidth;
  const int endY = row == grid.rows - 1
                       ? (grid.inTileY + height - 1) % grid.tileHeight + 1
                       : grid.tileHeight;
  piece.width = endX - piece.inTileX;
  piece.height = endY - piece.inTileY;
  piece.x = column == 0 ? 0 : column * grid.tileWidth - grid.inTileX;
  piece.y = row == 0 ? 0 : row * grid.tileHeight - grid.inTileY;
  return piece;
}

int roiLeft(const VekImage *image) {
  return image->roi != nullptr ? image->roi->xOffset : 0;
}

int roiTop(const VekImage *image) {
  return image->roi != nullptr ? image->roi->yOffset : 0;
}

int roiCoi(const VekImage *image) {
  return image->roi != nullptr ? image->roi->coi : 0;
}

// A copy of a header reduced to an untiled, unmasked image with the region
// roi.
void makePieceHeader(const VekImage *image, VekROI roi, VekImage *piece,
                     VekROI *pieceRoi) {
  *piece = *image;
  *pieceRoi = roi;
  piece->roi = pieceRoi;
  piece->maskImage = nullptr;
  piece->tileInfo = nullptr;
}

// The header of a piece inside an untiled image (or mask, with coi 0).
void makeUntiledPiece(const VekImage *image, int coi, const VekPiece &p,
                      VekImage *piece, VekROI *roi) {
  makePieceHeader(
      image,
      {coi, roiLeft(image) + p.x, roiTop(image) + p.y, p.width, p.height},
      piece, roi);
}

// The header of a piece inside the tile whose pixels are tileData.
void makeTilePiece(const VekImage *image, char *tileData, const VekPiece &p,
                   VekImage *piece, VekROI *roi) {
  makePieceHeader(image,
                  {roiCoi(image), p.inTileX, p.inTileY, p.width, p.height},
                  piece, roi);
  const VekTileInfo *tiles = image->tileInfo;
  const int planes =
      image->dataOrder == VEK_DATA_ORDER_PLANE ? image->nChannels : 1;
  piece->imageData = tileData;
  piece->width = tiles->width;
  piece->height = tiles->height;
  piece->widthStep = ownTileRowBytes(image);
  piece->dataSize = piece->widthStep * tiles->height * planes;
}

// The header of a piece held in a buffer of ownGetBorderedRect.
void makeBufferPiece(const VekImage *image, char *buffer, int rowStep,
                     const VekPiece &p, VekImage *piece, VekROI *roi) {
  makePieceHeader(image, {roiCoi(image), 0, 0, p.width, p.height}, piece, roi);
  const int planes =
      image->dataOrder == VEK_DATA_ORDER_PLANE ? image->nChannels : 1;
  piece->imageData = buffer;
  piece->width = p.width;
  piece->height = p.height;
  piece->widthStep = rowStep;
  piece->dataSize = rowStep * p.height * planes;
}

char *getTile(const VekImage *image, const VekPiece &p, int mode) {
  VekTileInfo *tiles = image->tileInfo;
  tiles->callBack(image, p.tileColumn, p.tileRow, mode);
  return tiles->tileData;
}

void releaseTile(const VekImage *image, const VekPiece &p, char *tileData) {
  VekTileInfo *tiles = image->tileInfo;
  tiles->tileData = tileData;
  tiles->callBack(image, p.tileColumn, p.tileRow, VEK_RELEASE_TILE);
}

bool isTiled(const VekImage *image) { return image->imageData == nullptr; }

int clampToDepth(int depth, int value) {
  switch (depth) {
    case VEK_DEPTH_1U:
      return std::clamp(value, 0, 1);
    case VEK_DEPTH_8U:
      return std::clamp(value, 0, 255);
    case VEK_DEPTH_8S:
      return std::clamp(value, -128, 127);
    case VEK_DEPTH_16U:
      return std::clamp(value, 0, 65535);
    case VEK_DEPTH_16S:
      return std::clamp(value, -32768, 32767);
    default:
      return value;
  }
}

// Fill of a 1-bit image under its mask through the logical operations: OR
// with the mask sets the bits, AND with the inverted mask clears them.
void fillBitsUnderMask(VekImage *image, int value) {
  VekImage *mask = image->maskImage;
  image->maskImage = nullptr;
  if (value != 0) {
    vekOr(image, mask, image);
  } else {
    vekXorS(mask, mask, 1);
    vekAnd(image, mask, image);
    vekXorS(mask, mask, 1);
  }
  image->maskImage = mask;
  if (ownGetStatus() < 0) VEK_REPORT(VEK_STS_BACKTRACE, kSetName, "");
}

void fillTiles(VekImage *image, int value, int width, int height) {
  VekTileGrid grid;
  ownGetTileGrid(image, height, width, &grid);
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      const VekPiece p = pieceAt(grid, width, height, column, row);
      char *tileData = getTile(image, p, VEK_GET_TILE_TO_WRITE);
      if (tileData == nullptr) {
        VEK_REPORT(VEK_STS_ERROR, kSetName, "Error get tile to write");
        return;
      }
      VekImage piece;
      VekROI roi;
      VekImage maskPiece;
      VekROI maskRoi;
      makeTilePiece(image, tileData, p, &piece, &roi);
      if (image->maskImage != nullptr) {
        makeUntiledPiece(image->maskImage, 0, p, &maskPiece, &maskRoi);
        piece.maskImage = &maskPiece;
      }
      vekSet(&piece, value);
      releaseTile(image, p, tileData);
    }
  }
}

void fillRect(VekImage *image, int value, int width, int height) {
  const bool planar = image->dataOrder == VEK_DATA_ORDER_PLANE;
  const VekImage *mask = image->maskImage;
  VekKernelJob job{};
  int channels = 0;
  if (ownGetSpan(image, planar, &job.dst, &channels) == 0) return;
  if (mask != nullptr && ownGetMaskSpan(mask, &job.mask) == 0) return;
  job.srcA = job.dst;
  job.srcB = job.dst;
  job.width = width;
  job.height = height;
  job.value = ownWidenValue(image->depth, value);
  ownRunSampleKernel(ownGetKernels(VekSampleOp::kFill), image->depth,
                     mask != nullptr, planar, channels, &job);
}

// The mask a copy works under: none, one of the images' masks, or a new
// image holding the AND of two different masks (*made is then set). false
// when the copy has nothing to do or failed (and was reported).
bool chooseCopyMask(VekImage *srcImage, VekImage *dstImage, VekImage **mask,
                    VekImage **made) {
  VekImage *srcMask = srcImage->maskImage;
  VekImage *dstMask = dstImage->maskImage;
  *made = nullptr;
  *mask = dstMask != nullptr ? dstMask : srcMask;
  if (srcMask == nullptr || dstMask == nullptr || srcMask == dstMask) {
    return true;
  }
  int width = 0;
  int height = 0;
  if (ownGetCommonRoiSize2(srcMask, dstMask, 1, &width, &height) == 0) {
    return false;
  }
  VekImage *combined = vekCreateImageHeader(
      1, 0, VEK_DEPTH_1U, "GRAY", "G   ", VEK_DATA_ORDER_PLANE, srcMask->origin,
      VEK_ALIGN_4BYTES, width, height, nullptr, nullptr, nullptr, nullptr);
  if (combined == nullptr) {
    VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
    return false;
  }
  vekAllocateImage(combined, 0, 0);
  if (ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
    vekDeallocate(combined, VEK_IMAGE_HEADER);
    return false;
  }
  vekAnd(srcMask, dstMask, combined);
  if (ownGetStatus() < 0) {
    VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
    vekDeallocate(combined, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
    return false;
  }
  *mask = combined;
  *made = combined;
  return true;
}

// destination = (destination AND NOT mask) OR (source AND mask), through the
// fill and the logical operations on a copy T of the mask's rectangle.
void copyBitsUnderMask(VekImage *srcImage, VekImage *dstImage, VekImage *mask,
                       int width, int height) {
  VekImage *t = vekCreateImageHeader(
      1, 0, VEK_DEPTH_1U, "GRAY", "G", mask->dataOrder, mask->origin,
      mask->dataAlign, width, height, nullptr, nullptr, nullptr, nullptr);
  if (t == nullptr) {
    VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
    return;
  }
  vekAllocateImage(t, 0, 0);
  if (ownGetStatus() < 0) {
    vekDeallocate(t, VEK_IMAGE_HEADER);
    return;
  }
  VekImage *maskOwnMask = mask->maskImage;
  mask->maskImage = nullptr;
  vekCopy(mask, t);
  mask->maskImage = maskOwnMask;

  VekImage *srcMask = srcImage->maskImage;
  VekImage *dstMask = dstImage->maskImage;
  dstImage->maskImage = t;
  vekSet(dstImage, 0);
  dstImage->maskImage = nullptr;
  srcImage->maskImage = nullptr;
  vekAnd(srcImage, t, t);
  vekOr(dstImage, t, dstImage);
  vekDeallocate(t, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  srcImage->maskImage = srcMask;
  dstImage->maskImage = dstMask;
  if (ownGetStatus() < 0) VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
}

// The untiled headers one piece of a tiled copy is copied through, and what
// must be given back after it: the tile got and a fetched source buffer.
struct VekCopyPiece {
  VekImage src;
  VekImage dst;
  VekImage mask;
  VekROI srcRoi;
  VekROI dstRoi;
  VekROI maskRoi;
  char *tileData;
  char *buffer;
};

// Into a tiled destination: its tile got for writing, the source piece from
// an untiled source or fetched from a tiled one. false when the copy ends
// (reported); a tile got is then released.
bool prepareWrittenPiece(VekImage *srcImage, VekImage *dstImage,
                         const VekPiece &p, VekCopyPiece *piece) {
  piece->tileData = getTile(dstImage, p, VEK_GET_TILE_TO_WRITE);
  if (piece->tileData == nullptr) {
    VEK_REPORT(VEK_STS_ERROR, kCopyName, "Error get tile to write");
    return false;
  }
  makeTilePiece(dstImage, piece->tileData, p, &piece->dst, &piece->dstRoi);
  if (!isTiled(srcImage)) {
    makeUntiledPiece(srcImage, roiCoi(srcImage), p, &piece->src,
                     &piece->srcRoi);
    return true;
  }
  int rowStep = 0;
  piece->buffer =
      ownGetBorderedRect(srcImage, roiLeft(srcImage) + p.x,
                         roiTop(srcImage) + p.y, p.width, p.height, &rowStep);
  if (piece->buffer == nullptr || ownGetStatus() < 0) {
    ownFree(piece->buffer);
    releaseTile(dstImage, p, piece->tileData);
    VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
    return false;
  }
  makeBufferPiece(srcImage, piece->buffer, rowStep, p, &piece->src,
                  &piece->srcRoi);
  return true;
}

// From a tiled source into an untiled destination: the source tile got for
// reading. false when the copy ends (reported).
bool prepareReadPiece(VekImage *srcImage, VekImage *dstImage, const VekPiece &p,
                      VekCopyPiece *piece) {
  piece->tileData = getTile(srcImage, p, VEK_GET_TILE_TO_READ);
  if (piece->tileData == nullptr) {
    VEK_REPORT(VEK_STS_ERROR, kCopyName, "Error get tile to read");
    return false;
  }
  makeTilePiece(srcImage, piece->tileData, p, &piece->src, &piece->srcRoi);
  makeUntiledPiece(dstImage, roiCoi(dstImage), p, &piece->dst, &piece->dstRoi);
  return true;
}

// Copies piece by piece over the tiles of the tiled image (the destination
// if it is tiled), each piece through vekCopy on untiled piece headers. A
// tile got is always released, also when a later step fails; a failed piece
// ends the copy.
void copyTiles(VekImage *srcImage, VekImage *dstImage, const VekImage *mask,
               int width, int height) {
  const bool dstTiled = isTiled(dstImage);
  const VekImage *tiled = dstTiled ? dstImage : srcImage;
  VekTileGrid grid;
  ownGetTileGrid(tiled, height, width, &grid);
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      const VekPiece p = pieceAt(grid, width, height, column, row);
      VekCopyPiece piece;
      piece.buffer = nullptr;
      if (!(dstTiled ? prepareWrittenPiece(srcImage, dstImage, p, &piece)
                     : prepareReadPiece(srcImage, dstImage, p, &piece))) {
        return;
      }
      if (mask != nullptr) {
        makeUntiledPiece(mask, 0, p, &piece.mask, &piece.maskRoi);
        piece.dst.maskImage = &piece.mask;
      }
      vekCopy(&piece.src, &piece.dst);
      releaseTile(tiled, p, piece.tileData);
      ownFree(piece.buffer);
      if (ownGetStatus() < 0) {
        VEK_REPORT(VEK_STS_BACKTRACE, kCopyName, "");
        return;
      }
    }
  }
}

void copyRect(VekImage *srcImage, VekImage *dstImage, const VekImage *mask,
              int width, int height) {
  const bool planar = srcImage->dataOrder == VEK_DATA_ORDER_PLANE;
  VekKernelJob job{};
  int srcChannels = 0;
  int dstChannels = 0;
  if (ownGetSpan(srcImage, planar, &job.srcA, &srcChannels) == 0 ||
      ownGetSpan(dstImage, planar, &job.dst, &dstChannels) == 0 ||
      (mask != nullptr && ownGetMaskSpan(mask, &job.mask) == 0)) {
    return;
  }
  if (srcChannels != dstChannels) {
    VEK_REPORT(VEK_STS_BAD_ARG, kCopyName,
               "Number of processed channels of srcImage != Number of "
               "processed channels of dstImage");
    return;
  }
  job.srcB = job.srcA;
  job.width = width;
  job.height = height;
  ownRunSampleKernel(ownGetKernels(VekSampleOp::kCopy), dstImage->depth,
                     mask != nullptr, planar, dstChannels, &job);
}

void copyUnderMask(VekImage *srcImage, VekImage *dstImage, VekImage *mask) {
  int width = 0;
  int height = 0;
  if (ownGetCommonRoiSize3(srcImage, dstImage, mask, 1, &width, &height) == 0) {
    return;
  }
  if (mask != nullptr && dstImage->depth == VEK_DEPTH_1U) {
    copyBitsUnderMask(srcImage, dstImage, mask, width, height);
  } else if (isTiled(srcImage) || isTiled(dstImage)) {
    copyTiles(srcImage, dstImage, mask, width, height);
  } else {
    copyRect(srcImage, dstImage, mask, width, height);
  }
}

}  // namespace

void vekSet(VekImage *image, int fillValue) {
  if (ownCheckImageHeader(image) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kSetName, "Incorrect Image");
    return;
  }
  if (image->depth == VEK_DEPTH_32F) {
    VEK_REPORT(VEK_BAD_DEPTH, kSetName,
               "You should use vekSetFP for this image");
    return;
  }
  const int value = clampToDepth(image->depth, fillValue);
  int width = 0;
  int height = 0;
  if (ownGetCommonRoiSize2(image, image->maskImage, 1, &width, &height) == 0) {
    return;
  }
  if (image->maskImage != nullptr && image->depth == VEK_DEPTH_1U) {
    fillBitsUnderMask(image, value);
  } else if (isTiled(image)) {
    fillTiles(image, value, width, height);
  } else {
    fillRect(image, value, width, height);
  }
}

void vekCopy(VekImage *srcImage, VekImage *dstImage) {
  if (ownCheckImageHeader(srcImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kCopyName, "Incorrect Image");
    return;
  }
  if (ownCheckImageHeader(dstImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kCopyName, "Incorrect Image");
    return;
  }
  if (srcImage->depth != dstImage->depth) {
    VEK_REPORT(VEK_STS_BAD_ARG, kCopyName,
               "srcImage->depth != dstImage->depth");
  }
  if (srcImage->origin != dstImage->origin) {
    VEK_REPORT(VEK_STS_BAD_ARG, kCopyName,
               "srcImage->origin != dstImage->origin");
  }
  if (srcImage->depth != VEK_DEPTH_1U &&
      (srcImage->nChannels != 1 || dstImage->nChannels != 1) &&
      srcImage->dataOrder != dstImage->dataOrder) {
    VEK_REPORT(VEK_STS_BAD_ARG, kCopyName,
               "srcImage->dataOrder != dstImage->dataOrder");
  }
  if (ownGetStatus() < 0) return;
  if (srcImage == dstImage) return;
  VekImage *mask = nullptr;
  VekImage *made = nullptr;
  if (!chooseCopyMask(srcImage, dstImage, &mask, &made)) return;
  copyUnderMask(srcImage, dstImage, mask);
  if (made != nullptr) vekDeallocate(made, kAllReleaseFlags);
}
