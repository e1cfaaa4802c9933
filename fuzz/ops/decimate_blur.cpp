// vekDecimateBlur: shrinking factors (now and then ones that enlarge, are
// zero, negative or huge), nearest, linear and cubic (and codes that are
// not), default, small, large and odd box sizes, border modes, tiles, in
// place.
#include "models/decimate_blur.h"

#include <climits>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/operations.h"

namespace {

void decodeFactor(ByteReader &in, int *dst, int *src) {
  static constexpr int kPairs[][2] = {{1, 2}, {2, 3}, {1, 3}, {3, 7},
                                      {1, 1}, {5, 8}, {1, 4}, {2, 5}};
  if (in.oneIn(16)) {
    *dst = in.oneIn(2) ? in.extreme() : 1;
    *src = in.oneIn(2) ? in.extreme() : 3;
  } else if (in.oneIn(3)) {
    *dst = in.between(1, 12);
    *src = in.between(1, 12);
  } else {
    const auto &pair = kPairs[in.below(8)];
    *dst = pair[0];
    *src = pair[1];
  }
}

// 0 for the default box, mostly small, now and then beyond half the source.
int decodeBoxSide(ByteReader &in) {
  if (in.oneIn(16)) return in.extreme();
  if (in.oneIn(4)) return 0;
  return in.oneIn(4) ? in.between(10, 60) : in.between(1, 9);
}

void decodeDecimateBlur(ByteReader &in, Args *args) {
  decodeFactor(in, &args->ints[0], &args->ints[1]);
  decodeFactor(in, &args->ints[2], &args->ints[3]);
  args->ints[4] = in.oneIn(16) ? in.pick({-1, 3, INT_MAX}) : in.below(3);
  args->ints[5] = decodeBoxSide(in);
  args->ints[6] = decodeBoxSide(in);
}

model::DecimateBlur argsOf(const Args &a) {
  return {a.ints[0], a.ints[1], a.ints[2], a.ints[3],
          a.ints[4], a.ints[5], a.ints[6]};
}

void callDecimateBlur(VekImage *src, VekImage *dst, const Args &a) {
  vekDecimateBlur(src, dst, a.ints[0], a.ints[1], a.ints[2], a.ints[3],
                  a.ints[4], a.ints[5], a.ints[6]);
}

// Float borders hold their constants exactly only up to 2^24.
bool constantsExact(const VekImage *src) {
  if (src->depth != VEK_DEPTH_32F) return true;
  for (int side = 0; side < 4; ++side) {
    const int c = src->borderConst[side];
    if ((src->borderMode[side] & 3) == VEK_BORDER_CONSTANT &&
        (c < -(1 << 24) || c > (1 << 24)))
      return false;
  }
  return true;
}

// Untiled, box pixels outside the image count as 0; tiled, they follow the
// source's borders.
std::string compareDecimateBlur(const VekImage *src, const VekImage *before,
                                const VekImage *after, const Args &a,
                                const CallTiles &tiles) {
  const bool tiled = tiles.any();
  if (tiled && !constantsExact(src)) return "";
  const auto *from = reinterpret_cast<const unsigned char *>(before->imageData);
  std::vector<unsigned char> expected(from, from + before->dataSize);
  VekImage out = *before;
  out.imageData = reinterpret_cast<char *>(expected.data());
  model::decimateBlur(src, &out, argsOf(a), tiled);
  const auto *data = reinterpret_cast<const unsigned char *>(after->imageData);
  return firstDifference(expected, {data, data + after->dataSize});
}

// Only borders of constant 0 on every side make up what the untiled call
// counts outside the image.
TiledRule tiledDecimateBlur(const VekImage *src, const VekImage *, const Args &,
                            const CallTiles &) {
  for (int side = 0; side < 4; ++side) {
    if ((src->borderMode[side] & 3) != VEK_BORDER_CONSTANT ||
        src->borderConst[side] != 0)
      return {false, true};
  }
  return {true, true};
}

constexpr ImageCall kDecimateBlur{
    decodeDecimateBlur,  callDecimateBlur, nullptr, true, nullptr,
    compareDecimateBlur, tiledDecimateBlur};

}  // namespace

void fuzzDecimateBlur(ByteReader &in) { runImageCall(in, kDecimateBlur); }
