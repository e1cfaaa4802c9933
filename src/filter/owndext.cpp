// The blur-and-decimate kernels, written once over the sample type, the
// column-sum type and the interpolation. Column sums move down the source
// through the box blur's row kernels (and so at the dispatch level in
// force); each needed source row then gets prefix sums of its column sums,
// from which the box sum at any column is one difference.
#include "filter/owndext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "filter/ownblurrow.h"
#include "filter/owndextrow.h"

namespace {

// Sample type of 1-bit images.
struct VekBit {};

// Columns the sums keep on the left beyond the box's reach: a 1-bit row is
// read from a byte boundary, up to 7 columns early.
constexpr int kLeftPad = 8;

// Box sums: 64-bit integers for integer samples, taken as differences of
// wrapping prefix sums (exact, as every box sum fits: 32-bit prefixes where
// box sums stay below 2^32, else 64-bit ones), doubles for floats.
template <typename Sample>
using VekBoxSum =
    std::conditional_t<std::is_floating_point_v<Sample>, double, int64_t>;
template <typename Sample>
using VekPrefix =
    std::conditional_t<std::is_floating_point_v<Sample>, double, uint64_t>;

// What a needed source row keeps for each destination column: the box sum
// (nearest neighbour), the horizontal mix (linear: 8-bit fixed point,
// floats otherwise) or the horizontal cubic. 8-bit nearest-neighbour and
// linear boxes are capped, so that their sums fit 32 bits even when
// multiplied by 256.
template <typename Sample, int kInter>
using VekRowValue = std::conditional_t<
    kInter == VEK_INTER_NN,
    std::conditional_t<std::is_same_v<Sample, uint8_t> ||
                           std::is_same_v<Sample, VekBit>,
                       int32_t, VekBoxSum<Sample>>,
    std::conditional_t<
        kInter == VEK_INTER_CUBIC, double,
        std::conditional_t<std::is_same_v<Sample, uint8_t>, int32_t, float>>>;

// The largest sample of an integer type: the box counts set bits of 1-bit
// images.
template <typename Sample>
constexpr int64_t ownLargestSample() {
  if constexpr (std::is_same_v<Sample, VekBit>) {
    return 1;
  } else {
    return static_cast<int64_t>(Sample(~Sample{0}));
  }
}

constexpr int ownRowsNeeded(int inter) {
  return inter == VEK_INTER_NN ? 1 : inter == VEK_INTER_LINEAR ? 2 : 4;
}

// How one group of column sums lies: lanes interleaved sums per column
// (the channels of a pixel-order row), or one lane of a channel read every
// sampleStep bytes.
struct VekDextGroup {
  const char *src;  // sample (validX0, validY0) of the group's first lane
  int lanes;
  int written;  // lanes written: 0 .. written - 1
  int sampleStep;
  char *dst;
};

// The running state of a block's groups: column sums over [colLo, colHi)
// (updated over [x0, x1)), the prefix row, the values of the last source
// rows (slot t mod kSlots, tagged with t), the box of each destination
// column in the prefixes, and the zero row that stands for rows outside the
// image.
template <typename SampleType, typename ColumnType, int kInterpolate>
struct VekDextRows {
  using Sample = SampleType;
  using Column = ColumnType;
  using Value = VekRowValue<Sample, kInterpolate>;
  using Box = VekBoxSum<Sample>;
  using Prefix = VekPrefix<Sample>;
  static constexpr int kInter = kInterpolate;
  static constexpr int kSlots = ownRowsNeeded(kInterpolate);

  const VekDecimateBlurState *s;
  const VekBlurRowKernels *kernels;
  VekDextGroup group;
  int colLo;
  int colHi;
  int x0;
  int x1;
  int lanes;
  int count;    // column sums updated: (x1 - x0) x lanes
  int current;  // source row of the column sums, INT_MIN before the first
  int tags[kSlots];
  bool narrow;  // 32-bit prefixes
  VekDextPrefix narrowPrefix;
  int64_t slotStride;  // values of one source row, with slack
  int *offsets;
  Column *sums;
  Prefix *prefix;
  Value *values;
  char *zeros;
};

// The columns a block reads, and the prefix form its box sums allow.
template <class Rows>
void ownInitRows(Rows *r, const VekDecimateBlurState &s,
                 const VekBlurRowKernels &kernels) {
  using Sample = typename Rows::Sample;
  using Column = typename Rows::Column;
  *r = {};
  r->s = &s;
  r->kernels = &kernels;
  r->colLo = s.cols[0] - ownReachBefore(Rows::kInter) - s.xMaskSize / 2;
  r->colHi = s.cols[s.width - 1] + ownReachAfter(Rows::kInter) -
             s.xMaskSize / 2 + s.xMaskSize;
  if constexpr (std::is_integral_v<Column> && sizeof(Column) <= 4) {
    const int64_t largest = ownLargestSample<Sample>();
    r->narrow = largest * s.xMaskSize * s.yMaskSize <= UINT32_MAX;
    r->narrowPrefix =
        ownDextRows().prefix[sizeof(Column) == 2 ? VEK_DEXT_PREFIX_16
                                                 : VEK_DEXT_PREFIX_32];
  }
  r->x0 = std::max(r->colLo, s.validX0);
  r->x1 = std::min(r->colHi, s.validX1);
  if constexpr (std::is_same_v<Sample, VekBit>) {
    r->x0 = s.validX0 + ((r->x0 - s.validX0) & ~7);
  }
}

// Scratch for groups of `lanes` lanes; false when it cannot be had.
template <class Rows>
bool ownAllocateRows(Rows *r, int lanes, int sampleStep) {
  using Column = typename Rows::Column;
  using Prefix = typename Rows::Prefix;
  using Value = typename Rows::Value;
  const VekDecimateBlurState &s = *r->s;
  r->lanes = lanes;
  const int64_t span = int64_t{r->colHi} - r->colLo;
  const int64_t sums = (span + kLeftPad) * lanes;
  const int64_t prefix = (span + 1) * lanes + VEK_DEXT_TAKE_SLACK;
  r->slotStride = int64_t{s.width} * lanes + VEK_DEXT_TAKE_SLACK;
  const int64_t values = Rows::kSlots * r->slotStride;
  r->count =
      r->x1 > r->x0 ? static_cast<int>((r->x1 - r->x0) * int64_t{lanes}) : 0;
  const int64_t zeroBytes = std::is_same_v<typename Rows::Sample, VekBit>
                                ? r->count / 8 + 1
                                : int64_t{r->count} * sampleStep;
  if (sums * sizeof(Column) > INT_MAX || prefix * sizeof(Prefix) > INT_MAX ||
      values * sizeof(Value) > INT_MAX || zeroBytes > INT_MAX) {
    return false;
  }
  r->offsets = static_cast<int *>(ownMallocWords(s.width));
  r->sums =
      static_cast<Column *>(ownMalloc(static_cast<int>(sums * sizeof(Column))));
  r->prefix = static_cast<Prefix *>(
      ownMalloc(static_cast<int>(prefix * sizeof(Prefix))));
  r->values =
      static_cast<Value *>(ownMalloc(static_cast<int>(values * sizeof(Value))));
  r->zeros = static_cast<char *>(ownMalloc(static_cast<int>(zeroBytes)));
  if (!r->sums || !r->prefix || !r->values || !r->zeros || !r->offsets) {
    return false;
  }
  std::memset(r->sums, 0, static_cast<size_t>(sums * sizeof(Column)));
  std::memset(r->prefix, 0, static_cast<size_t>(prefix * sizeof(Prefix)));
  std::memset(r->zeros, 0, static_cast<size_t>(zeroBytes));
  const int first = r->colLo + s.xMaskSize / 2;
  for (int i = 0; i < s.width; ++i) r->offsets[i] = (s.cols[i] - first) * lanes;
  return true;
}

template <class Rows>
void ownFreeRows(Rows *r) {
  ownFree(r->sums);
  ownFree(r->prefix);
  ownFree(r->values);
  ownFree(r->zeros);
  ownFree(r->offsets);
}

template <class Rows>
void ownStartGroup(Rows *r, const VekDextGroup &g) {
  r->group = g;
  r->current = INT_MIN;
  for (int &tag : r->tags) tag = INT_MIN;
}

template <class Rows>
bool ownRowInside(const Rows &r, int y) {
  return y >= r.s->validY0 && y < r.s->validY1;
}

template <class Rows>
const char *ownSourceRow(const Rows &r, int y) {
  const VekDecimateBlurState &s = *r.s;
  const char *row = r.group.src + (y - s.validY0) * s.srcRowStep;
  if constexpr (std::is_same_v<typename Rows::Sample, VekBit>) {
    return row + (r.x0 - s.validX0) / 8;
  } else {
    return row + intptr_t{r.x0 - s.validX0} * s.srcPixelStep;
  }
}

// Column sums of the box rows of position t: slid down from the current
// position while that is shorter than starting afresh.
template <class Rows>
void ownMoveSumsTo(Rows *r, int t) {
  using Column = typename Rows::Column;
  if (r->count == 0) return;
  const VekDecimateBlurState &s = *r->s;
  const int top = s.yMaskSize / 2;
  const int h = s.yMaskSize;
  Column *sums = r->sums + intptr_t{r->x0 - r->colLo + kLeftPad} * r->lanes;
  if (r->current != INT_MIN && t - r->current < h) {
    for (int p = r->current; p < t; ++p) {
      const int entering = p - top + h;
      const int leaving = p - top;
      const bool in = ownRowInside(*r, entering);
      const bool out = ownRowInside(*r, leaving);
      if (!in && !out) continue;
      r->kernels->update(sums, sums, in ? ownSourceRow(*r, entering) : r->zeros,
                         out ? ownSourceRow(*r, leaving) : r->zeros, r->count,
                         r->group.sampleStep);
    }
  } else {
    const int y0 = std::max(t - top, s.validY0);
    const int y1 = std::min(t - top + h, s.validY1);
    if (y0 < y1) {
      r->kernels->setup(sums, ownSourceRow(*r, y0), s.srcRowStep, y1 - y0,
                        r->count, r->group.sampleStep);
    } else {
      std::memset(sums, 0, sizeof(Column) * static_cast<size_t>(r->count));
    }
  }
  r->current = t;
}

// prefix[x L + l] = the sum of lane l over columns colLo .. colLo + x - 1.
template <class Rows>
void ownTakePrefix(Rows *r) {
  using Prefix = typename Rows::Prefix;
  const int lanes = r->lanes;
  const int total = (r->colHi - r->colLo) * lanes;
  const typename Rows::Column *sums = r->sums + kLeftPad * lanes;
  if (r->narrow) {
    r->narrowPrefix(sums, reinterpret_cast<uint32_t *>(r->prefix), total,
                    lanes);
    return;
  }
  Prefix *prefix = r->prefix;
  for (int l = 0; l < lanes; ++l) prefix[l] = 0;
  for (int i = 0; i < total; ++i) {
    prefix[i + lanes] = prefix[i] + static_cast<Prefix>(sums[i]);
  }
}

template <class Rows, typename P>
typename Rows::Box ownBoxOf(const P *at, intptr_t box) {
  return static_cast<typename Rows::Box>(static_cast<P>(at[box] - at[0]));
}

// The value of destination column i from the prefixes at its box.
template <class Rows, typename P>
typename Rows::Value ownHorizontal(const Rows &r, const P *at, intptr_t box,
                                   int lanes, int i) {
  using Sample = typename Rows::Sample;
  using Box = typename Rows::Box;
  const VekDecimateBlurState &s = *r.s;
  if constexpr (Rows::kInter == VEK_INTER_NN) {
    return ownBoxOf<Rows>(at, box);
  } else if constexpr (Rows::kInter == VEK_INTER_LINEAR) {
    const Box left = ownBoxOf<Rows>(at, box);
    const Box right = ownBoxOf<Rows>(at + lanes, box);
    if constexpr (std::is_same_v<Sample, uint8_t>) {
      return static_cast<int32_t>(256 * left +
                                  int64_t{s.colWeights8[i]} * (right - left));
    } else if constexpr (std::is_same_v<Sample, float>) {
      auto rd = ownRoundToType<float>;
      const float a = static_cast<float>(left);
      const float b = static_cast<float>(right);
      return rd(a + rd(s.colWeights[i] * rd(b - a)));
    } else {
      auto rd = ownRoundToType<double>;
      return static_cast<float>(rd(static_cast<double>(left) +
                                   rd(static_cast<double>(s.colWeights[i]) *
                                      static_cast<double>(right - left))));
    }
  } else {
    return ownDecimateCubic(
        s.colWeights[i], static_cast<double>(ownBoxOf<Rows>(at - lanes, box)),
        static_cast<double>(ownBoxOf<Rows>(at, box)),
        static_cast<double>(ownBoxOf<Rows>(at + lanes, box)),
        static_cast<double>(ownBoxOf<Rows>(at + 2 * lanes, box)));
  }
}

// Box sums from the prefixes: the box of lane l of destination column i is
// prefix[offsets[i] + l + box] - prefix[offsets[i] + l]. kLanes is the lane
// count when all lanes are written, else 0.
template <class Rows, typename P, int kLanes>
void ownTakeLanes(const Rows &r, const P *prefix,
                  typename Rows::Value *values) {
  const int lanes = kLanes != 0 ? kLanes : r.lanes;
  const int written = kLanes != 0 ? kLanes : r.group.written;
  const intptr_t box = intptr_t{r.s->xMaskSize} * lanes;
  const int width = r.s->width;
  for (int i = 0; i < width; ++i) {
    const P *at = prefix + r.offsets[i];
    typename Rows::Value *out = values + intptr_t{i} * lanes;
    for (int l = 0; l < written; ++l) {
      out[l] = ownHorizontal(r, at + l, box, lanes, i);
    }
  }
}

// One, three or four lanes all written get loops of their own.
template <class Rows, typename P>
void ownTakeValuesFrom(const Rows &r, const P *prefix,
                       typename Rows::Value *values) {
  const bool all = r.group.written == r.lanes;
  if (all && r.lanes == 1) {
    ownTakeLanes<Rows, P, 1>(r, prefix, values);
  } else if (all && r.lanes == 3) {
    ownTakeLanes<Rows, P, 3>(r, prefix, values);
  } else if (all && r.lanes == 4) {
    ownTakeLanes<Rows, P, 4>(r, prefix, values);
  } else {
    ownTakeLanes<Rows, P, 0>(r, prefix, values);
  }
}

// 32-bit values of pixels with three or four lanes all written go through
// the take kernels of the dispatch level.
template <class Rows>
void ownTakeValues(const Rows &r, typename Rows::Value *values) {
  constexpr int kInter = Rows::kInter;
  if constexpr (std::is_same_v<typename Rows::Value, int32_t> &&
                kInter != VEK_INTER_CUBIC &&
                !std::is_same_v<typename Rows::Sample, VekBit>) {
    if (r.narrow && r.group.written == r.lanes &&
        (r.lanes == 3 || r.lanes == 4)) {
      const bool four = r.lanes == 4;
      const int kind =
          kInter == VEK_INTER_NN
              ? (four ? VEK_DEXT_TAKE_NEAREST4 : VEK_DEXT_TAKE_NEAREST3)
              : (four ? VEK_DEXT_TAKE_LINEAR4 : VEK_DEXT_TAKE_LINEAR3);
      ownDextRows().take[kind](reinterpret_cast<const uint32_t *>(r.prefix),
                               r.offsets, r.s->colWeights8, r.s->width,
                               r.s->xMaskSize * r.lanes, values);
      return;
    }
  }
  if (r.narrow) {
    ownTakeValuesFrom(r, reinterpret_cast<const uint32_t *>(r.prefix), values);
  } else {
    ownTakeValuesFrom(r, r.prefix, values);
  }
}

// The values of source row t for every destination column of the block.
template <class Rows>
const typename Rows::Value *ownRowValues(Rows *r, int t) {
  constexpr int kSlots = Rows::kSlots;
  const int slot = ((t % kSlots) + kSlots) % kSlots;
  typename Rows::Value *values = r->values + slot * r->slotStride;
  if (r->tags[slot] != t) {
    ownMoveSumsTo(r, t);
    ownTakePrefix(r);
    ownTakeValues(*r, values);
    r->tags[slot] = t;
  }
  return values;
}

template <typename Sample>
void ownStoreSample(char *at, Sample value) {
  std::memcpy(at, &value, sizeof value);
}

// floor(value x inv + 0.00001) clamped to 0 .. top.
template <typename Sample>
Sample ownFloorClamped(double value, float inv, double top) {
  auto r = ownRoundToType<double>;
  const double v = ownFloor(r(r(value * inv) + VEK_FLOOR_TOLERANCE));
  return static_cast<Sample>(v < 0 ? 0 : v > top ? top : v);
}

// What one destination row's samples are made with, held apart from the
// state so that stores to the destination cannot be taken to change it.
struct VekDextMix {
  float inv;
  uint32_t m;
  int k;
  bool smallBox;
  int wy8;
  float wy;
};

VekDextMix ownMixOfRow(const VekDecimateBlurState &s, int j) {
  VekDextMix mix = {s.inv, s.m, s.k, s.smallBox, 0, 0.0f};
  if (s.rowWeights8 != nullptr) mix.wy8 = s.rowWeights8[j];
  if (s.rowWeights != nullptr) mix.wy = s.rowWeights[j];
  return mix;
}

// A destination sample from the values of its source rows.
template <typename Sample, int kInter, bool kSmallBox, typename Value>
Sample ownInterpolated(const VekDextMix s, const Value *v) {
  const float inv = s.inv;
  if constexpr (kInter == VEK_INTER_NN) {
    const Value sum = v[0];
    if constexpr (std::is_same_v<Sample, uint8_t>) {
      return static_cast<Sample>((static_cast<uint32_t>(sum) * s.m) >>
                                 (s.k + 8));
    } else if constexpr (std::is_same_v<Sample, uint16_t>) {
      return static_cast<Sample>(ownFloor(ownRoundToType<double>(
          ownRoundToType<double>(static_cast<double>(sum) * inv) + 0.5)));
    } else {
      return static_cast<Sample>(ownRoundToType<double>(sum * inv));
    }
  } else if constexpr (kInter == VEK_INTER_LINEAR) {
    const Value upper = v[0];
    const Value lower = v[1];
    if constexpr (std::is_same_v<Sample, uint8_t>) {
      const int wy = s.wy8;
      if constexpr (kSmallBox) {
        const int32_t u = static_cast<int32_t>(upper);
        const int32_t d = static_cast<int32_t>(lower) - u;
        const uint32_t mixed =
            static_cast<uint32_t>((u >> 2) + ((wy * d) >> 10));
        return static_cast<Sample>((s.m * mixed) >> (s.k + 14));
      } else {
        const int64_t mixed =
            int64_t{upper} + ((wy * (int64_t{lower} - upper)) >> 8);
        return static_cast<Sample>(((mixed * s.m) >> 16) >> s.k);
      }
    } else if constexpr (std::is_same_v<Sample, float>) {
      auto r = ownRoundToType<float>;
      return r(r(upper + r(s.wy * r(lower - upper))) * inv);
    } else {
      auto r = ownRoundToType<double>;
      const double u = upper;
      const double mixed = r(
          u + r(static_cast<double>(s.wy) * r(static_cast<double>(lower) - u)));
      return ownFloorClamped<Sample>(mixed, inv, 65535);
    }
  } else {
    const double value = ownDecimateCubic(s.wy, v[0], v[1], v[2], v[3]);
    if constexpr (std::is_same_v<Sample, float>) {
      return static_cast<float>(ownRoundToType<double>(value * inv));
    } else {
      return ownFloorClamped<Sample>(value, inv, Sample(~Sample{0}));
    }
  }
}

// One destination row of one group from the values of its source rows.
template <typename Sample, int kInter, bool kSmallBox, typename Value>
void ownPutRowWith(const VekDecimateBlurState &s, const VekDextGroup &g,
                   const Value *const *v, int lanes, int j,
                   const VekDextMix mix) {
  char *row = g.dst + j * s.dstRowStep;
  constexpr int kRows = ownRowsNeeded(kInter);
  const int width = s.width;
  const int pixelStep = s.dstPixelStep;
  if constexpr (!std::is_same_v<Sample, VekBit>) {
    constexpr int kBytes = static_cast<int>(sizeof(Sample));
    if (g.written == lanes && pixelStep == lanes * kBytes &&
        (lanes == 1 || s.dstChannelStep == kBytes)) {
      // The values lie as the destination samples do: one flat loop.
      Sample *out = reinterpret_cast<Sample *>(row);
      const int count = width * lanes;
      if constexpr (std::is_same_v<Sample, uint8_t> &&
                    (kInter == VEK_INTER_NN ||
                     (kInter == VEK_INTER_LINEAR && kSmallBox))) {
        const bool nearest = kInter == VEK_INTER_NN;
        ownDextRows()
            .put[nearest ? VEK_DEXT_PUT_NEAREST8 : VEK_DEXT_PUT_LINEAR8](
                v[0], nearest ? nullptr : v[kRows - 1], count, mix.wy8, mix.m,
                mix.k + (nearest ? 8 : 14), out);
        return;
      }
      for (int k = 0; k < count; ++k) {
        Value at[kRows];
        for (int r = 0; r < kRows; ++r) at[r] = v[r][k];
        out[k] = ownInterpolated<Sample, kInter, kSmallBox>(mix, at);
      }
      return;
    }
  }
  for (int l = 0; l < g.written; ++l) {
    char *channel = row + l * s.dstChannelStep;
    for (int i = 0; i < width; ++i) {
      Value at[kRows];
      for (int r = 0; r < kRows; ++r) at[r] = v[r][intptr_t{i} * lanes + l];
      if constexpr (std::is_same_v<Sample, VekBit>) {
        if (ownRoundToType<double>(static_cast<double>(at[0]) * mix.inv) >=
            0.5) {
          ownSetBit(row, s.dstBit + i);
        } else {
          ownClearBit(row, s.dstBit + i);
        }
      } else {
        ownStoreSample(channel + intptr_t{i} * pixelStep,
                       ownInterpolated<Sample, kInter, kSmallBox>(mix, at));
      }
    }
  }
}

template <typename Sample, int kInter, typename Value>
void ownPutRow(const VekDecimateBlurState &s, const VekDextGroup &g,
               const Value *const *v, int lanes, int j) {
  const VekDextMix mix = ownMixOfRow(s, j);
  if (mix.smallBox) {
    ownPutRowWith<Sample, kInter, true>(s, g, v, lanes, j, mix);
  } else {
    ownPutRowWith<Sample, kInter, false>(s, g, v, lanes, j, mix);
  }
}

// The groups of the block: one group of interleaved lanes for the channels
// of a pixel-order row, else one group per processed channel.
int ownGroupCount(const VekDecimateBlurState &s) {
  return s.srcOrder == VEK_DATA_ORDER_PIXEL ? 1 : s.channels;
}

template <typename Sample>
VekDextGroup ownGroupOf(const VekDecimateBlurState &s, int g) {
  constexpr int kBytes =
      std::is_same_v<Sample, VekBit> ? 0 : static_cast<int>(sizeof(Sample));
  VekDextGroup group;
  if (s.srcOrder == VEK_DATA_ORDER_PIXEL && s.channels > 1) {
    group.lanes = s.srcChannels;
    group.written = s.channels;
    group.sampleStep = kBytes;
  } else {
    group.lanes = 1;
    group.written = 1;
    group.sampleStep = s.srcPixelStep;
  }
  group.src = s.src + g * s.srcPlaneStep;
  group.dst = s.dst + g * s.dstChannelStep;
  return group;
}

template <typename Sample, typename Column, int kInter>
int ownDecimateBlurBlock(const VekDecimateBlurState &s) {
  using Rows = VekDextRows<Sample, Column, kInter>;
  using Value = typename Rows::Value;
  const VekBlurRowKernels &kernels =
      ownBlurRowKernels(ownBlurRowClass(s.depth, s.yMaskSize));
  Rows rows;
  ownInitRows(&rows, s, kernels);
  const VekDextGroup first = ownGroupOf<Sample>(s, 0);
  if (!ownAllocateRows(&rows, first.lanes, first.sampleStep)) {
    ownFreeRows(&rows);
    return 0;
  }
  for (int g = 0; g < ownGroupCount(s); ++g) {
    const VekDextGroup group = ownGroupOf<Sample>(s, g);
    ownStartGroup(&rows, group);
    for (int j = 0; j < s.height; ++j) {
      const Value *v[4];
      const int q = s.rows[j] - ownReachBefore(kInter);
      for (int r = 0; r < ownRowsNeeded(kInter); ++r) {
        v[r] = ownRowValues(&rows, q + r);
      }
      ownPutRow<Sample, kInter>(s, group, v, group.lanes, j);
    }
  }
  ownFreeRows(&rows);
  return 1;
}

template <typename Sample, typename Column>
VekDecimateBlurKernel ownKernelOf(int interpolate) {
  switch (interpolate) {
    case VEK_INTER_LINEAR:
      return ownDecimateBlurBlock<Sample, Column, VEK_INTER_LINEAR>;
    case VEK_INTER_CUBIC:
      return ownDecimateBlurBlock<Sample, Column, VEK_INTER_CUBIC>;
    default:
      return ownDecimateBlurBlock<Sample, Column, VEK_INTER_NN>;
  }
}

}  // namespace

VekDecimateBlurKernel ownDecimateBlurKernelFor(int depth, int yMaskSize,
                                               int interpolate) {
  switch (ownBlurRowClass(depth, yMaskSize)) {
    case VEK_BLUR_ROWS_1U:
      return ownDecimateBlurBlock<VekBit, int32_t, VEK_INTER_NN>;
    case VEK_BLUR_ROWS_8U16:
      return ownKernelOf<uint8_t, uint16_t>(interpolate);
    case VEK_BLUR_ROWS_8U32:
      return ownKernelOf<uint8_t, int32_t>(interpolate);
    case VEK_BLUR_ROWS_8U64:
      return ownKernelOf<uint8_t, int64_t>(interpolate);
    case VEK_BLUR_ROWS_16U32:
      return ownKernelOf<uint16_t, int32_t>(interpolate);
    case VEK_BLUR_ROWS_16U64:
      return ownKernelOf<uint16_t, int64_t>(interpolate);
    case VEK_BLUR_ROWS_32F:
      return ownKernelOf<float, float>(interpolate);
    default:
      return nullptr;
  }
}
