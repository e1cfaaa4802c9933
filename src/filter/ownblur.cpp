// The box blur's core: where the processed channels lie, the column sums
// kept down the rows of a feed and the windows slid into a sink, with the
// row kernels of the plan.
#include "filter/ownblur.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cstdint>
#include <cstring>

#include "filter/ownblurio.h"

namespace {

// Where the processed channels' samples lie and how their column sums are
// kept: in groups of count x lanes sums. In pixel order without a COI one
// group holds all the samples of a row, interleaved as in the row (lanes =
// channel count), so that each column-sum update runs over contiguous
// samples; otherwise each processed channel is a group of its own (one
// lane), read every srcStep bytes.
struct VekBlurLayout {
  int firstChannel;  // of group 0; the others follow
  bool planar;
  int sampleBytes;
  int pixelBytes;  // of one plane of a source row
  int srcStep;     // bytes from one sum's sample to the next in a group
  int lanes;
  int groups;
  int channels;
};

// The channels of src's range (its COI, or all but an alpha channel) and
// how their sums are grouped.
VekBlurLayout ownBlurLayoutOf(const VekImage *src) {
  const int sampleBytes = ownBytesPerSample(src->depth);
  const int coi = ownRoiCoi(src);
  const bool planar = src->dataOrder == VEK_DATA_ORDER_PLANE;
  const bool interleaved = coi == 0 && !planar;
  VekBlurLayout layout;
  layout.channels = coi > 0 ? 1 : ownColourChannels(src);
  layout.firstChannel = coi > 0 ? coi - 1 : 0;
  layout.planar = planar;
  layout.sampleBytes = sampleBytes;
  layout.pixelBytes = planar ? sampleBytes : sampleBytes * src->nChannels;
  layout.srcStep = interleaved ? sampleBytes : layout.pixelBytes;
  layout.lanes = interleaved ? src->nChannels : 1;
  layout.groups = interleaved ? 1 : layout.channels;
  return layout;
}

// The sample of group g in column c of a run.
const char *ownRunSample(const VekBlurLayout &layout, const VekBlurRun &run,
                         int g, int c) {
  const int channel = layout.firstChannel + g;
  const intptr_t channelOffset = layout.planar
                                     ? channel * run.planeStep
                                     : intptr_t{channel} * layout.sampleBytes;
  return run.first + intptr_t{c - run.begin} * layout.pixelBytes +
         channelOffset;
}

// The column sums of a pass: per group, one row of sums for each output row
// that a slide call takes.
struct VekBlurSums {
  char *block;
  intptr_t rowBytes;  // one row of sums, rounded up to 32 bytes
  int rows;
};

char *ownSumsRow(const VekBlurSums &sums, int group, int row) {
  return sums.block + (intptr_t{group} * sums.rows + row) * sums.rowBytes;
}

// One blur from a feed into a sink.
struct VekBlurPass {
  const VekBlurPlan *plan;
  VekBlurLayout layout;
  VekBlurSums sums;
  VekBlurFeed *feed;
  VekBlurSink *sink;
  const VekImage *mask;
  VekBlurRow zero;  // a row of zero samples
  int columns;
  bool prefetch;  // ask the cache for the entering rows ahead
};

// From this many bytes of source on, the hardware's own prefetch starts each
// entering row too late and asking for the rows ahead pays; on smaller
// sources, which the caches keep, the requests only cost time.
constexpr int64_t VEK_BLUR_PREFETCH_FROM_BYTES = int64_t{8} << 20;

bool ownSourceIsLarge(const VekBlurFeed &feed, const VekBlurLayout &layout) {
  const int planes = layout.planar ? layout.groups : 1;
  return int64_t{feed.columns} * feed.rows * feed.pixelBytes * planes >=
         VEK_BLUR_PREFETCH_FROM_BYTES;
}

// next = sums + entering - leaving for the sums of group g, run by run of
// the two rows.
void ownUpdateGroup(const VekBlurPass &pass, const char *sums, char *next,
                    const VekBlurRow &entering, const VekBlurRow &leaving,
                    int g) {
  const VekBlurLayout &layout = pass.layout;
  const VekBlurRowKernels &kernels = *pass.plan->kernels;
  const intptr_t columnBytes = intptr_t{layout.lanes} * kernels.sumBytes;
  int in = 0;
  int out = 0;
  for (int c = 0; c < pass.columns;) {
    const VekBlurRun &e = entering.runs[in];
    const VekBlurRun &l = leaving.runs[out];
    const int end = std::min(e.end, l.end);
    kernels.update(sums + c * columnBytes, next + c * columnBytes,
                   ownRunSample(layout, e, g, c), ownRunSample(layout, l, g, c),
                   (end - c) * layout.lanes, layout.srcStep);
    c = end;
    if (e.end == c) ++in;
    if (l.end == c) ++out;
  }
}

// The sums of output row 0: rows 0 .. nRows - 1 added to zero sums. false
// when the source could not be read.
bool ownStartSums(const VekBlurPass &pass) {
  const VekBlurRowKernels &kernels = *pass.plan->kernels;
  const int count = pass.columns * pass.layout.lanes;
  for (int g = 0; g < pass.layout.groups; ++g) {
    kernels.setup(ownSumsRow(pass.sums, g, 0), pass.zero.runs[0].first, 0, 0,
                  count, pass.layout.srcStep);
  }
  VekBlurRow row;
  for (int r = 0; r < pass.plan->nRows; ++r) {
    if (!ownMakeFeedRow(pass.feed, r)) return false;
    ownFeedRow(pass.feed, r, &row);
    for (int g = 0; g < pass.layout.groups; ++g) {
      char *sums = ownSumsRow(pass.sums, g, 0);
      ownUpdateGroup(pass, sums, sums, row, pass.zero, g);
    }
  }
  return true;
}

// Moves the column sums of every group from output row j (held in row
// `from`) to output row j + 1 (into row `to`); false when the source could
// not be read.
bool ownMoveSumsDown(const VekBlurPass &pass, int j, int from, int to) {
  const int enteringRow = j + pass.plan->nRows;
  if (!ownMakeFeedRow(pass.feed, enteringRow)) return false;
  VekBlurRow entering;
  VekBlurRow leaving;
  ownFeedRow(pass.feed, enteringRow, &entering);
  ownFeedRow(pass.feed, j, &leaving);
  if (pass.prefetch) {
    ownPrefetchFeedRow(pass.feed, enteringRow + VEK_BLUR_PREFETCH_ROWS);
  }
  for (int g = 0; g < pass.layout.groups; ++g) {
    ownUpdateGroup(pass, ownSumsRow(pass.sums, g, from),
                   ownSumsRow(pass.sums, g, to), entering, leaving, g);
  }
  return true;
}

VekBlurWindow ownBlurWindowOf(const VekBlurPass &pass) {
  const VekBlurPlan &plan = *pass.plan;
  VekBlurWindow window;
  window.width = plan.width;
  window.nCols = plan.nCols;
  window.nRows = plan.nRows;
  window.lanes = pass.layout.lanes;
  window.channels = pass.layout.groups > 1 ? 1 : pass.layout.channels;
  window.dstChannelStep = pass.sink->channelStep;
  window.dstPixelStep = pass.sink->pixelStep;
  window.dstBit = pass.sink->bit;
  window.inv = plan.inv;
  window.scales = ownBlurScales(plan.inv, plan.nCols, plan.nRows);
  return window;
}

// Blurs every processed channel, `sums.rows` output rows at a time: the
// column sums of the block's rows are made one from the other, then each
// channel's windows slide along them into the sink.
VekBlurFault ownBlurChannels(const VekBlurPass &pass) {
  const VekBlurRowKernels &kernels = *pass.plan->kernels;
  const VekBlurWindow window = ownBlurWindowOf(pass);
  const int height = pass.plan->height;
  const VekImage *mask = pass.mask;
  if (!ownStartSums(pass)) return VekBlurFault::kSourceUnread;
  const void *rowSums[VEK_BLUR_MAX_SLIDE_ROWS];
  int rows = 0;
  for (int j = 0; j < height; j += rows) {
    rows = std::min(height - j, pass.sums.rows);
    char *out = nullptr;
    const VekBlurFault fault = ownSinkRows(pass.sink, j, &rows, &out);
    if (fault != VekBlurFault::kNone) return fault;
    for (int r = 1; r < rows; ++r) {
      if (!ownMoveSumsDown(pass, j + r - 1, r - 1, r)) {
        return VekBlurFault::kSourceUnread;
      }
    }
    const char *maskRows =
        mask ? mask->imageData + j * intptr_t{mask->widthStep} : nullptr;
    const intptr_t maskStep = mask ? mask->widthStep : 0;
    for (int g = 0; g < pass.layout.groups; ++g) {
      for (int r = 0; r < rows; ++r) rowSums[r] = ownSumsRow(pass.sums, g, r);
      kernels.slide(window, rowSums, rows, out + g * pass.sink->channelStep,
                    pass.sink->rowStep, maskRows, maskStep);
    }
    ownSinkWritten(pass.sink, j, rows);
    if (j + rows < height &&
        !ownMoveSumsDown(pass, j + rows - 1, rows - 1, 0)) {
      return VekBlurFault::kSourceUnread;
    }
  }
  return VekBlurFault::kNone;
}

// Allocates the column sums and the zero row of a pass; false when memory
// cannot be had.
bool ownAllocatePass(VekBlurPass *pass, const VekImage *src) {
  const VekBlurRowKernels &kernels = *pass->plan->kernels;
  const int64_t count = int64_t{pass->columns} * pass->layout.lanes;
  pass->sums.rows = kernels.slideRows;
  pass->sums.rowBytes =
      static_cast<intptr_t>((count * kernels.sumBytes + 31) / 32 * 32);
  const int64_t sumsBytes =
      int64_t{pass->sums.rowBytes} * pass->sums.rows * pass->layout.groups;
  const int64_t zeroBytes =
      ownRowBytesWide(src->dataOrder, src->depth, src->dataAlign,
                      src->nChannels, pass->columns);
  if (count > INT_MAX || sumsBytes + zeroBytes > INT_MAX) return false;
  pass->sums.block =
      static_cast<char *>(ownMalloc(static_cast<int>(sumsBytes + zeroBytes)));
  if (pass->sums.block == nullptr) return false;
  char *zeros = pass->sums.block + sumsBytes;
  std::memset(zeros, 0, static_cast<size_t>(zeroBytes));
  pass->zero.count = 1;
  pass->zero.runs[0] = {zeros, 0, 0, pass->columns};
  return true;
}

// Runs a pass under round-toward-zero, restoring the caller's rounding
// mode.
VekBlurFault ownRunPass(const VekBlurPlan &plan, const VekImage *src,
                        VekBlurFeed *feed, VekBlurSink *sink,
                        const VekImage *mask) {
  VekBlurPass pass{};
  pass.plan = &plan;
  pass.layout = ownBlurLayoutOf(src);
  pass.feed = feed;
  pass.sink = sink;
  pass.mask = mask;
  pass.columns = feed->columns;
  pass.prefetch = ownSourceIsLarge(*feed, pass.layout);
  if (!ownAllocatePass(&pass, src)) return VekBlurFault::kNoMemory;
  const int savedRounding = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  const VekBlurFault fault = ownBlurChannels(pass);
  std::fesetround(savedRounding);
  ownFree(pass.sums.block);
  return fault;
}

// Columns and rows of the bordered source that a blur reads: one column
// more than the box reaches, which the last window update reads, and the
// rows from the first box's top to the last box's bottom. false when they
// do not fit an int.
bool ownBorderedSize(const VekBlurPlan &plan, int *columns, int *rows) {
  const int64_t c = int64_t{plan.width} + plan.nCols;
  const int64_t r = int64_t{plan.height} + plan.nRows - 1;
  if (c > INT_MAX || r > INT_MAX) return false;
  *columns = static_cast<int>(c);
  *rows = static_cast<int>(r);
  return true;
}

}  // namespace

VekBlurPlan ownPlanBlur(int depth, int width, int height, int nCols, int nRows,
                        int anchorX, int anchorY, float inv) {
  const int rowClass = ownBlurRowClass(depth, nRows);
  return {rowClass < 0 ? nullptr : &ownBlurRowKernels(rowClass),
          width,
          height,
          nCols,
          nRows,
          anchorX,
          anchorY,
          inv};
}

bool ownBlurBuffer(const VekBlurPlan &plan, const VekImage *src, VekImage *dst,
                   const VekImage *mask) {
  int columns = 0;
  int rows = 0;
  if (!ownBorderedSize(plan, &columns, &rows)) return false;
  VekBlurFeed feed;
  ownFeedBuffer(&feed, src, columns, rows);
  VekBlurSink sink;
  ownOpenSink(&sink, dst, plan.width, plan.kernels->slideRows, true);
  return ownRunPass(plan, src, &feed, &sink, mask) == VekBlurFault::kNone;
}

VekBlurFault ownBlurImage(const VekBlurPlan &plan, const VekImage *src,
                          VekImage *dst, const VekImage *mask) {
  int columns = 0;
  int rows = 0;
  if (!ownBorderedSize(plan, &columns, &rows)) return VekBlurFault::kNoMemory;
  const bool everySample =
      mask == nullptr && ownBlurLayoutOf(src).channels == dst->nChannels;
  VekBlurFeed feed{};
  VekBlurSink sink{};
  VekBlurFault fault = VekBlurFault::kNoMemory;
  // The box's rows and the one entering next, never more than the feed has.
  const int span =
      static_cast<int>(std::min<int64_t>(int64_t{plan.nRows} + 1, rows));
  if (ownOpenFeed(&feed, src, ownRoiLeft(src) - plan.anchorX,
                  ownRoiTop(src) - plan.anchorY, columns, rows, span,
                  src == dst)) {
    fault = src == dst ? ownHoldFeedTail(&feed) : VekBlurFault::kNone;
  }
  if (fault == VekBlurFault::kNone) {
    fault = ownOpenSink(&sink, dst, plan.width, plan.kernels->slideRows,
                        everySample)
                ? ownRunPass(plan, src, &feed, &sink, mask)
                : VekBlurFault::kNoMemory;
  }
  ownCloseSink(&sink);
  ownCloseFeed(&feed);
  return fault;
}
