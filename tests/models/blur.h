// The box blur stated plainly: each result is the mean of the box around its
// pixel over the bordered source, rounded as the library rounds.
#ifndef VEK_TESTS_MODELS_BLUR_H
#define VEK_TESTS_MODELS_BLUR_H

#include <cfenv>
#include <cstdint>
#include <vector>

#include "models/border.h"
#include "models/region.h"
#include "support/images.h"
#include "vek.h"

namespace model {

// 32-bit samples within this bound keep every float sum of a box of up to
// 15 x 15 exact, which the model assumes (fillRandomBounded gives them).
constexpr int kBlurSampleLimit = 60000;

struct Box {
  int nCols;
  int nRows;
  int anchorX;
  int anchorY;
};

// The single-precision reciprocal of the box area.
inline float boxReciprocal(int nCols, int nRows) {
  return static_cast<float>(1.0 / (static_cast<double>(nCols) * nRows));
}

// sum x inv and its conversion to float, both rounded toward zero.
inline double productTowardZero(double sum, float inv) {
  const int saved = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  volatile double a = sum;
  volatile double b = inv;
  volatile double p = a * b;
  const double result = p;
  std::fesetround(saved);
  return result;
}

inline float floatTowardZero(double value) {
  const int saved = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  volatile double a = value;
  volatile float f = static_cast<float>(a);
  const float result = f;
  std::fesetround(saved);
  return result;
}

// The stored mean of a box sum: a 1-bit pixel is set from half the box on,
// other depths keep sum x inv truncated toward zero.
inline double boxMean(int depth, double sum, float inv) {
  if (depth == VEK_DEPTH_1U) return sum * inv >= 0.5 ? 1 : 0;
  const double p = productTowardZero(sum, inv);
  if (depth == VEK_DEPTH_32F) return floatTowardZero(p);
  return static_cast<double>(static_cast<int64_t>(p));
}

// What vekBlur(src, dst, box) leaves in dst, computed from src as it is now
// and written into dst; src and dst may be the same image.
inline void blur(const VekImage *src, VekImage *dst, const Box &box) {
  const Work work = workOf({src, dst});
  const Region from = regionOf(src);
  const Region to = regionOf(dst);
  const float inv = boxReciprocal(box.nCols, box.nRows);
  struct Result {
    int x, y, c;
    double value;
  };
  std::vector<Result> results;
  for (int j = 0; j < work.height; ++j) {
    for (int i = 0; i < work.width; ++i) {
      if (!passes(work, i, j)) continue;
      for (size_t k = 0; k < from.channels.size(); ++k) {
        double sum = 0;
        for (int v = 0; v < box.nRows; ++v) {
          for (int u = 0; u < box.nCols; ++u) {
            // Wide: the box may reach past the last int coordinate.
            sum += borderedSample(src, int64_t{from.x} + i - box.anchorX + u,
                                  int64_t{from.y} + j - box.anchorY + v,
                                  from.channels[k]);
          }
        }
        results.push_back({to.x + i, to.y + j, to.channels[k],
                           boxMean(src->depth, sum, inv)});
      }
    }
  }
  for (const Result &r : results) setSampleValue(dst, r.x, r.y, r.c, r.value);
}

}  // namespace model

#endif
