// The zoom kernels, each family written once over the sample type and the
// data order: nearest neighbour, linear with Q14 weights for the integer
// depths, and cubic in the difference form over four float rows.
#include "scale/ownzoom.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "access/ownwindow.h"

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
  int pass;
};

struct OwnPixelOrder {
  static int passes(const VekZoomArgs *) { return 1; }
  template <class T>
  static OwnZoomPass<T> pass(const VekZoomArgs *a, int) {
    return {reinterpret_cast<const T *>(a->src),
            reinterpret_cast<T *>(a->dst),
            a->channels,
            a->srcPixel,
            a->dstPixel,
            0};
  }
};

struct OwnPlanarOrder {
  static int passes(const VekZoomArgs *a) { return a->channels; }
  template <class T>
  static OwnZoomPass<T> pass(const VekZoomArgs *a, int plane) {
    return {reinterpret_cast<const T *>(a->src) + intptr_t{plane} * a->srcPlane,
            reinterpret_cast<T *>(a->dst) + intptr_t{plane} * a->dstPlane,
            1,
            1,
            1,
            plane};
  }
};

// The source row of a 1-bit row entry: in place, or the columns held of a
// tiled source copied into the scratch row at their own bit positions.
const char *ownRowBytesOf(const VekZoomArgs *a, int entry) {
  if (a->tiled == nullptr) return a->src + entry;
  const VekZoomTiledSource &t = *a->tiled;
  std::memset(t.row, 0, static_cast<size_t>(t.rowBytes));
  ownWindowRow(t.window, t.top + entry, 0, t.window->x0, t.window->x1, t.row,
               t.window->x0);
  return t.row;
}

// A span with its column entries, weights and cubic coefficients: the row
// from its base, `width` destination columns from column `first` on, and
// how many samples may be read from the base.
template <class T>
struct OwnZoomSpan {
  const T *row;
  const int *columns;
  const void *weights;
  VekCubicColumns cubic;
  int width;
  int rowSamples;
  int first;
};

// The spans of a row gathered before a step takes them: enough that the
// runs of a piece's row seldom need a second batch, few enough for the
// stack.
constexpr int kSpanBatch = 16;

// Runs f over the spans of the source row of a row entry in batches, left
// to right: the whole row of an untiled source as one span, the runs of a
// tiled one, their tiles in place and their seams copied one after another
// into the scratch row (a batch ends early when the next seam would not
// fit).
template <class T, class F>
void ownForEachSpanBatch(const VekZoomArgs *a, const OwnZoomPass<T> &p,
                         int entry, F &&f) {
  if (a->tiled == nullptr) {
    const VekZoomSpan<T> whole{p.src + entry, 0, a->width, a->srcRowSamples};
    f(VekZoomSpans<T>{&whole, 1, a->columns, a->columnWeights});
    return;
  }
  const VekZoomTiledSource &t = *a->tiled;
  const int y = t.top + entry;
  const int plane = t.plane + p.pass;
  const VekWindowRow row = ownWindowRowAt(t.window, y, plane);
  VekZoomSpan<T> spans[kSpanBatch];
  int count = 0;
  int seamBytes = 0;  // of the scratch row, taken by the batch's seams
  for (int k = 0; k < t.runCount; ++k) {
    const VekZoomRun &r = t.runs[k];
    const int bytes =
        r.seamEnd < 0 ? 0 : (r.seamEnd - r.baseX + 1) * t.window->pixelBytes;
    if (count == kSpanBatch || seamBytes + bytes > t.rowBytes) {
      f(VekZoomSpans<T>{spans, count, t.columns, a->columnWeights});
      count = 0;
      seamBytes = 0;
    }
    const char *base = t.row + seamBytes;
    if (r.seamEnd < 0) {
      base = row.tiles[r.tileColumn] + row.offset;
    } else {
      ownWindowRow(t.window, y, plane, r.baseX, r.seamEnd, t.row + seamBytes,
                   0);
      seamBytes += bytes;
    }
    spans[count++] = {reinterpret_cast<const T *>(base + t.channelOffset),
                      r.first, r.end - r.first, r.rowSamples};
  }
  if (count > 0) f(VekZoomSpans<T>{spans, count, t.columns, a->columnWeights});
}

// Runs f over the spans of the source row of a row entry one at a time,
// each with its own columns, weights and coefficients.
template <class T, class F>
void ownForEachSpan(const VekZoomArgs *a, const OwnZoomPass<T> &p, int entry,
                    F &&f) {
  const auto *weights = static_cast<const char *>(a->columnWeights);
  ownForEachSpanBatch(a, p, entry, [&](const VekZoomSpans<T> &b) {
    for (int k = 0; k < b.count; ++k) {
      const VekZoomSpan<T> &s = b.spans[k];
      f(OwnZoomSpan<T>{s.row, b.columns + s.first,
                       weights != nullptr
                           ? weights + intptr_t{s.first} * kColumnWeightBytes
                           : nullptr,
                       ownCubicColumnsFrom(a->cubicColumns, s.first), s.width,
                       s.rowSamples, s.first});
    }
  });
}

// Whether destination column i of row j may be written.
inline bool ownZoomMasked(const VekZoomArgs *a, int j, int i) {
  return a->mask == nullptr ||
         ownTestBit(a->mask + intptr_t{j} * a->maskStep, a->maskBit + i);
}

// Destination rows of contiguous samples without a mask take the table's
// row step; others go pixel by pixel.
template <class T>
bool ownZoomRowsContiguous(const VekZoomArgs *a, const OwnZoomPass<T> &p) {
  return a->mask == nullptr && p.dstPixel == p.lanes;
}

// Three-byte pixels of a contiguous row moved as 32-bit words, each word's
// fourth byte rewritten by the next pixel: all but the last pixel, while the
// word stays within the source row. The pixels done.
int ownZoomNNWordsOf3(const OwnZoomSpan<uint8_t> &s, uint8_t *dstRow) {
  int i = 0;
  for (; i + 1 < s.width && s.columns[i] + 4 <= s.rowSamples; ++i) {
    std::memcpy(dstRow + intptr_t{i} * 3, s.row + s.columns[i], 4);
  }
  return i;
}

// A destination row of contiguous samples without a mask that samples the
// source row of the row before is a copy of it.
template <int L, class T>
void ownZoomNNPass(const VekZoomArgs *a, const OwnZoomPass<T> &p) {
  const int lanes = L != 0 ? L : p.lanes;
  for (int j = 0; j < a->height; ++j) {
    T *dstRow = p.dst + intptr_t{j} * a->dstStep;
    const bool contiguous = ownZoomRowsContiguous(a, p);
    if (contiguous && j > 0 && a->rows[j] == a->rows[j - 1]) {
      std::memcpy(dstRow, dstRow - a->dstStep, sizeof(T) * a->width * lanes);
      continue;
    }
    ownForEachSpan(a, p, a->rows[j], [&](const OwnZoomSpan<T> &s) {
      T *spanRow = dstRow + intptr_t{s.first} * p.dstPixel;
      int i = 0;
      if constexpr (L == 3 && sizeof(T) == 1) {
        if (contiguous) i = ownZoomNNWordsOf3(s, spanRow);
      }
      for (; i < s.width; ++i) {
        if (!ownZoomMasked(a, j, s.first + i)) continue;
        const T *from = s.row + s.columns[i];
        T *to = spanRow + intptr_t{i} * p.dstPixel;
        for (int c = 0; c < lanes; ++c) to[c] = from[c];
      }
    });
  }
}

template <class T>
void ownZoomNNAnyLanes(const VekZoomArgs *a, const OwnZoomPass<T> &p) {
  switch (p.lanes) {
    case 1:
      return ownZoomNNPass<1>(a, p);
    case 3:
      return ownZoomNNPass<3>(a, p);
    default:
      return ownZoomNNPass<0>(a, p);
  }
}

// Four channels of both images, all processed, no mask: whole pixels as
// 32-bit words.
bool ownZoomNNWords(const VekZoomArgs *a) {
  if (a->channels != 4 || a->srcPixel != 4 || a->dstPixel != 4 ||
      a->mask != nullptr) {
    return false;
  }
  const OwnZoomPass<uint8_t> p = OwnPixelOrder::pass<uint8_t>(a, 0);
  for (int j = 0; j < a->height; ++j) {
    uint8_t *dstRow = p.dst + intptr_t{j} * a->dstStep;
    ownForEachSpan(a, p, a->rows[j], [&](const OwnZoomSpan<uint8_t> &s) {
      for (int i = 0; i < s.width; ++i) {
        std::memcpy(dstRow + intptr_t{s.first + i} * 4, s.row + s.columns[i],
                    4);
      }
    });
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
    ownZoomNNAnyLanes(a, Order::template pass<T>(a, p));
  }
}

void ownZoomNN1u(const VekZoomArgs *a) {
  auto *dst = reinterpret_cast<unsigned char *>(a->dst);
  for (int j = 0; j < a->height; ++j) {
    const auto *srcRow =
        reinterpret_cast<const unsigned char *>(ownRowBytesOf(a, a->rows[j]));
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

// The horizontal step of one span of pixels that the table's steps do not
// take.
template <class T>
void ownLinearSpan(const OwnZoomPass<T> &p, const OwnZoomSpan<T> &s,
                   OwnLinearRow<T> *out) {
  out += intptr_t{s.first} * p.lanes;
  switch (p.lanes) {
    case 1:
      return ownLinearColumns<1>(s.row, s.columns, s.weights, p.srcPixel, 1,
                                 s.width, out);
    case 3:
      return ownLinearColumns<3>(s.row, s.columns, s.weights, p.srcPixel, 3,
                                 s.width, out);
    default:
      return ownLinearColumns<0>(s.row, s.columns, s.weights, p.srcPixel,
                                 p.lanes, s.width, out);
  }
}

// The table's horizontal step of packed one- and three-sample pixels.
template <class T>
VekZoomColumnRows<T> ownColumnRowsFor(const VekZoomRowKernels &rows,
                                      int lanes) {
  const int packing = lanes == 1 ? 0 : 1;
  if constexpr (std::is_same_v<T, float>) {
    return rows.columns32f[packing];
  } else {
    return rows.columns8u[packing];
  }
}

// The horizontal step of one source row: packed one- and three-sample
// pixels of 8-bit and float samples through the table, all spans of a
// batch in one call; others span by span here.
template <class T>
void ownLinearRowAnyLanes(const VekZoomArgs *a, const OwnZoomPass<T> &p,
                          int entry, OwnLinearRow<T> *out) {
  if constexpr (!std::is_same_v<T, uint16_t>) {
    if (p.srcPixel == p.lanes && (p.lanes == 1 || p.lanes == 3)) {
      const VekZoomColumnRows<T> step =
          ownColumnRowsFor<T>(*a->rowKernels, p.lanes);
      ownForEachSpanBatch(a, p, entry,
                          [&](const VekZoomSpans<T> &s) { step(s, out); });
      return;
    }
  }
  ownForEachSpan(a, p, entry,
                 [&](const OwnZoomSpan<T> &s) { ownLinearSpan(p, s, out); });
}

template <class T>
VekZoomLinearRows<T> ownLinearRowsFor(const VekZoomRowKernels &rows) {
  if constexpr (std::is_same_v<T, uint8_t>) return rows.linear8u;
  if constexpr (std::is_same_v<T, uint16_t>) return rows.linear16u;
  if constexpr (std::is_same_v<T, float>) return rows.linear32f;
}

template <class T>
VekZoomCubicRows<T> ownCubicRowsFor(const VekZoomRowKernels &rows) {
  if constexpr (std::is_same_v<T, uint8_t>) return rows.cubic8u;
  if constexpr (std::is_same_v<T, uint16_t>) return rows.cubic16u;
  if constexpr (std::is_same_v<T, float>) return rows.cubic32f;
}

template <class T>
OwnLinearWeight<T> ownLinearRowWeight(const VekZoomArgs *a, int j) {
  if constexpr (std::is_same_v<T, float>) {
    return static_cast<const float *>(a->rowWeights)[j];
  } else {
    return static_cast<uint16_t>(
        static_cast<const int16_t *>(a->rowWeights)[j]);
  }
}

template <class T>
void ownLinearBlend(const VekZoomArgs *a, const OwnZoomPass<T> &p, int j,
                    const OwnLinearRow<T> *b0, const OwnLinearRow<T> *b1) {
  T *dstRow = p.dst + intptr_t{j} * a->dstStep;
  const OwnLinearWeight<T> wy = ownLinearRowWeight<T>(a, j);
  if (ownZoomRowsContiguous(a, p)) {
    ownLinearRowsFor<T> (*a->rowKernels)(b0, b1, wy, dstRow,
                                         a->width * p.lanes);
    return;
  }
  for (int i = 0; i < a->width; ++i) {
    if (!ownZoomMasked(a, j, i)) continue;
    for (int c = 0; c < p.lanes; ++c) {
      const int k = i * p.lanes + c;
      dstRow[i * p.dstPixel + c] = ownLinearBlendSample<T>(b0[k], b1[k], wy);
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
        ownLinearRowAnyLanes(a, p, iy, upper);
      }
      ownLinearRowAnyLanes(a, p, iy + a->srcStep, lower);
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

// The horizontal step of one source row: packed one- and three-sample
// 8-bit pixels through the table, by the call's column coefficients; others
// here.
template <class T>
void ownCubicSpan(const VekZoomArgs *a, const OwnZoomPass<T> &p,
                  const OwnZoomSpan<T> &s, float *out) {
  out += intptr_t{s.first} * p.lanes;
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (p.srcPixel == p.lanes && (p.lanes == 1 || p.lanes == 3)) {
      a->rowKernels->cubicColumns8u[p.lanes == 1 ? 0 : 1](
          s.row, s.columns, s.cubic, s.width, s.rowSamples, out);
      return;
    }
  }
  switch (p.lanes) {
    case 1:
      return ownCubicColumns<1>(s.row, s.columns, s.weights, p.srcPixel, 1,
                                s.width, out);
    case 3:
      return ownCubicColumns<3>(s.row, s.columns, s.weights, p.srcPixel, 3,
                                s.width, out);
    default:
      return ownCubicColumns<0>(s.row, s.columns, s.weights, p.srcPixel,
                                p.lanes, s.width, out);
  }
}

template <class T>
void ownCubicRowAnyLanes(const VekZoomArgs *a, const OwnZoomPass<T> &p,
                         int entry, float *out) {
  ownForEachSpan(a, p, entry,
                 [&](const OwnZoomSpan<T> &s) { ownCubicSpan(a, p, s, out); });
}

template <class T>
void ownCubicBlend(const VekZoomArgs *a, const OwnZoomPass<T> &p, int j,
                   float *const rows[4]) {
  T *dstRow = p.dst + intptr_t{j} * a->dstStep;
  const float t = static_cast<const float *>(a->rowWeights)[j];
  if (ownZoomRowsContiguous(a, p)) {
    ownCubicRowsFor<T> (*a->rowKernels)(rows, t, dstRow, a->width * p.lanes);
    return;
  }
  for (int i = 0; i < a->width; ++i) {
    if (!ownZoomMasked(a, j, i)) continue;
    for (int c = 0; c < p.lanes; ++c) {
      const int k = i * p.lanes + c;
      dstRow[i * p.dstPixel + c] = ownCubicSample<T>(
          ownCubic(rows[0][k], rows[1][k], rows[2][k], rows[3][k], t));
    }
  }
}

// Destination row j, or rows j and j + 1 together when they are 8-bit
// contiguous rows of one window (an enlargement). The rows done.
template <class T>
int ownCubicBlendRows(const VekZoomArgs *a, const OwnZoomPass<T> &p, int j,
                      float *const rows[4]) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (j + 1 < a->height && a->rows[j + 1] == a->rows[j] &&
        ownZoomRowsContiguous(a, p)) {
      const auto *t = static_cast<const float *>(a->rowWeights);
      T *dstRow = p.dst + intptr_t{j} * a->dstStep;
      a->rowKernels->cubicPairs8u(rows, t[j], t[j + 1], dstRow,
                                  dstRow + a->dstStep, a->width * p.lanes);
      return 2;
    }
  }
  ownCubicBlend(a, p, j, rows);
  return 1;
}

// Rows iy - 1 .. iy + 2 stay in the four buffers; when iy moves on by up to
// three rows the buffers rotate and only the new rows are computed.
template <class T>
void ownZoomCubicPass(const VekZoomArgs *a, const OwnZoomPass<T> &p) {
  float *rows[4];
  for (int k = 0; k < 4; ++k) rows[k] = static_cast<float *>(a->buffers[k]);
  int held = 0;
  bool holding = false;
  for (int j = 0; j < a->height;) {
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
      ownCubicRowAnyLanes(a, p, iy + (r - 1) * a->srcStep, rows[r]);
    }
    held = iy;
    holding = true;
    j += ownCubicBlendRows(a, p, j, rows);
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
    {{{ownZoomNN1u, ownZoomNN1u, ownZoomNN1u},
      {ownZoomNN1u, ownZoomNN1u, ownZoomNN1u}},
     {{ownZoomNN8u, ownZoomLinear8u, ownZoomCubic8u},
      {ownZoomNN8uPlanar, ownZoomLinear8uPlanar, ownZoomCubic8uPlanar}},
     {{ownZoomNN16u, ownZoomLinear16u, ownZoomCubic16u},
      {ownZoomNN16uPlanar, ownZoomLinear16uPlanar, ownZoomCubic16uPlanar}},
     {{ownZoomNN32f, ownZoomLinear32f, ownZoomCubic32f},
      {ownZoomNN32fPlanar, ownZoomLinear32fPlanar, ownZoomCubic32fPlanar}}},
    {{ownLinearSpans<1, uint8_t, ownLinearColumnsPacked<1, uint8_t>>,
      ownLinearSpans<3, uint8_t, ownLinearColumnsPacked<3, uint8_t>>},
     {ownLinearSpans<1, float, ownLinearColumnsPacked<1, float>>,
      ownLinearSpans<3, float, ownLinearColumnsPacked<3, float>>},
     {ownCubicColumnsPacked<1, uint8_t>, ownCubicColumnsPacked<3, uint8_t>},
     ownLinearBlendRow<uint8_t>,
     ownLinearBlendRow<uint16_t>,
     ownLinearBlendRow<float>,
     ownCubicBlendRow<uint8_t>,
     ownCubicBlendRowPair<uint8_t>,
     ownCubicBlendRow<uint16_t>,
     ownCubicBlendRow<float>}};

}  // namespace

const std::array<VekZoomKernels, VEK_CPU_LEVELS> &ownZoomLevelTables() {
  static const std::array<VekZoomKernels, VEK_CPU_LEVELS> tables =
      ownBuildLevelTables<VekZoomKernels>(
          kScalarZoomKernels, {nullptr, VEK_SSE2_FILL(ownFillZoomSse2),
                               VEK_AVX2_FILL(ownFillZoomAvx2)});
  return tables;
}

const VekZoomKernels &ownZoomKernels() {
  return ownTableForLevel(ownZoomLevelTables());
}
