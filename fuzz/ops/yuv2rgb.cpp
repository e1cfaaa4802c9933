// vekYUV2RGB: sources named "YUV" (now and then "YUVA", or a code the
// conversion refuses), destinations with every channel sequence, both
// layouts and the 8-bit planar source into pixel order, tiles, in place.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "models/yuv.h"
#include "support/operations.h"

namespace {

// The codes the images get for the call, by index.
constexpr const char *kSourceModels[] = {"YUV\0", "YUVA", "RGB\0", "YU\0\0"};
constexpr const char *kSourceSeqs[] = {"YUV\0", "YUVA", "VUY\0"};
constexpr const char *kDestinationSeqs[] = {"RGB\0", "BGR\0", "RGBA",  "GRB\0",
                                            "BRG\0", "ARGB",  "RGG\0", "YUV\0"};

int decodeIndex(ByteReader &in, int count) {
  return in.oneIn(6) ? in.below(count) : 0;
}

void decodeCodes(ByteReader &in, Args *args) {
  args->ints[0] = decodeIndex(in, 4);
  args->ints[1] = decodeIndex(in, 3);
  args->ints[2] = in.below(8);
}

struct Codes {
  char model[4];
  char seq[4];
};

Codes codesOf(const VekImage *image) {
  Codes c;
  std::memcpy(c.model, image->colorModel, 4);
  std::memcpy(c.seq, image->channelSeq, 4);
  return c;
}

void setCodes(VekImage *image, const Codes &c) {
  std::memcpy(image->colorModel, c.model, 4);
  std::memcpy(image->channelSeq, c.seq, 4);
}

// The destination's codes first, so that in place the source's hold.
void giveCodes(VekImage *src, VekImage *dst, const Args &a) {
  Codes d{};
  std::memcpy(d.model, "RGB", 4);
  std::memcpy(d.seq, kDestinationSeqs[a.ints[2]], 4);
  setCodes(dst, d);
  Codes s{};
  std::memcpy(s.model, kSourceModels[a.ints[0]], 4);
  std::memcpy(s.seq, kSourceSeqs[a.ints[1]], 4);
  setCodes(src, s);
}

void callYuv(VekImage *src, VekImage *dst, const Args &a) {
  const Codes srcCodes = codesOf(src), dstCodes = codesOf(dst);
  giveCodes(src, dst, a);
  vekYUV2RGB(src, dst);
  setCodes(dst, dstCodes);
  setCodes(src, srcCodes);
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

std::string at(int x, int y, int c) {
  return "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " +
         std::to_string(c);
}

// Every destination pixel against the model: the area common to untiled
// images (the rest kept), the whole destination, from the source's
// borders, when either is tiled.
std::string compareYuv(const VekImage *srcCopy, const VekImage *beforeCopy,
                       const VekImage *after, const Args &a,
                       const CallTiles &tiles) {
  const bool tiled = tiles.any();
  const bool inPlace = srcCopy == beforeCopy;
  VekImage src = *srcCopy, before = *beforeCopy, dst = *after;
  giveCodes(&src, inPlace ? &src : &before, a);
  if (inPlace) before = src;
  std::memcpy(dst.colorModel, before.colorModel, 4);
  std::memcpy(dst.channelSeq, before.channelSeq, 4);
  if (tiled && !constantsExact(&src)) return "";
  int channel[3];
  model::rgbChannels(&dst, channel);
  for (int y = 0; y < dst.height; ++y) {
    for (int x = 0; x < dst.width; ++x) {
      const bool written = tiled || (x < src.width && y < src.height);
      model::Rgb e{};
      if (written) e = model::expectedPixel(&src, &dst, x, y, tiled);
      const double colours[3] = {e.r, e.g, e.b};
      for (int c = 0; c < 3; ++c) {
        const int k = channel[c];
        if (!written) {
          if (sampleBits(&dst, x, y, k) != sampleBits(&before, x, y, k))
            return "changed " + at(x, y, k);
          continue;
        }
        const double got = sampleValue(&dst, x, y, k);
        if (got != colours[c]) {
          return "got " + std::to_string(got) + " for " +
                 std::to_string(colours[c]) + " at " + at(x, y, k);
        }
      }
    }
  }
  return "";
}

// Untiled images convert only their common area; with tiles the whole
// destination is written, from the source's borders beyond it. A depth the
// kernels do not take is reported once per tile.
TiledRule tiledYuv(const VekImage *src, const VekImage *dst, const Args &,
                   const CallTiles &) {
  const bool kernelDepth =
      src->depth == VEK_DEPTH_8U || src->depth == VEK_DEPTH_16U ||
      src->depth == VEK_DEPTH_32S || src->depth == VEK_DEPTH_32F;
  return {dst->width <= src->width && dst->height <= src->height, kernelDepth};
}

constexpr ImageCall kYuv{decodeCodes, callYuv,    nullptr, true,
                         nullptr,     compareYuv, tiledYuv};

}  // namespace

void fuzzYuv2Rgb(ByteReader &in) { runImageCall(in, kYuv); }
