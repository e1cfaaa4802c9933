// Random formats, regions and masks for the property tests.
#ifndef VEK_TESTS_RANDOM_H
#define VEK_TESTS_RANDOM_H

#include <random>

#include "support/images.h"
#include "vek.h"

inline int pick(std::mt19937 &rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

// A format of a random size and alignment with the given number of processed
// channels; *needsCoi tells that a channel of interest takes it there.
inline Format randomFormat(std::mt19937 &rng, int depth, int order,
                           int processed, bool *needsCoi) {
  const int align = 4 << pick(rng, 0, 3);
  const int width = pick(rng, 1, 40);
  Format f{depth, 1, order, width, pick(rng, 1, 24), align};
  *needsCoi = false;
  if (depth == VEK_DEPTH_1U) return f;
  if (processed == 1 && pick(rng, 0, 1) == 0) {
    f.channels = pick(rng, 2, 4);
    f.alpha = pick(rng, 0, 1) * f.channels;
    *needsCoi = true;
    return f;
  }
  f.channels = processed + pick(rng, 0, 1);
  if (f.channels > processed) f.alpha = f.channels;
  return f;
}

// A region (sometimes none) that may reach past the edges or start outside
// the image.
inline void randomRegion(std::mt19937 &rng, OwnedImage *image, bool needsCoi) {
  if (!needsCoi && pick(rng, 0, 2) == 0) return;
  const VekImage &p = **image;
  int coi = needsCoi ? pick(rng, 1, p.nChannels) : 0;
  if (!needsCoi && p.nChannels == 1) coi = pick(rng, 0, 1);
  image->setRoi(coi, pick(rng, 0, p.width), pick(rng, 0, p.height),
                pick(rng, 1, p.width + 3), pick(rng, 1, p.height + 3));
}

// A random 1-bit mask, sometimes with a region of its own.
inline OwnedImage randomMask(std::mt19937 &rng) {
  OwnedImage mask({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, pick(rng, 8, 48),
                   pick(rng, 4, 14)});
  fillRandom(mask.get(), rng);
  if (pick(rng, 0, 1) == 0) {
    mask.setRoi(0, pick(rng, 0, 9), pick(rng, 0, 3), pick(rng, 10, 50),
                pick(rng, 2, 15));
  }
  return mask;
}

#endif
