// The zoom kernels, each family written once over the sample type and the
// data order: nearest neighbour, linear with Q14 weights for the integer
// depths, and cubic in the difference form over four float rows.
#include "scale/ownzoom.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// One pass of a kernel over samples laid out alike: all processed channels of
// a pixel-order area at once, or one plane of a planar area.
template <class T>
struct OwnZoomPass {
  const T *src;
  T *dst;
  int lanes;     // samples per pixel in the pass
  int srcPixel;  // step between neighbouring source pixels
  int dstPixel;
};

struct OwnPixelOrder {
  static int passes(const VekZoomArgs *) { return 1; }
  template <class T>
  static OwnZoomPass<T> pass(const VekZoomArgs *a, int) {
    return {reinterpret_cast<const T *>(a->src), reinterpret_cast<T *>(a->dst),
            a->channels, a->srcPixel, a->dstPixel};
  }
};

struct OwnPlanarOrder {
  static int passes(const VekZoomArgs *a) { return a->channels; }
  template <class T>
  static OwnZoomPass<T> pass(const VekZoomArgs *a, int plane) {
    return {reinterpret_cast<const T *>(a->src) + intptr_t{plane} * a->srcPlane,
            reinterpret_cast<T *>(a->dst) + intptr_t{plane} * a->dstPlane, 1, 1,
            1};
  }
};

// Whether destination column i of row j may be written.
inline bool ownZoomMasked(const VekZoomArgs *a, int j, int i) {
  return a->mask == nullptr ||
         ownTestBit(a->mask + intptr_t{j} * a->maskStep, a->maskBit + i);
}

template <class T>
void ownZoomNNPass(const VekZoomArgs *a, const OwnZoomPass<T> &p) {
  for (int j = 0; j < a->height; ++j) {
    const T *srcRow = p.src + a->rows[j];
    T *dstRow = p.dst + intptr_t{j} * a->dstStep;
    for (int i = 0; i < a->width; ++i) {
      if (!ownZoomMasked(a, j, i)) continue;
      const T *from = srcRow + a->columns[i];
      T *to = dstRow + intptr_t{i} * p.dstPixel;
      for (int c = 0; c < p.lanes; ++c) to[c] = from[c];
    }
  }
}

// Four channels of both images, all processed, no mask: whole pixels as
// 32-bit words.
bool ownZoomNNWords(const VekZoomArgs *a) {
  if (a->channels != 4 || a->srcPixel != 4 || a->dstPixel != 4 ||
      a->mask != nullptr) {
    return false;
  }
  for (int j = 0; j < a->height; ++j) {
    const char *srcRow = a->src + a->rows[j];
    char *dstRow = a->dst + intptr_t{j} * a->dstStep;
    for (int i = 0; i < a->width; ++i) {
      std::memcpy(dstRow + intptr_t{i} * 4, srcRow + a->columns[i], 4);
    }
  }
  return true;
}

template <class T, class Order>
void ownZoomNN(const VekZoomArgs *a) {
  if constexpr (std::is_same_v<T, uint8_t> &&
                std::is_same_v<Order, OwnPixelOrder>) {
    if (ownZoomNNWords(a)) return;
  }
  for (int p = 0; p < Order::passes(a); ++p) {
    ownZoomNNPass(a, Order::template pass<T>(a, p));
  }
}

void ownZoomNN1u(const VekZoomArgs *a) {
  const auto *src = reinterpret_cast<const unsigned char *>(a->src);
  auto *dst = reinterpret_cast<unsigned char *>(a->dst);
  for (int j = 0; j < a->height; ++j) {
    const unsigned char *srcRow = src + a->rows[j];
    unsigned char *dstRow = dst + intptr_t{j} * a->dstStep;
    for (int i = 0; i < a->width; ++i) {
      if (!ownZoomMasked(a, j, i)) continue;
      if (ownTestBit(srcRow, a->srcBit + a->columns[i])) {
        ownSetBit(dstRow, a->dstBit + i);
      } else {
        ownClearBit(dstRow, a->dstBit + i);
      }
    }
  }
}

// The integer depths' fixed point: a horizontal result keeps 6 fraction
// bits for 8-bit samples and none for 16-bit ones, so that the vertical
// products (at most 16384 x 65535) stay within 32 bits.
template <class T>
struct OwnZoomFixed;
template <>
struct OwnZoomFixed<uint8_t> {
  static constexpr int kColumnShift = 8;
  static constexpr int kRowShift = 20;
};
template <>
struct OwnZoomFixed<uint16_t> {
  static constexpr int kColumnShift = 14;
  static constexpr int kRowShift = 14;
};

// Rows of the linear kernels: Q14 results as 16-bit words for integer
// samples, floats for float samples.
template <class T>
using OwnLinearRow =
    std::conditional_t<std::is_same_v<T, float>, float, uint16_t>;

template <class T>
void ownLinearRow(const VekZoomArgs *a, const OwnZoomPass<T> &p, const T *row,
                  OwnLinearRow<T> *out) {
  const int lanes = p.lanes;
  const int step = p.srcPixel;
  if constexpr (std::is_same_v<T, float>) {
    const auto *f = static_cast<const float *>(a->columnWeights);
    for (int i = 0; i < a->width; ++i) {
      const float *s = row + a->columns[i];
      for (int c = 0; c < lanes; ++c) {
        out[i * lanes + c] = s[c] + f[i] * (s[c + step] - s[c]);
      }
    }
  } else {
    const auto *w = static_cast<const int16_t *>(a->columnWeights);
    for (int i = 0; i < a->width; ++i) {
      const T *s = row + a->columns[i];
      const uint32_t w0 = static_cast<uint16_t>(w[2 * i]);
      const uint32_t w1 = static_cast<uint16_t>(w[2 * i + 1]);
      for (int c = 0; c < lanes; ++c) {
        out[i * lanes + c] = static_cast<uint16_t>(
            (w1 * s[c + step] + w0 * s[c]) >> OwnZoomFixed<T>::kColumnShift);
      }
    }
  }
}

template <class T>
void ownLinearBlend(const VekZoomArgs *a, const OwnZoomPass<T> &p, int j,
                    const OwnLinearRow<T> *b0, const OwnLinearRow<T> *b1) {
  T *dstRow = p.dst + intptr_t{j} * a->dstStep;
  const int lanes = p.lanes;
  if constexpr (std::is_same_v<T, float>) {
    const float fy = static_cast<const float *>(a->rowWeights)[j];
    for (int i = 0; i < a->width; ++i) {
      if (!ownZoomMasked(a, j, i)) continue;
      for (int c = 0; c < lanes; ++c) {
        const int k = i * lanes + c;
        dstRow[i * p.dstPixel + c] = (1 - fy) * b0[k] + fy * b1[k];
      }
    }
  } else {
    const uint32_t wy =
        static_cast<uint16_t>(static_cast<const int16_t *>(a->rowWeights)[j]);
    const uint32_t wx = kZoomOne - wy;
    for (int i = 0; i < a->width; ++i) {
      if (!ownZoomMasked(a, j, i)) continue;
      for (int c = 0; c < lanes; ++c) {
        const int k = i * lanes + c;
        dstRow[i * p.dstPixel + c] = static_cast<T>((wx * b0[k] + wy * b1[k]) >>
                                                    OwnZoomFixed<T>::kRowShift);
      }
    }
  }
}

// Rows iy and iy + 1 stay in the two buffers from one destination row to the
// next; when iy moves on by one row only the new lower row is computed.
template <class T>
void ownZoomLinearPass(const VekZoomArgs *a, const OwnZoomPass<T> &p) {
  auto *upper = static_cast<OwnLinearRow<T> *>(a->buffers[0]);
  auto *lower = static_cast<OwnLinearRow<T> *>(a->buffers[1]);
  int held = 0;
  bool holding = false;
  for (int j = 0; j < a->height; ++j) {
    const int iy = a->rows[j];
    if (!holding || iy != held) {
      if (holding && iy == held + a->srcStep) {
        std::swap(upper, lower);
      } else {
        ownLinearRow(a, p, p.src + iy, upper);
      }
      ownLinearRow(a, p, p.src + iy + a->srcStep, lower);
      held = iy;
      holding = true;
    }
    ownLinearBlend(a, p, j, upper, lower);
  }
}

template <class T, class Order>
void ownZoomLinear(const VekZoomArgs *a) {
  for (int p = 0; p < Order::passes(a); ++p) {
    ownZoomLinearPass(a, Order::template pass<T>(a, p));
  }
}

// The cubic through q0..q3 (at -1, 0, 1, 2) at t, in the difference form.
inline float ownCubic(float q0, float q1, float q2, float q3, float t) {
  const float d1 = q1 - q0;
  const float d2 = q2 - 2.0f * q1 + q0;
  const float d3 = q3 - 3.0f * q2 + 3.0f * q1 - q0;
  const float a = t + 1.0f;
  const float b = a * t * 0.5f;
  const float c = b * (t - 1.0f) * 0.333333343f;
  return q0 + a * d1 + b * d2 + c * d3;
}

template <class T>
void ownCubicRow(const VekZoomArgs *a, const OwnZoomPass<T> &p, const T *row,
                 float *out) {
  const auto *f = static_cast<const float *>(a->columnWeights);
  const int lanes = p.lanes;
  const int step = p.srcPixel;
  for (int i = 0; i < a->width; ++i) {
    const T *s = row + a->columns[i];
    for (int c = 0; c < lanes; ++c) {
      out[i * lanes + c] =
          ownCubic(static_cast<float>(s[c - step]), static_cast<float>(s[c]),
                   static_cast<float>(s[c + step]),
                   static_cast<float>(s[c + 2 * step]), f[i]);
    }
  }
}

// A cubic result as a sample: floored with tolerance and clamped for the
// integer depths.
template <class T>
T ownCubicSample(float value) {
  if constexpr (std::is_same_v<T, float>) {
    return value;
  } else {
    constexpr double kHigh = std::is_same_v<T, uint8_t> ? 255 : 65535;
    const double v = std::floor(static_cast<double>(value) + 0.00001);
    return static_cast<T>(v < 0 ? 0 : v > kHigh ? kHigh : v);
  }
}

template <class T>
void ownCubicBlend(const VekZoomArgs *a, const OwnZoomPass<T> &p, int j,
                   float *const rows[4]) {
  T *dstRow = p.dst + intptr_t{j} * a->dstStep;
  const float t = static_cast<const float *>(a->rowWeights)[j];
  const int lanes = p.lanes;
  for (int i = 0; i < a->width; ++i) {
    if (!ownZoomMasked(a, j, i)) continue;
    for (int c = 0; c < lanes; ++c) {
      const int k = i * lanes + c;
      dstRow[i * p.dstPixel + c] = ownCubicSample<T>(
          ownCubic(rows[0][k], rows[1][k], rows[2][k], rows[3][k], t));
    }
  }
}

// Rows iy - 1 .. iy + 2 stay in the four buffers; when iy moves on by up to
// three rows the buffers rotate and only the new rows are computed.
template <class T>
void ownZoomCubicPass(const VekZoomArgs *a, const OwnZoomPass<T> &p) {
  float *rows[4];
  for (int k = 0; k < 4; ++k) rows[k] = static_cast<float *>(a->buffers[k]);
  int held = 0;
  bool holding = false;
  for (int j = 0; j < a->height; ++j) {
    const int iy = a->rows[j];
    int fresh = 4;  // rows of the window to compute, from the bottom
    if (holding) {
      const int moved = iy - held;
      for (int k = 0; k < 4; ++k) {
        if (moved == k * a->srcStep) fresh = k;
      }
    }
    for (int r = 0; r < 4 - fresh && fresh > 0; ++r) {
      std::swap(rows[r], rows[r + fresh]);
    }
    for (int r = 4 - fresh; r < 4; ++r) {
      ownCubicRow(a, p, p.src + iy + (r - 1) * a->srcStep, rows[r]);
    }
    held = iy;
    holding = true;
    ownCubicBlend(a, p, j, rows);
  }
}

template <class T, class Order>
void ownZoomCubic(const VekZoomArgs *a) {
  for (int p = 0; p < Order::passes(a); ++p) {
    ownZoomCubicPass(a, Order::template pass<T>(a, p));
  }
}

constexpr VekZoomKernel ownZoomNN8u = ownZoomNN<uint8_t, OwnPixelOrder>;
constexpr VekZoomKernel ownZoomNN8uPlanar = ownZoomNN<uint8_t, OwnPlanarOrder>;
constexpr VekZoomKernel ownZoomNN16u = ownZoomNN<uint16_t, OwnPixelOrder>;
constexpr VekZoomKernel ownZoomNN16uPlanar =
    ownZoomNN<uint16_t, OwnPlanarOrder>;
constexpr VekZoomKernel ownZoomNN32f = ownZoomNN<float, OwnPixelOrder>;
constexpr VekZoomKernel ownZoomNN32fPlanar = ownZoomNN<float, OwnPlanarOrder>;
constexpr VekZoomKernel ownZoomLinear8u = ownZoomLinear<uint8_t, OwnPixelOrder>;
constexpr VekZoomKernel ownZoomLinear8uPlanar =
    ownZoomLinear<uint8_t, OwnPlanarOrder>;
constexpr VekZoomKernel ownZoomLinear16u =
    ownZoomLinear<uint16_t, OwnPixelOrder>;
constexpr VekZoomKernel ownZoomLinear16uPlanar =
    ownZoomLinear<uint16_t, OwnPlanarOrder>;
constexpr VekZoomKernel ownZoomLinear32f = ownZoomLinear<float, OwnPixelOrder>;
constexpr VekZoomKernel ownZoomLinear32fPlanar =
    ownZoomLinear<float, OwnPlanarOrder>;
constexpr VekZoomKernel ownZoomCubic8u = ownZoomCubic<uint8_t, OwnPixelOrder>;
constexpr VekZoomKernel ownZoomCubic8uPlanar =
    ownZoomCubic<uint8_t, OwnPlanarOrder>;
constexpr VekZoomKernel ownZoomCubic16u = ownZoomCubic<uint16_t, OwnPixelOrder>;
constexpr VekZoomKernel ownZoomCubic16uPlanar =
    ownZoomCubic<uint16_t, OwnPlanarOrder>;
constexpr VekZoomKernel ownZoomCubic32f = ownZoomCubic<float, OwnPixelOrder>;
constexpr VekZoomKernel ownZoomCubic32fPlanar =
    ownZoomCubic<float, OwnPlanarOrder>;

constexpr VekZoomKernels kScalarZoomKernels = {
    ownZoomNN1u,
    {{{ownZoomNN8u, ownZoomLinear8u, ownZoomCubic8u},
      {ownZoomNN8uPlanar, ownZoomLinear8uPlanar, ownZoomCubic8uPlanar}},
     {{ownZoomNN16u, ownZoomLinear16u, ownZoomCubic16u},
      {ownZoomNN16uPlanar, ownZoomLinear16uPlanar, ownZoomCubic16uPlanar}},
     {{ownZoomNN32f, ownZoomLinear32f, ownZoomCubic32f},
      {ownZoomNN32fPlanar, ownZoomLinear32fPlanar, ownZoomCubic32fPlanar}}}};

}  // namespace

const std::array<VekZoomKernels, VEK_CPU_LEVELS> &ownZoomLevelTables() {
  static const std::array<VekZoomKernels, VEK_CPU_LEVELS> tables =
      ownBuildLevelTables<VekZoomKernels>(kScalarZoomKernels,
                                          {nullptr, nullptr, nullptr});
  return tables;
}

const VekZoomKernels &ownZoomKernels() {
  return ownTableForLevel(ownZoomLevelTables());
}

int ownZoomFloor(double v) {
  const double f = std::floor(v + 0.00001);
  if (!(f > INT_MIN)) return INT_MIN;
  if (f > INT_MAX) return INT_MAX;
  return static_cast<int>(f);
}
