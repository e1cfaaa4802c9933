// vekDecimate: factors that shrink each axis (now and then ones that
// enlarge, are zero, negative or huge), every interpolation and some that
// are not, tiles, in place.
#include <climits>
#include <string>

#include "ops/decimation.h"
#include "support/operations.h"

namespace {

// Each half of the odd pair is drawn on its own, so an extreme value can meet 50000 or 60000; the
// 1 to 12 pairs may also enlarge.
void decodeFactor(ByteReader &in, int *dst, int *src) {
  static constexpr int kPairs[][2] = {{1, 2},   {2, 3}, {1, 3}, {3, 7},
                                      {17, 57}, {1, 1}, {5, 8}, {1, 4}};
  if (in.oneIn(16)) {
    *dst = in.oneIn(2) ? in.extreme() : 50000;
    *src = in.oneIn(2) ? in.extreme() : 60000;
  } else if (in.oneIn(3)) {
    *dst = in.between(1, 12);
    *src = in.between(1, 12);
  } else {
    // The bound 8 has to match the number of rows in kPairs.
    const auto &pair = kPairs[in.below(8)];
    *dst = pair[0];
    *src = pair[1];
  }
}

// Slots 0 and 1 hold one axis's dst and src, 2 and 3 the other's, 4 the interpolation; the call,
// the check and the tiled rule read them in this order.
void decodeDecimate(ByteReader &in, Args *args) {
  decodeFactor(in, &args->ints[0], &args->ints[1]);
  decodeFactor(in, &args->ints[2], &args->ints[3]);
  args->ints[4] = in.oneIn(16) ? in.pick({-1, 4, INT_MAX}) : in.below(4);
}

void callDecimate(VekImage *src, VekImage *dst, const Args &a) {
  vekDecimate(src, dst, a.ints[0], a.ints[1], a.ints[2], a.ints[3], a.ints[4]);
}

// An empty string means no difference, or a case checkDecimation leaves uncompared, such as
// nearest sampling with tiles.
std::string compareDecimate(const VekImage *src, const VekImage *before,
                            const VekImage *after, const Args &a,
                            const CallTiles &tiles) {
  const model::DecimFactors f{a.ints[0], a.ints[1], a.ints[2], a.ints[3],
                              a.ints[4]};
  return checkDecimation(src, before, after, f, tiles);
}

// Both axes need an exact step: 2/3 steps by 1.5 and qualifies, while 3/7 keeps the denominator 3
// and yields {false, true}.
TiledRule tiledDecimate(const VekImage *, const VekImage *, const Args &a,
                        const CallTiles &tiles) {
  return tiledDecimation(
      {a.ints[0], a.ints[1], a.ints[2], a.ints[3], a.ints[4]}, tiles);
}

constexpr ImageCall kDecimate{decodeDecimate, callDecimate, nullptr,
                              true,           nullptr,      compareDecimate,
                              tiledDecimate};

}  // namespace

void fuzzDecimate(ByteReader &in) { runImageCall(in, kDecimate); }
