// Internal frame of the library: error reporting, the per-thread error
// context, header validation, scratch memory and the image-model rules.
#ifndef VEK_OWNFRAME_H
#define VEK_OWNFRAME_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "vek.h"

// Per-thread error context. The trail fields are kept for the record layout;
// nothing reads them.
struct VekErrorContext {
  int status;
  int errMode;
  VekErrorCallBack handler;
  int traceMark;
  int traceReserved[5];
};

VekErrorContext *ownGetContext();
int ownGetStatus();
void ownSetStatus(int status);
int ownGetErrMode();
int ownReportError(int status, const char *funcName, const char *context,
                   const char *file, int line);
int ownDefaultErrorHandler(int status, const char *funcName,
                           const char *context, const char *file, int line);
const char *ownStatusText(int status);
[[noreturn]] void ownFatalExit(const char *message);

// The one way a reporting site reports: each source file defines
// kReportFile, its own name without extension.
#define VEK_REPORT(status, funcName, context) \
  ownReportError((status), (funcName), (context), kReportFile, __LINE__)

int ownCheckImageHeader(const VekImage *image);
// The first fault of an image's size, channel count and depth, the part of
// the header check that every pixel layout needs; 0 when there is none.
int ownCheckPixelFormat(const VekImage *image);
// The checks of an image's mask: 1-bit, untiled, valid itself (its faults
// shifted by VEK_MASK_STATUS_SHIFT).
int ownCheckMaskHeader(const VekImage *mask);

void *ownMalloc(int size);
void *ownMallocWords(int count);
void ownFree(void *block);
VekROI *ownCreateROI(int coi, int xOffset, int yOffset, int width, int height);
void vekAllocateImageFP(VekImage *image, int doFill, float fillValue);

// Size of the header record as the interface states it, whatever the
// record's size on the platform.
constexpr int kVekHeaderSize = 112;

constexpr bool ownIsValidDepth(int depth) {
  return depth == VEK_DEPTH_1U || depth == VEK_DEPTH_8U ||
         depth == VEK_DEPTH_16U || depth == VEK_DEPTH_32F ||
         depth == VEK_DEPTH_8S || depth == VEK_DEPTH_16S ||
         depth == VEK_DEPTH_32S;
}

constexpr bool ownIsValidOrder(int order) {
  return order == VEK_DATA_ORDER_PIXEL || order == VEK_DATA_ORDER_PLANE;
}

constexpr bool ownIsValidAlign(int align) {
  return align == 4 || align == 8 || align == 16 || align == 32;
}

// Bits of one sample: the depth without its sign flag.
constexpr int ownDepthBits(int depth) { return depth & 0x7FFFFFFF; }

// Bytes of one sample; 0 for 1-bit images.
constexpr int ownBytesPerSample(int depth) { return ownDepthBits(depth) / 8; }

// Product of two non-negative sizes; INT64_MAX when it does not fit, so that
// a size too large for any int never wraps into a small one.
constexpr int64_t ownSaturatedProduct(int64_t a, int64_t b) {
  return b != 0 && a > INT64_MAX / b ? INT64_MAX : a * b;
}

// Row length in bytes, computed wide so that callers can refuse sizes that
// do not fit in an int: the row's bits rounded up to 8 x align bits;
// INT64_MAX when even that does not fit.
constexpr int64_t ownRowBytesWide(int dataOrder, int depth, int align,
                                  int nChannels, int width) {
  int64_t bits = int64_t{ownDepthBits(depth)} * width;
  if (dataOrder == VEK_DATA_ORDER_PIXEL) {
    bits = ownSaturatedProduct(bits, nChannels);
  }
  const int64_t unit = int64_t{8} * align;
  if (bits > INT64_MAX - unit) return INT64_MAX;
  return (bits + unit - 1) / unit * unit / 8;
}

// A value clamped to the sample range of an integer depth; 32-bit depths keep
// it unchanged.
constexpr int ownClampToDepth(int depth, int value) {
  auto clamp = [value](int low, int high) {
    return value < low ? low : value > high ? high : value;
  };
  switch (depth) {
    case VEK_DEPTH_1U:
      return clamp(0, 1);
    case VEK_DEPTH_8U:
      return clamp(0, 255);
    case VEK_DEPTH_16U:
      return clamp(0, 65535);
    case VEK_DEPTH_8S:
      return clamp(-128, 127);
    case VEK_DEPTH_16S:
      return clamp(-32768, 32767);
    default:
      return value;
  }
}

// An integer value widened to a 32-bit word of samples of the depth: bit 0
// spread over all bits for 1-bit, the low byte or half-word repeated, or the
// value itself for 32-bit samples.
constexpr uint32_t ownWidenPattern(int depth, int value) {
  const auto bits = static_cast<uint32_t>(value);
  switch (ownDepthBits(depth)) {
    case 1:
      return (bits & 1u) != 0 ? 0xFFFFFFFFu : 0u;
    case 8:
      return (bits & 0xFFu) * 0x01010101u;
    case 16:
      return (bits & 0xFFFFu) * 0x00010001u;
    default:
      return bits;
  }
}

// Bit x of a 1-bit row: the most significant bit of each byte comes first.
// x is wide: the bits of an image of more than 2^28 bytes outgrow an int.
inline bool ownTestBit(const void *row, int64_t x) {
  return ((static_cast<const unsigned char *>(row)[x >> 3] >> (7 - (x & 7))) &
          1) != 0;
}

inline void ownSetBit(void *row, int64_t x) {
  unsigned char &byte = static_cast<unsigned char *>(row)[x >> 3];
  byte = static_cast<unsigned char>(byte | (0x80u >> (x & 7)));
}

inline void ownClearBit(void *row, int64_t x) {
  unsigned char &byte = static_cast<unsigned char *>(row)[x >> 3];
  byte = static_cast<unsigned char>(byte & ~(0x80u >> (x & 7)));
}

// An image whose pixels the host hands out tile by tile.
inline bool ownIsTiled(const VekImage *image) {
  return image->imageData == nullptr;
}

// The region's channel of interest and origin; 0 without a region.
inline int ownRoiCoi(const VekImage *image) {
  return image->roi != nullptr ? image->roi->coi : 0;
}

// The colour channels of an image: all but its alpha channel, the last.
inline int ownColourChannels(const VekImage *image) {
  return image->nChannels - (image->alphaChannel != 0 ? 1 : 0);
}

// The channels an operation processes: the COI alone, else the colour
// channels.
inline int ownProcessedChannels(const VekImage *image) {
  return ownRoiCoi(image) > 0 ? 1 : ownColourChannels(image);
}

inline int ownRoiLeft(const VekImage *image) {
  return image->roi != nullptr ? image->roi->xOffset : 0;
}

inline int ownRoiTop(const VekImage *image) {
  return image->roi != nullptr ? image->roi->yOffset : 0;
}

// Planes of the pixel data: one per channel in planar order, else one.
inline int ownPlaneCount(const VekImage *image) {
  return image->dataOrder == VEK_DATA_ORDER_PLANE ? image->nChannels : 1;
}

// Pixel data size in bytes for a row step, computed wide and saturated as
// above.
constexpr int64_t ownDataSizeWide(int dataOrder, int64_t rowBytes, int height,
                                  int nChannels) {
  const int64_t size = ownSaturatedProduct(rowBytes, height);
  return dataOrder == VEK_DATA_ORDER_PLANE
             ? ownSaturatedProduct(size, nChannels)
             : size;
}

// A value rounded to its type. Where the FPU computes wider (x87) only a
// store rounds; floating-point kernels round every step through this so that
// every host gives the bits of SSE arithmetic.
template <typename T>
inline T ownRoundToType(T value) {
  if constexpr (std::is_floating_point_v<T> && FLT_EVAL_METHOD == 2) {
    volatile T stored = value;
    return stored;
  } else {
    return value;
  }
}

// floor(v) inline, where the library's floor is a call (x87, 32-bit ARM):
// exact through truncation for |v| < 2^31, the library's floor beyond.
inline double ownFloor(double v) {
  if (!(v > -0x1p31 && v < 0x1p31)) return std::floor(v);
  const double t = static_cast<double>(static_cast<int32_t>(v));
  if (t == v) return v;
  return t > v ? t - 1.0 : t;
}

inline double ownCeil(double v) { return -ownFloor(-v); }

// Floors with tolerance: a value this little below an integer floors to
// that integer, so that positions and weights summed in floating point land
// on the integer they stand for.
constexpr double VEK_FLOOR_TOLERANCE = 0.00001;

#endif
