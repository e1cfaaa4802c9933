// An image as an operation sees it: its own untiled pixels, or the same
// pixels handed out as tiles by a tile host.
#ifndef VEK_TESTS_SUBJECT_H
#define VEK_TESTS_SUBJECT_H

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/tilehost.h"
#include "vek.h"

class Subject {
 public:
  // Random pixels, row padding included.
  Subject(const Format &f, std::mt19937 &rng) : picture_(f) {
    fillRandom(picture_.get(), rng);
  }
  // The untiled pixels; give them their region and mask before tile().
  OwnedImage &picture() { return picture_; }
  const OwnedImage &picture() const { return picture_; }
  // From now on header() is a tiled image over the same pixels, sharing the
  // picture's ROI record and mask.
  void tile(int tileWidth, int tileHeight,
            TileHost::Placement placement = TileHost::Placement::kBeforeGuard) {
    host_ =
        std::make_unique<TileHost>(*picture_, tileWidth, tileHeight, placement);
    host_->image()->roi = picture_->roi;
    host_->image()->maskImage = picture_->maskImage;
  }
  bool tiled() const { return host_ != nullptr; }
  VekImage *header() const {
    return host_ != nullptr ? host_->image() : picture_.get();
  }
  void setMask(VekImage *mask) {
    picture_->maskImage = mask;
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

#endif
