// The part of an image that an operation works on, stated plainly: its
// region cut to the image, the channels it processes, and the pixels its
// mask lets through.
#ifndef VEK_TESTS_MODELS_REGION_H
#define VEK_TESTS_MODELS_REGION_H

#include <algorithm>
#include <vector>

#include "support/images.h"
#include "vek.h"

namespace model {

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

// The rectangle an operation works on: as large as the smallest region
// among its images and their masks, each placed at its own region.
struct Work {
  int width;
  int height;
  std::vector<const VekImage *> masks;
};

inline Work workOf(const std::vector<const VekImage *> &images) {
  Work work{1 << 30, 1 << 30, {}};
  for (const VekImage *image : images) {
    if (image->maskImage != nullptr) work.masks.push_back(image->maskImage);
  }
  auto fit = [&work](const VekImage *image) {
    const Region region = regionOf(image);
    work.width = std::min(work.width, region.width);
    work.height = std::min(work.height, region.height);
  };
  for (const VekImage *image : images) fit(image);
  for (const VekImage *mask : work.masks) fit(mask);
  return work;
}

// Whether every mask lets pixel (i, j) of the work rectangle through.
inline bool passes(const Work &work, int i, int j) {
  for (const VekImage *mask : work.masks) {
    const Region region = regionOf(mask);
    if (sampleBits(mask, region.x + i, region.y + j, 0) == 0) return false;
  }
  return true;
}

}  // namespace model

#endif
