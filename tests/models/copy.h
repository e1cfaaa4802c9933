// Copy, fill and the logical operations stated plainly: each processed
// sample of the work rectangle that every mask lets through gets the result
// of its own samples; nothing else changes.
#ifndef VEK_TESTS_MODELS_COPY_H
#define VEK_TESTS_MODELS_COPY_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "models/region.h"
#include "support/images.h"
#include "vek.h"

namespace model {

enum class SampleOp { kCopy, kFill, kAnd, kOr, kXor };

// The result for one sample: a and b are the samples of the first and
// second source, value the operation's value cut to the sample's bits.
inline uint32_t combine(SampleOp op, uint32_t a, uint32_t b, uint32_t value) {
  switch (op) {
    case SampleOp::kCopy:
      return a;
    case SampleOp::kFill:
      return value;
    case SampleOp::kAnd:
      return a & b;
    case SampleOp::kOr:
      return a | b;
    case SampleOp::kXor:
      return a ^ value;
  }
  return 0;
}

inline uint32_t sampleMask(int depth) {
  const int bits = bitsPerSample(depth);
  return bits == 32 ? ~0u : (1u << bits) - 1;
}

// Writes into dst the results of op over the sources' samples at the same
// place of their regions, computed from the images as they are now; a
// source may be dst itself. Without sources, op takes only the value.
inline void applySampleOp(SampleOp op, std::vector<const VekImage *> sources,
                          VekImage *dst, uint32_t value) {
  std::vector<const VekImage *> images = sources;
  images.push_back(dst);
  const Work work = workOf(images);
  std::vector<Region> from;
  for (const VekImage *source : sources) from.push_back(regionOf(source));
  const Region to = regionOf(dst);
  struct Result {
    int x, y, c;
    uint32_t bits;
  };
  std::vector<Result> results;
  for (int j = 0; j < work.height; ++j) {
    for (int i = 0; i < work.width; ++i) {
      if (!passes(work, i, j)) continue;
      for (size_t k = 0; k < to.channels.size(); ++k) {
        uint32_t in[2] = {0, 0};
        for (size_t s = 0; s < sources.size(); ++s) {
          in[s] = sampleBits(sources[s], from[s].x + i, from[s].y + j,
                             from[s].channels[k]);
        }
        results.push_back({to.x + i, to.y + j, to.channels[k],
                           combine(op, in[0], in[1], value)});
      }
    }
  }
  for (const Result &r : results) setSampleBits(dst, r.x, r.y, r.c, r.bits);
}

// What vekCopy(src, dst) leaves in dst.
inline void copy(const VekImage *src, VekImage *dst) {
  applySampleOp(SampleOp::kCopy, {src}, dst, 0);
}

// What vekSet(image, value) leaves in image: the value clamped to the range
// of the depth.
inline void fill(VekImage *image, int value) {
  const int bits = bitsPerSample(image->depth);
  const bool isSigned = (image->depth & VEK_DEPTH_SIGN) != 0;
  int64_t low = isSigned ? -(int64_t{1} << (bits - 1)) : 0;
  int64_t high =
      isSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
  if (bits == 32) low = INT32_MIN, high = INT32_MAX;
  const auto stored =
      static_cast<uint32_t>(std::clamp<int64_t>(value, low, high));
  applySampleOp(SampleOp::kFill, {}, image, stored);
}

// What vekAnd(a, b, dst), vekOr(a, b, dst) and vekXorS(a, dst, value) leave
// in dst; the value is cut to the sample's bits.
inline void andImages(const VekImage *a, const VekImage *b, VekImage *dst) {
  applySampleOp(SampleOp::kAnd, {a, b}, dst, 0);
}

inline void orImages(const VekImage *a, const VekImage *b, VekImage *dst) {
  applySampleOp(SampleOp::kOr, {a, b}, dst, 0);
}

inline void xorValue(const VekImage *src, VekImage *dst, int value) {
  applySampleOp(SampleOp::kXor, {src}, dst,
                static_cast<uint32_t>(value) & sampleMask(src->depth));
}

}  // namespace model

#endif
