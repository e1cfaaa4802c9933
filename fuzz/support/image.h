// An image decoded from the fuzz input: a header made by the library, a
// buffer of exactly the size the header gives that ends at a guard page,
// and as the input chooses a region, border modes, a mask (with a region
// and a mask of its own), tiles handed out by a checking host (null at
// chosen gets) and a header field spoiled to a value the checks refuse.
#ifndef VEK_FUZZ_IMAGE_H
#define VEK_FUZZ_IMAGE_H

#include <memory>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/guarded.h"
#include "support/tilehost.h"
#include "vek.h"

// The fields a header is made from.
struct ImageFields {
  int channels;
  int alpha;
  int depth;
  int order;
  int origin;
  int align;
  int width;
  int height;
};

// Fields that the library accepts, small sizes mostly; like, when given,
// is the starting point that only a few fields differ from.
ImageFields decodeFields(ByteReader &in, const ImageFields *like);

// What decoding may add to an image.
struct ImageChoices {
  bool
      boundedSamples;  // 32-bit samples small integers, as the blur model needs
  bool mayTile;
  int maskDepth;  // how many masks of masks may follow
};

class FuzzImage {
 public:
  // Null when the fields chosen make a header the library refuses or a
  // buffer larger than the harness allows.
  static std::unique_ptr<FuzzImage> decode(ByteReader &in,
                                           const ImageFields *like,
                                           const ImageChoices &choices);
  ~FuzzImage();
  FuzzImage(const FuzzImage &) = delete;
  FuzzImage &operator=(const FuzzImage &) = delete;

  const ImageFields &fields() const { return fields_; }
  // Prints the image as decoded, for reading a failing input.
  void describe(const char *role) const;
  // The header an operation gets: tiled or not.
  VekImage *header() const;
  bool tiled() const { return host_ != nullptr; }
  // Its own mask, or the one it shares.
  FuzzImage *mask() const {
    return mask_ != nullptr ? mask_.get() : sharedMask_;
  }
  // From now on the image has no mask of its own but mask, which another
  // image owns (and snapshots, checks and gathers).
  void shareMask(FuzzImage *mask);

  // Chooses where the tiles' pixels lie in their pages (after the inaccessible
  // page before them, or before the one after them); a byte for a tiled
  // image, none otherwise.
  void placeTiles(ByteReader &in);
  // Whether a plain untiled Copy is the image the call got: no field spoiled
  // to a refused value, and no tiled mask.
  bool untiledAlike() const;

  // Records the pixels and headers of this image and its masks.
  void snapshot();
  // Puts back a spoiled field, so that the tiles can be gathered.
  void restoreSpoiled();
  // Faults of the tile protocol of this image and its masks; empty when
  // every tile came back.
  std::string tileFaults() const;
  bool tilesFault() const;
  // Gets that returned null on this image's tiles.
  int nullGets() const;
  // Copies the tiles' pixels into the untiled picture.
  void gather();
  // The first difference from the snapshot of the headers and region
  // records, or of the pixels, of this image and its masks; empty if none.
  const char *headerChanges() const;
  std::string pixelChanges() const;
  // The first difference of the pixels from expected (dataSize bytes), or
  // empty.
  std::string differsFrom(const std::vector<unsigned char> &expected) const;

  // A plain untiled image over a copy of the snapshot's pixels (or of the
  // pixels now, when current), with the snapshot's region and masks: what
  // models read and write.
  class Copy {
   public:
    explicit Copy(const FuzzImage &image, bool current = false);
    VekImage *get() { return &header_; }
    const std::vector<unsigned char> &bytes() const { return bytes_; }

   private:
    VekImage header_;
    VekROI roi_;
    std::vector<unsigned char> bytes_;
    std::unique_ptr<Copy> mask_;
  };

 private:
  FuzzImage() = default;
  void decodeRegion(ByteReader &in);
  void decodeBorders(ByteReader &in);
  void decodeTiles(ByteReader &in);
  void decodeSpoil(ByteReader &in);
  void fill(ByteReader &in, bool bounded);

  ImageFields fields_{};
  VekImage *picture_ = nullptr;  // made by vekCreateImageHeader
  std::unique_ptr<GuardedBytes> pixels_;
  VekROI roi_{};
  std::unique_ptr<FuzzImage> mask_;
  FuzzImage *sharedMask_ = nullptr;
  std::unique_ptr<TileHost> host_;
  // A spoiled field and its true value, for restoreSpoiled.
  int *spoiled_ = nullptr;
  int spoiledValue_ = 0;
  bool dataSpoiled_ = false;
  bool refusedSpoil_ = false;
  VekTileCallBack spoiledCallBack_ = nullptr;

  std::vector<unsigned char> pixelsBefore_;
  VekImage headerBefore_{};
  VekROI roiBefore_{};
};

#endif
