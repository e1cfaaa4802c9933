/*
 * Turns fuzz bytes into an image for a library call and then tells what the call changed. Decoding
 * fixes the fields, has the library make the header, fills a buffer of the header's own dataSize,
 * attaches the optional parts and spoils a field last. The header handed out is the tile host's
 * when there is one, else the picture's, while the pixels are compared in the picture's buffer. So
 * a snapshot comes before the call and before any Copy, and tiles are gathered before pixels are
 * compared. Most steps recurse into the mask the image owns, leaving a shared one to its owner.
 */
#include "support/image.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "models/blur.h"
#include "support/fields.h"
#include "support/harness.h"
#include "support/images.h"

namespace {

// Buffers beyond this are not made: the far-end tests cover large images.
constexpr int64_t kMaxBufferBytes = int64_t{1} << 18;

constexpr int kDepths[] = {VEK_DEPTH_1U,  VEK_DEPTH_8U,  VEK_DEPTH_8S,
                           VEK_DEPTH_16U, VEK_DEPTH_16S, VEK_DEPTH_32S,
                           VEK_DEPTH_32F};
constexpr int kAligns[] = {4, 8, 16, 32};

int decodeExtent(ByteReader &in) {
  // About one extent in 48 is an extreme value; many of those end in decode returning null, so
  // they are kept rare.
  return in.oneIn(48) ? in.extreme() : in.between(1, 40);
}

// Depth and channels are drawn together because a 1-bit image may have one channel only. Alpha is
// either 0 or the channel count, the two values the header accepts.
void decodeDepthAndChannels(ByteReader &in, ImageFields *f) {
  f->depth = in.pick(kDepths);
  f->channels = f->depth == VEK_DEPTH_1U ? 1 : in.between(1, 4);
  f->alpha = f->channels > 1 && in.oneIn(4) ? f->channels : 0;
}

// A header field set to a value the header checks refuse.
int refusedDepth(ByteReader &in) {
  // None of these equals one of the seven depth codes. The last three carry the sign flag with a
  // bit count that has no signed form, or with none.
  static constexpr int kCodes[] = {
      0, 2, 12, 33, VEK_DEPTH_SIGN | 1, VEK_DEPTH_SIGN | 64, VEK_DEPTH_SIGN};
  return in.pick(kCodes);
}

}  // namespace

// Without like every field is drawn, and the short circuit spends no input on the chance tests.
// With like each group is redrawn at its own odds, so two images mostly agree and get past the
// checks that compare them.
ImageFields decodeFields(ByteReader &in, const ImageFields *like) {
  ImageFields f{};
  const bool fresh = like == nullptr;
  if (!fresh) f = *like;
  if (fresh || in.oneIn(6)) decodeDepthAndChannels(in, &f);
  if (fresh || in.oneIn(6)) f.order = in.below(2);
  if (fresh || in.oneIn(8)) f.origin = in.below(2);
  if (fresh || in.oneIn(6)) f.align = in.pick(kAligns);
  if (fresh || in.oneIn(4)) f.width = decodeExtent(in);
  if (fresh || in.oneIn(4)) f.height = decodeExtent(in);
  return f;
}

std::unique_ptr<FuzzImage> FuzzImage::decode(ByteReader &in,
                                             const ImageFields *like,
                                             const ImageChoices &choices) {
  const ImageFields f = decodeFields(in, like);
  // The size is worked out only for fields that passed the check. A null result is an ordinary
  // outcome that callers must handle.
  if (fieldsFault(f) != VEK_STS_OK || expectedDataSize(f) > kMaxBufferBytes)
    return nullptr;
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<FuzzImage> image(new FuzzImage);
  image->fields_ = f;
  // Region, mask and tiles are passed as null and attached to the header afterwards, so the checks
  // at creation never see them. That is how a tiled mask, which creation refuses, can reach an
  // operation.
  image->picture_ = vekCreateImageHeader(
      f.channels, f.alpha, f.depth, "RGBA", "BGRA", f.order, f.origin, f.align,
      f.width, f.height, nullptr, nullptr, nullptr, nullptr);
  if (image->picture_ == nullptr) fuzzFail("a valid header was refused", "");
  VekImage *picture = image->picture_;
  image->pixels_ =
      std::make_unique<GuardedBytes>(static_cast<size_t>(picture->dataSize));
  // The buffer stays owned by pixels_, and the header only points at it. It must be set before
  // fill, which writes through the header.
  picture->imageData = image->pixels_->data();
  image->fill(in, choices.boundedSamples);
  if (in.oneIn(2)) image->decodeRegion(in);
  if (in.oneIn(2)) image->decodeBorders(in);
  if (choices.maskDepth > 0 && in.oneIn(3)) {
    // The mask starts from the image's size and layout as a 1-bit, one-channel image. Since
    // decodeFields may still redraw any group, a mask can also come out with another size or a
    // depth that masks may not have.
    ImageFields maskLike = f;
    maskLike.depth = VEK_DEPTH_1U;
    maskLike.channels = 1;
    maskLike.alpha = 0;
    image->mask_ =
        decode(in, &maskLike, {false, in.oneIn(16), choices.maskDepth - 1});
    // A mask that could not be made is simply left out. The pointer taken is that of the mask's
    // final header, as its own tiles were decided inside the nested decode.
    if (image->mask_ != nullptr) picture->maskImage = image->mask_->header();
  }
  if (choices.mayTile && in.oneIn(3)) image->decodeTiles(in);
  // Spoiling comes last because it changes the header that operations get, which is the host's
  // once tiles exist; picture_ then keeps its true fields.
  if (in.oneIn(10)) image->decodeSpoil(in);
  return image;
}

FuzzImage::~FuzzImage() {
  // The host was built from the picture, so it goes first. Only the header is released here:
  // pixels and region are members of this object.
  host_.reset();
  vekDeallocateHeader(picture_);
}

// The mask must not be null and has to outlive this image, which keeps a bare pointer. Both
// headers are updated, since the picture's and the host's each hold their own maskImage.
void FuzzImage::shareMask(FuzzImage *mask) {
  mask_.reset();
  sharedMask_ = mask;
  picture_->maskImage = mask->header();
  if (host_ != nullptr) host_->image()->maskImage = mask->header();
}

VekImage *FuzzImage::header() const {
  return host_ != nullptr ? host_->image() : picture_;
}

namespace {

// Every sample of every pixel holds value (an integer within every depth's
// range but 8-bit ones, which keep its low byte); row padding stays zero.
void fillConstant(VekImage *image, int value) {
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      for (int c = 0; c < image->nChannels; ++c)
        setSampleValue(image, x, y, c, value);
    }
  }
}

}  // namespace

// Random samples from the seed the input gives, or a constant one for seeds
// whose top byte is 0xFF: kernels that lose a constant show it there.
void FuzzImage::fill(ByteReader &in, bool bounded) {
  // For example, seed 0xFF001234 fills the image with 0x1234, which is 4660; 8-bit samples keep
  // 0x34, which is 52.
  const uint32_t seed = in.word();
  if (seed >> 24 == 0xFF) {
    fillConstant(picture_, static_cast<int>(seed & 0x7FFF));
    return;
  }
  std::mt19937 rng(seed);
  if (bounded) {
    fillRandomBounded(picture_, rng, model::kBlurSampleLimit);
  } else {
    fillRandom(picture_, rng);
  }
}

void FuzzImage::decodeRegion(ByteReader &in) {
  // Channels 0 to the channel count are legal, 0 meaning all. One time in 16 the value lies
  // outside that range.
  const int coi = in.oneIn(16) ? in.pick({-1, fields_.channels + 1, INT_MAX})
                               : in.below(fields_.channels + 1);
  // Offsets and sizes may reach one past the image's extent, so a region can stick out or start
  // beyond the edge: in a width of 10, offset 11 is possible.
  const int x = in.small(0, fields_.width + 1);
  const int y = in.small(0, fields_.height + 1);
  const int width = in.small(1, fields_.width + 1);
  const int height = in.small(1, fields_.height + 1);
  vekSetROI(&roi_, coi, x, y, width, height);
  picture_->roi = &roi_;
}

void FuzzImage::decodeBorders(ByteReader &in) {
  for (int side = 0; side < 4; ++side) {
    // Modes 0 to 3 are the defined ones, and 4 to 7 are now and then tried as undefined ones. The
    // constants from -2 to 260 straddle both ends of the 8-bit range.
    const int mode = in.oneIn(16) ? in.between(4, 7) : in.below(4);
    const int value = in.oneIn(4) ? in.extreme() : in.between(-2, 260);
    // The shift gives the side bits 1, 2, 4 and 8 for top, bottom, left and right.
    vekSetBorderMode(picture_, mode, 1 << side, value);
  }
}

void FuzzImage::decodeTiles(ByteReader &in) {
  const int tileWidth = 8 * in.between(1, 4);
  const int tileHeight = 8 * in.between(1, 4);
  host_ = std::make_unique<TileHost>(*picture_, tileWidth, tileHeight);
  // Both headers point at the same region record and mask, so the snapshot and Copy can follow
  // either.
  host_->image()->roi = picture_->roi;
  host_->image()->maskImage = picture_->maskImage;
  // One tiled image in three gets one or two failing gets; two draws may name the same get.
  const int failures = in.oneIn(3) ? in.between(1, 2) : 0;
  for (int i = 0; i < failures; ++i) host_->failGet(in.below(12));
}

// Changes one field of the header the operation gets. For int fields the address and true value
// are kept first, so that restoreSpoiled can write them back without knowing which field it was.
void FuzzImage::decodeSpoil(ByteReader &in) {
  VekImage *h = header();
  const bool untiled = host_ == nullptr;
  refusedSpoil_ = true;
  switch (in.below(12)) {
    case 0:
      spoiled_ = &h->depth, spoiledValue_ = h->depth;
      h->depth = refusedDepth(in);
      break;
    case 1:
      spoiled_ = &h->nChannels, spoiledValue_ = h->nChannels;
      h->nChannels = in.pick({0, -1, INT_MIN});
      break;
    case 2:
      spoiled_ = &h->width, spoiledValue_ = h->width;
      h->width = in.pick({0, -1, INT_MIN});
      break;
    case 3:
      spoiled_ = &h->height, spoiledValue_ = h->height;
      h->height = in.pick({0, -1, INT_MIN});
      break;
    case 4:
      spoiled_ = &h->dataOrder, spoiledValue_ = h->dataOrder;
      h->dataOrder = in.pick({2, -1, INT_MAX});
      break;
    case 5:
      spoiled_ = &h->origin, spoiledValue_ = h->origin;
      h->origin = in.pick({2, -1});
      break;
    case 6:
      spoiled_ = &h->dataAlign, spoiledValue_ = h->dataAlign;
      h->dataAlign = in.pick({0, 2, 3, 64});
      break;
    case 7:
      spoiled_ = &h->alphaChannel, spoiledValue_ = h->alphaChannel;
      // The last choice is 2 for an odd channel count and 1 for an even one, so 3 channels give 2
      // and 4 give 1: positive, yet not the channel count.
      h->alphaChannel = in.pick({-1, h->nChannels + 1, 1 + h->nChannels % 2});
      if (h->alphaChannel == h->nChannels) h->alphaChannel = -1;
      break;
    case 8:
      if (untiled) {
        spoiled_ = &h->widthStep, spoiledValue_ = h->widthStep;
        h->widthStep = in.pick({0, -1, INT_MIN});
      } else {
        spoiled_ = &h->tileInfo->width, spoiledValue_ = h->tileInfo->width;
        // decodeTiles makes sides of 8 to 32 in steps of 8. These values are zero, negative or no
        // multiple of 8, as are those for the height below.
        h->tileInfo->width = in.pick({0, -8, 12, 4});
      }
      break;
    case 9:
      if (untiled) {
        spoiled_ = &h->dataSize, spoiledValue_ = h->dataSize;
        h->dataSize = in.pick({0, -1, INT_MIN});
      } else {
        spoiled_ = &h->tileInfo->height, spoiledValue_ = h->tileInfo->height;
        h->tileInfo->height = in.pick({0, -16, 9, 1});
      }
      break;
    case 10:
      // No pixels at all, or both pixels and tiles.
      dataSpoiled_ = true;
      h->imageData = untiled ? nullptr : picture_->imageData;
      break;
    default:
      if (untiled) {
        // Legal: a header that claims less than its buffer holds.
        refusedSpoil_ = false;
        spoiled_ = &h->width, spoiledValue_ = h->width;
        // widthStep keeps the full row length, so a width cut from 40 to 10 still finds each row
        // in its place.
        h->width = in.between(1, h->width);
      } else {
        spoiledCallBack_ = h->tileInfo->callBack;
        h->tileInfo->callBack = nullptr;
      }
      break;
  }
}

void FuzzImage::placeTiles(ByteReader &in) {
  if (host_ == nullptr) return;
  host_->place(in.below(2) == 1 ? TileHost::Placement::kAfterGuard
                                : TileHost::Placement::kBeforeGuard);
}

bool FuzzImage::untiledAlike() const {
  // A tiled mask counts because Copy drops tiles: the library would refuse the real mask but
  // accept the copied one. Tiles of the image itself do not matter here.
  if (refusedSpoil_) return false;
  return mask_ == nullptr || (!mask_->tiled() && mask_->untiledAlike());
}

// Call headerChanges first: a snapshot taken after decoding holds the spoiled value, so a restored
// header field would show up as a change.
void FuzzImage::restoreSpoiled() {
  VekImage *h = header();
  if (spoiled_ != nullptr) *spoiled_ = spoiledValue_;
  if (dataSpoiled_) h->imageData = tiled() ? nullptr : picture_->imageData;
  if (spoiledCallBack_ != nullptr) h->tileInfo->callBack = spoiledCallBack_;
  if (mask_ != nullptr) mask_->restoreSpoiled();
}

namespace {

std::vector<unsigned char> bytesOf(const GuardedBytes &pixels) {
  const auto *data = reinterpret_cast<const unsigned char *>(pixels.data());
  return {data, data + pixels.size()};
}

// The first field of two headers that differs, or null; compared field by
// field, as the record has padding.
const char *headerDifference(const VekImage &a, const VekImage &b) {
  auto same4 = [](const int *x, const int *y) {
    return std::memcmp(x, y, 4 * sizeof(int)) == 0;
  };
  if (a.headerSize != b.headerSize) return "headerSize";
  if (a.headerVersion != b.headerVersion) return "headerVersion";
  if (a.nChannels != b.nChannels) return "nChannels";
  if (a.alphaChannel != b.alphaChannel) return "alphaChannel";
  if (a.depth != b.depth) return "depth";
  if (std::memcmp(a.colorModel, b.colorModel, 4) != 0) return "colorModel";
  if (std::memcmp(a.channelSeq, b.channelSeq, 4) != 0) return "channelSeq";
  if (a.dataOrder != b.dataOrder) return "dataOrder";
  if (a.origin != b.origin) return "origin";
  if (a.dataAlign != b.dataAlign) return "dataAlign";
  if (a.width != b.width || a.height != b.height) return "size";
  if (a.roi != b.roi) return "roi";
  if (a.maskImage != b.maskImage) return "maskImage";
  if (a.userData != b.userData) return "userData";
  if (a.tileInfo != b.tileInfo) return "tileInfo";
  if (a.dataSize != b.dataSize) return "dataSize";
  if (a.imageData != b.imageData) return "imageData";
  if (a.widthStep != b.widthStep) return "widthStep";
  if (!same4(a.borderMode, b.borderMode)) return "borderMode";
  if (!same4(a.borderConst, b.borderConst)) return "borderConst";
  if (a.dataBlock != b.dataBlock) return "dataBlock";
  return nullptr;
}

bool sameRoi(const VekROI &a, const VekROI &b) {
  return a.coi == b.coi && a.xOffset == b.xOffset && a.yOffset == b.yOffset &&
         a.width == b.width && a.height == b.height;
}

// Whether the pixels equal the bytes; built without strings on the way, as
// the checks run under every sanitizer.
bool samePixels(const std::vector<unsigned char> &bytes,
                const GuardedBytes &pixels) {
  // The sizes are compared first, so memcmp never reads past the shorter buffer.
  return bytes.size() == pixels.size() &&
         std::memcmp(bytes.data(), pixels.data(), bytes.size()) == 0;
}

}  // namespace

void FuzzImage::snapshot() {
  pixelsBefore_ = bytesOf(*pixels_);
  // This is a shallow copy that holds only the region's address, hence the separate copy of the
  // record.
  headerBefore_ = *header();
  roiBefore_ = roi_;
  if (mask_ != nullptr) mask_->snapshot();
}

std::string FuzzImage::tileFaults() const {
  std::string text;
  if (host_ != nullptr) {
    for (const std::string &e : host_->protocolErrors()) text += e + "; ";
  }
  if (mask_ != nullptr) text += mask_->tileFaults();
  return text;
}

bool FuzzImage::tilesFault() const {
  if (host_ != nullptr && !host_->protocolErrors().empty()) return true;
  return mask_ != nullptr && mask_->tilesFault();
}

// Gets of the owned masks are counted too, at every depth.
int FuzzImage::nullGets() const {
  return (host_ != nullptr ? host_->nullGets() : 0) +
         (mask_ != nullptr ? mask_->nullGets() : 0);
}

void FuzzImage::gather() {
  // Until this has run, pixels_ lacks what an operation wrote to the tiles, and pixelChanges and
  // differsFrom would judge old data.
  if (host_ != nullptr) host_->gatherInto(picture_);
  if (mask_ != nullptr) mask_->gather();
}

const char *FuzzImage::headerChanges() const {
  const char *change = headerDifference(headerBefore_, *header());
  if (change == nullptr && !sameRoi(roiBefore_, roi_)) change = "roi record";
  if (change == nullptr && mask_ != nullptr) change = mask_->headerChanges();
  return change;
}

std::string FuzzImage::pixelChanges() const {
  // The text is built only once a difference is known. The image's own pixels are reported before
  // the mask's.
  if (!samePixels(pixelsBefore_, *pixels_))
    return firstDifference(pixelsBefore_, bytesOf(*pixels_));
  return mask_ != nullptr ? mask_->pixelChanges() : std::string();
}

std::string FuzzImage::differsFrom(
    const std::vector<unsigned char> &expected) const {
  if (samePixels(expected, *pixels_)) return std::string();
  return firstDifference(expected, bytesOf(*pixels_));
}

// Starts from the picture's header and lays the snapshot's fields over it, as the operation may
// have been given the host's header. widthStep and dataSize stay the picture's, since they
// describe the untiled buffer being copied.
FuzzImage::Copy::Copy(const FuzzImage &image, bool current)
    : header_(*image.picture_),
      roi_(image.roiBefore_),
      bytes_(current ? bytesOf(*image.pixels_) : image.pixelsBefore_) {
  const VekImage &before = image.headerBefore_;
  header_.nChannels = before.nChannels;
  header_.alphaChannel = before.alphaChannel;
  header_.depth = before.depth;
  header_.dataOrder = before.dataOrder;
  header_.origin = before.origin;
  header_.dataAlign = before.dataAlign;
  header_.width = before.width;
  header_.height = before.height;
  std::memcpy(header_.borderMode, before.borderMode, sizeof before.borderMode);
  std::memcpy(header_.borderConst, before.borderConst,
              sizeof before.borderConst);
  // The header points into this object's own bytes_ and roi_, so a Copy has to stay where it was
  // built.
  header_.imageData = reinterpret_cast<char *>(bytes_.data());
  header_.tileInfo = nullptr;
  header_.dataBlock = nullptr;
  header_.roi = before.roi != nullptr ? &roi_ : nullptr;
  header_.maskImage = nullptr;
  if (image.mask() != nullptr && before.maskImage != nullptr) {
    // The current flag is not passed on, so a mask is copied from its snapshot even when the
    // image's present pixels are wanted. A shared mask must therefore have been snapshotted by its
    // owner.
    mask_ = std::make_unique<Copy>(*image.mask());
    header_.maskImage = mask_->get();
  }
}

void FuzzImage::describe(const char *role) const {
  const VekImage &h = *header();
  std::fprintf(stderr,
               "%s: %d x %d depth %d channels %d alpha %d order %d origin %d "
               "align %d step %d size %d data %s",
               role, h.width, h.height, h.depth, h.nChannels, h.alphaChannel,
               h.dataOrder, h.origin, h.dataAlign, h.widthStep, h.dataSize,
               h.imageData != nullptr ? "set" : "null");
  if (h.roi != nullptr) {
    std::fprintf(stderr, " roi {coi %d, %d, %d, %d x %d}", h.roi->coi,
                 h.roi->xOffset, h.roi->yOffset, h.roi->width, h.roi->height);
  }
  if (h.tileInfo != nullptr) {
    std::fprintf(stderr, " tiles %d x %d%s", h.tileInfo->width,
                 h.tileInfo->height,
                 h.tileInfo->callBack == nullptr ? " no callback" : "");
  }
  std::fprintf(stderr, " borders");
  for (int side = 0; side < 4; ++side)
    std::fprintf(stderr, " %d/%d", h.borderMode[side], h.borderConst[side]);
  std::fprintf(stderr, "\n");
  // Recurses through masks of masks and stops at an image without one.
  if (mask() != nullptr)
    mask()->describe(mask_ != nullptr ? "  mask" : "  shared mask");
}
