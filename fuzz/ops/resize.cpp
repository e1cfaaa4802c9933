// vekResize: factors that enlarge and shrink each axis on its own (now and
// then zero, negative or huge), every interpolation and some that are not,
// masks on either side, tiles, in place.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/zoom.h"
#include "ops/decimation.h"
#include "support/images.h"
#include "support/operations.h"

namespace {

// The factors the tests use, then any small pair.
void decodeFactor(ByteReader &in, int *dst, int *src) {
  static constexpr int kPairs[][2] = {{2, 1}, {3, 2}, {5, 3},   {1, 2},
                                      {2, 3}, {3, 7}, {57, 17}, {1, 1}};
  if (in.oneIn(16)) {
    *dst = in.oneIn(2) ? in.extreme() : 600000;
    *src = in.oneIn(2) ? in.extreme() : in.between(1, 3);
  } else if (in.oneIn(3)) {
    *dst = in.between(1, 12);
    *src = in.between(1, 12);
  } else {
    const auto &pair = kPairs[in.below(8)];
    *dst = pair[0];
    *src = pair[1];
  }
}

int decodeInterpolation(ByteReader &in) {
  static constexpr int kOdd[] = {-1, 4, VEK_EDGE_SMOOTH, INT_MIN};
  return in.oneIn(16) ? in.pick(kOdd) : in.below(4);
}

void decodeResize(ByteReader &in, Args *args) {
  decodeFactor(in, &args->ints[0], &args->ints[1]);
  decodeFactor(in, &args->ints[2], &args->ints[3]);
  args->ints[4] = decodeInterpolation(in);
}

void callResize(VekImage *src, VekImage *dst, const Args &a) {
  vekResize(src, dst, a.ints[0], a.ints[1], a.ints[2], a.ints[3], a.ints[4]);
}

std::vector<unsigned char> bytesOf(const VekImage *image) {
  const auto *data = reinterpret_cast<const unsigned char *>(image->imageData);
  return {data, data + image->dataSize};
}

// The first difference from the model; the pieces of tiled calls start from
// positions of their own, which may move float results in their last bits.
std::string difference(const std::vector<unsigned char> &expected,
                       const VekImage *after, bool tiled) {
  const std::vector<unsigned char> actual = bytesOf(after);
  if (!tiled || after->depth != VEK_DEPTH_32F)
    return firstDifference(expected, actual);
  for (size_t i = 0; i + 4 <= expected.size(); i += 4) {
    if (std::memcmp(&expected[i], &actual[i], 4) == 0) continue;
    float a, b;
    std::memcpy(&a, &expected[i], 4);
    std::memcpy(&b, &actual[i], 4);
    if (!(std::fabs(a - b) <= 1e-4f * (1 + std::fabs(a))))
      return firstDifference(expected, actual);
  }
  return "";
}

// Super-sampling goes to the decimation; the mask of a tiled source is
// brought to each piece's size on its own, which the model does not follow.
std::string compareResize(const VekImage *src, const VekImage *before,
                          const VekImage *after, const Args &a,
                          const CallTiles &tiles) {
  if (a.ints[4] == VEK_INTER_SUPER) {
    const model::DecimFactors f{a.ints[0], a.ints[1], a.ints[2], a.ints[3],
                                a.ints[4]};
    return checkDecimation(src, before, after, f, tiles);
  }
  const bool tiled = tiles.any();
  if (tiled && src->maskImage != nullptr) return "";
  std::vector<unsigned char> expected = bytesOf(before);
  VekImage out = *before;
  out.imageData = reinterpret_cast<char *>(expected.data());
  model::zoom(src, &out, {a.ints[0], a.ints[1], a.ints[2], a.ints[3]},
              a.ints[4]);
  return difference(expected, after, tiled);
}

// Super-sampling as the decimation. The zoom's pieces start from positions
// of their own, which move float results in their last bits (integer ones
// round alike), and bring a source mask to each piece's size on their own.
TiledRule tiledResize(const VekImage *src, const VekImage *, const Args &a,
                      const CallTiles &tiles) {
  if (a.ints[4] == VEK_INTER_SUPER)
    return tiledDecimation(
        {a.ints[0], a.ints[1], a.ints[2], a.ints[3], a.ints[4]}, tiles);
  return {src->depth != VEK_DEPTH_32F && src->maskImage == nullptr, true};
}

constexpr ImageCall kResize{decodeResize, callResize,    nullptr,    true,
                            nullptr,      compareResize, tiledResize};

}  // namespace

void fuzzResize(ByteReader &in) { runImageCall(in, kResize); }
