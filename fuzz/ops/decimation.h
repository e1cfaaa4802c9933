// The decimation's result checked against its model, for the decimation
// and for the super-sampling that resize hands to it.
#ifndef VEK_FUZZ_OPS_DECIMATION_H
#define VEK_FUZZ_OPS_DECIMATION_H

#include <cstdint>
#include <string>
#include <utility>

#include "models/blur.h"
#include "models/decimate.h"
#include "support/harness.h"
#include "support/images.h"

// Each piece of a tiled call starts its kernel from a float position, which
// strays by a little, and values by that times the spread of the samples
// (32-bit ones bounded).
inline double decimationRange(int depth) {
  switch (depth) {
    case VEK_DEPTH_8U:
      return 255;
    case VEK_DEPTH_16U:
      return 65535;
    case VEK_DEPTH_32F:
      return 2.0 * model::kBlurSampleLimit;
    default:
      return 1;
  }
}

// Whether the image's rows are as long as a header made for its fields
// makes them: the model copies images so (a header may claim less width
// than its rows hold).
inline bool naturalRows(const VekImage *image) {
  VekImage *made = vekCreateImageHeader(
      image->nChannels, image->alphaChannel, image->depth, "RGBA", "BGRA",
      image->dataOrder, image->origin, image->dataAlign, image->width,
      image->height, nullptr, nullptr, nullptr, nullptr);
  const bool natural = made != nullptr && made->widthStep == image->widthStep;
  vekDeallocateHeader(made);
  return natural;
}

// The bits every sample of the image holds, or false when they differ.
inline bool constantSamples(const VekImage *image, uint32_t *bits) {
  *bits = sampleBits(image, 0, 0, 0);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      for (int c = 0; c < image->nChannels; ++c) {
        if (sampleBits(image, x, y, c) != *bits) return false;
      }
    }
  }
  return true;
}

// Linear and cubic weights sum to one, so a constant source comes back as
// its constant: every destination sample the call changed holds it.
inline std::string checkConstant(const VekImage *src, const VekImage *before,
                                 const VekImage *after, int mode) {
  uint32_t bits;
  if (src == before || src->depth == VEK_DEPTH_1U ||
      (mode != VEK_INTER_LINEAR && mode != VEK_INTER_CUBIC) ||
      !constantSamples(src, &bits))
    return "";
  for (int y = 0; y < after->height; ++y) {
    for (int x = 0; x < after->width; ++x) {
      for (int c = 0; c < after->nChannels; ++c) {
        const uint32_t got = sampleBits(after, x, y, c);
        if (got != bits && got != sampleBits(before, x, y, c))
          return "a constant source gave " + std::to_string(got) + " for " +
                 std::to_string(bits) + " at " + std::to_string(x) + "," +
                 std::to_string(y) + " channel " + std::to_string(c);
      }
    }
  }
  return "";
}

// A super-sampling box wider or taller than a source tile samples the
// nearest pixel instead. Float samples lose to rounding in proportion to
// their spread, not to the result.
inline std::string checkDecimation(const VekImage *src, const VekImage *before,
                                   const VekImage *after, model::DecimFactors f,
                                   const CallTiles &tiles) {
  const std::string constant =
      checkConstant(src, before, after, model::effectiveMode(src, f));
  if (!constant.empty()) return constant;
  if (!naturalRows(before)) return "";
  if (tiles.src != nullptr && f.interpolate == VEK_INTER_SUPER &&
      model::effectiveMode(src, f) == VEK_INTER_SUPER &&
      ((int64_t{f.xSrc} + f.xDst - 1) / f.xDst > tiles.src->width ||
       (int64_t{f.ySrc} + f.yDst - 1) / f.yDst > tiles.src->height))
    f.interpolate = VEK_INTER_NN;
  // Nearest samples of tiled calls come from float piece starts, which near
  // a whole number may pick the next pixel: not compared.
  const int mode = model::effectiveMode(src, f);
  if (tiles.any() && (mode == VEK_INTER_NN ||
                      (src->depth == VEK_DEPTH_1U && mode != VEK_INTER_SUPER)))
    return "";
  const bool spread = tiles.any() || src->depth == VEK_DEPTH_32F;
  return model::checkDecimated(src, before, after, f,
                               spread ? decimationRange(src->depth) : 0);
}

// Whether a step of src / dst pixels and its sums stay exact in float: a
// denominator that is a power of two up to 256. Refused factors count as
// exact, as they make no positions.
inline bool exactStep(int dst, int src) {
  if (dst <= 0 || src <= 0) return true;
  int64_t a = dst, b = src;
  while (b != 0) a = std::exchange(b, a % b);
  const int64_t d = dst / a;
  return d <= 256 && (d & (d - 1)) == 0;
}

// A tiled call starts each piece's kernel from a float position, the
// untiled one walks the whole area in double from its start: they meet only
// for exact steps. A super-sampling box wider or taller than a source tile
// samples the nearest pixel instead.
inline TiledRule tiledDecimation(model::DecimFactors f,
                                 const CallTiles &tiles) {
  if (f.xDst <= 0 || f.yDst <= 0) return {true, true};  // refused
  if (!exactStep(f.xDst, f.xSrc) || !exactStep(f.yDst, f.ySrc))
    return {false, true};
  const bool wideBox =
      tiles.src != nullptr && f.interpolate == VEK_INTER_SUPER &&
      ((int64_t{f.xSrc} + f.xDst - 1) / f.xDst > tiles.src->width ||
       (int64_t{f.ySrc} + f.yDst - 1) / f.yDst > tiles.src->height);
  return {!wideBox, true};
}

#endif
