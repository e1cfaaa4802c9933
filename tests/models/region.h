// The part of an image that an operation works on: its region cut to the
// image, the channels it processes and the pixels its masks let through.
// Every model in this folder (one header per family) computes what an
// operation leaves in its destination from its inputs, pixel by pixel, with
// the library's rules stated plainly and none of the library's code.
#ifndef VEK_TESTS_MODELS_REGION_H
#define VEK_TESTS_MODELS_REGION_H

#include <algorithm>
#include <cfloat>
#include <vector>

#include "support/images.h"
#include "vek.h"

namespace model {

// A value rounded to its type at every step, as SSE arithmetic rounds, also
// where the FPU computes wider (x87).
template <class T>
T rounded(T value) {
  if constexpr (FLT_EVAL_METHOD == 2) {
    volatile T stored = value;
    return stored;
  } else {
    return value;
  }
}

// The region's place and size cut to the image (empty when it starts at or
// beyond an edge), and the channels processed: the channel of interest, or
// every channel but the alpha channel, which is the last one.
struct Region {
  int x;
  int y;
  int width;
  int height;
  std::vector<int> channels;
};

inline Region regionOf(const VekImage *image) {
  Region region{0, 0, image->width, image->height, {}};
  int coi = 0;
  if (image->roi != nullptr) {
    const VekROI &roi = *image->roi;
    coi = roi.coi;
    region.x = roi.xOffset;
    region.y = roi.yOffset;
    region.width = std::min(roi.width, image->width - roi.xOffset);
    region.height = std::min(roi.height, image->height - roi.yOffset);
  }
  if (coi > 0) {
    region.channels = {coi - 1};
  } else {
    const int count =
        image->alphaChannel != 0 ? image->nChannels - 1 : image->nChannels;
    for (int c = 0; c < count; ++c) region.channels.push_back(c);
  }
  return region;
}

// The rectangle an operation works on: its pixel (i, j) is pixel (i, j) of
// the region of every image and of every image's mask, so it is as large as
// the smallest of those regions.
struct Work {
  struct Mask {
    const VekImage *image;
    int x;  // where the mask's region starts
    int y;
  };
  int width;
  int height;
  std::vector<Mask> masks;
};

inline Work workOf(const std::vector<const VekImage *> &images) {
  Work work{1 << 30, 1 << 30, {}};
  auto fit = [&work](const Region &region) {
    work.width = std::min(work.width, region.width);
    work.height = std::min(work.height, region.height);
  };
  for (const VekImage *image : images) {
    fit(regionOf(image));
    if (image->maskImage != nullptr) {
      const Region region = regionOf(image->maskImage);
      fit(region);
      work.masks.push_back({image->maskImage, region.x, region.y});
    }
  }
  return work;
}

// Whether every mask lets pixel (i, j) of the work rectangle through.
inline bool passes(const Work &work, int i, int j) {
  for (const Work::Mask &mask : work.masks) {
    if (sampleBits(mask.image, mask.x + i, mask.y + j, 0) == 0) return false;
  }
  return true;
}

}  // namespace model

#endif
