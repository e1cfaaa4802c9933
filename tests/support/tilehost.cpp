// Test tile host: each tile lives in pages of its own that are inaccessible
// while the tile is not held, so a use after release faults at once.
#include "support/tilehost.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char kUnusedTileByte = 0xA5;

int sampleBits(int depth) { return depth & 0x7FFFFFFF; }

// Bytes of a run of pixels of one plane; 1-bit runs are padded to bytes.
size_t runBytes(const VekImage &format, int pixels) {
  // Ten 1-bit pixels make 10 bits and take 2 bytes; three 8-bit pixels of three interleaved
  // channels make 72 bits and take 9.
  const size_t bits =
      static_cast<size_t>(sampleBits(format.depth)) * pixels *
      (format.dataOrder == VEK_DATA_ORDER_PIXEL ? format.nChannels : 1);
  return (bits + 7) / 8;
}

int planesOf(const VekImage &format) {
  return format.dataOrder == VEK_DATA_ORDER_PLANE ? format.nChannels : 1;
}

size_t pageBytes() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// mprotect works on whole pages, so mapping must start on a page boundary.
void protect(char *mapping, size_t bytes, int protection) {
  if (mprotect(mapping, bytes, protection) != 0) std::abort();
}

std::string tileName(int xIndex, int yIndex) {
  return "tile (" + std::to_string(xIndex) + ", " + std::to_string(yIndex) +
         ")";
}

}  // namespace

// Lays the tiles out in one mapping: a guard page, then for each tile its own pages and another
// guard page, so every tile has a guard on both sides. Partial tiles at the right and bottom count
// as whole ones: a width of 20 in tiles of 8 gives 3 columns.
TileHost::TileHost(const VekImage &picture, int tileWidth, int tileHeight,
                   Placement placement)
    : header_(picture),
      tileInfo_{callBack, this, nullptr, tileWidth, tileHeight},
      columns_((picture.width + tileWidth - 1) / tileWidth),
      rows_((picture.height + tileHeight - 1) / tileHeight) {
  // Tile rows are rounded up to the picture's alignment: 30 bytes at alignment 4 are 240 bits,
  // which become 8 units of 32 bits, or 32 bytes.
  const size_t alignBits = 8 * static_cast<size_t>(picture.dataAlign);
  const size_t rowBits = runBytes(picture, tileWidth) * 8;
  tileRowBytes_ =
      static_cast<int>((rowBits + alignBits - 1) / alignBits * alignBits / 8);
  tileBytes_ =
      static_cast<size_t>(tileRowBytes_) * tileHeight * planesOf(picture);
  const size_t page = pageBytes();
  tilePageBytes_ = (tileBytes_ + page - 1) / page * page;
  const size_t slotBytes = tilePageBytes_ + page;
  mappingBytes_ = page + slotBytes * columns_ * rows_;
  void *mapping = mmap(nullptr, mappingBytes_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) std::abort();
  mapping_ = static_cast<char *>(mapping);
  for (int ty = 0; ty < rows_; ++ty) {
    for (int tx = 0; tx < columns_; ++tx) {
      char *pages = mapping_ + page +
                    (static_cast<size_t>(ty) * columns_ + tx) * slotBytes;
      // Tiles are stored row by row, the order in which tileAt and copyTile index them; copyTile
      // also needs the entry to exist already.
      tiles_.push_back({pages, dataOf(pages, placement), 0, 0});
      // Filling comes before copying, so row padding and the parts of edge tiles outside the
      // picture keep the filler byte.
      std::memset(tiles_.back().data, kUnusedTileByte, tileBytes_);
      copyTile(picture, tx, ty, true);
    }
  }
  // From here on only the pages of single tiles are opened, never the guard pages between them.
  protect(mapping_, mappingBytes_, PROT_NONE);
  // The header was copied from the picture and still points to its pixels, region and mask. Once
  // these are cleared, pixels are reached only through the callback; a caller that wants a region
  // or mask sets it afterwards.
  header_.imageData = nullptr;
  header_.dataBlock = nullptr;
  header_.roi = nullptr;
  header_.maskImage = nullptr;
  header_.tileInfo = &tileInfo_;
}

TileHost::~TileHost() { munmap(mapping_, mappingBytes_); }

// Either the first byte of the tile follows a guard page or its last byte precedes one. With
// 4096-byte pages, a 256-byte tile placed before the guard starts at offset 3840.
char *TileHost::dataOf(char *pages, Placement placement) const {
  return placement == Placement::kAfterGuard
             ? pages
             : pages + tilePageBytes_ - tileBytes_;
}

void TileHost::place(Placement placement) {
  // Moving a tile would leave pointers already handed out stale, so the placement must be settled
  // before the first get, even a failed one.
  if (gets_ > 0) std::abort();
  for (Tile &tile : tiles_) {
    char *data = dataOf(tile.pages, placement);
    if (data == tile.data) continue;
    protect(tile.pages, tilePageBytes_, PROT_READ | PROT_WRITE);
    // Both positions lie in the same pages and may overlap, hence memmove.
    std::memmove(data, tile.data, tileBytes_);
    tile.data = data;
    protect(tile.pages, tilePageBytes_, PROT_NONE);
  }
}

VekImage *TileHost::image() { return &header_; }

// A get fails when its mode shares a bit with modes, so 0 lets the tile succeed again. The indices
// must name an existing tile.
void TileHost::failTile(int xIndex, int yIndex, int modes) {
  tileAt(xIndex, yIndex)->failingModes = modes;
}

// Numbers count from 0 over all gets of this host, so 2 fails the third; clearCalls does not
// restart the count.
void TileHost::failGet(int number) { failingGets_.push_back(number); }

const std::vector<TileHost::Call> &TileHost::calls() const { return calls_; }

void TileHost::clearCalls() { calls_.clear(); }

// Tiles still held are added to the returned copy only, so asking in the middle of an operation
// leaves no lasting error.
std::vector<std::string> TileHost::protocolErrors() const {
  std::vector<std::string> errors = errors_;
  for (int ty = 0; ty < rows_; ++ty) {
    for (int tx = 0; tx < columns_; ++tx) {
      const Tile &tile = tiles_[static_cast<size_t>(ty) * columns_ + tx];
      if (tile.holds > 0) errors.push_back(tileName(tx, ty) + " still held");
    }
  }
  return errors;
}

void TileHost::gatherInto(VekImage *untiled) const {
  for (int ty = 0; ty < rows_; ++ty) {
    for (int tx = 0; tx < columns_; ++tx) {
      const Tile &tile = tiles_[static_cast<size_t>(ty) * columns_ + tx];
      // A held tile is already readable, and locking it afterwards would take it from its holder.
      if (tile.holds == 0) protect(tile.pages, tilePageBytes_, PROT_READ);
      copyTile(*untiled, tx, ty, false);
      if (tile.holds == 0) protect(tile.pages, tilePageBytes_, PROT_NONE);
    }
  }
}

void TileHost::callBack(const VekImage *image, int xIndex, int yIndex,
                        int mode) {
  auto *host = static_cast<TileHost *>(image->tileInfo->id);
  // A foreign header is recorded as an error, but the request is still served.
  if (image != &host->header_) {
    host->fault("callback with a foreign header for", xIndex, yIndex);
  }
  if (mode == VEK_GET_TILE_TO_READ || mode == VEK_GET_TILE_TO_WRITE) {
    host->get(xIndex, yIndex, mode);
  } else if (mode == VEK_RELEASE_TILE) {
    host->release(xIndex, yIndex);
  } else {
    host->calls_.push_back({mode, xIndex, yIndex, host->tileInfo_.tileData});
    host->fault("unknown mode " + std::to_string(mode) + " for", xIndex,
                yIndex);
  }
}

void TileHost::get(int xIndex, int yIndex, int mode) {
  Tile *tile = tileAt(xIndex, yIndex);
  // The count advances on every get, including those of nonexistent tiles, so it must stay outside
  // any condition.
  const bool failingGet = std::find(failingGets_.begin(), failingGets_.end(),
                                    gets_++) != failingGets_.end();
  const bool failing =
      tile != nullptr && ((tile->failingModes & mode) != 0 || failingGet);
  if (tile == nullptr || failing) ++nullGets_;
  if (tile == nullptr) {
    fault("get of nonexistent", xIndex, yIndex);
  } else if (!failing) {
    const int protection =
        mode == VEK_GET_TILE_TO_WRITE ? PROT_READ | PROT_WRITE : PROT_READ;
    // A tile already held for writing stays writable.
    if (tile->holds == 0 || mode == VEK_GET_TILE_TO_WRITE) {
      protect(tile->pages, tilePageBytes_, protection);
    }
    // Only a successful get adds a hold, so a failed one must not be paired with a release.
    ++tile->holds;
  }
  tileInfo_.tileData = tile != nullptr && !failing ? tile->data : nullptr;
  calls_.push_back({mode, xIndex, yIndex, tileInfo_.tileData});
}

void TileHost::release(int xIndex, int yIndex) {
  calls_.push_back({VEK_RELEASE_TILE, xIndex, yIndex, tileInfo_.tileData});
  Tile *tile = tileAt(xIndex, yIndex);
  if (tile == nullptr) {
    fault("release of nonexistent", xIndex, yIndex);
    return;
  }
  if (tile->holds == 0) {
    fault("release without a get of", xIndex, yIndex);
    return;
  }
  // Each get overwrites tileData. A caller that gets tile A and then B must put A's pointer back
  // before releasing A; a mismatch is recorded, yet the hold is still dropped.
  if (tileInfo_.tileData != tile->data) {
    fault("tileData at release is not the pointer of", xIndex, yIndex);
  }
  // A tile obtained twice stays accessible until its second release.
  if (--tile->holds == 0) {
    protect(tile->pages, tilePageBytes_, PROT_NONE);
  }
}

TileHost::Tile *TileHost::tileAt(int xIndex, int yIndex) {
  if (xIndex < 0 || yIndex < 0 || xIndex >= columns_ || yIndex >= rows_) {
    return nullptr;
  }
  return &tiles_[static_cast<size_t>(yIndex) * columns_ + xIndex];
}

void TileHost::fault(const std::string &what, int xIndex, int yIndex) {
  errors_.push_back(what + " " + tileName(xIndex, yIndex));
}

// The tile's pages must be open before the call: readable to gather, writable to fill.
void TileHost::copyTile(const VekImage &picture, int xIndex, int yIndex,
                        bool toTile) const {
  const Tile &tile = tiles_[static_cast<size_t>(yIndex) * columns_ + xIndex];
  const int left = xIndex * tileInfo_.width;
  const int top = yIndex * tileInfo_.height;
  // Edge tiles are clipped to the picture: at width 20 with tiles of 8, the third column starts at
  // 16 and copies 4 pixels.
  const int pixels = std::min(tileInfo_.width, picture.width - left);
  const int rows = std::min(tileInfo_.height, picture.height - top);
  const size_t bytes = runBytes(picture, pixels);
  const size_t offset = runBytes(picture, left);  // left is a multiple of 8
  const size_t picturePlane =
      static_cast<size_t>(picture.widthStep) * picture.height;
  // Planes in a tile are a full tile height apart, even in a bottom row that the picture fills
  // only partly.
  const size_t tilePlane =
      static_cast<size_t>(tileRowBytes_) * tileInfo_.height;
  // Bits of a 1-bit picture's last byte beyond its width stay as they were.
  const int tailBits = picture.depth == VEK_DEPTH_1U ? pixels % 8 : 0;
  // The mask selects the leading pixels of the last byte: for 3 tail bits, 0xFF00 >> 3 is 0x1FE0,
  // whose low byte is 0xE0.
  const auto tailMask = static_cast<unsigned char>(0xFF00 >> tailBits);
  for (int p = 0; p < planesOf(picture); ++p) {
    for (int r = 0; r < rows; ++r) {
      char *pictureRow = picture.imageData + p * picturePlane +
                         static_cast<size_t>(top + r) * picture.widthStep +
                         offset;
      char *tileRow =
          tile.data + p * tilePlane + static_cast<size_t>(r) * tileRowBytes_;
      if (toTile) {
        std::memcpy(tileRow, pictureRow, bytes);
      } else if (tailBits == 0) {
        std::memcpy(pictureRow, tileRow, bytes);
      } else {
        std::memcpy(pictureRow, tileRow, bytes - 1);
        char &last = pictureRow[bytes - 1];
        last = static_cast<char>((last & ~tailMask) |
                                 (tileRow[bytes - 1] & tailMask));
      }
    }
  }
}
