// Header validation: whether a VekImage describes a usable image.
#include "frame/ownframe.h"

namespace {

// Returns the status of the first fault and stores it, or 0.
int ownFail(int status) {
  ownSetStatus(status);
  return status;
}

// Exactly one source of pixels must be set, so imageData and tileInfo both null, or both set,
// compare equal here and are refused.
int ownCheckStorage(const VekImage *image) {
  if ((image->imageData == nullptr) == (image->tileInfo == nullptr))
    return VEK_BAD_DATA_PTR;
  // Size and step must be positive only for pixels in memory; a tiled image passes whatever these
  // two fields hold.
  if (image->tileInfo == nullptr) {
    if (image->dataSize <= 0) return VEK_BAD_IMAGE_SIZE;
    if (image->widthStep <= 0) return VEK_BAD_WIDTH_STEP;
  }
  return VEK_STS_OK;
}

int ownCheckFormat(const VekImage *image) {
  const int status = ownCheckPixelFormat(image);
  if (status != VEK_STS_OK) return status;
  // With 4 channels only the values 0 and 4 pass; 1 to 3 are refused.
  if (image->alphaChannel != 0 && image->alphaChannel != image->nChannels)
    return VEK_BAD_ALPHA;
  if (!ownIsValidOrder(image->dataOrder)) return VEK_BAD_ORDER;
  if (image->origin != 0 && image->origin != 1) return VEK_BAD_ORIGIN;
  if (!ownIsValidAlign(image->dataAlign)) return VEK_BAD_ALIGN;
  return VEK_STS_OK;
}

int ownCheckTiles(const VekTileInfo *tiles) {
  if (tiles->callBack == nullptr) return VEK_BAD_CALLBACK;
  // Both sides must be positive multiples of 8: 64 x 32 passes, while 20 x 32 fails because 20 % 8
  // is 4.
  if (tiles->width <= 0 || tiles->height <= 0 || tiles->width % 8 != 0 ||
      tiles->height % 8 != 0)
    return VEK_BAD_TILE_SIZE;
  return VEK_STS_OK;
}

int ownCheckRoi(const VekROI *roi, int nChannels) {
  if (roi->coi < 0 || roi->coi > nChannels) return VEK_BAD_COI;
  if (roi->height <= 0 || roi->width <= 0) return VEK_BAD_ROI_SIZE;
  if (roi->xOffset < 0 || roi->yOffset < 0) return VEK_BAD_ROI_OFFSET;
  return VEK_STS_OK;
}

}  // namespace

int ownCheckPixelFormat(const VekImage *image) {
  if (image->width <= 0 || image->height <= 0) return VEK_BAD_IMAGE_SIZE;
  if (image->nChannels <= 0) return VEK_BAD_CHANNELS;
  // Tested before the depth code, so this fault has a status of its own.
  if (image->nChannels != 1 && image->depth == VEK_DEPTH_1U)
    return VEK_BAD_1U_CHANNELS;
  if (!ownIsValidDepth(image->depth)) return VEK_BAD_DEPTH;
  return VEK_STS_OK;
}

// The mask must not be null, since its depth is read before ownCheckImageHeader could test the
// pointer.
int ownCheckMaskHeader(const VekImage *mask) {
  if (mask->depth != VEK_DEPTH_1U) return VEK_BAD_DEPTH - VEK_MASK_STATUS_SHIFT;
  if (mask->tileInfo != nullptr) return VEK_MASK_IS_TILED;
  const int status = ownCheckImageHeader(mask);
  return status == VEK_STS_OK ? status : status - VEK_MASK_STATUS_SHIFT;
}

// The first fault wins, in the order storage, format, mask, tiles, region. A fault inside the mask
// is first stored unshifted by the nested call, then overwritten here with the shifted code.
// Success leaves the stored status as it was.
int ownCheckImageHeader(const VekImage *image) {
  if (image == nullptr) return ownFail(VEK_BAD_HEADER_NULL);
  int status = ownCheckStorage(image);
  if (status == VEK_STS_OK) status = ownCheckFormat(image);
  if (status == VEK_STS_OK && image->maskImage != nullptr)
    status = ownCheckMaskHeader(image->maskImage);
  if (status == VEK_STS_OK && image->tileInfo != nullptr)
    status = ownCheckTiles(image->tileInfo);
  if (status == VEK_STS_OK && image->roi != nullptr)
    status = ownCheckRoi(image->roi, image->nChannels);
  return status == VEK_STS_OK ? status : ownFail(status);
}
