// The bordered rectangle fetch: a fresh buffer holding a rectangle of an
// image, the pixels beyond the image's edges made up by each side's border
// mode, and the in-buffer replication it builds on.
#include "access/ownborder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "access/ownrect.h"

namespace {

constexpr int kTop = 0;
constexpr int kBottom = 1;
constexpr int kLeft = 2;
constexpr int kRight = 3;

// The buffer being filled and how the rectangle lies against the image.
// Buffer columns [0, leftEnd) lie left of the image, [leftEnd, rightBegin)
// over it and [rightBegin, width) right of it; rows likewise with topEnd and
// bottomBegin.
struct BorderedFetch {
  const VekImage *image;
  char *buffer;
  int rowStep;
  int planeStep;
  int pixelBytes;  // 0 for 1-bit images
  int planes;
  int64_t x;  // image position of buffer pixel (0, 0)
  int64_t y;
  int width;
  int height;
  int leftEnd;
  int rightBegin;
  int topEnd;
  int bottomBegin;
};

// Buffer positions along one axis where the image begins and ends, for a
// rectangle of length samples from image position start on an axis of limit
// samples.
void splitAxis(int64_t start, int length, int limit, int *insideBegin,
               int *insideEnd) {
  const int64_t begin = -start;
  const int64_t end = int64_t{limit} - start;
  *insideBegin = static_cast<int>(std::clamp<int64_t>(begin, 0, length));
  *insideEnd = static_cast<int>(std::clamp<int64_t>(end, 0, length));
}

int sideMode(const VekImage *image, int side) {
  return image->borderMode[side] & 3;
}

// A side's constant as a 32-bit pattern of samples of the image's depth;
// float samples take the constant converted to float.
uint32_t constantPattern(const VekImage *image, int side) {
  const int value = image->borderConst[side];
  if (image->depth != VEK_DEPTH_32F)
    return ownWidenPattern(image->depth, value);
  const float sample = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &sample, sizeof bits);
  return bits;
}

char *rowAt(char *buffer, int plane, int row, int rowStep, int planeStep) {
  return buffer + static_cast<intptr_t>(plane) * planeStep +
         static_cast<intptr_t>(row) * rowStep;
}

// The bytes that a run of count bits from bit first on touches, with the
// masks of its bits in the first and the last byte; head alone covers a run
// within one byte.
struct BitSpan {
  int firstByte;
  int lastByte;
  unsigned char head;
  unsigned char tail;
};

BitSpan bitSpan(int first, int count) {
  const int last = first + count - 1;
  BitSpan span{first >> 3, last >> 3,
               static_cast<unsigned char>(0xFF >> (first & 7)),
               static_cast<unsigned char>(0xFF << (7 - (last & 7)))};
  if (span.firstByte == span.lastByte) span.head &= span.tail;
  return span;
}

// Sets count bits of a 1-bit row from bit first on.
void setBitRange(unsigned char *row, int first, int count) {
  if (count <= 0) return;
  const BitSpan span = bitSpan(first, count);
  row[span.firstByte] |= span.head;
  if (span.firstByte == span.lastByte) return;
  std::memset(row + span.firstByte + 1, 0xFF,
              span.lastByte - span.firstByte - 1);
  row[span.lastByte] |= span.tail;
}

// ORs count bits from bit first on of src into the same bits of dst.
void orBitRange(unsigned char *dst, const unsigned char *src, int first,
                int count) {
  if (count <= 0) return;
  const BitSpan span = bitSpan(first, count);
  dst[span.firstByte] |= src[span.firstByte] & span.head;
  if (span.firstByte == span.lastByte) return;
  for (int i = span.firstByte + 1; i < span.lastByte; ++i) dst[i] |= src[i];
  dst[span.lastByte] |= src[span.lastByte] & span.tail;
}

inline unsigned char *bitRow(char *buffer, int row, int rowStep) {
  return reinterpret_cast<unsigned char *>(buffer) +
         static_cast<intptr_t>(row) * rowStep;
}

// Completes a run of count pixels whose first done pixels hold the same
// value by copying ever larger blocks of them.
void spreadBlocks(char *pixel, int done, int count, int pixelBytes) {
  const size_t total = static_cast<size_t>(count) * pixelBytes;
  for (size_t filled = static_cast<size_t>(done) * pixelBytes;
       filled < total;) {
    const size_t chunk = std::min(filled, total - filled);
    std::memcpy(pixel + filled, pixel, chunk);
    filled += chunk;
  }
}

// Copies the pixel at pixel to the next count - 1 pixels: short runs by
// fixed-size moves, the rest by block copies.
using PixelSpread = void (*)(char *pixel, int count, int pixelBytes);

constexpr int kDirectPixels = 16;

template <int N>
void spreadPixel(char *pixel, int count, int) {
  char value[N];
  std::memcpy(value, pixel, N);
  const int direct = std::min(count, kDirectPixels);
  for (int i = 1; i < direct; ++i) {
    std::memcpy(pixel + static_cast<intptr_t>(i) * N, value, N);
  }
  spreadBlocks(pixel, direct, count, N);
}

void spreadPixelAnySize(char *pixel, int count, int pixelBytes) {
  spreadBlocks(pixel, 1, count, pixelBytes);
}

PixelSpread pixelSpreadFor(int pixelBytes) {
  switch (pixelBytes) {
    case 1:
      return spreadPixel<1>;
    case 2:
      return spreadPixel<2>;
    case 3:
      return spreadPixel<3>;
    case 4:
      return spreadPixel<4>;
    case 6:
      return spreadPixel<6>;
    case 8:
      return spreadPixel<8>;
    case 12:
      return spreadPixel<12>;
    case 16:
      return spreadPixel<16>;
    default:
      return spreadPixelAnySize;
  }
}

// Fills buffer columns [column, column + columns) of one row with a
// constant pattern in every plane.
void fillConstantSegment(const BorderedFetch &f, int column, int columns,
                         int row, uint32_t pattern) {
  if (f.pixelBytes == 0) {
    if (pattern != 0) {
      setBitRange(bitRow(f.buffer, row, f.rowStep), column, columns);
    }
    return;
  }
  unsigned char bytes[4];
  std::memcpy(bytes, &pattern, sizeof bytes);
  const size_t count = static_cast<size_t>(columns) * f.pixelBytes;
  for (int p = 0; p < f.planes; ++p) {
    char *start = rowAt(f.buffer, p, row, f.rowStep, f.planeStep) +
                  static_cast<intptr_t>(column) * f.pixelBytes;
    // Pixels start at whole samples and a sample's bytes repeat every 1, 2
    // or 4 bytes of the pattern.
    for (size_t i = 0; i < count; ++i) {
      start[i] = static_cast<char>(bytes[i & 3]);
    }
  }
}

// Fills whole buffer rows, padding included, with a 32-bit pattern in every
// plane.
void fillRows(const BorderedFetch &f, int row, int rows, uint32_t pattern) {
  const size_t words = static_cast<size_t>(rows) * f.rowStep / 4;
  for (int p = 0; p < f.planes; ++p) {
    auto *start = reinterpret_cast<uint32_t *>(
        rowAt(f.buffer, p, row, f.rowStep, f.planeStep));
    std::fill_n(start, words, pattern);
  }
}

// The image column and row of a buffer column and row that lie over the
// image.
int insideColumn(const BorderedFetch &f, int column) {
  return static_cast<int>(f.x + column);
}

int insideRow(const BorderedFetch &f, int row) {
  return static_cast<int>(f.y + row);
}

// Reads image columns x0..x1 and rows y0..y1 to buffer position (column,
// row); false when the image could not be read.
bool readRun(const BorderedFetch &f, int x0, int y0, int x1, int y1, int column,
             int row) {
  return ownReadRect(f.image, x0, y0, x1, y1, f.buffer, column, row, f.rowStep,
                     f.planeStep, f.pixelBytes, f.planes) == 0;
}

// Image coordinates first..last (last < first when mirrored) that length
// consecutive coordinates take under a reflect or wrap mode.
struct AxisRun {
  int first;
  int last;
  int length;
};

// The longest run, at most limit long, that starts at coordinate c on an
// axis of n pixels and moves through the image in one direction. Inside the
// image every coordinate maps to itself.
AxisRun mappedRun(int64_t c, int n, int mode, int limit) {
  const VekBorderPlace place = ownMapBorderCoordinate(c, n, mode);
  const int first = place.coordinate;
  if (place.direction > 0) {
    const int length = std::min(limit, n - first);
    return {first, first + length - 1, length};
  }
  const int length = std::min(limit, first + 1);
  return {first, first - length + 1, length};
}

// The number of positions after which a reflect or wrap mode maps an axis of
// n pixels to the same image coordinates again.
int64_t mappedPeriod(int n, int mode) {
  return mode == VEK_BORDER_WRAP ? n : 2 * int64_t{n};
}

// Completes buffer columns column + period .. column + columns - 1 of rows
// row .. row + rows - 1 from the columns one period to their left.
void repeatColumns(const BorderedFetch &f, int column, int columns, int period,
                   int row, int rows) {
  for (int p = 0; p < f.planes; ++p) {
    for (int r = row; r < row + rows; ++r) {
      char *start = rowAt(f.buffer, p, r, f.rowStep, f.planeStep);
      if (f.pixelBytes != 0) {
        spreadBlocks(start + static_cast<intptr_t>(column) * f.pixelBytes,
                     period, columns, f.pixelBytes);
        continue;
      }
      for (int c = column + period; c < column + columns; ++c) {
        if (ownTestBit(start, c - period)) ownSetBit(start, c);
      }
    }
  }
}

// Completes buffer rows row + period .. row + rows - 1 over columns column ..
// column + columns - 1 from the rows one period above them.
void repeatRows(const BorderedFetch &f, int column, int columns, int row,
                int rows, int period) {
  for (int p = 0; p < f.planes; ++p) {
    for (int r = row + period; r < row + rows; ++r) {
      char *to = rowAt(f.buffer, p, r, f.rowStep, f.planeStep);
      const char *from = rowAt(f.buffer, p, r - period, f.rowStep, f.planeStep);
      if (f.pixelBytes == 0) {
        orBitRange(reinterpret_cast<unsigned char *>(to),
                   reinterpret_cast<const unsigned char *>(from), column,
                   columns);
        continue;
      }
      const intptr_t offset = static_cast<intptr_t>(column) * f.pixelBytes;
      std::memcpy(to + offset, from + offset,
                  static_cast<size_t>(columns) * f.pixelBytes);
    }
  }
}

// Fills the buffer block of columns x rows at (column, row) with both of its
// image coordinates mapped by a reflect or wrap mode: the first period of
// each axis read one run of image pixels at a time, the rest repeated from
// it, so that a block far larger than the image costs reads for one period.
bool readMapped(const BorderedFetch &f, int column, int columns, int row,
                int rows, int mode) {
  const int readColumns = static_cast<int>(
      std::min<int64_t>(columns, mappedPeriod(f.image->width, mode)));
  const int readRows = static_cast<int>(
      std::min<int64_t>(rows, mappedPeriod(f.image->height, mode)));
  for (int r = 0; r < readRows;) {
    const AxisRun ys =
        mappedRun(f.y + row + r, f.image->height, mode, readRows - r);
    for (int c = 0; c < readColumns;) {
      const AxisRun xs =
          mappedRun(f.x + column + c, f.image->width, mode, readColumns - c);
      if (!readRun(f, xs.first, ys.first, xs.last, ys.last, column + c,
                   row + r)) {
        return false;
      }
      c += xs.length;
    }
    r += ys.length;
  }
  repeatColumns(f, column, columns, readColumns, row, readRows);
  repeatRows(f, column, columns, row, rows, readRows);
  return true;
}

// Builds the first row of a band from image row edgeRow, the parts beyond
// the left and right edges repeating its end pixels, and copies it down the
// band.
bool replicateEdgeRow(const BorderedFetch &f, int edgeRow, int row, int rows) {
  const int lastColumn = f.image->width - 1;
  if (f.leftEnd > 0) {
    if (!readRun(f, 0, edgeRow, 0, edgeRow, 0, row)) return false;
    ownReplicateColumn(f.buffer, 0, row, f.leftEnd, 1, f.rowStep, f.planeStep,
                       f.pixelBytes, f.planes);
  }
  if (f.rightBegin > f.leftEnd &&
      !readRun(f, insideColumn(f, f.leftEnd), edgeRow,
               insideColumn(f, f.rightBegin - 1), edgeRow, f.leftEnd, row)) {
    return false;
  }
  if (f.width > f.rightBegin) {
    if (!readRun(f, lastColumn, edgeRow, lastColumn, edgeRow, f.rightBegin,
                 row)) {
      return false;
    }
    ownReplicateColumn(f.buffer, f.rightBegin, row, f.width - f.rightBegin, 1,
                       f.rowStep, f.planeStep, f.pixelBytes, f.planes);
  }
  ownReplicateRow(f.buffer, 0, row, f.width, rows, f.rowStep, f.planeStep,
                  f.pixelBytes, f.planes);
  return true;
}

// Rows above or below the image: the side's mode rules their whole width,
// corners included.
bool fillOuterBand(const BorderedFetch &f, int side, int row, int rows) {
  if (rows == 0) return true;
  const int mode = sideMode(f.image, side);
  if (mode == VEK_BORDER_CONSTANT) {
    fillRows(f, row, rows, constantPattern(f.image, side));
    return true;
  }
  if (mode == VEK_BORDER_REPLICATE) {
    return replicateEdgeRow(f, side == kTop ? 0 : f.image->height - 1, row,
                            rows);
  }
  return readMapped(f, 0, f.width, row, rows, mode);
}

// Columns left or right of the image in the rows that lie inside it.
bool fillSidePart(const BorderedFetch &f, int side, int column, int columns) {
  if (columns == 0) return true;
  const int row = f.topEnd;
  const int rows = f.bottomBegin - f.topEnd;
  const int mode = sideMode(f.image, side);
  if (mode == VEK_BORDER_CONSTANT) {
    fillConstantSegment(f, column, columns, row,
                        constantPattern(f.image, side));
    ownReplicateRow(f.buffer, column, row, columns, rows, f.rowStep,
                    f.planeStep, f.pixelBytes, f.planes);
    return true;
  }
  if (mode == VEK_BORDER_REPLICATE) {
    const int edge = side == kLeft ? 0 : f.image->width - 1;
    if (!readRun(f, edge, insideRow(f, row), edge,
                 insideRow(f, f.bottomBegin - 1), column, row)) {
      return false;
    }
    ownReplicateColumn(f.buffer, column, row, columns, rows, f.rowStep,
                       f.planeStep, f.pixelBytes, f.planes);
    return true;
  }
  // The rows lie inside the image, so the mode maps them to themselves.
  return readMapped(f, column, columns, row, rows, mode);
}

// The rows of the rectangle that lie inside the image.
bool fillMiddleBand(const BorderedFetch &f) {
  if (f.bottomBegin == f.topEnd) return true;
  if (!fillSidePart(f, kLeft, 0, f.leftEnd)) return false;
  if (f.rightBegin > f.leftEnd &&
      !readRun(f, insideColumn(f, f.leftEnd), insideRow(f, f.topEnd),
               insideColumn(f, f.rightBegin - 1),
               insideRow(f, f.bottomBegin - 1), f.leftEnd, f.topEnd)) {
    return false;
  }
  return fillSidePart(f, kRight, f.rightBegin, f.width - f.rightBegin);
}

// Headers whose pixels the fetch cannot lay out give no buffer.
bool isFetchable(const VekImage *image) {
  return ownCheckPixelFormat(image) == VEK_STS_OK &&
         ownIsValidOrder(image->dataOrder) && ownIsValidAlign(image->dataAlign);
}

}  // namespace

bool ownFillBorderedRect(const VekImage *image, int64_t x, int64_t y, int width,
                         int height, char *buffer, int rowStep, int planeStep) {
  BorderedFetch f;
  f.image = image;
  f.buffer = buffer;
  f.rowStep = rowStep;
  f.planeStep = planeStep;
  const int sampleBytes = ownBytesPerSample(image->depth);
  f.pixelBytes = image->dataOrder == VEK_DATA_ORDER_PLANE
                     ? sampleBytes
                     : sampleBytes * image->nChannels;
  f.planes = ownPlaneCount(image);
  f.x = x;
  f.y = y;
  f.width = width;
  f.height = height;
  splitAxis(x, width, image->width, &f.leftEnd, &f.rightBegin);
  splitAxis(y, height, image->height, &f.topEnd, &f.bottomBegin);
  return fillOuterBand(f, kTop, 0, f.topEnd) && fillMiddleBand(f) &&
         fillOuterBand(f, kBottom, f.bottomBegin, height - f.bottomBegin);
}

char *ownGetBorderedRect(const VekImage *image, int x, int y, int width,
                         int height, int *rowStep) {
  if (image == nullptr || !isFetchable(image) || width <= 0 || height <= 0) {
    return nullptr;
  }
  const int64_t step =
      ownRowBytesWide(image->dataOrder, image->depth, image->dataAlign,
                      image->nChannels, width);
  const int64_t size =
      ownDataSizeWide(image->dataOrder, step, height, image->nChannels);
  if (size > INT_MAX) return nullptr;
  *rowStep = static_cast<int>(step);
  auto *buffer = static_cast<char *>(ownMalloc(static_cast<int>(size)));
  if (buffer == nullptr) return nullptr;
  if (image->depth == VEK_DEPTH_1U) std::memset(buffer, 0, size);
  if (!ownFillBorderedRect(image, x, y, width, height, buffer,
                           static_cast<int>(step),
                           static_cast<int>(step * height))) {
    ownFree(buffer);
    return nullptr;
  }
  return buffer;
}

VekBorderPlace ownMapBorderCoordinate(int64_t c, int n, int mode) {
  switch (mode & 3) {
    case VEK_BORDER_REPLICATE:
      return {c < 0 ? 0 : static_cast<int>(std::min<int64_t>(c, n - 1)), 0};
    case VEK_BORDER_REFLECT: {
      const int64_t period = 2 * int64_t{n};
      const int64_t m = (c % period + period) % period;
      if (m < n) return {static_cast<int>(m), 1};
      return {static_cast<int>(period - 1 - m), -1};
    }
    case VEK_BORDER_WRAP:
      return {static_cast<int>((c % n + n) % n), 1};
    default:
      return {-1, 0};
  }
}

void ownReplicatePixel(char *buffer, int column, int row, int columns, int rows,
                       int rowStep, int planeStep, int pixelBytes, int planes) {
  if (pixelBytes == 0) {
    if (!ownTestBit(bitRow(buffer, row, rowStep), column)) return;
    for (int r = 0; r < rows; ++r) {
      setBitRange(bitRow(buffer, row + r, rowStep), column, columns);
    }
    return;
  }
  ownReplicateColumn(buffer, column, row, columns, 1, rowStep, planeStep,
                     pixelBytes, planes);
  ownReplicateRow(buffer, column, row, columns, rows, rowStep, planeStep,
                  pixelBytes, planes);
}

void ownReplicateColumn(char *buffer, int column, int row, int columns,
                        int rows, int rowStep, int planeStep, int pixelBytes,
                        int planes) {
  if (pixelBytes == 0) {
    for (int r = 0; r < rows; ++r) {
      unsigned char *bits = bitRow(buffer, row + r, rowStep);
      if (ownTestBit(bits, column)) setBitRange(bits, column + 1, columns - 1);
    }
    return;
  }
  if (columns <= 1) return;
  const PixelSpread spread = pixelSpreadFor(pixelBytes);
  for (int p = 0; p < planes; ++p) {
    for (int r = 0; r < rows; ++r) {
      spread(rowAt(buffer, p, row + r, rowStep, planeStep) +
                 static_cast<intptr_t>(column) * pixelBytes,
             columns, pixelBytes);
    }
  }
}

void ownReplicateRow(char *buffer, int column, int row, int columns, int rows,
                     int rowStep, int planeStep, int pixelBytes, int planes) {
  if (pixelBytes == 0) {
    const unsigned char *source = bitRow(buffer, row, rowStep);
    for (int r = 1; r < rows; ++r) {
      orBitRange(bitRow(buffer, row + r, rowStep), source, column, columns);
    }
    return;
  }
  const size_t bytes = static_cast<size_t>(std::max(columns, 0)) * pixelBytes;
  for (int p = 0; p < planes; ++p) {
    const char *source = rowAt(buffer, p, row, rowStep, planeStep) +
                         static_cast<intptr_t>(column) * pixelBytes;
    for (int r = 1; r < rows; ++r) {
      std::memcpy(rowAt(buffer, p, row + r, rowStep, planeStep) +
                      static_cast<intptr_t>(column) * pixelBytes,
                  source, bytes);
    }
  }
}
