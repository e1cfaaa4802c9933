// The blur-and-decimate kernels, written once over the sample type, the
// column-sum type and the interpolation. Column sums move down the source
// through the box blur's row kernels (and so at the dispatch level in
// force); each needed source row then gets prefix sums of its column sums,
// from which the box sum at any column is one difference, or, where boxes
// are narrow beside the steps between them, each box summed from its
// column sums directly. Integer sums are exact either way.
#include "filter/owndext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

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
  const VekDextRowTable *dext;
  VekDextGroup group;
  int colLo;
  int colHi;
  int x0;
  int x1;
  int lanes;
  int count;    // column sums updated: (x1 - x0) x lanes
  int current;  // source row of the column sums, INT_MIN before the first
  int tags[kSlots];
  bool narrow;      // 32-bit prefixes
  bool direct;      // boxes summed from the column sums, no prefix row
  bool slide;       // else, for the row kernels, boxes slid along the row
  bool shortBoxes;  // uint16 column sums whose boxes sum below 2^15
  VekDextPrefix narrowPrefix;
  int64_t slotStride;  // values of one source row, with slack
  int *offsets;
  int32_t *weights4;  // direct 8-bit linear: each column weight four times
  Column *sums;
  Column *pairSums;  // linear from column sums: the lower row's sums
  Prefix *prefix;
  Value *values;
  char *zeros;
};

// Whether boxes of integer samples may be summed from the column sums
// directly: float column sums are rounded as they slide, so only their
// prefix row gives the running sums' results.
template <class Rows>
constexpr bool ownCanSumDirectly() {
  using Sample = typename Rows::Sample;
  return std::is_integral_v<Sample> &&
         std::is_integral_v<typename Rows::Column>;
}

// The columns a block reads, and the prefix form its box sums allow.
template <class Rows>
void ownInitRows(Rows *r, const VekDecimateBlurState &s) {
  using Sample = typename Rows::Sample;
  using Column = typename Rows::Column;
  *r = {};
  r->s = &s;
  r->kernels = s.columnKernels;
  r->dext = s.rowKernels;
  r->colLo = s.cols[0] - ownReachBefore(Rows::kInter) - s.xMaskSize / 2;
  r->colHi = s.cols[s.width - 1] + ownReachAfter(Rows::kInter) -
             s.xMaskSize / 2 + s.xMaskSize;
  if constexpr (std::is_integral_v<Column> && sizeof(Column) <= 4) {
    const int64_t largest = ownLargestSample<Sample>();
    r->narrow = largest * s.xMaskSize * s.yMaskSize <= UINT32_MAX;
    r->narrowPrefix = r->dext->prefix[sizeof(Column) == 2 ? VEK_DEXT_PREFIX_16
                                                          : VEK_DEXT_PREFIX_32];
  }
  if constexpr (ownCanSumDirectly<Rows>()) {
    const int span = r->colHi - r->colLo;
    r->direct = ownDirectIsCheaper(s.width, s.xMaskSize, span, Rows::kInter);
    r->slide = !r->direct && ownSlideIsCheaper(s.width, span);
    r->shortBoxes =
        sizeof(Column) == 2 &&
        ownLargestSample<Sample>() * s.xMaskSize * s.yMaskSize <= INT16_MAX;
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
  const int64_t sums = (span + kLeftPad) * lanes + VEK_DEXT_TAKE_SLACK;
  const int64_t prefix =
      r->direct ? 1 : (span + 1) * lanes + VEK_DEXT_TAKE_SLACK;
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
  if (Rows::kInter == VEK_INTER_LINEAR && (r->direct || r->slide)) {
    r->pairSums = static_cast<Column *>(
        ownMalloc(static_cast<int>(sums * sizeof(Column))));
    if (r->pairSums == nullptr) return false;
    std::memset(r->pairSums, 0, static_cast<size_t>(sums * sizeof(Column)));
  }
  std::memset(r->prefix, 0, static_cast<size_t>(prefix * sizeof(Prefix)));
  std::memset(r->zeros, 0, static_cast<size_t>(zeroBytes));
  if ((r->direct || r->slide) && s.colWeights8 != nullptr) {
    if (s.width > INT_MAX / 16) return false;
    r->weights4 = static_cast<int32_t *>(ownMallocWords(4 * s.width));
    if (r->weights4 == nullptr) return false;
    for (int i = 0; i < 4 * s.width; ++i) r->weights4[i] = s.colWeights8[i / 4];
  }
  const int first = r->colLo + s.xMaskSize / 2;
  for (int i = 0; i < s.width; ++i) r->offsets[i] = (s.cols[i] - first) * lanes;
  return true;
}

template <class Rows>
void ownFreeRows(Rows *r) {
  ownFree(r->sums);
  ownFree(r->pairSums);
  ownFree(r->prefix);
  ownFree(r->values);
  ownFree(r->zeros);
  ownFree(r->offsets);
  ownFree(r->weights4);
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

// The box sums of one lane around a destination column, k pixels on from
// its own (k = -1 .. 2): differences of the prefixes at them...
template <class Rows, typename P>
struct VekPrefixBoxes {
  const P *at;
  intptr_t box;  // prefixes across a box
  int lanes;
  typename Rows::Box operator()(int k) const {
    const P *from = at + intptr_t{k} * lanes;
    return static_cast<typename Rows::Box>(static_cast<P>(from[box] - from[0]));
  }
};

// ... or sums of the box's column sums.
template <class Rows>
struct VekDirectBoxes {
  const typename Rows::Column *at;
  int width;  // columns of a box
  int lanes;
  typename Rows::Box operator()(int k) const {
    using Box = typename Rows::Box;
    const typename Rows::Column *from = at + intptr_t{k} * lanes;
    Box sum = 0;
    for (int x = 0; x < width; ++x) sum += static_cast<Box>(from[x * lanes]);
    return sum;
  }
};

// The value of destination column i from the box sums around it.
template <class Rows, class Boxes>
typename Rows::Value ownHorizontal(const Rows &r, const Boxes &boxes, int i) {
  using Sample = typename Rows::Sample;
  using Box = typename Rows::Box;
  const VekDecimateBlurState &s = *r.s;
  if constexpr (Rows::kInter == VEK_INTER_NN) {
    return boxes(0);
  } else if constexpr (Rows::kInter == VEK_INTER_LINEAR) {
    const Box left = boxes(0);
    const Box right = boxes(1);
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
    return ownDecimateCubic(s.colWeights[i], static_cast<double>(boxes(-1)),
                            static_cast<double>(boxes(0)),
                            static_cast<double>(boxes(1)),
                            static_cast<double>(boxes(2)));
  }
}

// Box sums from the prefixes (or from the column sums, when direct): the
// box of lane l of destination column i starts at offsets[i] + l. kLanes is
// the lane count when all lanes are written, else 0.
template <class Rows, bool kDirect, int kLanes, typename P>
void ownTakeLanes(const Rows &r, const P *from, typename Rows::Value *values) {
  const int lanes = kLanes != 0 ? kLanes : r.lanes;
  const int written = kLanes != 0 ? kLanes : r.group.written;
  const int width = r.s->width;
  for (int i = 0; i < width; ++i) {
    const P *at = from + r.offsets[i];
    typename Rows::Value *out = values + intptr_t{i} * lanes;
    for (int l = 0; l < written; ++l) {
      if constexpr (kDirect) {
        const VekDirectBoxes<Rows> boxes{at + l, r.s->xMaskSize, lanes};
        out[l] = ownHorizontal(r, boxes, i);
      } else {
        const VekPrefixBoxes<Rows, P> boxes{
            at + l, intptr_t{r.s->xMaskSize} * lanes, lanes};
        out[l] = ownHorizontal(r, boxes, i);
      }
    }
  }
}

// One, three or four lanes all written get loops of their own.
template <class Rows, bool kDirect, typename P>
void ownTakeValuesFrom(const Rows &r, const P *from,
                       typename Rows::Value *values) {
  const bool all = r.group.written == r.lanes;
  if (all && r.lanes == 1) {
    ownTakeLanes<Rows, kDirect, 1>(r, from, values);
  } else if (all && r.lanes == 3) {
    ownTakeLanes<Rows, kDirect, 3>(r, from, values);
  } else if (all && r.lanes == 4) {
    ownTakeLanes<Rows, kDirect, 4>(r, from, values);
  } else {
    ownTakeLanes<Rows, kDirect, 0>(r, from, values);
  }
}

// The take class of pixels with three or four lanes all written.
template <class Rows>
int ownTakeClass(const Rows &r) {
  const bool four = r.lanes == 4;
  return Rows::kInter == VEK_INTER_NN
             ? (four ? VEK_DEXT_TAKE_NEAREST4 : VEK_DEXT_TAKE_NEAREST3)
             : (four ? VEK_DEXT_TAKE_LINEAR4 : VEK_DEXT_TAKE_LINEAR3);
}

// Whether the row kernels of the dispatch level take the values: 32-bit
// values of nearest-neighbour or 8-bit linear boxes below 2^32, pixels of
// three or four lanes all written.
template <class Rows>
bool ownRowKernelsTake(const Rows &r) {
  constexpr int kInter = Rows::kInter;
  if constexpr (std::is_same_v<typename Rows::Value, int32_t> &&
                kInter != VEK_INTER_CUBIC &&
                !std::is_same_v<typename Rows::Sample, VekBit>) {
    return r.narrow && r.group.written == r.lanes &&
           (r.lanes == 3 || r.lanes == 4);
  }
  return false;
}

// Whether the box sums come from the column sums, summed directly or slid
// along the row, rather than from a prefix row.
template <class Rows>
bool ownTakesFromSums(const Rows &r) {
  return r.direct || (r.slide && ownRowKernelsTake(r));
}

// Box sums of the column sums: directly, or slid by the row kernels.
template <class Rows>
void ownTakeFromSums(const Rows &r, typename Rows::Value *values) {
  using Column = typename Rows::Column;
  const Column *sums = r.sums + kLeftPad * r.lanes;
  if constexpr (sizeof(Column) <= 4) {
    if (ownRowKernelsTake(r)) {
      const int sumsClass = sizeof(Column) == 4 ? VEK_DEXT_SUMS_32
                            : r.shortBoxes      ? VEK_DEXT_SUMS_16_SHORT
                                                : VEK_DEXT_SUMS_16;
      const VekDextRowTable &rows = *r.dext;
      (r.direct ? rows.direct : rows.slide)[sumsClass][ownTakeClass(r)](
          sums, r.offsets, r.weights4, r.s->width, r.s->xMaskSize,
          reinterpret_cast<int32_t *>(values));
      return;
    }
  }
  ownTakeValuesFrom<Rows, true>(r, sums, values);
}

// 32-bit values of pixels with three or four lanes all written go through
// the take kernels of the dispatch level.
template <class Rows>
void ownTakeValues(const Rows &r, typename Rows::Value *values) {
  if constexpr (std::is_same_v<typename Rows::Value, int32_t>) {
    if (ownRowKernelsTake(r)) {
      r.dext->take[ownTakeClass(r)](
          reinterpret_cast<const uint32_t *>(r.prefix), r.offsets,
          r.s->colWeights8, r.s->width, r.s->xMaskSize * r.lanes, values);
      return;
    }
  }
  if (r.narrow) {
    ownTakeValuesFrom<Rows, false>(
        r, reinterpret_cast<const uint32_t *>(r.prefix), values);
  } else {
    ownTakeValuesFrom<Rows, false>(r, r.prefix, values);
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
    if constexpr (ownCanSumDirectly<Rows>()) {
      if (ownTakesFromSums(*r)) {
        ownTakeFromSums(*r, values);
        r->tags[slot] = t;
        return values;
      }
    }
    ownTakePrefix(r);
    ownTakeValues(*r, values);
    r->tags[slot] = t;
  }
  return values;
}

// Linear rows q and q + 1 in one pass of the row kernels over the column
// sums of both, when they take their boxes from the column sums and neither
// row is kept from before: the lower row's sums are the upper's moved down
// one row into the second buffer, which then becomes the current one. False
// when the rows are to be had one by one.
template <class Rows>
bool ownPairValues(Rows *r, int q, const typename Rows::Value **v) {
  using Value = typename Rows::Value;
  if constexpr (Rows::kInter == VEK_INTER_LINEAR && ownCanSumDirectly<Rows>() &&
                std::is_same_v<Value, int32_t> &&
                sizeof(typename Rows::Column) <= 4) {
    constexpr int kSlots = Rows::kSlots;
    const int upper = ((q % kSlots) + kSlots) % kSlots;
    const int lower = 1 - upper;
    if (!ownTakesFromSums(*r) || !ownRowKernelsTake(*r) ||
        r->tags[upper] == q || r->tags[lower] == q + 1) {
      return false;
    }
    ownMoveSumsTo(r, q);
    const VekDecimateBlurState &s = *r->s;
    const intptr_t from = intptr_t{r->x0 - r->colLo + kLeftPad} * r->lanes;
    const int entering = q - s.yMaskSize / 2 + s.yMaskSize;
    const int leaving = q - s.yMaskSize / 2;
    if (r->count > 0) {
      r->kernels->update(
          r->sums + from, r->pairSums + from,
          ownRowInside(*r, entering) ? ownSourceRow(*r, entering) : r->zeros,
          ownRowInside(*r, leaving) ? ownSourceRow(*r, leaving) : r->zeros,
          r->count, r->group.sampleStep);
    }
    Value *upperValues = r->values + upper * r->slotStride;
    Value *lowerValues = r->values + lower * r->slotStride;
    const int sumsClass = sizeof(typename Rows::Column) == 4 ? VEK_DEXT_SUMS_32
                          : r->shortBoxes ? VEK_DEXT_SUMS_16_SHORT
                                          : VEK_DEXT_SUMS_16;
    const int pairClass =
        r->lanes == 4 ? VEK_DEXT_PAIR_LINEAR4 : VEK_DEXT_PAIR_LINEAR3;
    const VekDextRowTable &rows = *r->dext;
    (r->direct ? rows.directPair : rows.slidePair)[sumsClass][pairClass](
        r->sums + kLeftPad * r->lanes, r->pairSums + kLeftPad * r->lanes,
        r->offsets, r->weights4, s.width, s.xMaskSize, upperValues,
        lowerValues);
    std::swap(r->sums, r->pairSums);
    r->current = q + 1;
    r->tags[upper] = q;
    r->tags[lower] = q + 1;
    v[0] = upperValues;
    v[1] = lowerValues;
    return true;
  }
  return false;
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
        s.rowKernels
            ->put[nearest ? VEK_DEXT_PUT_NEAREST8 : VEK_DEXT_PUT_LINEAR8](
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
bool ownDecimateBlurBlock(const VekDecimateBlurState &s) {
  using Rows = VekDextRows<Sample, Column, kInter>;
  using Value = typename Rows::Value;
  Rows rows;
  ownInitRows(&rows, s);
  const VekDextGroup first = ownGroupOf<Sample>(s, 0);
  if (!ownAllocateRows(&rows, first.lanes, first.sampleStep)) {
    ownFreeRows(&rows);
    return false;
  }
  for (int g = 0; g < ownGroupCount(s); ++g) {
    const VekDextGroup group = ownGroupOf<Sample>(s, g);
    ownStartGroup(&rows, group);
    for (int j = 0; j < s.height; ++j) {
      const Value *v[4];
      const int q = s.rows[j] - ownReachBefore(kInter);
      if (!ownPairValues(&rows, q, v)) {
        for (int r = 0; r < ownRowsNeeded(kInter); ++r) {
          v[r] = ownRowValues(&rows, q + r);
        }
      }
      ownPutRow<Sample, kInter>(s, group, v, group.lanes, j);
    }
  }
  ownFreeRows(&rows);
  return true;
}

// The methods of a sample and column-sum type in VekDextMethod order.
template <typename Sample, typename Column>
constexpr VekDecimateBlurKernel kMethodsOf[VEK_DEXT_METHODS] = {
    ownDecimateBlurBlock<Sample, Column, VEK_INTER_NN>,
    ownDecimateBlurBlock<Sample, Column, VEK_INTER_LINEAR>,
    ownDecimateBlurBlock<Sample, Column, VEK_INTER_CUBIC>};

template <typename Sample, typename Column>
constexpr void ownCopyMethods(VekDecimateBlurKernel *to) {
  for (int m = 0; m < VEK_DEXT_METHODS; ++m)
    to[m] = kMethodsOf<Sample, Column>[m];
}

constexpr VekDextKernels ownMakeDextKernels() {
  VekDextKernels table{};
  // 1-bit images take the nearest neighbour for every interpolation.
  for (VekDecimateBlurKernel &k : table.kernels[VEK_BLUR_ROWS_1U]) {
    k = ownDecimateBlurBlock<VekBit, int32_t, VEK_INTER_NN>;
  }
  ownCopyMethods<uint8_t, uint16_t>(table.kernels[VEK_BLUR_ROWS_8U16]);
  ownCopyMethods<uint8_t, int32_t>(table.kernels[VEK_BLUR_ROWS_8U32]);
  ownCopyMethods<uint8_t, int64_t>(table.kernels[VEK_BLUR_ROWS_8U64]);
  ownCopyMethods<uint16_t, int32_t>(table.kernels[VEK_BLUR_ROWS_16U32]);
  ownCopyMethods<uint16_t, int64_t>(table.kernels[VEK_BLUR_ROWS_16U64]);
  ownCopyMethods<float, float>(table.kernels[VEK_BLUR_ROWS_32F]);
  return table;
}

constexpr VekDextKernels kDextKernels = ownMakeDextKernels();

// The method of an interpolation: anything but linear and cubic takes the
// nearest neighbour.
int ownDextMethod(int interpolate) {
  switch (interpolate) {
    case VEK_INTER_LINEAR:
      return VEK_DEXT_LINEAR;
    case VEK_INTER_CUBIC:
      return VEK_DEXT_CUBIC;
    default:
      return VEK_DEXT_NN;
  }
}

}  // namespace

bool ownSlideIsCheaper(int width, int span) {
  return span <= 4 * int64_t{width};
}

bool ownDirectIsCheaper(int width, int xMaskSize, int span, int interpolate) {
  const int64_t boxes =
      1 + ownReachBefore(interpolate) + ownReachAfter(interpolate);
  const int64_t direct = int64_t{width} * (xMaskSize + boxes - 1);
  return direct <= 2 * int64_t{span} + 2 * width * boxes;
}

VekDextChoice ownChooseDecimateBlurKernel(int depth, int yMaskSize,
                                          int interpolate) {
  const int rowClass = ownBlurRowClass(depth, yMaskSize);
  if (rowClass < 0) return {nullptr, nullptr, nullptr};
  return {kDextKernels.kernels[rowClass][ownDextMethod(interpolate)],
          &ownBlurRowKernels(rowClass), &ownDextRows()};
}
