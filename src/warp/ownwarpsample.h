// Sampling one destination pixel of a warp from its source position:
// nearest, linear and cubic, for 8-bit, 16-bit and float samples, and the
// scalar run of 8-bit linear samples that the vector runs fall back on.
#ifndef VEK_OWNWARPSAMPLE_H
#define VEK_OWNWARPSAMPLE_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

#include "warp/ownwarp.h"

// Everything here has internal linkage: each file compiles its own copy with
// its own instruction set.
namespace {

// Round to nearest, ties to even (the rounding mode in force).
inline int ownRoundNearest(double v) {
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(v));
#else
  return static_cast<int>(std::lrint(v));
#endif
}

inline int64_t ownRoundWide(double v) {
#if defined(__SSE2__) && defined(__x86_64__)
  return _mm_cvtsd_si64(_mm_set_sd(v));
#else
  return static_cast<int64_t>(std::llrint(v));
#endif
}

// An index kept to min..max, so that no position, however far out, reads
// outside the source.
inline int ownClampIndex(int i, int min, int max) {
  return i < min ? min : i > max ? max : i;
}

template <typename T>
inline T ownLoad(const char *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
inline void ownStore(char *p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// The pixel at source position (x, y), which lies inside the samples held.
template <typename T>
inline const char *ownSourcePixel(const VekWarpSource &s, int x, int y) {
  return s.base + static_cast<intptr_t>(y - s.minY) * s.rowStep +
         static_cast<intptr_t>(x - s.minX) * s.pixelStride * sizeof(T);
}

// The first sample of the 4 x 4 cubic block along one axis: shifted inwards
// at the borders.
inline int ownCubicStart(double v, int min, int max) {
  const int b = ownRoundNearest(v + 1e-7 - 0.5);
  if (b >= max - 1) return max - 3;
  if (b <= min) return min;
  return b - 1;
}

// Linear sampling position of the 16-bit and float kernels along one axis.
inline int ownLinearStart(double v, int min, int max, double *fraction) {
  int i = ownRoundNearest(v + 1e-7 - 0.5);
  if (i < min) i = min;
  if (i < max) {
    *fraction = v - i;
    return i;
  }
  *fraction = 1.0;
  return max - 1;
}

// 16.16 fixed-point position along one axis, computed wide so that sources
// beyond 32767 pixels do not overflow. Positions are kept to min..max first:
// rounding a kept position gives the kept rounded position, and at max the
// last pair of columns is taken with the full weight on the second.
inline int ownFixedStart(double v, int min, int max, int *weight) {
  const double low = static_cast<double>(min) * 65536.0;
  const double limit = static_cast<double>(max) * 65536.0;
  const double scaled = v * 65536.0;
  const double kept = scaled > low ? (scaled < limit ? scaled : limit) : low;
  const int64_t f = ownRoundWide(kept);
  const int64_t i = f >> 16 < max - 1 ? f >> 16 : max - 1;
  *weight = static_cast<int>(f - (i << 16));
  return static_cast<int>(i);
}

// Lagrange weights of the points -1, 0, 1, 2 at offset t.
inline void ownCubicWeightsAt(double t, double w[4]) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  w[0] = t2 / 2.0 - t3 / 6.0 - t / 3.0;
  w[1] = t3 / 2.0 - t2 - t / 2.0 + 1.0;
  w[2] = t + t2 / 2.0 - t3 / 2.0;
  w[3] = (t3 - t) / 6.0;
}

template <typename T>
inline void ownStoreComputed(char *p, double v) {
  if constexpr (std::is_same_v<T, float>) {
    ownStore<float>(p, static_cast<float>(v));
  } else {
    const int r = ownRoundNearest(v);
    ownStore<T>(p, static_cast<T>(r < 0 ? 0 : r > 65535 ? 65535 : r));
  }
}

template <typename T, int kChannels>
void ownSampleNearest(const VekWarpSource &s, double x, double y, char *dst,
                      intptr_t dstChannelStep, int channels) {
  const int ix = ownClampIndex(ownRoundNearest(x), s.minX, s.maxX);
  const int iy = ownClampIndex(ownRoundNearest(y), s.minY, s.maxY);
  const char *p = ownSourcePixel<T>(s, ix, iy);
  const int count = kChannels > 0 ? kChannels : channels;
  for (int j = 0; j < count; ++j) {
    ownStore<T>(dst + j * dstChannelStep,
                ownLoad<T>(p + static_cast<intptr_t>(j) * s.channelStep));
  }
}

template <int kChannels>
inline void ownSampleLinear8u(const VekWarpSource &s, double x, double y,
                              char *dst, intptr_t dstChannelStep,
                              int channels) {
  int wx;
  int wy;
  const int ix = ownFixedStart(x, s.minX, s.maxX, &wx);
  const int iy = ownFixedStart(y, s.minY, s.maxY, &wy);
  const auto *p00 =
      reinterpret_cast<const uint8_t *>(ownSourcePixel<uint8_t>(s, ix, iy));
  const int dx = s.pixelStride;
  const int dy = s.rowStep;
  const int count = kChannels > 0 ? kChannels : channels;
  for (int j = 0; j < count; ++j) {
    const uint8_t *p = p00 + static_cast<intptr_t>(j) * s.channelStep;
    const int a = p[0], b = p[dx], c = p[dy], d = p[dy + dx];
    const int top = 64 * a + ((64 * (b - a) * wx) >> 16);
    const int bottom = 64 * c + ((64 * (d - c) * wx) >> 16);
    const int v = (top + 32 + (((bottom - top) * wy) >> 16)) >> 6;
    dst[j * dstChannelStep] = static_cast<char>(v);
  }
}

template <typename T, int kChannels>
void ownSampleLinear(const VekWarpSource &s, double x, double y, char *dst,
                     intptr_t dstChannelStep, int channels) {
  double fx;
  double fy;
  const int ix = ownLinearStart(x, s.minX, s.maxX, &fx);
  const int iy = ownLinearStart(y, s.minY, s.maxY, &fy);
  const char *p00 = ownSourcePixel<T>(s, ix, iy);
  const intptr_t dx = static_cast<intptr_t>(s.pixelStride) * sizeof(T);
  const intptr_t dy = s.rowStep;
  const int count = kChannels > 0 ? kChannels : channels;
  for (int j = 0; j < count; ++j) {
    const char *p = p00 + static_cast<intptr_t>(j) * s.channelStep;
    const double a = ownLoad<T>(p), b = ownLoad<T>(p + dx),
                 c = ownLoad<T>(p + dy), d = ownLoad<T>(p + dy + dx);
    const double top = a + fx * (b - a);
    const double bottom = c + fx * (d - c);
    ownStoreComputed<T>(dst + j * dstChannelStep, top + fy * (bottom - top));
  }
}

inline int ownCubicIndex(double offset) {
  const int i = ownRoundNearest(512.0 * offset);
  return i < 0 ? 0 : i > 1536 ? 1536 : i;
}

template <int kChannels>
inline void ownSampleCubic8u(const VekWarpSource &s, double x, double y,
                             char *dst, intptr_t dstChannelStep, int channels) {
  const int cx = ownCubicStart(x, s.minX, s.maxX);
  const int cy = ownCubicStart(y, s.minY, s.maxY);
  const int ix = ownCubicIndex(x - cx);
  const int iy = ownCubicIndex(y - cy);
  const int wx[4] = {ownCubicTable8u[ix].w0, ownCubicTable8u[ix].w1,
                     ownCubicTable8u[1536 - ix].w1,
                     ownCubicTable8u[1536 - ix].w0};
  const int wy[4] = {ownCubicTable8u[iy].w0, ownCubicTable8u[iy].w1,
                     ownCubicTable8u[1536 - iy].w1,
                     ownCubicTable8u[1536 - iy].w0};
  const auto *block =
      reinterpret_cast<const uint8_t *>(ownSourcePixel<uint8_t>(s, cx, cy));
  const int dx = s.pixelStride;
  const int count = kChannels > 0 ? kChannels : channels;
  for (int j = 0; j < count; ++j) {
    const uint8_t *row = block + static_cast<intptr_t>(j) * s.channelStep;
    int v = 524288;
    for (int r = 0; r < 4; ++r, row += s.rowStep) {
      const int h = (wx[0] * row[0] + wx[1] * row[dx] + wx[2] * row[2 * dx] +
                     wx[3] * row[3 * dx]) >>
                    8;
      v += wy[r] * h;
    }
    v >>= 20;
    dst[j * dstChannelStep] = static_cast<char>(v > 255 ? 255 : v < 0 ? 0 : v);
  }
}

template <typename T, int kChannels>
void ownSampleCubic(const VekWarpSource &s, double x, double y, char *dst,
                    intptr_t dstChannelStep, int channels) {
  const int cx = ownCubicStart(x, s.minX, s.maxX);
  const int cy = ownCubicStart(y, s.minY, s.maxY);
  double wx[4];
  double wy[4];
  ownCubicWeightsAt(x - cx - 1, wx);
  ownCubicWeightsAt(y - cy - 1, wy);
  const char *block = ownSourcePixel<T>(s, cx, cy);
  const intptr_t dx = static_cast<intptr_t>(s.pixelStride) * sizeof(T);
  const int count = kChannels > 0 ? kChannels : channels;
  for (int j = 0; j < count; ++j) {
    const char *row = block + static_cast<intptr_t>(j) * s.channelStep;
    double v = 0.0;
    for (int r = 0; r < 4; ++r, row += s.rowStep) {
      const double h = wx[0] * ownLoad<T>(row) + wx[1] * ownLoad<T>(row + dx) +
                       wx[2] * ownLoad<T>(row + 2 * dx) +
                       wx[3] * ownLoad<T>(row + 3 * dx);
      v += wy[r] * h;
    }
    if constexpr (std::is_same_v<T, float>) {
      ownStore<float>(dst + j * dstChannelStep, static_cast<float>(v));
    } else {
      if (!(v <= 65535.0)) {
        v = 65535.0;
      } else if (v < 0.0) {
        v = 0.0;
      }
      ownStore<T>(dst + j * dstChannelStep, static_cast<T>(ownRoundNearest(v)));
    }
  }
}

inline bool ownInsideClip(const double *clip, double x, double y) {
  return clip[0] <= x && x <= clip[2] && clip[1] <= y && y <= clip[3];
}

template <int kChannels>
inline void ownLinearRun8u(const VekWarpSource *source, const double *xs,
                           const double *ys, int n, char *dst, intptr_t dstStep,
                           intptr_t dstChannelStep, int channels,
                           const double *clip) {
  for (int k = 0; k < n; ++k, dst += dstStep) {
    if (clip != nullptr && !ownInsideClip(clip, xs[k], ys[k])) continue;
    ownSampleLinear8u<kChannels>(*source, xs[k], ys[k], dst, dstChannelStep,
                                 channels);
  }
}

inline void ownLinearRow8uScalar(const VekWarpSource *source, const double *xs,
                                 const double *ys, int n, char *dst,
                                 intptr_t dstStep, intptr_t dstChannelStep,
                                 int channels, const double *clip) {
  switch (channels) {
    case 1:
      ownLinearRun8u<1>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                        channels, clip);
      break;
    case 3:
      ownLinearRun8u<3>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                        channels, clip);
      break;
    default:
      ownLinearRun8u<0>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                        channels, clip);
      break;
  }
}

template <int kChannels>
inline void ownCubicRun8u(const VekWarpSource *source, const double *xs,
                          const double *ys, int n, char *dst, intptr_t dstStep,
                          intptr_t dstChannelStep, int channels,
                          const double *clip) {
  for (int k = 0; k < n; ++k, dst += dstStep) {
    if (clip != nullptr && !ownInsideClip(clip, xs[k], ys[k])) continue;
    ownSampleCubic8u<kChannels>(*source, xs[k], ys[k], dst, dstChannelStep,
                                channels);
  }
}

inline void ownCubicRow8uScalar(const VekWarpSource *source, const double *xs,
                                const double *ys, int n, char *dst,
                                intptr_t dstStep, intptr_t dstChannelStep,
                                int channels, const double *clip) {
  switch (channels) {
    case 1:
      ownCubicRun8u<1>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                       channels, clip);
      break;
    case 3:
      ownCubicRun8u<3>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                       channels, clip);
      break;
    default:
      ownCubicRun8u<0>(source, xs, ys, n, dst, dstStep, dstChannelStep,
                       channels, clip);
      break;
  }
}

// One destination pixel: every processed channel sampled at (x, y); a
// positive kChannels fixes the channel count at compile time.
template <typename T, int kInter, int kChannels>
inline void ownWarpSample(const VekWarpSource &s, double x, double y, char *dst,
                          intptr_t dstChannelStep, int channels) {
  if constexpr (kInter == VEK_INTER_NN) {
    ownSampleNearest<T, kChannels>(s, x, y, dst, dstChannelStep, channels);
  } else if constexpr (kInter == VEK_INTER_LINEAR) {
    if constexpr (std::is_same_v<T, uint8_t>) {
      ownSampleLinear8u<kChannels>(s, x, y, dst, dstChannelStep, channels);
    } else {
      ownSampleLinear<T, kChannels>(s, x, y, dst, dstChannelStep, channels);
    }
  } else {
    if constexpr (std::is_same_v<T, uint8_t>) {
      ownSampleCubic8u<kChannels>(s, x, y, dst, dstChannelStep, channels);
    } else {
      ownSampleCubic<T, kChannels>(s, x, y, dst, dstChannelStep, channels);
    }
  }
}

}  // namespace

#endif
