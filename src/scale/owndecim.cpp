// Decimation kernels: nearest neighbour, linear and cubic (both directions
// or along one axis) and super-sampling, each written once over the sample
// type. Positions advance by adding the step in double precision.
#include "scale/owndecim.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/owncpu.h"
#include "frame/ownframe.h"
#include "scale/owndecimrows.h"

namespace {
constexpr char kReportFile[] = "owndecim";

// A start below the smallest normal float is a start at the area's edge:
// its first row or column is taken from the edge row or column.
constexpr float kEdgeStart = FLT_MIN;
// A box edge within this distance below a pixel edge lies on it.
constexpr float kTolerance = 9.99999975e-05f;
// Destination columns whose positions are worked out at once.
constexpr int kChunk = 512;

// The kernel arguments of one call, counted. Spans of sample types other
// than bits fit an int-sized image and are kept as pointer differences.
template <typename T>
struct OwnArea {
  const VekDecimRows *rows;
  const T *src;
  T *dst;
  ptrdiff_t dcs, dps, drs;  // destination channel, pixel and row steps
  int channels, width, height;
  ptrdiff_t scs, sps, srs;  // source steps
  ptrdiff_t swe, she;       // source width and height extents
  float sx, sy;
  float *x0, *y0;
};

int ownCount(VekSampleSpan extent, VekSampleSpan step) {
  if (extent <= 0 || step <= 0) return 0;
  return static_cast<int>((extent + step - 1) / step);
}

template <typename T>
OwnArea<T> ownMakeArea(const VekDecimRows &rows, const void *src, void *dst,
                       VekSampleSpan dcs, VekSampleSpan dce, VekSampleSpan dps,
                       VekSampleSpan dre, VekSampleSpan drs, VekSampleSpan dhe,
                       VekSampleSpan scs, VekSampleSpan sps, VekSampleSpan swe,
                       VekSampleSpan srs, VekSampleSpan she, float sx, float sy,
                       float *x0, float *y0) {
  OwnArea<T> a;
  a.rows = &rows;
  a.src = static_cast<const T *>(src);
  a.dst = static_cast<T *>(dst);
  a.dcs = static_cast<ptrdiff_t>(dcs);
  a.dps = static_cast<ptrdiff_t>(dps);
  a.drs = static_cast<ptrdiff_t>(drs);
  a.channels = ownCount(dce, dcs);
  a.width = ownCount(dre, dps);
  a.height = ownCount(dhe, drs);
  a.scs = static_cast<ptrdiff_t>(scs);
  a.sps = static_cast<ptrdiff_t>(sps);
  a.srs = static_cast<ptrdiff_t>(srs);
  a.swe = static_cast<ptrdiff_t>(swe);
  a.she = static_cast<ptrdiff_t>(she);
  a.sx = sx;
  a.sy = sy;
  a.x0 = x0;
  a.y0 = y0;
  return a;
}

// The position after count steps from start.
double ownAdvance(double start, float step, int count) {
  for (int i = 0; i < count; ++i) start += step;
  return start;
}

// Stores the positions after the area's last column and row.
template <typename T>
void ownStoreEnd(const OwnArea<T> &a, double x, double y) {
  *a.x0 = static_cast<float>(x);
  *a.y0 = static_cast<float>(y);
}

template <typename T>
void ownStoreEnds(const OwnArea<T> &a) {
  ownStoreEnd(a, ownAdvance(*a.x0, a.sx, a.width),
              ownAdvance(*a.y0, a.sy, a.height));
}

template <typename T>
VekDecimRowsOf<T> ownScalarRowsOf() {
  return {ownWeighSamples<T>,  ownBlendSamples<T>,   ownCubicSamples<T>,
          ownSuper3Samples<T>, ownAcross3Samples<T>, ownAcross1Samples<T>};
}

const std::array<VekDecimRows, VEK_CPU_LEVELS> &ownRowTables() {
  static const std::array<VekDecimRows, VEK_CPU_LEVELS> tables =
      ownBuildLevelTables<VekDecimRows>(
          {ownScalarRowsOf<uint8_t>(), ownScalarRowsOf<uint16_t>(),
           ownScalarRowsOf<float>(), ownHalveSamples, ownEveryOtherSamples},
          {nullptr, VEK_SSE2_FILL(ownFillDecimRowsSse2),
           VEK_AVX2_FILL(ownFillDecimRowsAvx2)});
  return tables;
}

// The row kernels of the area's sample type.
template <typename T>
const VekDecimRowsOf<T> &ownRowsOf(const OwnArea<T> &a) {
  const VekDecimRows &rows = *a.rows;
  if constexpr (std::is_same_v<T, uint8_t>) {
    return rows.bytes;
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    return rows.shorts;
  } else {
    return rows.floats;
  }
}

// ---- Nearest neighbour -------------------------------------------------

// Source offsets of the next count columns, from the position *x on; the
// position type is the one the kernel keeps.
template <typename Position>
void ownColumnOffsets(Position *x, float sx, ptrdiff_t sps, int count,
                      ptrdiff_t *offsets) {
  for (int i = 0; i < count; ++i) {
    offsets[i] = static_cast<ptrdiff_t>(*x) * sps;
    *x += sx;
  }
}

// Whole pixels of kChannels samples (0: any count) per destination pixel.
template <typename T, int kChannels>
void ownNNPixelRows(const OwnArea<T> &a) {
  ptrdiff_t offsets[kChunk];
  double x = *a.x0;
  for (int i0 = 0; i0 < a.width; i0 += kChunk) {
    const int n = std::min(kChunk, a.width - i0);
    ownColumnOffsets(&x, a.sx, a.sps, n, offsets);
    double y = *a.y0;
    for (int j = 0; j < a.height; ++j, y += a.sy) {
      const T *row = a.src + static_cast<ptrdiff_t>(y) * a.srs;
      T *out = a.dst + j * a.drs + i0 * a.dps;
      int i = 0;
      if constexpr (kChannels == 3) {
        // Four samples at a time: the fourth is the next pixel's first,
        // read from a source pixel and written over by the next pixel.
        if (a.dps == 3) {
          for (; i + 1 < n; ++i, out += 3) {
            std::memcpy(out, row + offsets[i], 4 * sizeof(T));
          }
        }
      }
      for (; i < n; ++i, out += a.dps) {
        const T *in = row + offsets[i];
        if constexpr (kChannels > 0) {
          for (int c = 0; c < kChannels; ++c) out[c] = in[c];
        } else {
          for (int c = 0; c < a.channels; ++c) out[c] = in[c];
        }
      }
    }
  }
}

// Channel by channel, row by row, pixel by pixel.
template <typename T, typename Position>
void ownNNPlanarRows(const OwnArea<T> &a) {
  ptrdiff_t offsets[kChunk];
  Position x = static_cast<Position>(*a.x0);
  // Float columns 2 apart (a step of 2 from a whole start) into adjacent
  // ones: every other sample of a row.
  const bool everyOther = std::is_floating_point_v<T> && a.sx == 2.0f &&
                          a.dps == 1 &&
                          static_cast<float>(static_cast<int>(*a.x0)) == *a.x0;
  for (int i0 = 0; i0 < a.width; i0 += kChunk) {
    const int n = std::min(kChunk, a.width - i0);
    ownColumnOffsets(&x, a.sx, a.sps, n, offsets);
    for (int c = 0; c < a.channels; ++c) {
      double y = *a.y0;
      for (int j = 0; j < a.height; ++j, y += a.sy) {
        const T *row = a.src + c * a.scs + static_cast<ptrdiff_t>(y) * a.srs;
        T *out = a.dst + c * a.dcs + j * a.drs + i0 * a.dps;
        if constexpr (std::is_floating_point_v<T>) {
          if (everyOther) {
            a.rows->everyOther(out, row + offsets[0], n);
            continue;
          }
        }
        for (int i = 0; i < n; ++i) out[i * a.dps] = row[offsets[i]];
      }
    }
  }
  *a.x0 = static_cast<float>(x);
  *a.y0 = static_cast<float>(ownAdvance(*a.y0, a.sy, a.height));
}

// 8-bit planar sources keep the x position as a float; the other depths
// keep it in double, in either branch.
template <typename T>
constexpr bool kFloatPlanarX = sizeof(T) == 1;

template <typename T>
bool ownNearest(OwnArea<T> a) {
  const bool planar = a.sps == 1 && (!kFloatPlanarX<T> || a.scs > 1);
  if (planar) {
    if constexpr (kFloatPlanarX<T>) {
      ownNNPlanarRows<T, float>(a);
    } else {
      ownNNPlanarRows<T, double>(a);
    }
    return true;
  }
  switch (a.channels) {
    case 1:
      ownNNPixelRows<T, 1>(a);
      break;
    case 2:
      ownNNPixelRows<T, 2>(a);
      break;
    case 3:
      ownNNPixelRows<T, 3>(a);
      break;
    case 4:
      ownNNPixelRows<T, 4>(a);
      break;
    default:
      ownNNPixelRows<T, 0>(a);
  }
  ownStoreEnds(a);
  return true;
}

// ---- Linear and cubic ----------------------------------------------------

// The source row or column of a position and the fraction past it.
struct OwnTap {
  ptrdiff_t offset;  // index x step
  float t;
};

// The cubic window moves one pixel back where its last tap would pass the
// extent of what may be read.
OwnTap ownCubicTap(double position, ptrdiff_t step, ptrdiff_t extent) {
  ptrdiff_t index = static_cast<ptrdiff_t>(position);
  float t = static_cast<float>(position - static_cast<double>(index));
  if (index * step >= extent - 2 * step) {
    index -= 1;
    t += 1.0f;
  }
  return {index * step, t};
}

OwnTap ownLinearTap(double position, ptrdiff_t step) {
  const ptrdiff_t index = static_cast<ptrdiff_t>(position);
  return {index * step, static_cast<float>(position - index)};
}

// Interpolation along one line of samples `step` apart at a tap; the
// weights are worked out once per tap.
using OwnCubicLine = VekCubicTaps;

VekLinearWeights ownLinearWeights(float t) { return {1.0f - t, t}; }

OwnCubicLine ownCubicLine(float t) { return ownCubicWeights(t); }

template <typename T>
float ownLinearAt(const T *p, ptrdiff_t step, const VekLinearWeights &w) {
  return w.w1 * static_cast<float>(p[step]) + w.w0 * static_cast<float>(p[0]);
}

// One branch per nearest node, so that the samples are read at fixed
// offsets.
template <typename T>
float ownCubicAt(const T *p, ptrdiff_t step, const OwnCubicLine &c) {
  const auto q = [&](int k) { return static_cast<float>(p[(k - 1) * step]); };
  switch (c.nodes[0]) {
    case 1:
      return ownCubicOf(q(1), q(0), q(2), q(3), c.w);
    case 2:
      return ownCubicOf(q(2), q(0), q(1), q(3), c.w);
    default:
      return ownCubicOf(q(3), q(0), q(1), q(2), c.w);
  }
}

// The model of a one-direction kernel: Weights and the value of a tap.
template <typename T>
struct OwnLinearModel {
  using Weights = VekLinearWeights;
  static OwnTap tap(double position, ptrdiff_t step, ptrdiff_t) {
    return ownLinearTap(position, step);
  }
  static constexpr int kBefore = 0;  // pixels read before and after a tap
  static constexpr int kAfter = 1;
  static Weights weights(float t) { return ownLinearWeights(t); }
  template <typename S>
  static float at(const S *p, ptrdiff_t step, const Weights &w) {
    return ownLinearAt(p, step, w);
  }
  static T out(float v) { return ownTruncated<T>(v); }
};

template <typename T>
struct OwnCubicModel {
  using Weights = OwnCubicLine;
  static OwnTap tap(double position, ptrdiff_t step, ptrdiff_t extent) {
    return ownCubicTap(position, step, extent);
  }
  static constexpr int kBefore = 1;
  static constexpr int kAfter = 2;
  static Weights weights(float t) { return ownCubicLine(t); }
  template <typename S>
  static float at(const S *p, ptrdiff_t step, const Weights &w) {
    return ownCubicAt(p, step, w);
  }
  static T out(float v) { return ownTruncClamped<T>(v); }
};

// Copies the samples of the area's first column from the source's column 0
// at the rows the positions give (along x), or its first row from row 0 at
// the columns the positions give (along y).
template <typename T>
void ownCopyEdgeColumn(const OwnArea<T> &a) {
  double y = *a.y0;
  for (int j = 0; j < a.height; ++j, y += a.sy) {
    const T *in = a.src + static_cast<ptrdiff_t>(y) * a.srs;
    T *out = a.dst + j * a.drs;
    for (int c = 0; c < a.channels; ++c) out[c * a.dcs] = in[c * a.scs];
  }
}

template <typename T>
void ownCopyEdgeRow(const OwnArea<T> &a) {
  double x = *a.x0;
  for (int i = 0; i < a.width; ++i, x += a.sx) {
    const T *in = a.src + static_cast<ptrdiff_t>(x) * a.sps;
    T *out = a.dst + i * a.dps;
    for (int c = 0; c < a.channels; ++c) out[c * a.dcs] = in[c * a.scs];
  }
}

// Interpolation along rows (the vertical factor exact): row trunc (y).
template <typename T, typename Model>
bool ownDecimAlongX(OwnArea<T> a) {
  const double xEnd = ownAdvance(*a.x0, a.sx, a.width);
  const double yEnd = ownAdvance(*a.y0, a.sy, a.height);
  double x = *a.x0;
  if (a.width > 0 && *a.x0 < kEdgeStart) {
    ownCopyEdgeColumn(a);
    a.dst += a.dps;
    a.width -= 1;
    x += a.sx;
  }
  ptrdiff_t offsets[kChunk];
  typename Model::Weights weights[kChunk];
  for (int i0 = 0; i0 < a.width; i0 += kChunk) {
    const int n = std::min(kChunk, a.width - i0);
    for (int i = 0; i < n; ++i, x += a.sx) {
      const OwnTap tap = Model::tap(x, a.sps, a.swe);
      offsets[i] = tap.offset;
      weights[i] = Model::weights(tap.t);
    }
    for (int c = 0; c < a.channels; ++c) {
      double y = *a.y0;
      for (int j = 0; j < a.height; ++j, y += a.sy) {
        const T *row = a.src + c * a.scs + static_cast<ptrdiff_t>(y) * a.srs;
        T *out = a.dst + c * a.dcs + j * a.drs + i0 * a.dps;
        for (int i = 0; i < n; ++i) {
          out[i * a.dps] =
              Model::out(Model::at(row + offsets[i], a.sps, weights[i]));
        }
      }
    }
  }
  ownStoreEnd(a, xEnd, yEnd);
  return true;
}

// Interpolation along columns (the horizontal factor exact): column
// trunc (x).
template <typename T, typename Model>
bool ownDecimAlongY(OwnArea<T> a) {
  const double xEnd = ownAdvance(*a.x0, a.sx, a.width);
  const double yEnd = ownAdvance(*a.y0, a.sy, a.height);
  double y = *a.y0;
  if (a.height > 0 && *a.y0 < kEdgeStart) {
    ownCopyEdgeRow(a);
    a.dst += a.drs;
    a.height -= 1;
    y += a.sy;
  }
  ptrdiff_t offsets[kChunk];
  double x = *a.x0;
  for (int i0 = 0; i0 < a.width; i0 += kChunk) {
    const int n = std::min(kChunk, a.width - i0);
    ownColumnOffsets(&x, a.sx, a.sps, n, offsets);
    for (int c = 0; c < a.channels; ++c) {
      double yj = y;
      for (int j = 0; j < a.height; ++j, yj += a.sy) {
        const OwnTap tap = Model::tap(yj, a.srs, a.she);
        const typename Model::Weights w = Model::weights(tap.t);
        const T *row = a.src + c * a.scs + tap.offset;
        T *out = a.dst + c * a.dcs + j * a.drs + i0 * a.dps;
        for (int i = 0; i < n; ++i) {
          out[i * a.dps] = Model::out(Model::at(row + offsets[i], a.srs, w));
        }
      }
    }
  }
  ownStoreEnd(a, xEnd, yEnd);
  return true;
}

// The vertical step of the two-direction kernels over rows already
// interpolated along x: rows[k] is source row (first tap + k).
template <typename T>
struct OwnCubic2DModel : OwnCubicModel<T> {
  static constexpr int kTaps = 4;
  static constexpr int kFirstTap = -1;
  static float combine(const float *const *rows, ptrdiff_t k,
                       const OwnCubicLine &wy) {
    const int *n = wy.nodes;
    return ownCubicOf(rows[n[0]][k], rows[n[1]][k], rows[n[2]][k],
                      rows[n[3]][k], wy.w);
  }
  static void combineRow(const OwnArea<T> &a, T *out, const float *const *rows,
                         int count, const OwnCubicLine &wy) {
    const int *n = wy.nodes;
    const float *const ordered[4] = {rows[n[0]], rows[n[1]], rows[n[2]],
                                     rows[n[3]]};
    ownRowsOf(a).cubic(out, ordered, count, wy.w);
  }
  static void body(const OwnArea<T> &a);
};

// Most channels interpolated together; more are taken in groups.
constexpr int kGroup = 4;
// Most source samples of a row converted to float at once.
constexpr int kWideRow = 6144;

// One source row along x at count taps, its pixels kChannels samples with
// nothing between them; in holds the row from sample `origin` on.
template <typename S, typename Model, int kChannels>
void ownAlongPacked(const S *in, ptrdiff_t origin, const ptrdiff_t *offsets,
                    const typename Model::Weights *weights, int count,
                    float *out) {
  for (int i = 0; i < count; ++i) {
    const S *pixel = in + (offsets[i] - origin);
    for (int c = 0; c < kChannels; ++c) {
      out[i * kChannels + c] = Model::at(pixel + c, kChannels, weights[i]);
    }
  }
}

// Source rows interpolated along x for one chunk of destination columns,
// kept while the destination rows below still need them. Rows are asked
// for in rising order.
template <typename T, typename Model>
struct OwnRowCache {
  static constexpr int kSlots = Model::kTaps;
  ptrdiff_t row[kSlots];
  float samples[kSlots][kChunk * kGroup];

  // An empty slot holds no row: not even -1, the row above the area that a
  // cubic window moved back at the far edge reads.
  void clear() {
    for (ptrdiff_t &r : row) r = PTRDIFF_MIN;
  }

  // Integer samples of the span the taps read, as floats (exactly), so
  // that each is converted once rather than once per tap.
  float wide[kWideRow];

  template <typename S>
  static void alongOf(int channels, const S *in, ptrdiff_t origin,
                      const ptrdiff_t *offsets,
                      const typename Model::Weights *weights, int count,
                      float *out) {
    switch (channels) {
      case 1:
        return ownAlongPacked<S, Model, 1>(in, origin, offsets, weights, count,
                                           out);
      case 2:
        return ownAlongPacked<S, Model, 2>(in, origin, offsets, weights, count,
                                           out);
      case 3:
        return ownAlongPacked<S, Model, 3>(in, origin, offsets, weights, count,
                                           out);
      default:
        return ownAlongPacked<S, Model, 4>(in, origin, offsets, weights, count,
                                           out);
    }
  }

  void alongPacked(const OwnArea<T> &a, const T *in, const ptrdiff_t *offsets,
                   const typename Model::Weights *weights, int count,
                   float *out) {
    const ptrdiff_t from = offsets[0] - Model::kBefore * a.sps;
    const ptrdiff_t to = offsets[count - 1] + (Model::kAfter + 1) * a.sps;
    if (!std::is_floating_point_v<T> && to - from <= kWideRow) {
      ownRowsOf(a).weigh(wide, in + from, static_cast<int>(to - from), 1.0f,
                         true);
      alongOf(a.channels, wide, from, offsets, weights, count, out);
    } else {
      alongOf(a.channels, in, 0, offsets, weights, count, out);
    }
  }

  // Source row r along x at the chunk's taps: count pixels of `channels`
  // samples, channels innermost.
  const float *get(const OwnArea<T> &a, ptrdiff_t r, const ptrdiff_t *offsets,
                   const typename Model::Weights *weights, int count) {
    int slot = 0;
    for (int s = 0; s < kSlots; ++s) {
      if (row[s] == r) return samples[s];
      if (row[s] < row[slot]) slot = s;
    }
    row[slot] = r;
    float *out = samples[slot];
    const T *in = a.src + r * a.srs;
    if (a.scs == 1 && a.sps == a.channels) {
      alongPacked(a, in, offsets, weights, count, out);
      return out;
    }
    for (int i = 0; i < count; ++i) {
      const T *pixel = in + offsets[i];
      for (int c = 0; c < a.channels; ++c) {
        out[i * a.channels + c] =
            Model::at(pixel + c * a.scs, a.sps, weights[i]);
      }
    }
    return out;
  }
};

// The inner destination samples of a two-direction kernel, up to kGroup
// channels: each source row along x once per chunk, then the rows weighed
// down the columns.
template <typename T, typename Model>
void ownDecim2DBody(const OwnArea<T> &a) {
  ptrdiff_t offsets[kChunk];
  typename Model::Weights weights[kChunk];
  OwnRowCache<T, Model> cache;
  const bool packed = a.dcs == 1 && a.dps == a.channels;
  double x = *a.x0;
  for (int i0 = 0; i0 < a.width; i0 += kChunk) {
    const int n = std::min(kChunk, a.width - i0);
    for (int i = 0; i < n; ++i, x += a.sx) {
      const OwnTap tap = Model::tap(x, a.sps, a.swe);
      offsets[i] = tap.offset;
      weights[i] = Model::weights(tap.t);
    }
    cache.clear();
    double y = *a.y0;
    for (int j = 0; j < a.height; ++j, y += a.sy) {
      const OwnTap tap = Model::tap(y, a.srs, a.she);
      const typename Model::Weights wy = Model::weights(tap.t);
      const ptrdiff_t first = tap.offset / a.srs + Model::kFirstTap;
      const float *rows[Model::kTaps];
      for (int k = 0; k < Model::kTaps; ++k) {
        rows[k] = cache.get(a, first + k, offsets, weights, n);
      }
      T *out = a.dst + j * a.drs + i0 * a.dps;
      if (packed) {
        Model::combineRow(a, out, rows, n * a.channels, wy);
        continue;
      }
      for (int i = 0; i < n; ++i) {
        for (int c = 0; c < a.channels; ++c) {
          out[i * a.dps + c * a.dcs] =
              Model::out(Model::combine(rows, i * a.channels + c, wy));
        }
      }
    }
  }
}

template <typename T>
void OwnCubic2DModel<T>::body(const OwnArea<T> &a) {
  ownDecim2DBody<T, OwnCubic2DModel<T>>(a);
}

// Linear down a column: w1 x s(row + 1) + w0 x s(row).
template <typename T>
float ownColumnBlend(const T *p, ptrdiff_t srs, const VekLinearWeights &wy) {
  return ownAdd(ownMul(static_cast<float>(p[srs]), wy.w1),
                ownMul(static_cast<float>(p[0]), wy.w0));
}

// One chunk row of linear samples along x from the column blends v of the
// samples the taps read (v[k] the blend of sample origin + k), for kLanes
// interleaved channels (0: `lanes`).
template <typename T, int kLanes>
void ownLinearAcross(const float *v, ptrdiff_t origin, const ptrdiff_t *offsets,
                     const VekLinearWeights *weights, int n, int lanes,
                     ptrdiff_t sps, ptrdiff_t dps, ptrdiff_t dcs, T *out) {
  const int L = kLanes > 0 ? kLanes : lanes;
  for (int i = 0; i < n; ++i) {
    const float *at = v + (offsets[i] - origin);
    for (int c = 0; c < L; ++c) {
      out[i * dps + c * dcs] = ownTruncated<T>(ownAdd(
          ownMul(weights[i].w1, at[sps + c]), ownMul(weights[i].w0, at[c])));
    }
  }
}

template <typename T>
void ownLinearAcrossAny(const VekDecimRowsOf<T> &rows, const float *v,
                        ptrdiff_t origin, const ptrdiff_t *offsets,
                        const VekLinearWeights *weights, int n, int lanes,
                        ptrdiff_t sps, ptrdiff_t dps, ptrdiff_t dcs, T *out) {
  if (lanes == 3 && dps == 3 && dcs == 1) {
    rows.across3(out, v, origin, offsets, weights, n, sps);
    return;
  }
  if (lanes == 1 && dps == 1) {
    rows.across1(out, v, origin, offsets, weights, n, sps);
    return;
  }
  switch (lanes) {
    case 1:
      return ownLinearAcross<T, 1>(v, origin, offsets, weights, n, lanes, sps,
                                   dps, dcs, out);
    case 3:
      return ownLinearAcross<T, 3>(v, origin, offsets, weights, n, lanes, sps,
                                   dps, dcs, out);
    case 4:
      return ownLinearAcross<T, 4>(v, origin, offsets, weights, n, lanes, sps,
                                   dps, dcs, out);
    default:
      return ownLinearAcross<T, 0>(v, origin, offsets, weights, n, lanes, sps,
                                   dps, dcs, out);
  }
}

// The inner samples of linear in both directions, down the columns first:
// the blend of rows iy and iy + 1 over the samples the chunk's taps read,
// once per destination row, then along x. Channels interleaved in a pixel
// go together, planes one by one.
template <typename T>
void ownLinearBody(const OwnArea<T> &a) {
  ptrdiff_t offsets[kChunk];
  VekLinearWeights weights[kChunk];
  float blends[kWideRow];
  const bool interleaved = a.scs == 1;
  const int lanes = interleaved ? a.channels : 1;
  const int planes = interleaved ? 1 : a.channels;
  double x = *a.x0;
  for (int i0 = 0; i0 < a.width;) {
    // As many columns as fit the blends of the samples they read.
    int n = 0;
    for (; n < kChunk && i0 + n < a.width; ++n, x += a.sx) {
      const OwnTap tap = ownLinearTap(x, a.sps);
      if (n > 0 && tap.offset + a.sps + lanes - offsets[0] > kWideRow) break;
      offsets[n] = tap.offset;
      weights[n] = ownLinearWeights(tap.t);
    }
    const ptrdiff_t from = offsets[0];
    const ptrdiff_t span = offsets[n - 1] + a.sps + lanes - from;
    double y = *a.y0;
    for (int j = 0; j < a.height; ++j, y += a.sy) {
      const OwnTap tap = ownLinearTap(y, a.srs);
      const VekLinearWeights wy = ownLinearWeights(tap.t);
      T *out = a.dst + j * a.drs + i0 * a.dps;
      for (int plane = 0; plane < planes; ++plane) {
        const T *upper = a.src + plane * a.scs + tap.offset;
        T *target = out + plane * a.dcs;
        if (span <= kWideRow) {
          ownRowsOf(a).blend(blends, upper + from, upper + from + a.srs,
                             static_cast<int>(span), wy.w0, wy.w1);
          ownLinearAcrossAny(ownRowsOf(a), blends, from, offsets, weights, n,
                             lanes, a.sps, a.dps, a.dcs, target);
          continue;
        }
        // Pixels too wide for the blends: each sample blended as read.
        for (int i = 0; i < n; ++i) {
          const T *p = upper + offsets[i];
          for (int c = 0; c < lanes; ++c) {
            target[i * a.dps + c * a.dcs] = ownTruncated<T>(ownAdd(
                ownMul(weights[i].w1, ownColumnBlend(p + a.sps + c, a.srs, wy)),
                ownMul(weights[i].w0, ownColumnBlend(p + c, a.srs, wy))));
          }
        }
      }
    }
    i0 += n;
  }
}

template <typename T>
struct OwnLinear2DModel : OwnLinearModel<T> {
  static void body(const OwnArea<T> &a) { ownLinearBody(a); }
};

// Both directions. A first row or column at the area's edge is made by the
// one-direction kernel, so that no row or column before the area is read.
template <typename T, typename Model>
bool ownDecim2D(OwnArea<T> a) {
  if (a.height > 0 && a.width > 0 && *a.y0 < kEdgeStart) {
    const float x0 = *a.x0;
    OwnArea<T> first = a;
    first.height = 1;
    ownDecimAlongX<T, Model>(first);  // moves the y start one row on
    *a.x0 = x0;
    a.dst += a.drs;
    a.height -= 1;
  }
  if (a.height > 0 && a.width > 0 && *a.x0 < kEdgeStart) {
    const float y0 = *a.y0;
    OwnArea<T> first = a;
    first.width = 1;
    ownDecimAlongY<T, Model>(first);  // moves the x start one column on
    *a.y0 = y0;
    a.dst += a.dps;
    a.width -= 1;
  }
  const double xEnd = ownAdvance(*a.x0, a.sx, a.width);
  const double yEnd = ownAdvance(*a.y0, a.sy, a.height);
  for (int c0 = 0; c0 < a.channels; c0 += kGroup) {
    OwnArea<T> group = a;
    group.src += c0 * a.scs;
    group.dst += c0 * a.dcs;
    group.channels = std::min(kGroup, a.channels - c0);
    Model::body(group);
  }
  ownStoreEnd(a, xEnd, yEnd);
  return true;
}

// ---- Super-sampling ------------------------------------------------------

// The walk of destination boxes over source pixels along one axis: the box
// of destination pixel d is [start + d x step, start + (d + 1) x step).
struct OwnBoxWalk {
  double edge;  // far edge of the current box
  float step;
  int done;  // destination pixels complete
};

VekBoxShare ownShareOf(OwnBoxWalk *walk, int p) {
  const double far = static_cast<double>(p) + 1.0;
  if (walk->edge + kTolerance > far) {
    if (walk->edge > far) return {1.0f, false, 0.0f};
    walk->edge += walk->step;
    ++walk->done;
    return {1.0f, true, -1.0f};
  }
  const double f =
      walk->edge - static_cast<double>(static_cast<int>(walk->edge));
  walk->edge += walk->step;
  ++walk->done;
  return {static_cast<float>(f), true, static_cast<float>(1.0 - f)};
}

// The first source pixel of a box walk from start, and its weight: the
// pixel the weights assume, so that a start within the tolerance below a
// pixel edge starts at that edge.
int ownFirstPixel(float start) { return static_cast<int>(start + kTolerance); }

// The source pixels of the boxes along an axis: as many as the boxes can
// reach, cut to the extent.
int ownPixelsUsed(int boxes, float step, int first, ptrdiff_t pixelStep,
                  ptrdiff_t extent) {
  int used = static_cast<int>((boxes + 1) * static_cast<double>(step)) + 1;
  while (used > 0 &&
         (first + static_cast<ptrdiff_t>(used)) * pixelStep > extent)
    --used;
  return used;
}

// Scratch of a super-sampling call: the column sums of the destination row
// being built (source columns x channels, channels innermost) and what each
// source column gives to the destination columns.
struct OwnSuperScratch {
  float *sums;
  VekBoxShare *shares;
};

// Weighs one source row into the column sums: sums = row x w when the row
// starts them, else sums + row x w.
template <typename T>
void ownWeighRow(const OwnArea<T> &a, const T *row, int n, float w, bool start,
                 float *sums) {
  const int C = a.channels;
  if (a.sps == C && (a.scs == 1 || C == 1)) {
    ownRowsOf(a).weigh(sums, row, n * C, w, start);
    return;
  }
  for (int p = 0; p < n; ++p) {
    const T *pixel = row + p * a.sps;
    float *column = sums + static_cast<ptrdiff_t>(p) * C;
    for (int c = 0; c < C; ++c) {
      const float v = static_cast<float>(pixel[c * a.scs]) * w;
      column[c] = start ? v : column[c] + v;
    }
  }
}

// The horizontal pass of one destination row for kChannels channels (0: any
// count): the column sums gathered into destination pixels, each written as
// its sum times k. Each channel's sums take the same steps as channel by
// channel.
template <typename T, int kChannels>
void ownSuperRowOf(const OwnArea<T> &a, const OwnSuperScratch &s, int n,
                   float firstWeight, float k, T *out) {
  const int C = kChannels > 0 ? kChannels : a.channels;
  constexpr int kLanes = kChannels > 0 ? kChannels : 1;
  for (int c0 = 0; c0 < C; c0 += kLanes) {
    const float *sums = s.sums + c0;
    T *pixel = out + c0 * a.dcs;
    float sum[kLanes];
    for (int c = 0; c < kLanes; ++c) sum[c] = sums[c] * firstWeight;
    int d = 0;
    for (int p = 1; p < n && d < a.width; ++p) {
      const VekBoxShare &share = s.shares[p];
      const float *column = sums + static_cast<ptrdiff_t>(p) * C;
      for (int c = 0; c < kLanes; ++c) sum[c] += column[c] * share.current;
      if (!share.ends) continue;
      T *at = pixel + d * a.dps;
      for (int c = 0; c < kLanes; ++c) {
        at[c * a.dcs] = ownRounded<T>(sum[c] * k);
        sum[c] = share.next < 0.0f ? 0.0f : column[c] * share.next;
      }
      ++d;
    }
    // Columns used up before the last box closed: what it gathered.
    if (d < a.width) {
      for (int c = 0; c < kLanes; ++c) {
        pixel[d * a.dps + c * a.dcs] = ownRounded<T>(sum[c] * k);
      }
    }
  }
}

template <typename T>
void ownSuperRow(const OwnArea<T> &a, const OwnSuperScratch &s, int n,
                 float firstWeight, float k, T *out) {
  if (a.channels == 3 && a.dps == 3 && a.dcs == 1) {
    ownRowsOf(a).super3(out, s.sums, s.shares, n, a.width, firstWeight, k);
    return;
  }
  switch (a.channels) {
    case 1:
      return ownSuperRowOf<T, 1>(a, s, n, firstWeight, k, out);
    case 3:
      return ownSuperRowOf<T, 3>(a, s, n, firstWeight, k, out);
    case 4:
      return ownSuperRowOf<T, 4>(a, s, n, firstWeight, k, out);
    default:
      return ownSuperRowOf<T, 0>(a, s, n, firstWeight, k, out);
  }
}

// The shares of source columns 1 .. n - 1 of the boxes from x0 on.
void ownColumnShares(float x0, float sx, int first, int n, int boxes,
                     VekBoxShare *shares) {
  OwnBoxWalk walk = {static_cast<double>(x0) + sx, sx, 0};
  for (int p = 1; p < n; ++p) {
    shares[p] = walk.done < boxes ? ownShareOf(&walk, first + p)
                                  : VekBoxShare{0.0f, false, 0.0f};
  }
}

float ownFirstWeight(float start, int first) {
  return static_cast<float>(1.0 - (static_cast<double>(start) - first));
}

bool ownAllocateSuperScratch(int n, int channels, OwnSuperScratch *s) {
  // One float more: the vector rows read a whole pixel of four lanes.
  const int64_t sumBytes = (int64_t{n} * channels + 1) * sizeof(float);
  const int64_t shareBytes = int64_t{n} * sizeof(VekBoxShare);
  s->sums = nullptr;
  s->shares = nullptr;
  if (sumBytes > INT_MAX || shareBytes > INT_MAX) return false;
  s->sums = static_cast<float *>(ownMalloc(static_cast<int>(sumBytes)));
  s->shares =
      static_cast<VekBoxShare *>(ownMalloc(static_cast<int>(shareBytes)));
  if (s->sums == nullptr || s->shares == nullptr) return false;
  s->sums[int64_t{n} * channels] = 0.0f;
  return true;
}

void ownFreeSuperScratch(OwnSuperScratch *s) {
  ownFree(s->sums);
  ownFree(s->shares);
}

template <typename T>
void ownStoreSuperEnds(const OwnArea<T> &a) {
  ownStoreEnd(a, *a.x0 + static_cast<double>(a.sx) * a.width,
              *a.y0 + static_cast<double>(a.sy) * a.height);
}

// Whether every box covers whole source pixels only, all inside what may be
// read, and its sum of integer samples stays exact in a float: then every
// weight is 1 and the float sums are integer sums.
template <typename T>
bool ownWholeBoxes(const OwnArea<T> &a, int cx, int cy) {
  if constexpr (std::is_floating_point_v<T>) {
    return false;
  } else {
    const int fx = static_cast<int>(a.sx);
    const int fy = static_cast<int>(a.sy);
    constexpr int64_t kExact = int64_t{1} << 24;
    constexpr int64_t kHigh = sizeof(T) == 1 ? 255 : 65535;
    return static_cast<float>(fx) == a.sx && static_cast<float>(fy) == a.sy &&
           static_cast<float>(cx) == *a.x0 && static_cast<float>(cy) == *a.y0 &&
           int64_t{fx} * fy * kHigh < kExact &&
           (cx + int64_t{a.width} * fx) * a.sps <= a.swe &&
           (cy + int64_t{a.height} * fy) * a.srs <= a.she;
  }
}

// The horizontal step of whole boxes over one row of integer column sums,
// for kChannels channels of kWidth columns per box (0: any count).
template <typename T, int kChannels, int kWidth>
void ownWholeBoxRowOf(const OwnArea<T> &a, const uint32_t *sums, int fx,
                      float k, T *out) {
  const int C = kChannels > 0 ? kChannels : a.channels;
  const int w = kWidth > 0 ? kWidth : fx;
  for (int i = 0; i < a.width; ++i) {
    const uint32_t *box = sums + static_cast<ptrdiff_t>(i) * w * C;
    T *pixel = out + i * a.dps;
    for (int c = 0; c < C; ++c) {
      uint32_t sum = 0;
      for (int q = 0; q < w; ++q) sum += box[q * C + c];
      pixel[c * a.dcs] = ownRounded<T>(static_cast<float>(sum) * k);
    }
  }
}

template <typename T>
void ownWholeBoxRow(const OwnArea<T> &a, const uint32_t *sums, int fx, float k,
                    T *out) {
  if (fx == 2) {
    switch (a.channels) {
      case 1:
        return ownWholeBoxRowOf<T, 1, 2>(a, sums, fx, k, out);
      case 3:
        return ownWholeBoxRowOf<T, 3, 2>(a, sums, fx, k, out);
      case 4:
        return ownWholeBoxRowOf<T, 4, 2>(a, sums, fx, k, out);
    }
  }
  ownWholeBoxRowOf<T, 0, 0>(a, sums, fx, k, out);
}

// Super-sampling by whole pixels: integer sums of each box's fy rows, then
// of its fx columns, times k as the general path computes it.
template <typename T>
void ownSuperWholeBoxes(const OwnArea<T> &a, int cx, int cy, float k,
                        uint32_t *sums) {
  const int fx = static_cast<int>(a.sx);
  const int fy = static_cast<int>(a.sy);
  const int C = a.channels;
  const int n = a.width * fx;
  const bool packed = a.sps == C && (a.scs == 1 || C == 1);
  const T *rows = a.src + cx * a.sps + cy * a.srs;
  for (int d = 0; d < a.height; ++d) {
    const T *first = rows + static_cast<ptrdiff_t>(d) * fy * a.srs;
    if constexpr (sizeof(T) == 1) {
      if (packed && fx == 2 && fy == 2 && a.dps == C &&
          (a.dcs == 1 || C == 1)) {
        a.rows->halveBytes(a.dst + d * a.drs, first, first + a.srs, a.width, C,
                           k);
        continue;
      }
    }
    if (packed) {
      for (int i = 0; i < n * C; ++i) sums[i] = first[i];
      for (int q = 1; q < fy; ++q) {
        const T *row = first + q * a.srs;
        for (int i = 0; i < n * C; ++i) sums[i] += row[i];
      }
    } else {
      for (int p = 0; p < n; ++p) {
        for (int c = 0; c < C; ++c) {
          uint32_t sum = 0;
          for (int q = 0; q < fy; ++q) {
            sum += first[q * a.srs + p * a.sps + c * a.scs];
          }
          sums[p * C + c] = sum;
        }
      }
    }
    ownWholeBoxRow(a, sums, fx, k, a.dst + d * a.drs);
  }
}

// Each destination pixel the mean of the source over its box, source pixels
// weighted by their overlap with it: a vertical pass sums the source rows of
// a destination row into column sums, a horizontal pass sums those into
// pixels. An empty area writes nothing.
template <typename T>
bool ownSuperSample(OwnArea<T> a) {
  if (a.width == 0 || a.height == 0 || a.channels == 0) {
    ownStoreSuperEnds(a);
    return true;
  }
  const int cx = ownFirstPixel(*a.x0);
  const int cy = ownFirstPixel(*a.y0);
  const int n = ownPixelsUsed(a.width, a.sx, cx, a.sps, a.swe);
  const int m = ownPixelsUsed(a.height, a.sy, cy, a.srs, a.she);
  if (n <= 0 || m <= 0) {  // nothing of the source to read
    ownStoreSuperEnds(a);
    return true;
  }
  OwnSuperScratch s;
  if (!ownAllocateSuperScratch(n, a.channels, &s)) {
    ownFreeSuperScratch(&s);
    VEK_REPORT(VEK_STS_NO_MEM, "vekDecimate",
               "Can't create temporary buffer for interpolate = "
               "VEK_INTER_SUPER");
    return false;
  }
  const float k = 1.0f / (a.sx * a.sy);
  if (ownWholeBoxes(a, cx, cy)) {
    ownSuperWholeBoxes(a, cx, cy, k, reinterpret_cast<uint32_t *>(s.sums));
    ownFreeSuperScratch(&s);
    ownStoreSuperEnds(a);
    return true;
  }
  ownColumnShares(*a.x0, a.sx, cx, n, a.width, s.shares);
  const float firstX = ownFirstWeight(*a.x0, cx);
  const T *rows = a.src + cx * a.sps + cy * a.srs;
  ownWeighRow(a, rows, n, ownFirstWeight(*a.y0, cy), true, s.sums);
  OwnBoxWalk walk = {static_cast<double>(*a.y0) + a.sy, a.sy, 0};
  int d = 0;
  for (int q = 1; q < m && d < a.height; ++q) {
    const T *row = rows + q * a.srs;
    const VekBoxShare share = ownShareOf(&walk, cy + q);
    ownWeighRow(a, row, n, share.current, false, s.sums);
    if (!share.ends) continue;
    ownSuperRow(a, s, n, firstX, k, a.dst + d * a.drs);
    ++d;
    // The next row starts only if there is one.
    if (d == a.height) break;
    if (share.next < 0.0f) {
      std::memset(s.sums, 0, sizeof(float) * n * a.channels);
    } else {
      ownWeighRow(a, row, n, share.next, true, s.sums);
    }
  }
  // Rows used up before the last box closed: what it gathered, then
  // nothing.
  for (; d < a.height; ++d) {
    ownSuperRow(a, s, n, firstX, k, a.dst + d * a.drs);
    std::memset(s.sums, 0, sizeof(float) * n * a.channels);
  }
  ownFreeSuperScratch(&s);
  ownStoreSuperEnds(a);
  return true;
}

// ---- 1-bit ------------------------------------------------------------

// A 1-bit area: bit positions counted from its first byte.
struct OwnBitArea {
  const unsigned char *src;
  unsigned char *dst;
  int64_t dstBit, dstRowStep;
  int width, height;
  int64_t srcBit, srcRowStep, srcWidth, srcHeight;  // width and height: pixels
  float sx, sy;
  float *x0, *y0;
};

// Sets or clears one bit; the other bits of its byte keep their values.
void ownPutBit(unsigned char *row, int64_t bit, bool on) {
  if (on) {
    ownSetBit(row, bit);
  } else {
    ownClearBit(row, bit);
  }
}

OwnBitArea ownMakeBitArea(const void *src, void *dst, VekSampleSpan dstBit,
                          VekSampleSpan dps, VekSampleSpan dre,
                          VekSampleSpan drs, VekSampleSpan dhe,
                          VekSampleSpan srcBit, VekSampleSpan sps,
                          VekSampleSpan swe, VekSampleSpan srs,
                          VekSampleSpan she, float sx, float sy, float *x0,
                          float *y0) {
  OwnBitArea a;
  a.src = static_cast<const unsigned char *>(src);
  a.dst = static_cast<unsigned char *>(dst);
  a.dstBit = dstBit;
  a.dstRowStep = drs;
  a.width = ownCount(dre, dps);
  a.height = ownCount(dhe, drs);
  a.srcBit = srcBit;
  a.srcRowStep = srs;
  a.srcWidth = sps > 0 ? swe / sps : 0;
  a.srcHeight = srs > 0 ? she / srs : 0;
  a.sx = sx;
  a.sy = sy;
  a.x0 = x0;
  a.y0 = y0;
  return a;
}

bool ownDecimNNBits(const OwnBitArea &a) {
  double y = *a.y0;
  double xEnd = static_cast<double>(a.srcBit) + *a.x0;
  for (int j = 0; j < a.height; ++j, y += a.sy) {
    const unsigned char *row =
        a.src + (static_cast<int64_t>(y) * a.srcRowStep >> 3);
    const int64_t rowBit = (static_cast<int64_t>(y) * a.srcRowStep) & 7;
    unsigned char *out = a.dst + ((j * a.dstRowStep) >> 3);
    const int64_t outBit = ((j * a.dstRowStep) & 7) + a.dstBit;
    double x = static_cast<double>(a.srcBit) + *a.x0;
    for (int i = 0; i < a.width; ++i, x += a.sx) {
      ownPutBit(out, outBit + i,
                ownTestBit(row, rowBit + static_cast<int64_t>(x)));
    }
    xEnd = x;
  }
  if (a.height == 0) xEnd = ownAdvance(xEnd, a.sx, a.width);
  *a.x0 = static_cast<float>(xEnd - static_cast<double>(a.srcBit));
  *a.y0 = static_cast<float>(y);
  return true;
}

// The overlap of pixel p with the box [from, to); an overlap below the
// tolerance counts as none.
float ownCoverage(int64_t p, double from, double to) {
  const double overlap = std::min(static_cast<double>(p) + 1.0, to) -
                         std::max(static_cast<double>(p), from);
  return overlap < kTolerance ? 0.0f : static_cast<float>(overlap);
}

// The weighted count of set source pixels in a box.
float ownBoxCount(const OwnBitArea &a, double x, double y) {
  float count = 0.0f;
  const double right = x + a.sx;
  const double bottom = y + a.sy;
  for (int64_t r = static_cast<int64_t>(y); r < bottom && r < a.srcHeight;
       ++r) {
    const float wy = ownCoverage(r, y, bottom);
    if (wy == 0.0f) continue;
    const int64_t rowBit = r * a.srcRowStep + a.srcBit;
    for (int64_t p = static_cast<int64_t>(x); p < right && p < a.srcWidth;
         ++p) {
      if (ownTestBit(a.src, rowBit + p)) count += ownCoverage(p, x, right) * wy;
    }
  }
  return count;
}

// A destination bit is set when at least half of its box is set.
bool ownDecimSuperBits(const OwnBitArea &a) {
  const float k = 1.0f / (a.sx * a.sy);
  double y = *a.y0;
  for (int j = 0; j < a.height; ++j, y += a.sy) {
    unsigned char *out = a.dst + ((j * a.dstRowStep) >> 3);
    const int64_t outBit = ((j * a.dstRowStep) & 7) + a.dstBit;
    double x = *a.x0;
    for (int i = 0; i < a.width; ++i, x += a.sx) {
      const int on = static_cast<int>(ownBoxCount(a, x, y) * k + 0.5f);
      ownPutBit(out, outBit + i, on != 0);
    }
  }
  *a.x0 = static_cast<float>(*a.x0 + static_cast<double>(a.sx) * a.width);
  *a.y0 = static_cast<float>(*a.y0 + static_cast<double>(a.sy) * a.height);
  return true;
}

// ---- The kernels -------------------------------------------------------

template <typename T, bool (*kRun)(OwnArea<T>)>
bool ownKernel(const VekDecimRows &rows, const void *src, void *dst,
               VekSampleSpan dcs, VekSampleSpan dce, VekSampleSpan dps,
               VekSampleSpan dre, VekSampleSpan drs, VekSampleSpan dhe,
               VekSampleSpan scs, VekSampleSpan sps, VekSampleSpan swe,
               VekSampleSpan srs, VekSampleSpan she, float sx, float sy,
               float *x0, float *y0) {
  return kRun(ownMakeArea<T>(rows, src, dst, dcs, dce, dps, dre, drs, dhe, scs,
                             sps, swe, srs, she, sx, sy, x0, y0));
}

template <bool (*kRun)(const OwnBitArea &)>
bool ownBitKernel(const VekDecimRows &, const void *src, void *dst,
                  VekSampleSpan dstBit, VekSampleSpan, VekSampleSpan dps,
                  VekSampleSpan dre, VekSampleSpan drs, VekSampleSpan dhe,
                  VekSampleSpan srcBit, VekSampleSpan sps, VekSampleSpan swe,
                  VekSampleSpan srs, VekSampleSpan she, float sx, float sy,
                  float *x0, float *y0) {
  return kRun(ownMakeBitArea(src, dst, dstBit, dps, dre, drs, dhe, srcBit, sps,
                             swe, srs, she, sx, sy, x0, y0));
}

// The kernels by name, each family one model over the sample type.
template <typename T>
constexpr VekDecimKernel ownDecimNN = &ownKernel<T, ownNearest<T>>;
template <typename T>
constexpr VekDecimKernel ownDecimLinear =
    &ownKernel<T, ownDecim2D<T, OwnLinear2DModel<T>>>;
template <typename T>
constexpr VekDecimKernel ownDecimLinearX =
    &ownKernel<T, ownDecimAlongX<T, OwnLinearModel<T>>>;
template <typename T>
constexpr VekDecimKernel ownDecimLinearY =
    &ownKernel<T, ownDecimAlongY<T, OwnLinearModel<T>>>;
template <typename T>
constexpr VekDecimKernel ownDecimCubic =
    &ownKernel<T, ownDecim2D<T, OwnCubic2DModel<T>>>;
template <typename T>
constexpr VekDecimKernel ownDecimCubicX =
    &ownKernel<T, ownDecimAlongX<T, OwnCubicModel<T>>>;
template <typename T>
constexpr VekDecimKernel ownDecimCubicY =
    &ownKernel<T, ownDecimAlongY<T, OwnCubicModel<T>>>;
template <typename T>
constexpr VekDecimKernel ownDecimSuper = &ownKernel<T, ownSuperSample<T>>;

constexpr VekDecimKernel ownDecimNN1u = &ownBitKernel<ownDecimNNBits>;
constexpr VekDecimKernel ownDecimSuper1u = &ownBitKernel<ownDecimSuperBits>;

// The methods of a sample type in VekDecimMethod order.
template <typename T>
constexpr VekDecimKernel kMethodsOf[VEK_DECIM_METHODS] = {
    ownDecimNN<T>,    ownDecimLinear<T>, ownDecimLinearX<T>, ownDecimLinearY<T>,
    ownDecimCubic<T>, ownDecimCubicX<T>, ownDecimCubicY<T>,  ownDecimSuper<T>};

template <typename T>
constexpr void ownCopyMethods(VekDecimKernel *to) {
  for (int m = 0; m < VEK_DECIM_METHODS; ++m) to[m] = kMethodsOf<T>[m];
}

constexpr VekDecimKernels ownMakeDecimKernels() {
  VekDecimKernels table{};
  // 1-bit images sample the nearest pixel for linear and cubic.
  for (VekDecimKernel &k : table.kernels[VEK_DECIM_1U]) k = ownDecimNN1u;
  table.kernels[VEK_DECIM_1U][VEK_DECIM_SUPER] = ownDecimSuper1u;
  ownCopyMethods<uint8_t>(table.kernels[VEK_DECIM_8U]);
  ownCopyMethods<uint16_t>(table.kernels[VEK_DECIM_16U]);
  ownCopyMethods<float>(table.kernels[VEK_DECIM_32F]);
  return table;
}

constexpr VekDecimKernels kDecimKernels = ownMakeDecimKernels();

// The class of a depth; -1 for a depth without kernels.
int ownDecimClass(int depth) {
  switch (depth) {
    case VEK_DEPTH_1U:
      return VEK_DECIM_1U;
    case VEK_DEPTH_8U:
      return VEK_DECIM_8U;
    case VEK_DEPTH_16U:
      return VEK_DECIM_16U;
    case VEK_DEPTH_32F:
      return VEK_DECIM_32F;
    default:
      return -1;
  }
}

// The method of an effective interpolation; -1 for one without kernels.
int ownDecimMethod(int interpolation, bool xExact, bool yExact) {
  switch (interpolation) {
    case VEK_INTER_NN:
      return VEK_DECIM_NN;
    case VEK_INTER_LINEAR:
      return yExact   ? VEK_DECIM_LINEAR_X
             : xExact ? VEK_DECIM_LINEAR_Y
                      : VEK_DECIM_LINEAR;
    case VEK_INTER_CUBIC:
      return yExact   ? VEK_DECIM_CUBIC_X
             : xExact ? VEK_DECIM_CUBIC_Y
                      : VEK_DECIM_CUBIC;
    case VEK_INTER_SUPER:
      return VEK_DECIM_SUPER;
    default:
      return -1;
  }
}

}  // namespace

const VekDecimRows &ownDecimRows() { return ownTableForLevel(ownRowTables()); }

VekDecimChoice ownChooseDecimKernel(int depth, int interpolation, bool xExact,
                                    bool yExact) {
  const int decimClass = ownDecimClass(depth);
  const int method = ownDecimMethod(interpolation, xExact, yExact);
  if (decimClass < 0 || method < 0) return {nullptr, nullptr};
  return {kDecimKernels.kernels[decimClass][method], &ownDecimRows()};
}
