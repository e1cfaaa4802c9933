// Support for the copy, fill and logical operation tests: owned images,
// sample access for every depth, region geometry for the models, and images
// that an operation sees untiled or through a tile host.
#ifndef VEK_TESTS_COPY_SUPPORT_H
#define VEK_TESTS_COPY_SUPPORT_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/tilehost.h"
#include "vek.h"

namespace copytest {

struct Format {
  int depth;
  int channels;
  int alpha;  // 0 or channels
  int order;
  int align;
  int width;
  int height;
};

inline int sampleBits(int depth) { return depth & 0x7FFFFFFF; }

// An allocated image with a ROI record of its own.
class OwnedImage {
 public:
  explicit OwnedImage(const Format &f)
      : image_(vekCreateImageHeader(f.channels, f.alpha, f.depth, "RGB", "RGB",
                                    f.order, 0, f.align, f.width, f.height,
                                    nullptr, nullptr, nullptr, nullptr)) {
    if (f.depth == VEK_DEPTH_32F) {
      vekAllocateImageFP(image_, 0, 0.0f);
    } else {
      vekAllocateImage(image_, 0, 0);
    }
    std::memset(image_->imageData, 0, image_->dataSize);
  }
  ~OwnedImage() { vekDeallocate(image_, VEK_IMAGE_HEADER | VEK_IMAGE_DATA); }
  OwnedImage(const OwnedImage &) = delete;
  OwnedImage &operator=(const OwnedImage &) = delete;

  VekImage *get() const { return image_; }
  VekROI *setRoi(int coi, int x, int y, int width, int height) {
    roi_ = {coi, x, y, width, height};
    image_->roi = &roi_;
    return &roi_;
  }

 private:
  VekImage *image_;
  VekROI roi_{};
};

inline char *sampleAddress(const VekImage *image, int x, int y, int c) {
  const int bytes = sampleBits(image->depth) / 8;
  const intptr_t row = intptr_t{y} * image->widthStep;
  if (image->dataOrder == VEK_DATA_ORDER_PLANE) {
    return image->imageData + intptr_t{c} * image->widthStep * image->height +
           row + intptr_t{x} * bytes;
  }
  return image->imageData + row + (intptr_t{x} * image->nChannels + c) * bytes;
}

inline uint32_t sampleAt(const VekImage *image, int x, int y, int c) {
  if (image->depth == VEK_DEPTH_1U) {
    const auto *row = reinterpret_cast<const unsigned char *>(
        image->imageData + intptr_t{y} * image->widthStep);
    return (row[x >> 3] >> (7 - (x & 7))) & 1u;
  }
  uint32_t value = 0;
  std::memcpy(&value, sampleAddress(image, x, y, c),
              sampleBits(image->depth) / 8);
  return value;
}

inline void setSampleAt(VekImage *image, int x, int y, int c, uint32_t value) {
  if (image->depth == VEK_DEPTH_1U) {
    auto *row = reinterpret_cast<unsigned char *>(
        image->imageData + intptr_t{y} * image->widthStep);
    const unsigned bit = 0x80u >> (x & 7);
    row[x >> 3] = static_cast<unsigned char>(
        (value & 1u) != 0 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
    return;
  }
  std::memcpy(sampleAddress(image, x, y, c), &value,
              sampleBits(image->depth) / 8);
}

inline void randomize(VekImage *image, std::mt19937 &rng) {
  for (int i = 0; i < image->dataSize; ++i) {
    image->imageData[i] = static_cast<char>(rng());
  }
}

// Every sample of the image, pixel by pixel, for comparisons that ignore
// row padding.
inline std::vector<uint32_t> samplesOf(const VekImage *image) {
  std::vector<uint32_t> samples;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      for (int c = 0; c < image->nChannels; ++c) {
        samples.push_back(sampleAt(image, x, y, c));
      }
    }
  }
  return samples;
}

// An image's region cut to the image and its processed channels, as the
// operations define them.
struct Region {
  bool inside;
  int x;
  int y;
  int width;
  int height;
  std::vector<int> channels;
};

inline Region regionOf(const VekImage *image) {
  Region region{true, 0, 0, image->width, image->height, {}};
  int coi = 0;
  if (image->roi != nullptr) {
    const VekROI &roi = *image->roi;
    coi = roi.coi;
    region.x = roi.xOffset;
    region.y = roi.yOffset;
    region.inside = roi.xOffset < image->width && roi.yOffset < image->height;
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

// An image as an operation sees it: its own untiled pixels, or the same
// pixels handed out as tiles by a tile host.
class Subject {
 public:
  Subject(const Format &f, std::mt19937 &rng) : picture_(f) {
    randomize(picture_.get(), rng);
  }
  VekImage *picture() const { return picture_.get(); }
  // Set before tile(): the tiled header shares the picture's ROI record.
  void setRoi(int coi, int x, int y, int width, int height) {
    picture_.setRoi(coi, x, y, width, height);
  }
  // From now on header() is a tiled image over the same pixels.
  void tile(int tileWidth, int tileHeight) {
    host_ = std::make_unique<TileHost>(*picture_.get(), tileWidth, tileHeight);
    host_->image()->roi = picture_.get()->roi;
    host_->image()->maskImage = picture_.get()->maskImage;
  }
  bool tiled() const { return host_ != nullptr; }
  VekImage *header() const {
    return host_ != nullptr ? host_->image() : picture_.get();
  }
  void setMask(VekImage *mask) {
    picture_.get()->maskImage = mask;
    if (host_ != nullptr) host_->image()->maskImage = mask;
  }
  TileHost *host() const { return host_.get(); }
  // The pixels after the operation, gathered from the tiles if tiled.
  void gather() const {
    if (host_ != nullptr) host_->gatherInto(picture_.get());
  }
  std::string protocolFaults() const {
    std::string text;
    if (host_ == nullptr) return text;
    for (const std::string &e : host_->protocolErrors()) text += e + "; ";
    return text;
  }

 private:
  OwnedImage picture_;
  std::unique_ptr<TileHost> host_;
};

constexpr int kIntegerDepths[] = {VEK_DEPTH_1U,  VEK_DEPTH_8U,  VEK_DEPTH_8S,
                                  VEK_DEPTH_16U, VEK_DEPTH_16S, VEK_DEPTH_32S};

// The pixels of an image as they are now, in storage of the caller's, seen
// through a header of the same format.
inline VekImage snapshot(const VekImage *image, std::vector<char> *storage) {
  storage->assign(image->imageData, image->imageData + image->dataSize);
  VekImage view = *image;
  view.imageData = storage->data();
  return view;
}

// A 1-bit mask header that claims a huge size over a small buffer: it passes
// the header check, and only operations that allocate by its size see it.
inline VekImage hugeMask(char *pixels) {
  VekImage mask{};
  mask.nChannels = 1;
  mask.depth = VEK_DEPTH_1U;
  mask.dataAlign = 4;
  mask.width = 0x7FFFFFF0;
  mask.height = 0x10000;
  mask.imageData = pixels;
  mask.widthStep = 4;
  mask.dataSize = 4;
  return mask;
}

inline int pick(std::mt19937 &rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

// A format of a random size and alignment with the given number of processed
// channels; *needsCoi tells that a channel of interest takes it there.
inline Format randomFormat(std::mt19937 &rng, int depth, int order,
                           int processed, bool *needsCoi) {
  Format f{depth,           1, 0, order, 4 << pick(rng, 0, 3), pick(rng, 1, 40),
           pick(rng, 1, 24)};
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
inline void randomRegion(std::mt19937 &rng, Subject *s, bool needsCoi) {
  const VekImage *p = s->picture();
  if (!needsCoi && pick(rng, 0, 2) == 0) return;
  int coi = needsCoi ? pick(rng, 1, p->nChannels) : 0;
  if (!needsCoi && p->nChannels == 1) coi = pick(rng, 0, 1);
  s->setRoi(coi, pick(rng, 0, p->width), pick(rng, 0, p->height),
            pick(rng, 1, p->width + 3), pick(rng, 1, p->height + 3));
}

// A random 1-bit mask, sometimes with a region of its own.
inline std::unique_ptr<OwnedImage> randomMask(std::mt19937 &rng) {
  auto mask = std::make_unique<OwnedImage>(
      Format{VEK_DEPTH_1U, 1, 0, VEK_DATA_ORDER_PLANE, 4, pick(rng, 8, 48),
             pick(rng, 4, 14)});
  copytest::randomize(mask->get(), rng);
  if (pick(rng, 0, 1) == 0) {
    mask->setRoi(0, pick(rng, 0, 9), pick(rng, 0, 3), pick(rng, 10, 50),
                 pick(rng, 2, 15));
  }
  return mask;
}

}  // namespace copytest

#endif
