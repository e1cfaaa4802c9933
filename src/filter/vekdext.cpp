// Blur and decimate in one pass: argument checks, the destination size, the
// row and column tables, the box, and the three ways of running the kernels:
// untiled, tiled destination (tile by tile) and tiled source (in blocks).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "access/owntiles.h"
#include "filter/owndext.h"
#include "vek.h"

namespace {
constexpr char kReportFile[] = "vekdext";
constexpr char kFuncName[] = "vekDecimateBlur";
constexpr char kAllocationFailure[] = "Allocation failure";

int ownNearest(double value) {
  return static_cast<int>(std::floor(value + 0.5));
}

// The tables of source positions for the whole destination, and the ways'
// common values.
struct VekDextTables {
  int *cols;  // the destination width rounded up to 8, plus 8 entries
  int *rows;
  float *colWeights;  // linear and cubic
  float *rowWeights;
  uint8_t *colWeights8;  // 8-bit linear
  uint8_t *rowWeights8;
};

void ownFreeTables(VekDextTables *t) {
  ownFree(t->cols);
  ownFree(t->rows);
  ownFree(t->colWeights);
  ownFree(t->rowWeights);
  ownFree(t->colWeights8);
  ownFree(t->rowWeights8);
}

// The 8-bit weight of a fraction, at most 255: the fraction of 2^32 - 1
// rounded, plus 0x7FFFFF, over 2^24.
uint8_t ownWeight8(double fraction) {
  // The fraction is not negative, so truncation is its floor: one
  // conversion, where x87 arithmetic (32-bit x86) switches rounding modes
  // for each.
  const auto scaled = static_cast<uint64_t>(fraction * 4294967295.0 + 0.5);
  return static_cast<uint8_t>(
      std::min<uint64_t>((scaled + 0x7FFFFF) >> 24, 255));
}

// Source positions of count destination pixels a step apart, each limited
// to last: nearest neighbour rounds positions accumulated from 0.5; linear
// and cubic keep the integer part and the fraction left over.
void ownFillPositions(int count, double step, int last, int interpolate,
                      int *index, float *weight, uint8_t *weight8) {
  double position = interpolate == VEK_INTER_NN ? 0.5 : 0.0;
  for (int i = 0; i < count; ++i, position += step) {
    const double at = position + VEK_FLOOR_TOLERANCE;
    index[i] = std::min(static_cast<int>(at), last);
    if (weight != nullptr)
      weight[i] = static_cast<float>(at - static_cast<int>(at));
    if (weight8 != nullptr) weight8[i] = ownWeight8(at - static_cast<int>(at));
  }
}

bool ownMakeTables(int nx, int ny, double tx, double ty, int W, int H,
                   int interpolate, bool weights8, VekDextTables *t) {
  const int colCount = (nx + 7) / 8 * 8 + 8;
  t->cols = static_cast<int *>(ownMallocWords(colCount));
  t->rows = static_cast<int *>(ownMallocWords(ny));
  if (t->cols == nullptr || t->rows == nullptr) return false;
  if (interpolate != VEK_INTER_NN) {
    if (weights8) {
      t->colWeights8 = static_cast<uint8_t *>(ownMalloc(colCount));
      t->rowWeights8 = static_cast<uint8_t *>(ownMalloc(ny));
      if (t->colWeights8 == nullptr || t->rowWeights8 == nullptr) return false;
    } else {
      t->colWeights = static_cast<float *>(ownMallocWords(colCount));
      t->rowWeights = static_cast<float *>(ownMallocWords(ny));
      if (t->colWeights == nullptr || t->rowWeights == nullptr) return false;
    }
  }
  ownFillPositions(nx, tx, W - 1, interpolate, t->cols, t->colWeights,
                   t->colWeights8);
  ownFillPositions(ny, ty, H - 1, interpolate, t->rows, t->rowWeights,
                   t->rowWeights8);
  for (int i = nx; i < colCount; ++i) t->cols[i] = t->cols[nx - 1];
  return true;
}

// The 8-bit reciprocal as a multiplier m of 128 .. 256 and a shift k, so
// that sum x inv is about (sum x m) >> (k + 8). m is computed wide: the
// rounding carry of a normalised value of 0xFF800000 or more makes it 256.
void ownFixedPoint(float inv, uint32_t *m, int *k) {
  if (inv == 1.0f) {
    *m = 256;
    *k = 0;
    return;
  }
  auto a =
      static_cast<uint32_t>(std::floor(static_cast<double>(inv) * 4294967296.0 +
                                       VEK_FLOOR_TOLERANCE - 0.5 + 0.5));
  int shift = 0;
  while ((a & 0x80000000u) == 0 && shift < 24) {
    if ((a & 0x40000000u) != 0) {
      a <<= 1;
      shift += 1;
      break;
    }
    a <<= 2;
    shift += 2;
  }
  *m = static_cast<uint32_t>((uint64_t{a} + 0x800000) >> 24);
  *k = shift;
}

int ownFirstChannel(const VekImage *image) {
  const int coi = ownRoiCoi(image);
  return coi > 0 ? coi - 1 : 0;
}

// A region's size cut at the image's right and bottom edges.
void ownCutRoi(const VekImage *image, int *width, int *height) {
  *width = image->width;
  *height = image->height;
  if (image->roi != nullptr) {
    *width = std::min(image->roi->width, image->width - image->roi->xOffset);
    *height = std::min(image->roi->height, image->height - image->roi->yOffset);
  }
}

intptr_t ownChannelStep(const VekImage *image, intptr_t planeSize) {
  if (image->dataOrder == VEK_DATA_ORDER_PLANE) return planeSize;
  return ownBytesPerSample(image->depth);
}

int ownPixelStep(const VekImage *image) {
  const int bytes = ownBytesPerSample(image->depth);
  return image->dataOrder == VEK_DATA_ORDER_PLANE ? bytes
                                                  : bytes * image->nChannels;
}

// The source as the kernels read it: sample (x0, y0) of the first processed
// channel of a store of rows rowStep apart and planes planeSize apart, whose
// pixels cover [x0, x0 + width) x [y0, y0 + height) of source positions.
void ownSetSource(VekDecimateBlurState *s, const VekImage *image, char *store,
                  int rowStep, int planeRows, int x0, int y0, int width,
                  int height) {
  const intptr_t planeSize = intptr_t{rowStep} * planeRows;
  s->srcRowStep = rowStep;
  s->srcPlaneStep = image->dataOrder == VEK_DATA_ORDER_PLANE ? planeSize : 0;
  s->srcPixelStep = ownPixelStep(image);
  s->src = store + s->srcFirstChannel * ownChannelStep(image, planeSize);
  s->validX0 = x0;
  s->validY0 = y0;
  s->validX1 = x0 + width;
  s->validY1 = y0 + height;
}

// Where the block's destination pixels lie in a view of them.
void ownSetTarget(VekDecimateBlurState *s, const VekImage *view) {
  const VekROI *roi = view->roi;
  const intptr_t planeSize = intptr_t{view->widthStep} * view->height;
  s->dstPixelStep = ownPixelStep(view);
  s->dstChannelStep = ownChannelStep(view, planeSize);
  s->dstRowStep = view->widthStep;
  const bool bits = view->depth == VEK_DEPTH_1U;
  s->dstBit = bits ? roi->xOffset % 8 : 0;
  s->dst =
      view->imageData + roi->yOffset * intptr_t{view->widthStep} +
      (bits ? roi->xOffset / 8 : intptr_t{roi->xOffset} * s->dstPixelStep) +
      s->dstFirstChannel * s->dstChannelStep;
}

struct VekDextJob {
  VekImage *src;
  VekImage *dst;
  VekDecimateBlurState *state;
  const VekDextTables *tables;
  VekDecimateBlurKernel kernel;
  int sx;
  int sy;
};

void ownSliceTables(const VekDextJob &job, const VekPiece &p) {
  VekDecimateBlurState *s = job.state;
  const VekDextTables *t = job.tables;
  s->width = p.width;
  s->height = p.height;
  s->cols = t->cols + p.x;
  s->rows = t->rows + p.y;
  s->colWeights = t->colWeights ? t->colWeights + p.x : nullptr;
  s->rowWeights = t->rowWeights ? t->rowWeights + p.y : nullptr;
  s->colWeights8 = t->colWeights8 ? t->colWeights8 + p.x : nullptr;
  s->rowWeights8 = t->rowWeights8 ? t->rowWeights8 + p.y : nullptr;
}

// Fetches, with the source's border settings, every source pixel that the
// block's boxes read; false when it cannot be had.
bool ownFetchBlockSource(const VekDextJob &job) {
  VekDecimateBlurState *s = job.state;
  const int x0 = s->cols[0] - ownReachBefore(s->interpolate) - s->xMaskSize / 2;
  const int y0 = s->rows[0] - ownReachBefore(s->interpolate) - s->yMaskSize / 2;
  const int64_t width = int64_t{s->cols[s->width - 1]} - x0 +
                        ownReachAfter(s->interpolate) - s->xMaskSize / 2 +
                        s->xMaskSize;
  const int64_t height = int64_t{s->rows[s->height - 1]} - y0 +
                         ownReachAfter(s->interpolate) - s->yMaskSize / 2 +
                         s->yMaskSize;
  if (width > INT_MAX || height > INT_MAX) return false;
  int rowStep = 0;
  s->buffer = ownGetBorderedRect(job.src, job.sx + x0, job.sy + y0,
                                 static_cast<int>(width),
                                 static_cast<int>(height), &rowStep);
  if (s->buffer == nullptr) return false;
  ownSetSource(s, job.src, s->buffer, rowStep, static_cast<int>(height), x0, y0,
               static_cast<int>(width), static_cast<int>(height));
  return true;
}

// A block of a tiled way: its source fetched, its destination opened (the
// tile got for writing when tiled), the kernel run. 0, or the status of the
// fault: VEK_STS_ERROR when the tile could not be had, VEK_STS_NO_MEM when
// memory or the source could not be had.
int ownRunFetchedBlock(const VekDextJob &job, const VekPieceWalk &walk,
                       const VekPiece &p) {
  ownSliceTables(job, p);
  VekOpenPiece open{};
  int fault = 0;
  if (!ownFetchBlockSource(job)) {
    fault = VEK_STS_NO_MEM;
  } else if (!ownOpenWritten(&walk, &p, &open)) {
    fault = VEK_STS_ERROR;
  } else {
    ownSetTarget(job.state, &open.written.header);
    if (!job.kernel(*job.state)) fault = VEK_STS_NO_MEM;
  }
  ownClosePiece(&open);
  ownFree(job.state->buffer);
  job.state->buffer = nullptr;
  return fault;
}

void ownReportFault(int fault) {
  if (fault == VEK_STS_ERROR) {
    VEK_REPORT(VEK_STS_ERROR, kFuncName, "Error get tile to write");
  } else if (fault != 0) {
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
  }
}

// Destination tiled: tile by tile, tile columns outer.
void ownRunTiledDestination(const VekDextJob &job, int nx, int ny) {
  VekPieceGrid grid;
  ownImagePieceGrid(job.dst, nx, ny, VekPieceOrder::kColumns, &grid);
  const VekPieceWalk walk = {&grid, job.dst, nullptr, false, {}};
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    const int fault = ownRunFetchedBlock(job, walk, p);
    if (fault != 0) {
      ownReportFault(fault);
      return;
    }
  }
}

// Source pixels along one axis per block of the tiled-source way: a
// block's fetch then stays near 512 x 512 pixels plus the boxes' reach,
// bounded whatever the image's size, while the reach fetched again around
// each block stays small beside it.
constexpr int kSourceBlock = 512;

// Blocks along one axis of the tiled-source way: 1 up to one source block,
// 2 up to two, else one per source block; 2 when that leaves blocks of at
// most 16 destination pixels, 1 below 16 of them.
int ownBlockCount(int sourceSize, int destinationSize) {
  int count = sourceSize <= kSourceBlock       ? 1
              : sourceSize <= 2 * kSourceBlock ? 2
                                               : sourceSize / kSourceBlock;
  if (destinationSize / count <= 16) count = 2;
  if (destinationSize < 16) count = 1;
  return count;
}

// Source tiled, destination untiled: the destination divided into blocks,
// the last of each row and column taking the remainder.
void ownRunTiledSource(const VekDextJob &job, int W, int H, int nx, int ny) {
  VekPieceGrid grid;
  ownStartPieceGrid(&grid, nx, ny, VekPieceOrder::kRows);
  ownDividePieceGrid(&grid, ownBlockCount(W, nx), ownBlockCount(H, ny));
  const VekPieceWalk walk = {&grid, job.dst, nullptr, false, {}};
  VekPiece p{};
  while (ownNextPiece(&grid, &p)) {
    const int fault = ownRunFetchedBlock(job, walk, p);
    if (fault != 0) {
      ownReportFault(fault);
      return;
    }
  }
}

// Neither image tiled: the whole destination at once, read straight from
// the source, box pixels outside the image counting as 0.
void ownRunUntiled(const VekDextJob &job, int nx, int ny) {
  VekDecimateBlurState *s = job.state;
  const VekPiece p = {0, 0, nx, ny, 0};
  ownSliceTables(job, p);
  ownSetSource(s, job.src, job.src->imageData, job.src->widthStep,
               job.src->height, -job.sx, -job.sy, job.src->width,
               job.src->height);
  VekPieceView view;
  ownViewPieceRegion(job.dst, ownRoiCoi(job.dst), &p, &view);
  ownSetTarget(s, &view.header);
  if (!job.kernel(*s)) ownReportFault(VEK_STS_NO_MEM);
}

// Box sides limited to half the source (1 below 2 pixels); for 8-bit
// nearest neighbour and linear, an area above 32766 or a height above 181
// lowers each side above 181 to 181.
void ownLimitBox(int W, int H, int depth, int interpolate, int *xMask,
                 int *yMask) {
  *xMask = std::min(*xMask, W < 2 ? 1 : W / 2);
  *yMask = std::min(*yMask, H < 2 ? 1 : H / 2);
  if (depth == VEK_DEPTH_8U && interpolate != VEK_INTER_CUBIC &&
      (int64_t{*xMask} * *yMask > 32766 || *yMask > 181)) {
    *xMask = std::min(*xMask, 181);
    *yMask = std::min(*yMask, 181);
  }
}

// The destination size along one axis: the source size over the ratio,
// rounded, within 1 .. the destination region's size; *raised tells that it
// had to be raised to 1.
int ownDestinationSize(int sourceSize, double ratio, int limit, bool *raised) {
  int size = ownNearest(sourceSize / ratio + VEK_FLOOR_TOLERANCE - 0.5);
  size = std::min(size, limit);
  *raised = size < 1;
  return std::max(size, 1);
}

void ownRunWays(const VekDextJob &job, int W, int H, int nx, int ny) {
  if (ownIsTiled(job.dst)) {
    ownRunTiledDestination(job, nx, ny);
  } else if (ownIsTiled(job.src)) {
    ownRunTiledSource(job, W, H, nx, ny);
  } else {
    ownRunUntiled(job, nx, ny);
  }
}

// The driver: called once every check has passed.
void ownDecimateBlur(VekImage *src, VekImage *dst, double rx, double ry,
                     double tx, double ty, int interpolate, int xMaskSize,
                     int yMaskSize) {
  auto *s = static_cast<VekDecimateBlurState *>(
      ownMalloc(static_cast<int>(sizeof(VekDecimateBlurState))));
  if (s == nullptr) {
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return;
  }
  *s = {};
  s->depth = src->depth;
  s->srcOrder = src->dataOrder;
  s->srcChannels = src->nChannels;
  s->dstChannels = dst->nChannels;
  s->srcFirstChannel = ownFirstChannel(src);
  s->dstFirstChannel = ownFirstChannel(dst);
  s->channels = std::min(ownProcessedChannels(src), ownProcessedChannels(dst));
  int W = 0;
  int H = 0;
  int Wd = 0;
  int Hd = 0;
  ownCutRoi(src, &W, &H);
  ownCutRoi(dst, &Wd, &Hd);
  bool raisedX = false;
  bool raisedY = false;
  const int nx = ownDestinationSize(W, rx, Wd, &raisedX);
  const int ny = ownDestinationSize(H, ry, Hd, &raisedY);
  if (raisedY || ny < 5 || nx <= 4) interpolate = VEK_INTER_NN;
  s->interpolate = interpolate;
  const bool weights8 =
      s->depth == VEK_DEPTH_8U && interpolate == VEK_INTER_LINEAR;
  VekDextTables tables{};
  if (!ownMakeTables(nx, ny, tx, ty, W, H, interpolate, weights8, &tables)) {
    ownFreeTables(&tables);
    ownFree(s);
    VEK_REPORT(VEK_STS_NO_MEM, kFuncName, kAllocationFailure);
    return;
  }
  ownLimitBox(W, H, s->depth, interpolate, &xMaskSize, &yMaskSize);
  s->xMaskSize = xMaskSize;
  s->yMaskSize = yMaskSize;
  s->inv =
      static_cast<float>(1.0 / (static_cast<double>(xMaskSize) * yMaskSize));
  if (s->depth == VEK_DEPTH_8U) ownFixedPoint(s->inv, &s->m, &s->k);
  s->smallBox = int64_t{xMaskSize} * yMaskSize <= 127 && xMaskSize <= 11 &&
                yMaskSize <= 11;
  const VekDextChoice choice =
      ownChooseDecimateBlurKernel(s->depth, yMaskSize, interpolate);
  s->columnKernels = choice.columnKernels;
  s->rowKernels = choice.rowKernels;
  const VekDextJob job = {
      src, dst, s, &tables, choice.kernel, ownRoiLeft(src), ownRoiTop(src)};
  ownRunWays(job, W, H, nx, ny);
  ownFreeTables(&tables);
  ownFree(s);
}

// The source step between neighbouring destination pixels along one axis.
double ownSourceStep(double ratio, int size, int dstFactor, int srcFactor) {
  if (ratio == 1.0) return 1.0;
  const double shrunk = static_cast<double>(dstFactor) * size / srcFactor;
  if (shrunk <= 1.0) return 0.0;
  return (size - 1) / (shrunk - 1);
}

int ownDefaultMask(double ratio) { return ownNearest((0.50001 + ratio) - 0.5); }

// The checks of the interpolation, the headers, the agreement of the images,
// the factors and the box, in their order; false when the call ends here.
bool ownCheckDecimateBlurArguments(const VekImage *src, const VekImage *dst,
                                   int xDst, int xSrc, int yDst, int ySrc,
                                   int interpolate, int xMaskSize,
                                   int yMaskSize) {
  if (interpolate != VEK_INTER_NN && interpolate != VEK_INTER_LINEAR &&
      interpolate != VEK_INTER_CUBIC) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "interpolate != VEK_INTER_NN && interpolate != "
               "VEK_INTER_LINEAR && interpolate != VEK_INTER_CUBIC");
  }
  if (ownCheckImageHeader(src) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return false;
  }
  if (ownCheckImageHeader(dst) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return false;
  }
  if (!ownTileFitsView(src) || !ownTileFitsView(dst)) {
    VEK_REPORT(VEK_BAD_IMAGE_SIZE, kFuncName, VEK_TILE_TOO_LARGE);
    return false;
  }
  if (src->depth != dst->depth) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "(srcImage->depth!=dstImage->depth)");
    return false;
  }
  if (src->dataOrder != dst->dataOrder) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "(srcImage->dataOrder!=dstImage->dataOrder)");
    return false;
  }
  if (src->alphaChannel != dst->alphaChannel) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "(srcImage->alphaChannel!=dstImage->alphaChannel)");
    return false;
  }
  if ((src->depth & VEK_DEPTH_SIGN) != 0) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "(srcImage->depth & VEK_DEPTH_SIGN)");
  }
  if (xDst > xSrc || yDst > ySrc) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "(xDst>xSrc||yDst>ySrc)");
    return false;
  }
  if (xDst <= 0 || yDst <= 0) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "((xDst <= 0)||(yDst<=0))");
    return false;
  }
  if (xSrc <= 0 || ySrc <= 0) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "((xSrc <= 0)||(ySrc<=0))");
    return false;
  }
  if (xMaskSize < 0 || yMaskSize < 0) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName, "(xMaskSize<0||yMaskSize<0)");
    return false;
  }
  return ownGetStatus() >= 0;
}

// The region checks, all of them; false when any reported.
bool ownCheckDecimateBlurRegions(const VekImage *src, const VekImage *dst) {
  bool ok = true;
  auto fault = [&ok](int line, const char *context) {
    ownReportError(VEK_STS_BAD_ARG, kFuncName, context, kReportFile, line);
    ok = false;
  };
  const VekROI *sr = src->roi;
  const VekROI *dr = dst->roi;
  if (sr && dr && dst->nChannels > 1 && sr->coi > 0 && dr->coi == 0) {
    fault(__LINE__, "srcImage->roi->coi > 0 && dstImage->roi->coi == 0");
  }
  if (sr && dr && src->nChannels > 1 && dr->coi > 0 && sr->coi == 0) {
    fault(__LINE__, "dstImage->roi->coi > 0 && srcImage->roi->coi == 0");
  }
  if (sr && sr->xOffset >= src->width) {
    fault(__LINE__, "srcImage->roi->xOffset >= srcImage->width");
  }
  if (sr && sr->yOffset >= src->height) {
    fault(__LINE__, "srcImage->roi->yOffset >= srcImage->height");
  }
  if (dr && dr->xOffset >= dst->width) {
    fault(__LINE__, "dstImage->roi->xOffset >= dstImage->width");
  }
  if (dr && dr->yOffset >= dst->height) {
    fault(__LINE__, "dstImage->roi->yOffset >= dstImage->height");
  }
  return ok;
}

}  // namespace

void vekDecimateBlur(VekImage *srcImage, VekImage *dstImage, int xDst, int xSrc,
                     int yDst, int ySrc, int interpolate, int xMaskSize,
                     int yMaskSize) {
  if (!ownCheckDecimateBlurArguments(srcImage, dstImage, xDst, xSrc, yDst, ySrc,
                                     interpolate, xMaskSize, yMaskSize)) {
    return;
  }
  if (srcImage == dstImage) {
    VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
               "This function isn`t in-plase function");
    return;
  }
  if ((srcImage->alphaChannel != 0 && srcImage->nChannels == 1) ||
      (dstImage->alphaChannel != 0 && dstImage->nChannels == 1)) {
    return;
  }
  if (!ownCheckDecimateBlurRegions(srcImage, dstImage)) return;
  const double rx = static_cast<double>(xSrc) / xDst;
  const double ry = static_cast<double>(ySrc) / yDst;
  const int W = srcImage->roi ? srcImage->roi->width : srcImage->width;
  const int H = srcImage->roi ? srcImage->roi->height : srcImage->height;
  const double tx = ownSourceStep(rx, W, xDst, xSrc);
  const double ty = ownSourceStep(ry, H, yDst, ySrc);
  if (tx == 0.0 || ty == 0.0) return;
  if (rx == 1.0 && ry == 1.0) interpolate = VEK_INTER_NN;
  if (xMaskSize == 0) xMaskSize = ownDefaultMask(rx);
  if (yMaskSize == 0) yMaskSize = ownDefaultMask(ry);
  if (srcImage->depth == VEK_DEPTH_1U) interpolate = VEK_INTER_NN;
  ownDecimateBlur(srcImage, dstImage, rx, ry, tx, ty, interpolate, xMaskSize,
                  yMaskSize);
}
