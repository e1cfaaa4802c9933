// vekBlur: every box and anchor, border modes, masks, tiles, in place.
#include "models/blur.h"

#include <cstdint>

#include "support/operations.h"

namespace {

// The model's sums stay exact for boxes up to this side.
constexpr int kModelBoxSide = 15;

int decodeBoxSide(ByteReader &in) {
  return in.oneIn(16) ? in.extreme() : in.between(1, 9);
}

int decodeAnchor(ByteReader &in, int side) {
  if (in.oneIn(16)) return in.extreme();
  return side > 0 && side < 64 ? in.between(-1, side) : in.between(-1, 9);
}

void decodeBlur(ByteReader &in, Args *args) {
  args->ints[0] = decodeBoxSide(in);
  args->ints[1] = decodeBoxSide(in);
  args->ints[2] = decodeAnchor(in, args->ints[0]);
  args->ints[3] = decodeAnchor(in, args->ints[1]);
}

void callBlur(VekImage *src, VekImage *dst, const Args &a) {
  vekBlur(src, dst, a.ints[0], a.ints[1], a.ints[2], a.ints[3]);
}

// The model's float sums are exact only for small 32-bit samples, border
// constants included.
bool constantsExact(const VekImage *src) {
  if ((src->depth & 0x7FFFFFFF) != 32) return true;
  for (int side = 0; side < 4; ++side) {
    const int c = src->borderConst[side];
    if ((src->borderMode[side] & 3) == VEK_BORDER_CONSTANT &&
        (c < -model::kBlurSampleLimit || c > model::kBlurSampleLimit))
      return false;
  }
  return true;
}

bool blurModel(const VekImage *src, VekImage *dst, const Args &a) {
  const model::Box box{a.ints[0], a.ints[1], a.ints[2], a.ints[3]};
  if (box.nCols < 1 || box.nCols > kModelBoxSide || box.nRows < 1 ||
      box.nRows > kModelBoxSide)
    return false;
  if (model::regionOf(src).channels.size() !=
      model::regionOf(dst).channels.size())
    return false;
  if (!constantsExact(src)) return false;
  model::blur(src, dst, box);
  return true;
}

// A box far larger than the image makes the blur work over a bordered
// source of (width + nCols - 1) x (height + nRows - 1) pixels, tiled or not,
// in place or not; such inputs take seconds and are skipped, unless the box
// alone is too large for the blur's rows (2^34 1-bit pixels, or 2^30
// columns), which is refused at once. Estimates in double: spoiled headers
// bring sizes of any sign.
constexpr double kQuickPixels = 1 << 21;
constexpr double kRefusedPixels = double{int64_t{1} << 34};
constexpr double kRefusedColumns = double{1 << 30};

double borderedPixels(double width, double height, const Args &a) {
  return (width + a.ints[0] - 1) * (height + a.ints[1] - 1);
}

bool refusedAtOnce(const Args &a) {
  const double nCols = a.ints[0];
  const double nRows = a.ints[1];
  return nCols >= kRefusedColumns || nRows * (nCols + 1) >= kRefusedPixels;
}

bool quickBlur(const VekImage *src, const VekImage *, const Args &a) {
  if (a.ints[0] <= 0 || a.ints[1] <= 0 || src->width <= 0 || src->height <= 0)
    return true;
  return borderedPixels(src->width, src->height, a) <= kQuickPixels ||
         refusedAtOnce(a);
}

// Tiled or not, in place or not, the column sums run down the whole
// rectangle in one pass, so a tiled call gives the untiled call's bytes.
constexpr ImageCall kBlur{decodeBlur, callBlur, blurModel, true,
                          quickBlur,  nullptr,  nullptr};

}  // namespace

void fuzzBlur(ByteReader &in) { runImageCall(in, kBlur); }
