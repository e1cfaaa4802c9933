// Tile access, the rectangle reader and the region and channel helpers.
#include "access/ownrect.h"

#include <algorithm>
#include <cstring>

#include "access/owntilecall.h"

namespace {

// ORs count bits from srcBit on into dst from dstBit on, whole bytes at a
// time once the destination is byte aligned.
void orBitsForward(unsigned char *dst, int dstBit, const unsigned char *src,
                   int srcBit, int count) {
  // Bits go one by one until dstBit reaches a byte boundary. With dstBit 5 and count 20, three
  // bits go here, two whole bytes follow, and the last loop takes the one bit left. Bits are set
  // but not cleared, so the destination must be zero beforehand for the result to be a copy.
  for (; count > 0 && (dstBit & 7) != 0; --count, ++srcBit, ++dstBit) {
    if (ownTestBit(src, srcBit)) ownSetBit(dst, dstBit);
  }
  const int bytes = count >> 3;
  const unsigned char *s = src + (srcBit >> 3);
  unsigned char *d = dst + (dstBit >> 3);
  const int shift = srcBit & 7;
  // The unshifted case needs its own branch because the general formula would also read s[i + 1],
  // a byte that can lie beyond the run.
  if (shift == 0) {
    for (int i = 0; i < bytes; ++i) d[i] |= s[i];
  } else {
    // With a shift each destination byte takes bits of two source bytes, both
    // inside the run.
    for (int i = 0; i < bytes; ++i) {
      // Bit 0 is the highest bit of a byte. With shift 3, the low five bits of s[i] move to the
      // top and the high three of s[i + 1] fill the bottom; the cast drops the bits pushed above
      // the byte.
      d[i] |=
          static_cast<unsigned char>(s[i] << shift | s[i + 1] >> (8 - shift));
    }
  }
  srcBit += bytes * 8;
  dstBit += bytes * 8;
  for (count &= 7; count > 0; --count, ++srcBit, ++dstBit) {
    if (ownTestBit(src, srcBit)) ownSetBit(dst, dstBit);
  }
}

// ORs count bits taken from srcBit downwards into dst from dstBit on.
void orBitsReversed(unsigned char *dst, int dstBit, const unsigned char *src,
                    int srcBit, int count) {
  // The source runs against the bit order within its bytes, so no whole-byte step applies. With
  // srcBit 9 and count 3, bits 9, 8 and 7 land at dstBit, dstBit + 1 and dstBit + 2.
  for (int i = 0; i < count; ++i) {
    if (ownTestBit(src, srcBit - i)) ownSetBit(dst, dstBit + i);
  }
}

// Both corners are inclusive and source bit (x0, y0) lands at (dstX, dstY). It handles a single
// plane and ORs into dst, so the target bits must start at zero.
void copyBitRows(const char *src, int x0, int y0, int x1, int y1,
                 int srcRowStep, char *dst, int dstX, int dstY,
                 int dstRowStep) {
  const int yStep = y1 < y0 ? -1 : 1;
  // Multiplying by yStep makes the distance positive: y0 = 5 and y1 = 3 give (-2) * (-1) + 1 = 3
  // rows, read in the order 5, 4, 3.
  const int rows = (y1 - y0) * yStep + 1;
  const bool reversed = x1 < x0;
  const int count = (reversed ? x0 - x1 : x1 - x0) + 1;
  for (int r = 0; r < rows; ++r) {
    const auto *srcRow = reinterpret_cast<const unsigned char *>(
        src + static_cast<intptr_t>(y0 + r * yStep) * srcRowStep);
    auto *dstRow = reinterpret_cast<unsigned char *>(
        dst + static_cast<intptr_t>(dstY + r) * dstRowStep);
    if (reversed) {
      orBitsReversed(dstRow, dstX, srcRow, x0, count);
    } else {
      orBitsForward(dstRow, dstX, srcRow, x0, count);
    }
  }
}

// Copies count pixels into dst; src points at the first pixel taken.
using PixelRunCopy = void (*)(char *dst, const char *src, int count,
                              int pixelBytes);

void copyForward(char *dst, const char *src, int count, int pixelBytes) {
  std::memcpy(dst, src, static_cast<size_t>(count) * pixelBytes);
}

// Pixels taken from src leftwards, for a fixed pixel size.
template <int N>
void copyReversed(char *dst, const char *src, int count, int) {
  // The order of the pixels is reversed, but the bytes inside each pixel keep theirs, so channels
  // and multi-byte samples stay intact.
  for (int i = 0; i < count; ++i) {
    std::memcpy(dst + static_cast<intptr_t>(i) * N,
                src - static_cast<intptr_t>(i) * N, N);
  }
}

void copyReversedAnySize(char *dst, const char *src, int count,
                         int pixelBytes) {
  for (int i = 0; i < count; ++i) {
    std::memcpy(dst + static_cast<intptr_t>(i) * pixelBytes,
                src - static_cast<intptr_t>(i) * pixelBytes, pixelBytes);
  }
}

// Pixel sizes of one to four samples of 1, 2 or 4 bytes get a fixed-size
// copy; others (many channels) the general one.
PixelRunCopy reversedCopyFor(int pixelBytes) {
  // One to four samples of 1, 2 or 4 bytes give exactly the sizes 1, 2, 3, 4, 6, 8, 12 and 16. The
  // result does not depend on which case is taken, as the general copy gives the same bytes.
  switch (pixelBytes) {
    case 1:
      return copyReversed<1>;
    case 2:
      return copyReversed<2>;
    case 3:
      return copyReversed<3>;
    case 4:
      return copyReversed<4>;
    case 6:
      return copyReversed<6>;
    case 8:
      return copyReversed<8>;
    case 12:
      return copyReversed<12>;
    case 16:
      return copyReversed<16>;
    default:
      return copyReversedAnySize;
  }
}

// Row length of one tile of a tiled image.
int tileRowBytes(const VekImage *image) {
  // The tile's width sets the row length, not the image's. tileInfo is dereferenced here, so
  // callers check it for null first.
  return ownRowBytes(image->dataOrder, image->depth, image->dataAlign,
                     image->nChannels, image->tileInfo->width);
}

// In-tile coordinates of the part of the run a..b (direction dir, tiles of
// size samples along the axis) that tile t holds.
void tilePiece(int a, int b, int dir, int size, int t, int *from, int *to) {
  // The edge at which a run enters a tile it did not start in. With tiles of 8, the run 5..20
  // gives 5..7, 0..7 and 0..4; mirrored as 20..5 it gives 4..0, 7..0 and 7..5.
  const int nearEdge = dir > 0 ? 0 : size - 1;
  *from = t == a / size ? a % size : nearEdge;
  *to = t == b / size ? b % size : size - 1 - nearEdge;
}

// Works through one row of tiles at a time: get its tiles, copy their pieces side by side, release
// them. Returns 0 on success and 1 on failure, when tile rows copied earlier remain in dst.
// Coordinates must be non-negative, because the divisions round towards zero.
int readTiledRect(const VekImage *image, int x0, int y0, int x1, int y1,
                  char *dst, int dstX, int dstY, int dstRowStep,
                  int dstPlaneStep, int pixelBytes, int planes) {
  const int tileWidth = image->tileInfo->width;
  const int tileHeight = image->tileInfo->height;
  const int xDir = x1 < x0 ? -1 : 1;
  const int yDir = y1 < y0 ? -1 : 1;
  const int firstColumn = x0 / tileWidth;
  // Counts tiles in either direction: for x from 20 to 5 with tiles 8 wide, firstColumn is 2 and
  // the last is 0, so (0 - 2) * (-1) + 1 = 3.
  const int columns = (x1 / tileWidth - firstColumn) * xDir + 1;
  const int lastRow = y1 / tileHeight;
  auto **tiles = static_cast<char **>(
      ownMalloc(columns * static_cast<int>(sizeof(char *))));
  if (tiles == nullptr) return 1;
  const int rowBytes = tileRowBytes(image);
  // The planes of a tile follow each other, each tileHeight rows long.
  const int planeBytes = rowBytes * tileHeight;
  int bufferRow = dstY;
  // The index may run up or down, so the loop ends by comparing with lastRow after the copy; a
  // rectangle within one tile row still gets its single pass.
  for (int ty = y0 / tileHeight;; ty += yDir) {
    // A failed call may have obtained some of the tiles. Releasing the row gives those back,
    // skipping the null entries, and must come before the pointer array is freed.
    if (ownGetTileRow(image, tiles, columns, firstColumn, ty, xDir) != 0) {
      ownReleaseTileRow(image, tiles, columns, firstColumn, ty, xDir);
      ownFree(tiles);
      return 1;
    }
    int ya, yb;
    tilePiece(y0, y1, yDir, tileHeight, ty, &ya, &yb);
    int bufferColumn = dstX;
    for (int i = 0; i < columns; ++i) {
      int xa, xb;
      tilePiece(x0, x1, xDir, tileWidth, firstColumn + i * xDir, &xa, &xb);
      // For a mirrored run xa is above xb or ya above yb, so ownCopyRect mirrors within the tile
      // while the tile order mirrors the whole.
      ownCopyRect(tiles[i], xa, ya, xb, yb, rowBytes, planeBytes, dst,
                  bufferColumn, bufferRow, dstRowStep, dstPlaneStep, pixelBytes,
                  planes);
      bufferColumn += (xb - xa) * xDir + 1;
    }
    // Releasing before moving on keeps at most one row of tiles held by this call.
    ownReleaseTileRow(image, tiles, columns, firstColumn, ty, xDir);
    bufferRow += (yb - ya) * yDir + 1;
    if (ty == lastRow) break;
  }
  ownFree(tiles);
  return 0;
}

// The part of offset .. offset + length - 1 inside 0 .. limit - 1; false
// when nothing of it is inside.
bool clipSpan(int offset, int length, int limit, int *clipped) {
  if (offset >= limit) return false;
  const int64_t first = std::max(offset, 0);
  const int64_t end = std::min(int64_t{offset} + length, int64_t{limit});
  if (end <= first) return false;
  *clipped = static_cast<int>(end - first);
  return true;
}

}  // namespace

int ownRowBytes(int dataOrder, int depth, int align, int nChannels, int width) {
  return static_cast<int>(
      ownRowBytesWide(dataOrder, depth, align, nChannels, width));
}

// A result of 0 means that there is no usable tile layout: a null image, a rejected header or no
// tile description.
int ownTileRowBytes(const VekImage *image) {
  if (image == nullptr || ownCheckImageHeader(image) != VEK_STS_OK ||
      image->tileInfo == nullptr) {
    return 0;
  }
  return tileRowBytes(image);
}

// Ignores any region and checks no bounds. In pixel order, x = 3, channel 1 of 3 and 2-byte
// samples give (3 * 3 + 1) * 2 = 20 bytes into the row; otherwise channels lie whole planes of
// widthStep * height bytes apart.
char *ownPixelAddress(const VekImage *image, int x, int y, int channel) {
  const intptr_t bytes = ownBytesPerSample(image->depth);
  char *row = image->imageData + static_cast<intptr_t>(y) * image->widthStep;
  if (image->dataOrder == VEK_DATA_ORDER_PIXEL) {
    return row +
           (static_cast<intptr_t>(x) * image->nChannels + channel) * bytes;
  }
  return row + x * bytes +
         static_cast<intptr_t>(channel) * image->widthStep * image->height;
}

// Corners are inclusive and their order gives the direction: x1 < x0 mirrors the columns, y1 < y0
// the rows. A pixelBytes of 0 selects the 1-bit path, which needs a zeroed destination. Source and
// destination must not overlap, since runs are copied with memcpy.
void ownCopyRect(const char *src, int x0, int y0, int x1, int y1,
                 int srcRowStep, int srcPlaneStep, char *dst, int dstX,
                 int dstY, int dstRowStep, int dstPlaneStep, int pixelBytes,
                 int planes) {
  if (pixelBytes == 0) {
    copyBitRows(src, x0, y0, x1, y1, srcRowStep, dst, dstX, dstY, dstRowStep);
    return;
  }
  const int yStep = y1 < y0 ? -1 : 1;
  const int rows = (y1 - y0) * yStep + 1;
  const bool reversed = x1 < x0;
  const int count = (reversed ? x0 - x1 : x1 - x0) + 1;
  const PixelRunCopy copyRun =
      reversed ? reversedCopyFor(pixelBytes) : copyForward;
  for (int p = 0; p < planes; ++p) {
    const char *srcPlane = src + static_cast<intptr_t>(p) * srcPlaneStep +
                           static_cast<intptr_t>(x0) * pixelBytes;
    char *dstPlane = dst + static_cast<intptr_t>(p) * dstPlaneStep +
                     static_cast<intptr_t>(dstX) * pixelBytes;
    for (int r = 0; r < rows; ++r) {
      copyRun(dstPlane + static_cast<intptr_t>(dstY + r) * dstRowStep,
              srcPlane + static_cast<intptr_t>(y0 + r * yStep) * srcRowStep,
              count, pixelBytes);
    }
  }
}

// Returns 0 on success. The coordinates are not checked, so callers map or clip them into the
// image first. Pixel data held in imageData takes precedence over tiles.
int ownReadRect(const VekImage *image, int x0, int y0, int x1, int y1,
                char *dst, int dstX, int dstY, int dstRowStep, int dstPlaneStep,
                int pixelBytes, int planes) {
  if (image->imageData != nullptr) {
    ownCopyRect(image->imageData, x0, y0, x1, y1, image->widthStep,
                image->widthStep * image->height, dst, dstX, dstY, dstRowStep,
                dstPlaneStep, pixelBytes, planes);
    return 0;
  }
  if (image->tileInfo == nullptr) return 1;
  return readTiledRect(image, x0, y0, x1, y1, dst, dstX, dstY, dstRowStep,
                       dstPlaneStep, pixelBytes, planes);
}

// Returns 0 for an empty region or, with clip set, one that misses the image. The outputs count
// only when the result is 1: a miss in y alone has already written the width.
int ownGetRoiSize(const VekImage *image, int clip, int *width, int *height) {
  const VekROI *roi = image->roi;
  if (roi == nullptr) {
    *width = image->width;
    *height = image->height;
    return 1;
  }
  if (roi->width <= 0 || roi->height <= 0) return 0;
  if (clip == 0) {
    *width = roi->width;
    *height = roi->height;
    return 1;
  }
  return clipSpan(roi->xOffset, roi->width, image->width, width) &&
         clipSpan(roi->yOffset, roi->height, image->height, height);
}

int ownGetCommonRoiSize2(const VekImage *a, const VekImage *b, int clip,
                         int *width, int *height) {
  return ownGetCommonRoiSize3(a, b, nullptr, clip, width, height);
}

// The smaller width and the smaller height are chosen separately: 100 x 50 and 80 x 60 give 80 x
// 50. Image a is required, while b and c may be null. One empty region makes the whole result 0.
int ownGetCommonRoiSize3(const VekImage *a, const VekImage *b,
                         const VekImage *c, int clip, int *width, int *height) {
  if (ownGetRoiSize(a, clip, width, height) == 0) return 0;
  for (const VekImage *other : {b, c}) {
    if (other == nullptr) continue;
    int otherWidth, otherHeight;
    if (ownGetRoiSize(other, clip, &otherWidth, &otherHeight) == 0) return 0;
    *width = std::min(*width, otherWidth);
    *height = std::min(*height, otherHeight);
  }
  return 1;
}

// Gives inclusive corners, the form ownReadRect takes.
int ownGetRoiRect(const VekImage *image, int clip, int *x0, int *y0, int *x1,
                  int *y1) {
  const VekROI *roi = image->roi;
  if (roi == nullptr) {
    *x0 = 0;
    *y0 = 0;
    *x1 = image->width - 1;
    *y1 = image->height - 1;
    return 1;
  }
  if (roi->width <= 0 || roi->height <= 0) return 0;
  // Held in 64 bits so that offset plus size cannot overflow before clipping.
  int64_t left = roi->xOffset;
  int64_t top = roi->yOffset;
  int64_t right = left + roi->width - 1;
  int64_t bottom = top + roi->height - 1;
  if (clip != 0) {
    // Regions wholly outside must be turned away before clamping. Otherwise a right edge of -3
    // would leave x0 = 0 above x1 = -3, which the rectangle readers take as a mirrored run. A
    // region from -5 of width 20 on an image 10 wide passes and becomes 0..9.
    if (right < 0 || bottom < 0 || left >= image->width ||
        top >= image->height) {
      return 0;
    }
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, image->width - 1);
    bottom = std::min<int64_t>(bottom, image->height - 1);
  }
  *x0 = static_cast<int>(left);
  *y0 = static_cast<int>(top);
  *x1 = static_cast<int>(right);
  *y1 = static_cast<int>(bottom);
  return 1;
}

void ownGetTileGrid(const VekImage *image, int roiHeight, int roiWidth,
                    VekTileGrid *grid) {
  const VekTileInfo *tiles = image->tileInfo;
  const int tileWidth = tiles != nullptr ? tiles->width : VEK_UNTILED_BLOCK;
  const int tileHeight = tiles != nullptr ? tiles->height : VEK_UNTILED_BLOCK;
  const int left = std::max(ownRoiLeft(image), 0);
  const int top = std::max(ownRoiTop(image), 0);
  grid->tileWidth = tileWidth;
  grid->tileHeight = tileHeight;
  grid->firstColumn = left / tileWidth;
  grid->firstRow = top / tileHeight;
  grid->inTileX = left % tileWidth;
  grid->inTileY = top % tileHeight;
  grid->columns = static_cast<int>((int64_t{left} + roiWidth - 1) / tileWidth) -
                  grid->firstColumn + 1;
  grid->rows = static_cast<int>((int64_t{top} + roiHeight - 1) / tileHeight) -
               grid->firstRow + 1;
}

// Splits the left column into a byte address and a bit within that byte: column 13 gives byte 1
// and bit 5. Other depths return 0 and leave the outputs untouched.
int ownGetBitRoiStart(const VekImage *image, char **start, int *rowStep,
                      int *bitOffset) {
  if (image->depth != VEK_DEPTH_1U) return 0;
  const int left = std::max(ownRoiLeft(image), 0);
  const int top = std::max(ownRoiTop(image), 0);
  *start = image->imageData + static_cast<intptr_t>(top) * image->widthStep +
           (left >> 3);
  *rowStep = image->widthStep;
  *bitOffset = left & 7;
  return 1;
}

// Spreads a clipped ownGetRoiLayout over separate outputs; leftColumn is 0 except for 1-bit
// images. Nothing is written when the result is 0.
int ownGetRoiStart(const VekImage *image, char **start, int *rowStep,
                   int *channelsToProcess, int *planeSize, int *leftColumn) {
  VekROILayout layout;
  if (ownGetRoiLayout(image, &layout, 1) == 0) return 0;
  *start = layout.start;
  *rowStep = layout.rowStep;
  *channelsToProcess = layout.channelsToProcess;
  *planeSize = layout.planeSize;
  *leftColumn = layout.bitOffset;
  return 1;
}

int ownGetRoiLayout(const VekImage *image, VekROILayout *layout, int clip) {
  const VekROI *roi = image->roi;
  int column = 0;
  int row = 0;
  int coi = 0;
  if (roi == nullptr) {
    if (image->alphaChannel != 0 && image->nChannels == 1) return 0;
  } else {
    column = roi->xOffset;
    row = roi->yOffset;
    coi = roi->coi;
    if (clip != 0) {
      column = std::max(column, 0);
      row = std::max(row, 0);
    }
  }
  const intptr_t sampleBytes = ownBytesPerSample(image->depth);
  const bool planar = image->dataOrder == VEK_DATA_ORDER_PLANE;
  const intptr_t planeSize =
      static_cast<intptr_t>(image->widthStep) * image->height;
  char *start = image->imageData +
                static_cast<intptr_t>(row) * image->widthStep +
                column * sampleBytes * (planar ? 1 : image->nChannels);
  if (coi > 1) start += (coi - 1) * (planar ? planeSize : sampleBytes);
  layout->start = start;
  layout->rowStep = image->widthStep;
  layout->planeSize = static_cast<int>(planeSize);
  layout->nChannels = image->nChannels;
  layout->channelsToProcess = coi > 0 ? 1 : ownColourChannels(image);
  layout->firstChannel = coi > 0 ? coi - 1 : 0;
  layout->bitOffset = image->depth == VEK_DEPTH_1U ? column : 0;
  return 1;
}
