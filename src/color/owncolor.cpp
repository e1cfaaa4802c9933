// The checks of the colour conversion's images, each fault reported under
// the caller's name.
#include "color/owncolor.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr char kReportFile[] = "owncolor";

// A code of four characters, not always terminated, against the expected
// one on its first length characters; the report shows at most four of
// each.
bool codeMatches(const char *funcName, const char *format, const char *code,
                 const char *expected, int length) {
  if (std::strncmp(code, expected, static_cast<size_t>(length)) == 0) {
    return true;
  }
  char text[64];
  std::snprintf(text, sizeof text, format, expected, code);
  VEK_REPORT(VEK_STS_BAD_ARG, funcName, text);
  return false;
}

// Same depth, data order and origin with at least three source channels and
// exactly three destination channels; or an 8-bit planar source of at least
// three channels into a three-channel pixel-order destination.
bool formatsAgree(const VekImage *src, const VekImage *dst) {
  if (src->nChannels < 3 || dst->nChannels != 3) return false;
  const bool sameLayout =
      src->dataOrder == dst->dataOrder && src->origin == dst->origin;
  const bool planarIntoPixels = dst->dataOrder == VEK_DATA_ORDER_PIXEL &&
                                src->dataOrder == VEK_DATA_ORDER_PLANE &&
                                src->depth == VEK_DEPTH_8U;
  return sameLayout || planarIntoPixels;
}

}  // namespace

bool ownCheckColorPointers(const VekImage *src, const VekImage *dst,
                           const char *funcName) {
  for (const VekImage *image : {src, dst}) {
    if (image == nullptr) {
      VEK_REPORT(VEK_STS_BAD_ARG, funcName, "null_image_pointer");
      return false;
    }
    if (image->imageData == nullptr && image->tileInfo == nullptr) {
      VEK_REPORT(VEK_STS_BAD_ARG, funcName, "null_data_pointer");
      return false;
    }
  }
  return true;
}

bool ownFindRgbPlanes(const VekImage *dst, int plane[3]) {
  constexpr char kColours[] = "RGB";
  for (int c = 0; c < 3; ++c) {
    plane[c] = -1;
    // Only the letters of the image's own planes count.
    for (int p = 0; p < dst->nChannels && p < 4 && plane[c] < 0; ++p) {
      if (dst->channelSeq[p] == kColours[c]) plane[c] = p;
    }
    if (plane[c] < 0) return false;
  }
  return true;
}

bool ownCheckColorImages(const VekImage *src, const VekImage *dst,
                         const char *funcName, const char *colourModel,
                         int modelLength, const char *channelSeq,
                         int seqLength) {
  if (!codeMatches(funcName, "src-> colorModel must be %.4s instead of %.4s",
                   src->colorModel, colourModel, modelLength) ||
      !codeMatches(funcName, "src-> channelSeq must be %.4s instead of %.4s",
                   src->channelSeq, channelSeq, seqLength)) {
    return false;
  }
  if (src->roi != nullptr || dst->roi != nullptr) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, "src & dst roi must be NULL");
    return false;
  }
  if (src->depth != dst->depth) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName, "src1->depth != src2->depth");
    return false;
  }
  if (!formatsAgree(src, dst)) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName,
               "(src->nChannels < 3 ) || (dst->nChannels != 3 ) || "
               "(src->depth != dst->depth) || (src->dataOrder != "
               "dst->dataOrder) || (src->origin != dst->origin)");
    return false;
  }
  // Each colour needs a plane of its own among the destination's three.
  int plane[3];
  if (dst->dataOrder == VEK_DATA_ORDER_PLANE && !ownFindRgbPlanes(dst, plane)) {
    VEK_REPORT(VEK_STS_BAD_ARG, funcName,
               "dst-> channelSeq must name a plane for each of R, G and B");
    return false;
  }
  return true;
}
