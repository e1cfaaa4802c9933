// vekCopy: plain, masked, one channel of interest, into, out of and between
// tiled images, and in place.
#include "models/copy.h"

#include "support/operations.h"

namespace {

void callCopy(VekImage *src, VekImage *dst, const Args &) { vekCopy(src, dst); }

bool copyModel(const VekImage *src, VekImage *dst, const Args &) {
  if (model::regionOf(src).channels.size() !=
      model::regionOf(dst).channels.size())
    return false;
  model::copy(src, dst);
  return true;
}

constexpr ImageCall kCopy{nullptr, callCopy, copyModel, false, nullptr};

}  // namespace

void fuzzCopy(ByteReader &in) { runImageCall(in, kCopy); }
