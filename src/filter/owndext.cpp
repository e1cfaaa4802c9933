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
// Box positions read before and after the table's position.
constexpr int ownReachBefore(int inter) {
  return inter == VEK_INTER_CUBIC ? 1 : 0;
}
constexpr int ownReachAfter(int inter) {
  return inter == VEK_INTER_NN ? 0 : inter == VEK_INTER_LINEAR ? 1 : 2;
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

// The running state of one group: column sums over [colLo, colHi) and the
// prefix row, the updated columns [x0, x0 + count / lanes) and the zero row
// that stands for rows outside the image.
template <typename Sample, typename Column, int kInter>
class VekDextRows {
 public:
  using Value = VekRowValue<Sample, kInter>;
  using Box = VekBoxSum<Sample>;
  using Prefix = VekPrefix<Sample>;
  static constexpr int kSlots = ownRowsNeeded(kInter);

  VekDextRows(const VekDecimateBlurState &s, const VekBlurRowKernels &rows)
      : s_(s), rows_(rows) {
    colLo_ = s.cols[0] - ownReachBefore(kInter) - s.xMaskSize / 2;
    colHi_ = s.cols[s.width - 1] + ownReachAfter(kInter) - s.xMaskSize / 2 +
             s.xMaskSize;
    if constexpr (std::is_integral_v<Column> && sizeof(Column) <= 4) {
      const int64_t largest = ownLargestSample<Sample>();
      narrow_ = largest * s.xMaskSize * s.yMaskSize <= UINT32_MAX;
      narrowPrefix_ =
          ownDextRows().prefix[sizeof(Column) == 2 ? VEK_DEXT_PREFIX_16
                                                   : VEK_DEXT_PREFIX_32];
    }
    x0_ = std::max(colLo_, s.validX0);
    x1_ = std::min(colHi_, s.validX1);
    if constexpr (std::is_same_v<Sample, VekBit>) {
      x0_ = s.validX0 + ((x0_ - s.validX0) & ~7);
    }
  }

  // Scratch of a group of `lanes` lanes; false when it cannot be had.
  bool allocate(int lanes, int sampleStep) {
    lanes_ = lanes;
    const int64_t span = int64_t{colHi_} - colLo_;
    const int64_t sums = (span + kLeftPad) * lanes;
    const int64_t prefix = (span + 1) * lanes + VEK_DEXT_TAKE_SLACK;
    slotStride_ = int64_t{s_.width} * lanes + VEK_DEXT_TAKE_SLACK;
    const int64_t values = kSlots * slotStride_;
    count_ = x1_ > x0_ ? static_cast<int>((x1_ - x0_) * int64_t{lanes}) : 0;
    const int64_t zeroBytes = std::is_same_v<Sample, VekBit>
                                  ? count_ / 8 + 1
                                  : int64_t{count_} * sampleStep;
    if (sums * sizeof(Column) > INT_MAX || prefix * sizeof(Prefix) > INT_MAX ||
        values * sizeof(Value) > INT_MAX || zeroBytes > INT_MAX) {
      return false;
    }
    offsets_ = static_cast<int *>(ownMallocWords(s_.width));
    sums_ = static_cast<Column *>(
        ownMalloc(static_cast<int>(sums * sizeof(Column))));
    prefix_ = static_cast<Prefix *>(
        ownMalloc(static_cast<int>(prefix * sizeof(Prefix))));
    values_ = static_cast<Value *>(
        ownMalloc(static_cast<int>(values * sizeof(Value))));
    zeros_ = static_cast<char *>(ownMalloc(static_cast<int>(zeroBytes)));
    if (!sums_ || !prefix_ || !values_ || !zeros_ || !offsets_) return false;
    std::memset(sums_, 0, static_cast<size_t>(sums * sizeof(Column)));
    std::memset(prefix_, 0, static_cast<size_t>(prefix * sizeof(Prefix)));
    const int first = colLo_ + s_.xMaskSize / 2;
    for (int i = 0; i < s_.width; ++i) {
      offsets_[i] = (s_.cols[i] - first) * lanes;
    }
    std::memset(zeros_, 0, static_cast<size_t>(zeroBytes));
    return true;
  }

  ~VekDextRows() {
    ownFree(sums_);
    ownFree(prefix_);
    ownFree(values_);
    ownFree(zeros_);
    ownFree(offsets_);
  }

  void start(const VekDextGroup &g) {
    group_ = g;
    current_ = INT_MIN;
    for (int &tag : tags_) tag = INT_MIN;
  }

  // The values of source row t for every destination column of the block.
  const Value *row(int t) {
    const int slot = ((t % kSlots) + kSlots) % kSlots;
    Value *values = values_ + slot * slotStride_;
    if (tags_[slot] != t) {
      moveSumsTo(t);
      takePrefix();
      takeValues(values);
      tags_[slot] = t;
    }
    return values;
  }

 private:
  bool rowInside(int y) const { return y >= s_.validY0 && y < s_.validY1; }

  const char *sourceRow(int y) const {
    const char *row = group_.src + (y - s_.validY0) * s_.srcRowStep;
    if constexpr (std::is_same_v<Sample, VekBit>) {
      return row + (x0_ - s_.validX0) / 8;
    } else {
      return row + intptr_t{x0_ - s_.validX0} * s_.srcPixelStep;
    }
  }

  Column *firstSum() const {
    return sums_ + intptr_t{x0_ - colLo_ + kLeftPad} * lanes_;
  }

  // Column sums of the box rows of position t: slid down from the current
  // position while that is shorter than starting afresh.
  void moveSumsTo(int t) {
    if (count_ == 0) return;
    const int top = s_.yMaskSize / 2;
    const int h = s_.yMaskSize;
    Column *sums = firstSum();
    if (current_ != INT_MIN && t - current_ < h) {
      for (int p = current_; p < t; ++p) {
        const int entering = p - top + h;
        const int leaving = p - top;
        const bool in = rowInside(entering);
        const bool out = rowInside(leaving);
        if (!in && !out) continue;
        rows_.update(sums, sums, in ? sourceRow(entering) : zeros_,
                     out ? sourceRow(leaving) : zeros_, count_,
                     group_.sampleStep);
      }
    } else {
      const int y0 = std::max(t - top, s_.validY0);
      const int y1 = std::min(t - top + h, s_.validY1);
      if (y0 < y1) {
        rows_.setup(sums, sourceRow(y0), s_.srcRowStep, y1 - y0, count_,
                    group_.sampleStep);
      } else {
        std::memset(sums, 0, sizeof(Column) * static_cast<size_t>(count_));
      }
    }
    current_ = t;
  }

  // prefix[x L + l] = the sum of lane l over columns colLo .. colLo + x - 1.
  void takePrefix() {
    const int lanes = lanes_;
    const int total = (colHi_ - colLo_) * lanes;
    const Column *sums = sums_ + kLeftPad * lanes;
    if (narrow_) {
      narrowPrefix_(sums, reinterpret_cast<uint32_t *>(prefix_), total, lanes);
      return;
    }
    Prefix *prefix = prefix_;
    for (int l = 0; l < lanes; ++l) prefix[l] = 0;
    for (int i = 0; i < total; ++i) {
      prefix[i + lanes] = prefix[i] + static_cast<Prefix>(sums[i]);
    }
  }

  void takeValues(Value *values) const {
    if constexpr (std::is_same_v<Value, int32_t> && kInter != VEK_INTER_CUBIC &&
                  !std::is_same_v<Sample, VekBit>) {
      if (narrow_ && group_.written == lanes_ && (lanes_ == 3 || lanes_ == 4)) {
        const bool four = lanes_ == 4;
        const int kind =
            kInter == VEK_INTER_NN
                ? (four ? VEK_DEXT_TAKE_NEAREST4 : VEK_DEXT_TAKE_NEAREST3)
                : (four ? VEK_DEXT_TAKE_LINEAR4 : VEK_DEXT_TAKE_LINEAR3);
        ownDextRows().take[kind](reinterpret_cast<const uint32_t *>(prefix_),
                                 offsets_, s_.colWeights8, s_.width,
                                 s_.xMaskSize * lanes_, values);
        return;
      }
    }
    if (narrow_) {
      takeValuesFrom(reinterpret_cast<const uint32_t *>(prefix_), values);
    } else {
      takeValuesFrom(prefix_, values);
    }
  }

  // One, three or four lanes all written get loops of their own.
  template <typename P>
  void takeValuesFrom(const P *prefix, Value *values) const {
    if (group_.written == lanes_ && lanes_ == 1) {
      takeLanes<P, 1>(prefix, values, 1);
    } else if (group_.written == lanes_ && lanes_ == 3) {
      takeLanes<P, 3>(prefix, values, 3);
    } else if (group_.written == lanes_ && lanes_ == 4) {
      takeLanes<P, 4>(prefix, values, 4);
    } else {
      takeLanes<P, 0>(prefix, values, group_.written);
    }
  }

  // Box sums from the prefixes: the box of lane l starting k columns after
  // `at` is at[k L + l + box] - at[k L + l].
  template <typename P, int kLanes>
  void takeLanes(const P *prefix, Value *values, int written) const {
    const int lanes = kLanes != 0 ? kLanes : lanes_;
    const intptr_t box = intptr_t{s_.xMaskSize} * lanes;
    const int first = colLo_ + s_.xMaskSize / 2;
    const int width = s_.width;
    const int *cols = s_.cols;
    for (int i = 0; i < width; ++i) {
      const P *at = prefix + intptr_t{cols[i] - first} * lanes;
      Value *out = values + intptr_t{i} * lanes;
      for (int l = 0; l < (kLanes != 0 ? kLanes : written); ++l) {
        out[l] = horizontal(at + l, box, lanes, i);
      }
    }
  }

  template <typename P>
  static Box boxOf(const P *at, intptr_t box) {
    return static_cast<Box>(static_cast<P>(at[box] - at[0]));
  }

  template <typename P>
  Value horizontal(const P *at, intptr_t box, int lanes, int i) const {
    if constexpr (kInter == VEK_INTER_NN) {
      return boxOf(at, box);
    } else if constexpr (kInter == VEK_INTER_LINEAR) {
      const Box left = boxOf(at, box);
      const Box right = boxOf(at + lanes, box);
      if constexpr (std::is_same_v<Sample, uint8_t>) {
        return static_cast<int32_t>(256 * left + int64_t{s_.colWeights8[i]} *
                                                     (right - left));
      } else if constexpr (std::is_same_v<Sample, float>) {
        auto r = ownDextRound<float>;
        const float a = static_cast<float>(left);
        const float b = static_cast<float>(right);
        return r(a + r(s_.colWeights[i] * r(b - a)));
      } else {
        auto r = ownDextRound<double>;
        return static_cast<float>(r(static_cast<double>(left) +
                                    r(static_cast<double>(s_.colWeights[i]) *
                                      static_cast<double>(right - left))));
      }
    } else {
      return ownDecimateCubic(s_.colWeights[i],
                              static_cast<double>(boxOf(at - lanes, box)),
                              static_cast<double>(boxOf(at, box)),
                              static_cast<double>(boxOf(at + lanes, box)),
                              static_cast<double>(boxOf(at + 2 * lanes, box)));
    }
  }

  const VekDecimateBlurState &s_;
  const VekBlurRowKernels &rows_;
  VekDextGroup group_{};
  int colLo_;
  int colHi_;
  int x0_;
  int x1_;
  int lanes_ = 1;
  int count_ = 0;
  int current_ = INT_MIN;
  int tags_[kSlots];
  bool narrow_ = false;     // 32-bit prefixes
  int64_t slotStride_ = 0;  // values of one source row, with slack
  int *offsets_ = nullptr;  // per destination column: its box in the prefixes
  VekDextPrefix narrowPrefix_ = nullptr;
  Column *sums_ = nullptr;
  Prefix *prefix_ = nullptr;
  Value *values_ = nullptr;
  char *zeros_ = nullptr;
};

template <typename Sample>
void ownStoreSample(char *at, Sample value) {
  std::memcpy(at, &value, sizeof value);
}

// floor(value x inv + 0.00001) clamped to 0 .. top.
template <typename Sample>
Sample ownFloorClamped(double value, float inv, double top) {
  auto r = ownDextRound<double>;
  const double v = std::floor(r(r(value * inv) + 0.00001));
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
      return static_cast<Sample>(std::floor(ownDextRound<double>(
          ownDextRound<double>(static_cast<double>(sum) * inv) + 0.5)));
    } else {
      return static_cast<Sample>(ownDextRound<double>(sum * inv));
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
      auto r = ownDextRound<float>;
      return r(r(upper + r(s.wy * r(lower - upper))) * inv);
    } else {
      auto r = ownDextRound<double>;
      const double u = upper;
      const double mixed = r(
          u + r(static_cast<double>(s.wy) * r(static_cast<double>(lower) - u)));
      return ownFloorClamped<Sample>(mixed, inv, 65535);
    }
  } else {
    const double value = ownDecimateCubic(s.wy, v[0], v[1], v[2], v[3]);
    if constexpr (std::is_same_v<Sample, float>) {
      return static_cast<float>(ownDextRound<double>(value * inv));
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
        if (ownDextRound<double>(static_cast<double>(at[0]) * mix.inv) >= 0.5) {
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
  Rows rows(s, kernels);
  const VekDextGroup first = ownGroupOf<Sample>(s, 0);
  if (!rows.allocate(first.lanes, first.sampleStep)) return 0;
  for (int g = 0; g < ownGroupCount(s); ++g) {
    const VekDextGroup group = ownGroupOf<Sample>(s, g);
    rows.start(group);
    for (int j = 0; j < s.height; ++j) {
      const Value *v[4];
      const int q = s.rows[j] - ownReachBefore(kInter);
      for (int r = 0; r < ownRowsNeeded(kInter); ++r) v[r] = rows.row(q + r);
      ownPutRow<Sample, kInter>(s, group, v, group.lanes, j);
    }
  }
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
