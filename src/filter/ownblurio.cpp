// The feeds and sinks of the blur: bordered source rows made from a buffer,
// an untiled image or a tiled image, and output rows written into an
// untiled image or through a scratch block into the tiles of a tile row.
#include "filter/ownblurio.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The most bytes of a band of rows fetched from a tiled source: about a
// quarter of a core's second-level cache, so that the band is still cached
// when the column sums reach its rows.
constexpr int64_t kBandBytes = 256 * 1024;

int64_t ownFloorDiv(int64_t a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int ownFloorMod(int64_t a, int b) {
  return static_cast<int>(a - ownFloorDiv(a, b) * b);
}

int ownPixelBytesOf(const VekImage *image) {
  const int sampleBytes = ownBytesPerSample(image->depth);
  return image->dataOrder == VEK_DATA_ORDER_PLANE
             ? sampleBytes
             : sampleBytes * image->nChannels;
}

VekBlurRun ownRunAt(const char *row, intptr_t planeStep, int pixelBytes,
                    int begin, int end) {
  return {row + intptr_t{begin} * pixelBytes, planeStep, begin, end};
}

char *ownRingRow(const VekBlurFeed *feed, int r) {
  return feed->store + (r % feed->slots) * feed->slotStep;
}

// A row above or below the image whose side fills it with its constant.
bool ownIsConstantRow(const VekImage *image, int64_t y) {
  if (y >= 0 && y < image->height) return false;
  const int side = y < 0 ? 0 : 1;
  return (image->borderMode[side] & 3) == VEK_BORDER_CONSTANT;
}

// Rows made whole in the ring: 1-bit rows, whose runs could not start
// within a byte, and the constant rows above and below the image.
bool ownIsWholeRow(const VekBlurFeed *feed, int64_t y) {
  return feed->pixelBytes == 0 || ownIsConstantRow(feed->image, y);
}

void ownDescribeImageRow(const VekBlurFeed *feed, int r, VekBlurRow *row) {
  const VekImage *image = feed->image;
  const int64_t y = int64_t{feed->y} + r;
  const char *ring = ownRingRow(feed, r);
  const int pixelBytes = feed->pixelBytes;
  row->count = 0;
  if (ownIsWholeRow(feed, y)) {
    row->runs[row->count++] =
        ownRunAt(ring, feed->planeStep, pixelBytes, 0, feed->columns);
    return;
  }
  const bool inside = y >= 0 && y < image->height;
  const int side = y < 0 ? 0 : 1;
  const int imageRow =
      inside ? static_cast<int>(y)
             : ownMapBorderCoordinate(y, image->height, image->borderMode[side])
                   .coordinate;
  const char *sides =
      inside && feed->constantSides != nullptr ? feed->constantSides : ring;
  if (feed->leftEnd > 0) {
    const char *from = inside && feed->leftConstant ? sides : ring;
    row->runs[row->count++] =
        ownRunAt(from, feed->planeStep, pixelBytes, 0, feed->leftEnd);
  }
  if (feed->rightBegin > feed->leftEnd) {
    row->runs[row->count++] = {
        ownPixelAddress(image, feed->x + feed->leftEnd, imageRow, 0),
        intptr_t{image->widthStep} * image->height, feed->leftEnd,
        feed->rightBegin};
  }
  if (feed->columns > feed->rightBegin) {
    const char *from = inside && feed->rightConstant ? sides : ring;
    row->runs[row->count++] = ownRunAt(from, feed->planeStep, pixelBytes,
                                       feed->rightBegin, feed->columns);
  }
}

// Fills columns [begin, end) of bordered row y into row.
bool ownFillColumns(const VekBlurFeed *feed, char *row, int64_t y, int begin,
                    int end) {
  if (end <= begin) return true;
  return ownFillBorderedRect(feed->image, int64_t{feed->x} + begin, y,
                             end - begin, 1,
                             row + intptr_t{begin} * feed->pixelBytes,
                             feed->rowStep, static_cast<int>(feed->planeStep));
}

bool ownMakeImageRow(const VekBlurFeed *feed, int r) {
  const int64_t y = int64_t{feed->y} + r;
  char *ring = ownRingRow(feed, r);
  if (ownIsWholeRow(feed, y)) {
    if (feed->pixelBytes == 0) {
      std::memset(ring, 0, static_cast<size_t>(feed->rowStep));
    }
    return ownFillColumns(feed, ring, y, 0, feed->columns);
  }
  const bool inside = y >= 0 && y < feed->image->height;
  return (inside && feed->leftConstant
              ? true
              : ownFillColumns(feed, ring, y, 0, feed->leftEnd)) &&
         (inside && feed->rightConstant
              ? true
              : ownFillColumns(feed, ring, y, feed->rightBegin, feed->columns));
}

// Where a row lies in the bands: each tile row of the image cut into
// bandsPerTile bands of bandRows rows, the last one shorter; its band is
// counted from the band of row 0.
struct VekBandPlace {
  int band;
  int inBand;
  int length;
};

// Row 0's place in its tile plus r stays below 2^32, and a band index
// counted from row 0's band is at most r, so 32-bit unsigned arithmetic
// serves: 64-bit division is a library call on 32-bit hosts, once per row.
VekBandPlace ownPlaceInBand(const VekBlurFeed *feed, int r) {
  const uint32_t tileRows = static_cast<uint32_t>(feed->tileRows);
  const uint32_t fromTile =
      static_cast<uint32_t>(feed->firstInTile) + static_cast<uint32_t>(r);
  const uint32_t tile = fromTile / tileRows;
  const int inTile = static_cast<int>(fromTile - tile * tileRows);
  const int part = inTile / feed->bandRows;
  const uint32_t band = tile * static_cast<uint32_t>(feed->bandsPerTile) +
                        static_cast<uint32_t>(part - feed->firstPart);
  return {static_cast<int>(band), inTile - part * feed->bandRows,
          std::min(feed->bandRows, feed->tileRows - part * feed->bandRows)};
}

char *ownBandSlot(const VekBlurFeed *feed, const VekBandPlace &place) {
  return feed->store + (place.band % feed->slots) * feed->slotStep;
}

// Fetches the band that row r starts, cut to the rectangle's rows.
bool ownFetchBand(const VekBlurFeed *feed, int r) {
  const VekBandPlace place = ownPlaceInBand(feed, r);
  const int rows = std::min(place.length - place.inBand, feed->tailFirst - r);
  char *first =
      ownBandSlot(feed, place) + intptr_t{place.inBand} * feed->rowStep;
  if (feed->pixelBytes == 0) {
    std::memset(first, 0, static_cast<size_t>(rows) * feed->rowStep);
  }
  return ownFillBorderedRect(feed->image, feed->x, int64_t{feed->y} + r,
                             feed->columns, rows, first, feed->rowStep,
                             static_cast<int>(feed->planeStep));
}

// Allocates slots of slotBytes bytes and one more of extraBytes; false when
// they do not fit an int or memory cannot be had.
bool ownAllocateRing(VekBlurFeed *feed, int64_t slotBytes, int64_t extraBytes) {
  const int64_t bytes = slotBytes * feed->slots + extraBytes;
  if (bytes > INT_MAX) return false;
  feed->slotStep = static_cast<intptr_t>(slotBytes);
  feed->store = static_cast<char *>(ownMalloc(static_cast<int>(bytes)));
  return feed->store != nullptr;
}

// The ring of the untiled feed: span rows, each as long as a bordered row,
// of which only the borders are written; and, where a side is constant, its
// parts made once for all rows inside the image.
bool ownOpenImageRing(VekBlurFeed *feed, int span) {
  const VekImage *image = feed->image;
  const int64_t begin = -int64_t{feed->x};
  const int64_t end = int64_t{image->width} - feed->x;
  feed->leftEnd =
      static_cast<int>(std::clamp<int64_t>(begin, 0, feed->columns));
  feed->rightBegin =
      static_cast<int>(std::clamp<int64_t>(end, 0, feed->columns));
  feed->leftConstant = feed->pixelBytes != 0 && feed->leftEnd > 0 &&
                       (image->borderMode[2] & 3) == VEK_BORDER_CONSTANT;
  feed->rightConstant = feed->pixelBytes != 0 &&
                        feed->columns > feed->rightBegin &&
                        (image->borderMode[3] & 3) == VEK_BORDER_CONSTANT;
  feed->slots = std::min(span, feed->rows);
  const int64_t slotBytes = int64_t{feed->rowStep} * ownPlaneCount(image);
  const bool sides = feed->leftConstant || feed->rightConstant;
  if (!ownAllocateRing(feed, slotBytes, sides ? slotBytes : 0)) return false;
  if (!sides) return true;
  char *constants = feed->store + feed->slots * feed->slotStep;
  feed->constantSides = constants;
  // Row 0 lies inside the image: its side parts are the sides' constants.
  const bool filled =
      (!feed->leftConstant ||
       ownFillBorderedRect(image, feed->x, 0, feed->leftEnd, 1, constants,
                           feed->rowStep, static_cast<int>(feed->planeStep))) &&
      (!feed->rightConstant ||
       ownFillBorderedRect(
           image, feed->x + feed->rightBegin, 0,
           feed->columns - feed->rightBegin, 1,
           constants + intptr_t{feed->rightBegin} * feed->pixelBytes,
           feed->rowStep, static_cast<int>(feed->planeStep)));
  return filled;
}

// The ring of the band feed: bands of whole tile rows, or of equal parts
// of them where a tile row would not stay in the cache, as many as span
// consecutive rows can cross. An untiled image is cut as if into tile rows
// of as many rows as stay in the cache.
bool ownOpenBandRing(VekBlurFeed *feed, int span) {
  const VekImage *image = feed->image;
  const int64_t rowBytes = int64_t{feed->rowStep} * ownPlaneCount(image);
  const int64_t cached = std::max<int64_t>(1, kBandBytes / rowBytes);
  feed->tileRows = ownIsTiled(image)
                       ? image->tileInfo->height
                       : static_cast<int>(std::min<int64_t>(cached, INT_MAX));
  const int64_t longest = std::min<int64_t>(cached, feed->tileRows);
  feed->bandsPerTile =
      static_cast<int>((feed->tileRows + longest - 1) / longest);
  feed->bandRows =
      (feed->tileRows + feed->bandsPerTile - 1) / feed->bandsPerTile;
  const int shortest =
      feed->tileRows - (feed->bandsPerTile - 1) * feed->bandRows;
  feed->firstInTile = ownFloorMod(feed->y, feed->tileRows);
  feed->firstPart = feed->firstInTile / feed->bandRows;
  const int64_t bands = int64_t{ownPlaceInBand(feed, feed->rows - 1).band} + 1;
  const int64_t crossed = span / shortest + 2;
  feed->slots = static_cast<int>(std::min(bands, crossed));
  feed->planeStep = intptr_t{feed->rowStep} * feed->bandRows;
  return ownAllocateRing(feed, rowBytes * feed->bandRows, 0);
}

// Each row of a 1-bit block: count bits from bit `from` of one row to bit
// `to` of the other.
void ownMoveBits(char *dst, int to, const char *src, int from, int count) {
  for (int i = 0; i < count; ++i) {
    if (ownTestBit(src, from + i)) {
      ownSetBit(dst, to + i);
    } else {
      ownClearBit(dst, to + i);
    }
  }
}

// How many rows ahead of the rows copied back into the tiles their tile
// rows are asked into the cache for writing: a destination row crosses
// every tile of the band, more short streams than the hardware's prefetch
// follows, so that each copy would otherwise wait for its lines.
constexpr int kSinkPrefetchRows = 4;

// Asks the cache for bytes bytes from at, to be written.
void ownPrefetchForWrite(const char *at, size_t bytes) {
  constexpr size_t kCacheLine = 64;
  for (size_t b = 0; b < bytes; b += kCacheLine) {
    __builtin_prefetch(at + b, 1);
  }
  __builtin_prefetch(at + bytes - 1, 1);
}

// Copies rows j .. j + rows - 1 between the scratch block and the tiles of
// the band held: into the scratch when toScratch, else back to the tiles.
void ownMoveThroughTiles(const VekBlurSink *sink, int j, int rows,
                         bool toScratch) {
  const int tileWidth = sink->image->tileInfo->width;
  const int tileHeight = sink->image->tileInfo->height;
  const int tileRowBytes = sink->tileRowBytes;
  const intptr_t tilePlaneStep = intptr_t{tileRowBytes} * tileHeight;
  for (int t = 0; t < sink->band.count; ++t) {
    const int tileX = (sink->band.first + t) * tileWidth;
    const int from = std::max(sink->x, tileX);
    const int to = static_cast<int>(
        std::min<int64_t>(sink->x + sink->width, int64_t{tileX} + tileWidth));
    for (int k = 0; k < rows; ++k) {
      const int inTile = (sink->y + j + k) % tileHeight;
      for (int p = 0; p < sink->planes; ++p) {
        char *scratch =
            sink->scratch + p * sink->scratchPlaneStep + k * sink->rowStep;
        char *tile = sink->tiles[t] + p * tilePlaneStep +
                     intptr_t{inTile} * tileRowBytes;
        if (sink->pixelBytes == 0) {
          if (toScratch) {
            ownMoveBits(scratch, from - sink->x, tile, from - tileX, to - from);
          } else {
            ownMoveBits(tile, from - tileX, scratch, from - sink->x, to - from);
          }
          continue;
        }
        char *atScratch = scratch + intptr_t{from - sink->x} * sink->pixelBytes;
        char *atTile = tile + intptr_t{from - tileX} * sink->pixelBytes;
        const size_t bytes = static_cast<size_t>(to - from) * sink->pixelBytes;
        if (toScratch) {
          std::memcpy(atScratch, atTile, bytes);
          continue;
        }
        if (inTile + kSinkPrefetchRows < tileHeight) {
          ownPrefetchForWrite(
              atTile + intptr_t{kSinkPrefetchRows} * tileRowBytes, bytes);
        }
        std::memcpy(atTile, atScratch, bytes);
      }
    }
  }
}

// Holds the tiles of the tile row of output row j.
VekBlurFault ownOpenTileBand(VekBlurSink *sink, int j) {
  ownReleaseTileBand(&sink->band);
  const VekTileInfo *tiles = sink->image->tileInfo;
  const int row = (sink->y + j) / tiles->height;
  const int first = sink->x / tiles->width;
  const int last = (sink->x + sink->width - 1) / tiles->width;
  sink->bandEnd = static_cast<int>(
      std::min<int64_t>((int64_t{row} + 1) * tiles->height - sink->y, INT_MAX));
  if (!ownGetTileBand(&sink->band, sink->image, first, last - first + 1, row,
                      VEK_GET_TILE_TO_WRITE, sink->tiles)) {
    return VekBlurFault::kTileUnwritten;
  }
  return VekBlurFault::kNone;
}

intptr_t ownChannelStepOf(const VekImage *image, intptr_t planeStep) {
  return image->dataOrder == VEK_DATA_ORDER_PLANE
             ? planeStep
             : ownBytesPerSample(image->depth);
}

int ownSinkChannel(const VekImage *image) {
  const int coi = ownRoiCoi(image);
  return coi > 0 ? coi - 1 : 0;
}

void ownOpenUntiledSink(VekBlurSink *sink, VekImage *image) {
  const int sampleBytes = ownBytesPerSample(image->depth);
  const int x = ownRoiLeft(image);
  sink->channelStep =
      ownChannelStepOf(image, intptr_t{image->widthStep} * image->height);
  sink->rowStep = image->widthStep;
  sink->bit = sampleBytes == 0 ? x % 8 : 0;
  sink->start = image->imageData + ownSinkChannel(image) * sink->channelStep +
                ownRoiTop(image) * intptr_t{image->widthStep} +
                (sampleBytes == 0 ? x / 8 : intptr_t{x} * sink->pixelStep);
}

bool ownOpenTiledSink(VekBlurSink *sink, VekImage *image, int rowsAtOnce,
                      bool everySample) {
  VekTileGrid grid;
  ownGetTileGrid(image, 1, sink->width, &grid);
  sink->x = grid.firstColumn * grid.tileWidth + grid.inTileX;
  sink->y = grid.firstRow * grid.tileHeight + grid.inTileY;
  sink->pixelBytes = ownPixelBytesOf(image);
  sink->planes = ownPlaneCount(image);
  sink->tileRowBytes = ownTileRowBytes(image);
  sink->prefill = !everySample;
  sink->bandEnd = 0;
  const int64_t rowBytes =
      ownRowBytesWide(image->dataOrder, image->depth, image->dataAlign,
                      image->nChannels, sink->width);
  const int64_t planeBytes = rowBytes * rowsAtOnce;
  const int64_t bytes = planeBytes * sink->planes;
  if (bytes > INT_MAX) return false;
  sink->rowStep = static_cast<intptr_t>(rowBytes);
  sink->scratchPlaneStep = static_cast<intptr_t>(planeBytes);
  sink->scratch = static_cast<char *>(ownMalloc(static_cast<int>(bytes)));
  sink->tiles = static_cast<char **>(
      ownMalloc(static_cast<int>(sizeof(char *) * grid.columns)));
  if (sink->scratch == nullptr || sink->tiles == nullptr) return false;
  sink->channelStep = ownChannelStepOf(image, sink->scratchPlaneStep);
  sink->bit = 0;
  sink->start = sink->scratch + ownSinkChannel(image) * sink->channelStep;
  return true;
}

}  // namespace

void ownFeedBuffer(VekBlurFeed *feed, const VekImage *buffer, int columns,
                   int rows) {
  *feed = VekBlurFeed{};
  feed->kind = VekBlurFeedKind::kBuffer;
  feed->image = buffer;
  feed->columns = columns;
  feed->rows = rows;
  feed->tailFirst = rows;
  feed->pixelBytes = ownPixelBytesOf(buffer);
  feed->rowStep = buffer->widthStep;
  feed->planeStep = intptr_t{buffer->widthStep} * buffer->height;
}

bool ownOpenFeed(VekBlurFeed *feed, const VekImage *image, int x, int y,
                 int columns, int rows, int span, bool copied) {
  *feed = VekBlurFeed{};
  feed->image = image;
  feed->x = x;
  feed->y = y;
  feed->columns = columns;
  feed->rows = rows;
  feed->pixelBytes = ownPixelBytesOf(image);
  const int64_t rowStep =
      ownRowBytesWide(image->dataOrder, image->depth, image->dataAlign,
                      image->nChannels, columns);
  if (rowStep > INT_MAX) return false;
  feed->rowStep = static_cast<int>(rowStep);
  feed->planeStep = feed->rowStep;
  feed->tailFirst = rows;
  if (copied || ownIsTiled(image)) {
    feed->kind = VekBlurFeedKind::kBands;
    return ownOpenBandRing(feed, span);
  }
  feed->kind = VekBlurFeedKind::kImage;
  return ownOpenImageRing(feed, span);
}

VekBlurFault ownHoldFeedTail(VekBlurFeed *feed) {
  const int64_t below = int64_t{feed->image->height} - feed->y;
  const int first = static_cast<int>(std::clamp<int64_t>(below, 0, feed->rows));
  const int rows = feed->rows - first;
  if (rows == 0) return VekBlurFault::kNone;
  const int64_t planeBytes = int64_t{feed->rowStep} * rows;
  const int64_t bytes = planeBytes * ownPlaneCount(feed->image);
  if (bytes > INT_MAX) return VekBlurFault::kNoMemory;
  feed->tail = static_cast<char *>(ownMalloc(static_cast<int>(bytes)));
  if (feed->tail == nullptr) return VekBlurFault::kNoMemory;
  feed->tailPlaneStep = static_cast<intptr_t>(planeBytes);
  feed->tailFirst = first;
  if (feed->pixelBytes == 0) {
    std::memset(feed->tail, 0, static_cast<size_t>(bytes));
  }
  return ownFillBorderedRect(feed->image, feed->x, int64_t{feed->y} + first,
                             feed->columns, rows, feed->tail, feed->rowStep,
                             static_cast<int>(feed->tailPlaneStep))
             ? VekBlurFault::kNone
             : VekBlurFault::kSourceUnread;
}

void ownCloseFeed(VekBlurFeed *feed) {
  if (feed->kind != VekBlurFeedKind::kBuffer) ownFree(feed->store);
  ownFree(feed->tail);
  feed->store = nullptr;
  feed->tail = nullptr;
}

bool ownMakeFeedRow(VekBlurFeed *feed, int r) {
  switch (feed->kind) {
    case VekBlurFeedKind::kImage:
      return ownMakeImageRow(feed, r);
    case VekBlurFeedKind::kBands:
      if (r >= feed->tailFirst) return true;
      if (r > 0 && ownPlaceInBand(feed, r).inBand != 0) return true;
      return ownFetchBand(feed, r);
    default:
      return true;
  }
}

void ownFeedRow(const VekBlurFeed *feed, int r, VekBlurRow *row) {
  switch (feed->kind) {
    case VekBlurFeedKind::kImage:
      ownDescribeImageRow(feed, r, row);
      return;
    case VekBlurFeedKind::kBands: {
      if (r >= feed->tailFirst) {
        row->count = 1;
        row->runs[0] = {
            feed->tail + intptr_t{r - feed->tailFirst} * feed->rowStep,
            feed->tailPlaneStep, 0, feed->columns};
        return;
      }
      const VekBandPlace place = ownPlaceInBand(feed, r);
      row->count = 1;
      row->runs[0] = {
          ownBandSlot(feed, place) + intptr_t{place.inBand} * feed->rowStep,
          feed->planeStep, 0, feed->columns};
      return;
    }
    default:
      row->count = 1;
      row->runs[0] = {feed->image->imageData + intptr_t{r} * feed->rowStep,
                      feed->planeStep, 0, feed->columns};
      return;
  }
}

void ownPrefetchFeedRow(const VekBlurFeed *feed, int r) {
  constexpr int kCacheLine = 64;
  if (feed->kind != VekBlurFeedKind::kImage || r >= feed->rows) return;
  VekBlurRow row;
  ownDescribeImageRow(feed, r, &row);
  for (int k = 0; k < row.count; ++k) {
    const VekBlurRun &run = row.runs[k];
    const intptr_t bytes = intptr_t{run.end - run.begin} * feed->pixelBytes;
    for (intptr_t b = 0; b < bytes; b += kCacheLine) {
      __builtin_prefetch(run.first + b);
    }
  }
}

bool ownOpenSink(VekBlurSink *sink, VekImage *image, int width, int rowsAtOnce,
                 bool everySample) {
  *sink = VekBlurSink{};
  sink->image = image;
  sink->width = width;
  sink->tiled = ownIsTiled(image);
  sink->pixelStep = image->dataOrder == VEK_DATA_ORDER_PLANE
                        ? ownBytesPerSample(image->depth)
                        : ownBytesPerSample(image->depth) * image->nChannels;
  if (!sink->tiled) {
    ownOpenUntiledSink(sink, image);
    return true;
  }
  return ownOpenTiledSink(sink, image, rowsAtOnce, everySample);
}

VekBlurFault ownSinkRows(VekBlurSink *sink, int j, int *rows, char **start) {
  if (!sink->tiled) {
    *start = sink->start + j * sink->rowStep;
    return VekBlurFault::kNone;
  }
  if (j >= sink->bandEnd) {
    const VekBlurFault fault = ownOpenTileBand(sink, j);
    if (fault != VekBlurFault::kNone) return fault;
  }
  *rows = std::min(*rows, sink->bandEnd - j);
  if (sink->prefill) ownMoveThroughTiles(sink, j, *rows, true);
  *start = sink->start;
  return VekBlurFault::kNone;
}

void ownSinkWritten(VekBlurSink *sink, int j, int rows) {
  if (sink->tiled) ownMoveThroughTiles(sink, j, rows, false);
}

void ownCloseSink(VekBlurSink *sink) {
  if (!sink->tiled) return;
  ownReleaseTileBand(&sink->band);
  ownFree(sink->scratch);
  ownFree(sink->tiles);
  sink->scratch = nullptr;
  sink->tiles = nullptr;
}
