// Decimation by rational factors: the argument checks, the sample steps,
// sizes and start positions of both images, and the three ways of feeding
// the kernels: an untiled source, a tiled source sampled at the nearest
// pixel, and a tiled source read in blocks with the reach of the kernel.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "access/owntiles.h"
#include "scale/owndecim.h"
#include "vek.h"

namespace {
constexpr char kReportFile[] = "vekdecim";
constexpr char kFuncName[] = "Decimate";
constexpr char kDriverName[] = "vekDecimate";
constexpr char kSourceCrash[] = "srcImage->tileInfo->callBack crash";
constexpr char kDestinationCrash[] = "dstImage->tileInfo->callBack crash";

// An image's steps in samples (bits for 1-bit images).
struct VekSampleSteps {
  VekSampleSpan channel;
  VekSampleSpan row;
  VekSampleSpan pixel;
};

// Bytes as samples of a depth, and back (1-bit: truncating); 0 for depths
// without kernels.
VekSampleSpan ownBytesToSamples(int depth, int64_t bytes) {
  switch (depth) {
    case VEK_DEPTH_1U:
      return bytes * 8;
    case VEK_DEPTH_8U:
      return bytes;
    case VEK_DEPTH_16U:
      return bytes / 2;
    case VEK_DEPTH_32F:
      return bytes / 4;
    default:
      return 0;
  }
}

int64_t ownSamplesToBytes(int depth, VekSampleSpan samples) {
  switch (depth) {
    case VEK_DEPTH_1U:
      return samples / 8;
    case VEK_DEPTH_8U:
      return samples;
    case VEK_DEPTH_16U:
      return samples * 2;
    case VEK_DEPTH_32F:
      return samples * 4;
    default:
      return 0;
  }
}

// Steps of pixels stored rowBytes bytes per row in planes of `rows` rows.
VekSampleSteps ownStepsOf(const VekImage *image, int64_t rowBytes, int rows) {
  const VekSampleSpan row = ownBytesToSamples(image->depth, rowBytes);
  if (image->dataOrder == VEK_DATA_ORDER_PLANE) return {row * rows, row, 1};
  return {1, row, image->nChannels};
}

VekSampleSteps ownSampleSteps(const VekImage *image) {
  if (ownIsTiled(image)) {
    return ownStepsOf(image, ownTileRowBytes(image), image->tileInfo->height);
  }
  return ownStepsOf(image, image->widthStep, image->height);
}

// The region as decimation sees it: offsets, the first channel, the width
// and height cut to the image and the channels counted with alpha.
struct OwnDecimRoi {
  int xOffset;
  int yOffset;
  int channel;
  int width;
  int height;
  int channels;
};

// Wide: an offset and size near INT_MAX overflow an int.
int ownClip(int offset, int size, int imageSize) {
  return static_cast<int>(std::min<int64_t>(size, int64_t{imageSize} - offset));
}

OwnDecimRoi ownDecimRoi(const VekImage *image) {
  const VekROI *roi = image->roi;
  if (roi == nullptr) {
    return {0, 0, 0, image->width, image->height, image->nChannels};
  }
  return {roi->xOffset,
          roi->yOffset,
          roi->coi != 0 ? roi->coi - 1 : 0,
          ownClip(roi->xOffset, roi->width, image->width),
          ownClip(roi->yOffset, roi->height, image->height),
          roi->coi != 0 ? 1 : image->nChannels};
}

// Sample offset of the region's first sample.
VekSampleSpan ownRoiSampleOffset(const OwnDecimRoi &roi,
                                 const VekSampleSteps &steps) {
  return roi.channel * steps.channel + roi.yOffset * steps.row +
         roi.xOffset * steps.pixel;
}

// What the kernels need beside the source: the destination area (its
// pointer, bit number for 1-bit images, steps and extents), the steps and
// the positions.
struct OwnDecimJob {
  VekDecimChoice kernel;
  int xMargin;
  int yMargin;
  const VekImage *src;
  char *dst;
  VekSampleSpan dstChannelStep;  // 1-bit: the bit number
  VekSampleSpan dstChannelExtent;
  VekSampleSpan dstPixelStep;
  VekSampleSpan dstRowExtent;
  VekSampleSpan dstRowStep;
  VekSampleSpan dstHeightExtent;
  float xStep;
  float yStep;
};

// How a piece driver ended: done, a source tile or block not had, or a
// kernel out of scratch memory (the kernel reported).
enum class OwnPieceResult { kDone, kNoSource, kNoMemory };

OwnPieceResult ownKernelResult(bool kernelDone) {
  return kernelDone ? OwnPieceResult::kDone : OwnPieceResult::kNoMemory;
}

// Runs the kernel on a destination piece that starts `columns` pixels and
// `rows` rows into the job's area and is pieceColumns x pieceRows, its first
// column and row sampled at (x, y) of the source area.
bool ownRunPiece(const OwnDecimJob &job, const char *src,
                 VekSampleSpan srcChannelStep, VekSampleSpan srcPixelStep,
                 VekSampleSpan srcWidthExtent, VekSampleSpan srcRowStep,
                 VekSampleSpan srcHeightExtent, int64_t columns, int64_t rows,
                 int64_t pieceColumns, int64_t pieceRows, double x, double y) {
  char *dst = job.dst;
  VekSampleSpan dstFirst = job.dstChannelStep;
  const int depth = job.src->depth;
  if (depth == VEK_DEPTH_1U) {
    const int64_t bit = job.dstChannelStep + columns;
    dst += bit / 8 + ownSamplesToBytes(depth, rows * job.dstRowStep);
    dstFirst = bit % 8;
  } else {
    dst += ownSamplesToBytes(
        depth, columns * job.dstPixelStep + rows * job.dstRowStep);
  }
  float xStart = static_cast<float>(x);
  float yStart = static_cast<float>(y);
  return job.kernel.kernel(
      *job.kernel.rows, src, dst, dstFirst, job.dstChannelExtent,
      job.dstPixelStep, pieceColumns * job.dstPixelStep, job.dstRowStep,
      pieceRows * job.dstRowStep, srcChannelStep, srcPixelStep, srcWidthExtent,
      srcRowStep, srcHeightExtent, job.xStep, job.yStep, &xStart, &yStart);
}

// The source position of destination pixel `index` of an axis, worked out
// from the call's start for every piece: positions carried from piece to
// piece in float would stray from the ones the pieces are counted by.
double ownPositionAt(double start, float step, int64_t index) {
  return start + static_cast<double>(index) * step;
}

int64_t ownCount(VekSampleSpan extent, VekSampleSpan step) {
  return step > 0 ? extent / step : 0;
}

// The whole pixels a piece's source area may start past the region's
// corner on an axis: all but two of those before its first position (a
// cubic window reads one before its pixel and moves one back at the far
// edge), so that the kernel gets the position as a float below 3, as
// precise far into a large image as near its corner. A first position
// below 3 keeps the corner.
int64_t ownCornerShift(double position) {
  return position >= 3.0 ? static_cast<int64_t>(position) - 2 : 0;
}

// An untiled source: one kernel call; the source extents reach the image's
// right and bottom edges.
OwnPieceResult ownDecimateUntiled(const OwnDecimJob &job, double x, double y) {
  const VekImage *src = job.src;
  const OwnDecimRoi roi = ownDecimRoi(src);
  const VekSampleSteps steps = ownSampleSteps(src);
  const int64_t columns = ownCornerShift(x);
  const int64_t rows = ownCornerShift(y);
  const VekSampleSpan offset =
      ownRoiSampleOffset(roi, steps) + columns * steps.pixel + rows * steps.row;
  const bool bits = src->depth == VEK_DEPTH_1U;
  const bool done = ownRunPiece(
      job, src->imageData + ownSamplesToBytes(src->depth, offset),
      bits ? (roi.xOffset + columns) % 8 : steps.channel, steps.pixel,
      (src->width - roi.xOffset - columns) * steps.pixel, steps.row,
      (src->height - roi.yOffset - rows) * steps.row, 0, 0,
      ownCount(job.dstRowExtent, job.dstPixelStep),
      ownCount(job.dstHeightExtent, job.dstRowStep), x - columns, y - rows);
  return ownKernelResult(done);
}

// The destination area of width x height pixels cut where its sample
// positions pass the source's tiles: the cuts' starts, first tiles, reaches
// and rule as given, their steps and tile sizes the job's.
void ownSourceCuts(const OwnDecimJob &job, int64_t width, int64_t height,
                   VekSampleCuts xCuts, VekSampleCuts yCuts,
                   VekPieceGrid *grid) {
  ownStartPieceGrid(grid, static_cast<int>(width), static_cast<int>(height),
                    VekPieceOrder::kRows);
  xCuts.step = job.xStep;
  yCuts.step = job.yStep;
  xCuts.tile = job.src->tileInfo->width;
  yCuts.tile = job.src->tileInfo->height;
  ownSampleCutsX(grid, xCuts);
  ownSampleCutsY(grid, yCuts);
}

// A tiled source sampled at the nearest pixel: piece by piece where the
// positions pass the source's tiles, each piece reading only its own tile.
OwnPieceResult ownDecimateTiledNN(const OwnDecimJob &job, double x, double y) {
  const VekImage *src = job.src;
  const OwnDecimRoi roi = ownDecimRoi(src);
  const VekSampleSteps steps = ownSampleSteps(src);
  const int tw = src->tileInfo->width;
  const int th = src->tileInfo->height;
  const double x0 = roi.xOffset + x;
  const double y0 = roi.yOffset + y;
  const bool bits = src->depth == VEK_DEPTH_1U;
  const int64_t channelOffset =
      bits ? 0 : ownSamplesToBytes(src->depth, roi.channel * steps.channel);
  VekPieceGrid grid;
  ownSourceCuts(job, ownCount(job.dstRowExtent, job.dstPixelStep),
                ownCount(job.dstHeightExtent, job.dstRowStep),
                {x0, 0.0f, 0.0, 0, static_cast<int>(x0 / tw), true},
                {y0, 0.0f, 0.0, 0, static_cast<int>(y0 / th), true}, &grid);
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    const VekTilePlace tile = ownPieceCell(&grid, &p);
    VekOpenPiece open{};
    if (!ownOpenCellTile(&grid, &p, src, &open))
      return OwnPieceResult::kNoSource;
    const double xs =
        ownPositionAt(x0, job.xStep, p.x) - double{1.0} * tile.column * tw;
    const double ys =
        ownPositionAt(y0, job.yStep, p.y) - double{1.0} * tile.row * th;
    ownRunPiece(job, open.read.header.imageData + channelOffset,
                bits ? 0 : steps.channel, steps.pixel, 0, steps.row, 0, p.x,
                p.y, p.width, p.height, xs, ys);
    ownClosePiece(&open);
  }
  return OwnPieceResult::kDone;
}

// A block of a tiled source: a tile held through the walk, or a buffer
// fetched across tiles; the open piece holds either until it is closed.
struct VekSourceBlock {
  VekOpenPiece open;
  char *data;
  VekSampleSpan channelStep;
  VekSampleSpan pixelStep;
  VekSampleSpan rowStep;
  VekSampleSpan widthExtent;
  VekSampleSpan heightExtent;
};

int64_t ownRoundUp(int64_t value, int unit) {
  return (value + unit - 1) / unit * unit;
}

// The block of width x height pixels from the corner of the piece's source
// tile, cut to the image: the tile itself when it holds the
// block, else a bordered fetch rounded up to whole tiles. 0 when it cannot
// be had.
int ownGetSourceBlock(const VekImage *src, const VekPieceGrid &grid,
                      const VekPiece &piece, VekTilePlace tile, int64_t width,
                      int64_t height, VekSourceBlock *block) {
  const int tw = src->tileInfo->width;
  const int th = src->tileInfo->height;
  const int x = tile.column * tw;
  const int y = tile.row * th;
  const int64_t pixelsLeft = int64_t{src->width} - x;
  const int64_t rowsLeft = int64_t{src->height} - y;
  width = std::min(width, pixelsLeft);
  height = std::min(height, rowsLeft);
  block->open = VekOpenPiece{};
  if (width <= tw && height <= th) {
    const VekSampleSteps steps = ownSampleSteps(src);
    if (!ownOpenCellTile(&grid, &piece, src, &block->open)) return 0;
    block->data = block->open.read.header.imageData;
    block->channelStep = steps.channel;
    block->pixelStep = steps.pixel;
    block->rowStep = steps.row;
    block->widthExtent = std::min<int64_t>(pixelsLeft, tw) * steps.pixel;
    block->heightExtent = std::min<int64_t>(rowsLeft, th) * steps.row;
    return 1;
  }
  const int64_t fetchWidth = ownRoundUp(width, tw);
  const int64_t fetchHeight = ownRoundUp(height, th);
  if (fetchWidth > INT32_MAX || fetchHeight > INT32_MAX) return 0;
  int rowBytes = 0;
  char *buffer = ownGetBorderedRect(src, x, y, static_cast<int>(fetchWidth),
                                    static_cast<int>(fetchHeight), &rowBytes);
  if (buffer == nullptr) return 0;
  const VekSampleSteps steps =
      ownStepsOf(src, rowBytes, static_cast<int>(fetchHeight));
  block->open.buffer = buffer;
  block->data = buffer;
  block->channelStep = steps.channel;
  block->pixelStep = steps.pixel;
  block->rowStep = steps.row;
  block->widthExtent = std::min(pixelsLeft, fetchWidth) * steps.pixel;
  block->heightExtent = std::min(rowsLeft, fetchHeight) * steps.row;
  return 1;
}

void ownReleaseSourceBlock(VekSourceBlock *block) {
  ownClosePiece(&block->open);
  block->data = nullptr;
}

// The first tile of an axis: for linear and cubic the one that holds the
// kernel's reach before the first position. A cubic window within two
// pixels of the image's far edge moves one pixel back, and so does its
// first tap.
int ownFirstTile(double start, int margin, float step, int tile, int size) {
  if (margin <= 0) return static_cast<int>(start / tile);
  int first = static_cast<int>((start - (margin - 1) * step) / tile);
  const int64_t index = static_cast<int64_t>(start);
  if (margin == 2 && index + 2 >= size) {
    first = std::min(first, static_cast<int>((index - 2) / tile));
  }
  return std::max(0, first);
}

// A tiled source for linear, cubic and super-sampling: per destination
// piece, the block from its source tile's corner that the kernel reaches
// into.
OwnPieceResult ownDecimateTiled(const OwnDecimJob &job, double x, double y) {
  const VekImage *src = job.src;
  const OwnDecimRoi roi = ownDecimRoi(src);
  const int tw = src->tileInfo->width;
  const int th = src->tileInfo->height;
  // Cubic reaches two steps past its position.
  const double xReach = job.xMargin == 2 ? 2.0 * job.xStep : 0.0;
  const double yReach = job.yMargin == 2 ? 2.0 * job.yStep : 0.0;
  const double x0 = roi.xOffset + x;
  const double y0 = roi.yOffset + y;
  const int xMargin = std::abs(job.xMargin);
  const int yMargin = std::abs(job.yMargin);
  const bool bits = src->depth == VEK_DEPTH_1U;
  VekPieceGrid grid;
  ownSourceCuts(
      job, ownCount(job.dstRowExtent, job.dstPixelStep),
      ownCount(job.dstHeightExtent, job.dstRowStep),
      {x0, 0.0f, xReach, 0,
       ownFirstTile(x0, job.xMargin, job.xStep, tw, src->width), false},
      {y0, 0.0f, yReach, 0,
       ownFirstTile(y0, job.yMargin, job.yStep, th, src->height), false},
      &grid);
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    const VekTilePlace tile = ownPieceCell(&grid, &p);
    const double xs = std::max(0.0, ownPositionAt(x0, job.xStep, p.x) -
                                        double{1.0} * tile.column * tw);
    const double ys = std::max(
        0.0, ownPositionAt(y0, job.yStep, p.y) - double{1.0} * tile.row * th);
    const int64_t blockWidth = static_cast<int64_t>(
        p.width * static_cast<double>(job.xStep) + xs + xMargin);
    const int64_t blockHeight = static_cast<int64_t>(
        ys + p.height * static_cast<double>(job.yStep) + yMargin);
    VekSourceBlock block;
    if (!ownGetSourceBlock(src, grid, p, tile, blockWidth, blockHeight,
                           &block)) {
      return OwnPieceResult::kNoSource;
    }
    const char *data =
        block.data +
        (bits ? 0
              : ownSamplesToBytes(src->depth, roi.channel * block.channelStep));
    const bool done =
        ownRunPiece(job, data, bits ? 0 : block.channelStep, block.pixelStep,
                    block.widthExtent, block.rowStep, block.heightExtent, p.x,
                    p.y, p.width, p.height, xs, ys);
    ownReleaseSourceBlock(&block);
    if (!done) return OwnPieceResult::kNoMemory;
  }
  return OwnPieceResult::kDone;
}

// A piece driver fills the job's destination area, its first column and
// row sampled at (x, y) of the source region.
using OwnPieceDriver = OwnPieceResult (*)(const OwnDecimJob &job, double x,
                                          double y);

// The effective interpolation: nearest neighbour for sources under 4 pixels,
// for exact factors (but super-sampling) and for regions that shrink to
// nothing; for tiled sources also the margins that a block needs, negative
// for super-sampling.
int ownDecimateMode(const VekImage *src, int xDst, int xSrc, int yDst, int ySrc,
                    int interpolate, bool *xExact, bool *yExact, int *xMargin,
                    int *yMargin) {
  *xExact = xSrc % xDst == 0;
  *yExact = ySrc % yDst == 0;
  *xMargin = 0;
  *yMargin = 0;
  const int w = src->roi != nullptr ? src->roi->width : src->width;
  const int h = src->roi != nullptr ? src->roi->height : src->height;
  int mode = interpolate;
  if (src->width < 4 || src->height < 4 ||
      (interpolate != VEK_INTER_SUPER && *xExact && *yExact) ||
      int64_t{xDst} * w / xSrc <= 0 || int64_t{yDst} * h / ySrc <= 0) {
    mode = VEK_INTER_NN;
  }
  if (!ownIsTiled(src)) return mode;
  if (mode == VEK_INTER_LINEAR || mode == VEK_INTER_CUBIC) {
    const int reach = mode == VEK_INTER_LINEAR ? 1 : 2;
    *xMargin = *xExact ? 0 : reach;
    *yMargin = *yExact ? 0 : reach;
  } else if (mode == VEK_INTER_SUPER) {
    // Wide: factors near INT_MAX overflow the rounded-up ratio in an int.
    *xMargin = static_cast<int>((int64_t{xDst} + xSrc - 1) / xDst);
    *yMargin = static_cast<int>((int64_t{yDst} + ySrc - 1) / yDst);
    if (*xMargin > src->tileInfo->width || *yMargin > src->tileInfo->height) {
      *xMargin = 0;
      *yMargin = 0;
      return VEK_INTER_NN;
    }
    *xMargin = -*xMargin;
    *yMargin = -*yMargin;
  }
  return mode;
}

// Reports a piece driver's fault; 0 for the caller to return.
int ownReportPieceFault(OwnPieceResult result) {
  if (result == OwnPieceResult::kNoSource) {
    VEK_REPORT(VEK_STS_INTERNAL, kDriverName, kSourceCrash);
  }
  return 0;
}

// A tiled destination, piece by piece along its tiles, each piece starting
// at the positions of its first column and row.
int ownDecimateIntoTiles(OwnDecimJob job, OwnPieceDriver drive,
                         const VekImage *dst, VekSampleSpan channelOffset,
                         int64_t width, int64_t height, double x0, double y0) {
  const VekSampleSteps steps = ownSampleSteps(dst);
  const bool bits = dst->depth == VEK_DEPTH_1U;
  VekPieceGrid grid;
  ownImagePieceGrid(dst, static_cast<int>(width), static_cast<int>(height),
                    VekPieceOrder::kRows, &grid);
  const VekPieceWalk walk = {&grid, dst, nullptr, false, {}};
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    job.dstRowExtent = p.width * steps.pixel;
    job.dstHeightExtent = p.height * steps.row;
    VekOpenPiece open{};
    if (!ownOpenWritten(&walk, &p, &open)) {
      VEK_REPORT(VEK_STS_INTERNAL, kDriverName, kDestinationCrash);
      return 0;
    }
    const VekROI &at = open.written.roi;
    const VekSampleSpan inTile =
        at.yOffset * steps.row + at.xOffset * steps.pixel;
    job.dst = open.written.header.imageData +
              ownSamplesToBytes(dst->depth, channelOffset + inTile);
    if (bits) job.dstChannelStep = at.xOffset % 8;
    const OwnPieceResult result = drive(job, ownPositionAt(x0, job.xStep, p.x),
                                        ownPositionAt(y0, job.yStep, p.y));
    // The tile goes back before the fault is reported.
    ownClosePiece(&open);
    if (result != OwnPieceResult::kDone) return ownReportPieceFault(result);
  }
  return 1;
}

int ownDecimate(const VekImage *src, VekImage *dst, int xDst, int xSrc,
                int yDst, int ySrc, int interpolate) {
  bool xExact = false;
  bool yExact = false;
  OwnDecimJob job{};
  const int mode =
      ownDecimateMode(src, xDst, xSrc, yDst, ySrc, interpolate, &xExact,
                      &yExact, &job.xMargin, &job.yMargin);
  job.kernel = ownChooseDecimKernel(src->depth, mode, xExact, yExact);
  job.src = src;
  OwnPieceDriver drive = !ownIsTiled(src)       ? ownDecimateUntiled
                         : mode == VEK_INTER_NN ? ownDecimateTiledNN
                                                : ownDecimateTiled;
  job.xStep = static_cast<float>(static_cast<double>(xSrc) / xDst);
  job.yStep = static_cast<float>(static_cast<double>(ySrc) / yDst);
  double x0 = 0.0;
  double y0 = 0.0;
  if (mode == VEK_INTER_NN) {
    x0 = xExact ? 0.0 : 0.5;
    y0 = yExact ? 0.0 : 0.5;
  }
  const OwnDecimRoi srcRoi = ownDecimRoi(src);
  const OwnDecimRoi dstRoi = ownDecimRoi(dst);
  // Wide: a large factor given as sizes (50000 / 60000) overflows an int.
  const int64_t width = std::max<int64_t>(
      0, std::min<int64_t>(dstRoi.width, int64_t{srcRoi.width} * xDst / xSrc));
  const int64_t height = std::max<int64_t>(
      0,
      std::min<int64_t>(dstRoi.height, int64_t{srcRoi.height} * yDst / ySrc));
  const int channels = std::min(srcRoi.channels, dstRoi.channels);
  // An empty area writes nothing.
  if (width == 0 || height == 0) return 1;
  const VekSampleSteps steps = ownSampleSteps(dst);
  const bool bits = dst->depth == VEK_DEPTH_1U;
  job.dstChannelStep = bits ? dstRoi.xOffset % 8 : steps.channel;
  job.dstChannelExtent = steps.channel * channels;
  job.dstPixelStep = steps.pixel;
  job.dstRowStep = steps.row;
  const VekSampleSpan channelOffset = dstRoi.channel * steps.channel;
  if (ownIsTiled(dst)) {
    return ownDecimateIntoTiles(job, drive, dst, channelOffset, width, height,
                                x0, y0);
  }
  job.dst = dst->imageData +
            ownSamplesToBytes(dst->depth, ownRoiSampleOffset(dstRoi, steps));
  job.dstRowExtent = steps.pixel * width;
  job.dstHeightExtent = steps.row * height;
  const OwnPieceResult result = drive(job, x0, y0);
  if (result != OwnPieceResult::kDone) return ownReportPieceFault(result);
  return 1;
}

// The checks after the headers, each reporting and going on.
void ownCheckDecimateArguments(const VekImage *src, const VekImage *dst,
                               int xDst, int xSrc, int yDst, int ySrc,
                               int interpolate) {
  if (src == dst) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "srcImage == dstImage");
  }
  if (src->depth != dst->depth) {
    VEK_REPORT(VEK_BAD_DEPTH, kFuncName, "srcImage->depth != dstImage->depth");
  }
  const int depth = src->depth;
  if (depth != VEK_DEPTH_1U && depth != VEK_DEPTH_8U &&
      depth != VEK_DEPTH_16U && depth != VEK_DEPTH_32F) {
    VEK_REPORT(VEK_BAD_DEPTH, kFuncName, "depth != 1U, 8U, 16U or 32F");
  }
  if (src->origin != dst->origin) {
    VEK_REPORT(VEK_BAD_ORIGIN, kFuncName,
               "srcImage->origin != dstImage->origin");
  }
  if (src->dataOrder != dst->dataOrder) {
    VEK_REPORT(VEK_BAD_ORDER, kFuncName,
               "srcImage->dataOrder != dstImage->dataOrder");
  }
  const bool srcCoi = ownRoiCoi(src) > 0;
  const bool dstCoi = ownRoiCoi(dst) > 0;
  if (srcCoi && !dstCoi && ownColourChannels(dst) != 1) {
    VEK_REPORT(VEK_BAD_COI, kFuncName,
               "srcImage->roi->coi > 0 && dstImage->roi->coi == 0");
  }
  if (dstCoi && !srcCoi && ownColourChannels(src) != 1) {
    VEK_REPORT(VEK_BAD_COI, kFuncName,
               "dstImage->roi->coi > 0 && srcImage->roi->coi == 0");
  }
  if (!srcCoi && !dstCoi && ownColourChannels(src) != ownColourChannels(dst)) {
    VEK_REPORT(VEK_BAD_CHANNELS, kFuncName,
               "srcImage->nChannels != dstImage->nChannels");
  }
  if (interpolate < VEK_INTER_NN || interpolate > VEK_INTER_SUPER) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "interpolate != VEK_INTER_NN, VEK_INTER_LINEAR, "
               "VEK_INTER_CUBIC or VEK_INTER_SUPER");
  }
  if (xDst <= 0) VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "xDst <= 0");
  if (xSrc <= 0) VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "xSrc <= 0");
  if (yDst <= 0) VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "yDst <= 0");
  if (ySrc <= 0) VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "ySrc <= 0");
  if (xDst > xSrc) VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "xDst > xSrc");
  if (yDst > ySrc) VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "yDst > ySrc");
}

}  // namespace

int vekDecimate(VekImage *srcImage, VekImage *dstImage, int xDst, int xSrc,
                int yDst, int ySrc, int interpolate) {
  if (ownCheckImageHeader(srcImage) != VEK_STS_OK) {
    return VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
  }
  if (ownCheckImageHeader(dstImage) != VEK_STS_OK) {
    return VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
  }
  ownCheckDecimateArguments(srcImage, dstImage, xDst, xSrc, yDst, ySrc,
                            interpolate);
  const int status = ownGetStatus();
  if (status < 0) return status;
  return ownDecimate(srcImage, dstImage, xDst, xSrc, yDst, ySrc, interpolate);
}
