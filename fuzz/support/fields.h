// The header rules the harnesses hold the library to, computed wide and
// apart from the library's code: which fields are refused and with what
// status, and the row and data sizes of the rest.
#ifndef VEK_FUZZ_FIELDS_H
#define VEK_FUZZ_FIELDS_H

#include <cstdint>

#include "support/image.h"
#include "vek.h"

// Sizes past every int saturate here.
constexpr int64_t kWideSizeLimit = int64_t{1} << 62;

inline bool isKnownDepth(int depth) {
  switch (depth) {
    case VEK_DEPTH_1U:
    case VEK_DEPTH_8U:
    case VEK_DEPTH_8S:
    case VEK_DEPTH_16U:
    case VEK_DEPTH_16S:
    case VEK_DEPTH_32S:
    case VEK_DEPTH_32F:
      return true;
    default:
      return false;
  }
}

inline int64_t saturate(unsigned __int128 value) {
  return value > static_cast<unsigned __int128>(kWideSizeLimit)
             ? kWideSizeLimit
             : static_cast<int64_t>(value);
}

// Bytes of one row of one plane: whole units of the alignment.
inline int64_t expectedRowBytes(const ImageFields &f) {
  const unsigned __int128 bits =
      static_cast<unsigned __int128>(f.width) * (f.depth & 0x7FFFFFFF) *
      (f.order == VEK_DATA_ORDER_PIXEL ? f.channels : 1);
  const unsigned __int128 unitBits = 8 * static_cast<unsigned>(f.align);
  return saturate((bits + unitBits - 1) / unitBits * f.align);
}

inline int64_t expectedDataSize(const ImageFields &f) {
  return saturate(static_cast<unsigned __int128>(expectedRowBytes(f)) *
                  f.height *
                  (f.order == VEK_DATA_ORDER_PLANE ? f.channels : 1));
}

// The status a header of these fields is refused with, 0 when it is made:
// first the sizes and channels, then (after the colour codes) the other
// codes, then (after the mask) the storage size.
inline int sizeAndChannelsFault(const ImageFields &f) {
  if (f.width <= 0 || f.height <= 0) return VEK_BAD_IMAGE_SIZE;
  if (f.channels <= 0) return VEK_BAD_CHANNELS;
  if (f.depth == VEK_DEPTH_1U && f.channels != 1) return VEK_BAD_1U_CHANNELS;
  return VEK_STS_OK;
}

inline int codesFault(const ImageFields &f) {
  if (!isKnownDepth(f.depth)) return VEK_BAD_DEPTH;
  if (f.alpha != 0 && f.alpha != f.channels) return VEK_BAD_ALPHA;
  if (f.order != 0 && f.order != 1) return VEK_BAD_ORDER;
  if (f.origin != 0 && f.origin != 1) return VEK_BAD_ORIGIN;
  if (f.align != 4 && f.align != 8 && f.align != 16 && f.align != 32)
    return VEK_BAD_ALIGN;
  return VEK_STS_OK;
}

inline int storageFault(const ImageFields &f) {
  if (expectedRowBytes(f) > INT32_MAX || expectedDataSize(f) > INT32_MAX)
    return VEK_BAD_IMAGE_SIZE;
  return VEK_STS_OK;
}

inline int fieldsFault(const ImageFields &f) {
  int status = sizeAndChannelsFault(f);
  if (status == VEK_STS_OK) status = codesFault(f);
  if (status == VEK_STS_OK) status = storageFault(f);
  return status;
}

#endif
