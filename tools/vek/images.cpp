#include "images.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "report.h"

VekImage *createHeader(const VekLayout &layout, char *pixels,
                       VekTileInfo *tileInfo) {
  const bool color = layout.channels == 3;
  VekImage *header = vekCreateImageHeader(
      layout.channels, 0, vekDepthOf(layout.type), color ? "RGB" : "GRAY",
      color ? "RGB" : "G",
      layout.planar ? VEK_DATA_ORDER_PLANE : VEK_DATA_ORDER_PIXEL,
      VEK_ORIGIN_TL, VEK_ALIGN_8BYTES, layout.width, layout.height, nullptr,
      nullptr, nullptr, tileInfo);
  // The pixels stay the property of the caller, which is why the destructors of both classes free
  // the header alone.
  if (header != nullptr && pixels != nullptr) header->imageData = pixels;
  return header;
}

UntiledImage::UntiledImage(const VekLayout &layout) : layout_(layout) {
  const size_t planes = layout.planar ? layout.channels : 1;
  // The buffer starts 8-byte aligned, as the rows are.
  block_.assign(layout.rowBytes(layout.width) * layout.height * planes + 8, 0);
  char *start = reinterpret_cast<char *>(block_.data());
  // Skips to the next multiple of 8: an address with remainder 3 moves by 5, one with remainder 0
  // by (8 - 0) % 8 = 0. The 8 extra bytes in the block cover the longest skip, 7.
  start += (8 - reinterpret_cast<uintptr_t>(start) % 8) % 8;
  header_ = createHeader(layout, start, nullptr);
}

UntiledImage::~UntiledImage() {
  if (header_ != nullptr) vekDeallocate(header_, VEK_IMAGE_HEADER);
}

// Needs a header that was not refused and a store of the layout's size.
void UntiledImage::load(PixelStore &store) {
  std::vector<unsigned char> run(size_t(store.width()) * store.channels() *
                                 sampleBytes(store.type()));
  // Planes lie one after another, each a full image of rows. The block was sized with rowBytes but
  // is walked with the header's widthStep, so the two must agree.
  const size_t planeStep = size_t(header_->widthStep) * layout_.height;
  for (int y = 0; y < layout_.height; ++y) {
    store.readRun(0, y, layout_.width, run.data());
    runToLayout(run.data(), store.type(), layout_.width, layout_,
                reinterpret_cast<unsigned char *>(header_->imageData) +
                    size_t(y) * header_->widthStep,
                planeStep);
  }
}

void UntiledImage::save(PixelStore &store) const {
  std::vector<unsigned char> run(size_t(store.width()) * store.channels() *
                                 sampleBytes(store.type()));
  const size_t planeStep = size_t(header_->widthStep) * layout_.height;
  for (int y = 0; y < layout_.height; ++y) {
    layoutToRun(reinterpret_cast<const unsigned char *>(header_->imageData) +
                    size_t(y) * header_->widthStep,
                planeStep, layout_, layout_.width, run.data(), store.type());
    store.writeRun(0, y, layout_.width, run.data());
  }
}

TileHost::TileHost(PixelStore &store, const VekLayout &layout, int tileWidth,
                   int tileHeight, size_t cacheBytes, bool writable)
    : store_(store),
      layout_(layout),
      tileRowBytes_(layout.rowBytes(tileWidth)),
      tileBytes_(tileRowBytes_ * tileHeight *
                 (layout.planar ? layout.channels : 1)),
      columns_((layout.width + tileWidth - 1) / tileWidth),
      rows_((layout.height + tileHeight - 1) / tileHeight),
      cacheBytes_(cacheBytes),
      writable_(writable),
      written_(size_t(columns_) * rows_, false),
      started_(std::chrono::steady_clock::now()),
      runBytes_(size_t(tileWidth) * store.channels() *
                sampleBytes(store.type())) {
  client_ = {this, 0, 0};
  info_.callBack = callBack;
  info_.id = &client_;
  info_.width = tileWidth;
  info_.height = tileHeight;
  header_ = createHeader(layout, nullptr, &info_);
}

TileView::TileView(TileHost &host, int firstColumn, int firstRow, int width,
                   int height)
    : client_{&host, firstColumn, firstRow} {
  info_.callBack = TileHost::callBack;
  info_.id = &client_;
  info_.width = host.tileWidth();
  info_.height = host.tileHeight();
  VekLayout layout = host.layout();
  layout.width = width;
  layout.height = height;
  header_ = createHeader(layout, nullptr, &info_);
}

TileView::TileView(TileHost &host)
    : TileView(host, 0, 0, host.layout().width, host.layout().height) {}

TileView::~TileView() {
  if (header_ != nullptr) vekDeallocate(header_, VEK_IMAGE_HEADER);
}

TileHost::~TileHost() {
  if (header_ != nullptr) vekDeallocate(header_, VEK_IMAGE_HEADER);
}

void TileHost::callBack(const VekImage *image, int xIndex, int yIndex,
                        int mode) {
  VekTileInfo &info = *image->tileInfo;
  const TileClient &client = *static_cast<const TileClient *>(info.id);
  TileHost &host = *client.host;
  std::unique_lock<std::mutex> hold(host.lock_);
  xIndex += client.firstColumn;
  yIndex += client.firstRow;
  if (mode == VEK_RELEASE_TILE)
    host.release(hold, client, info, xIndex, yIndex);
  else
    host.get(hold, client, info, xIndex, yIndex, mode);
}

void TileHost::fault(const std::string &what, int xIndex, int yIndex) {
  faults_.push_back(what + " (tile " + std::to_string(xIndex) + "," +
                    std::to_string(yIndex) + ")");
}

void TileHost::get(std::unique_lock<std::mutex> &hold, const TileClient &client,
                   VekTileInfo &info, int xIndex, int yIndex, int mode) {
  info.tileData = nullptr;
  if (xIndex < 0 || yIndex < 0 || xIndex >= columns_ || yIndex >= rows_)
    return fault("get of a tile outside the image", xIndex, yIndex);
  if (mode != VEK_GET_TILE_TO_READ && mode != VEK_GET_TILE_TO_WRITE)
    return fault("get in mode " + std::to_string(mode), xIndex, yIndex);
  if (mode == VEK_GET_TILE_TO_WRITE && !writable_)
    return fault("get for writing on the source", xIndex, yIndex);
  if (!ioFailure_.empty()) return;
  Tile &tile = holdTile(hold, xIndex, yIndex);
  if (!tile.loaded) return releaseHold(tile, xIndex, yIndex);
  Holds &holds = holds_[{&client, xIndex, yIndex}];
  --tile.pending;
  info.tileData = reinterpret_cast<char *>(tile.pixels.data());
  if (mode == VEK_GET_TILE_TO_WRITE) {
    ++tile.writeHolds;
    ++holds.writes;
    tile.writtenSinceHash = true;
    return;
  }
  const bool first = tile.readHolds == 0 && tile.writeHolds == 0;
  ++tile.readHolds;
  ++holds.reads;
  // The hash that the tile must keep, taken outside the lock, unless the
  // one taken when it came still holds (nobody wrote to it since).
  if (!first || (tile.hashReady && !tile.writtenSinceHash)) return;
  tile.hashReady = false;
  tile.writtenSinceHash = false;
  hold.unlock();
  const uint64_t hash = hashOf(tile);
  hold.lock();
  tile.readHash = hash;
  tile.hashReady = true;
}

void TileHost::release(std::unique_lock<std::mutex> &hold,
                       const TileClient &client, const VekTileInfo &info,
                       int xIndex, int yIndex) {
  auto found = tiles_.find({xIndex, yIndex});
  auto held = holds_.find({&client, xIndex, yIndex});
  if (found == tiles_.end() || held == holds_.end())
    return fault("release of a tile not held", xIndex, yIndex);
  Tile &tile = found->second;
  if (info.tileData != reinterpret_cast<char *>(tile.pixels.data()))
    return fault("release with another tile's pointer", xIndex, yIndex);
  // A header that holds the tile both ways gives up its write first.
  const bool write = held->second.writes > 0;
  if (write)
    --held->second.writes;
  else
    --held->second.reads;
  if (held->second.reads + held->second.writes == 0) holds_.erase(held);
  if (write) {
    --tile.writeHolds;
    ++tile.pending;
    writeBack(hold, tile, xIndex, yIndex);
    --tile.pending;
    noteWritten(xIndex, yIndex);
  } else {
    // The last read hold of a while checks the tile.
    if (tile.readHolds == 1) checkUnchanged(hold, tile, xIndex, yIndex);
    --tile.readHolds;
  }
  settle(tile, xIndex, yIndex);
}

// The tile, loaded from the store when it is not at hand, with a pending
// hold that keeps it from eviction. The lock is let go while the pixels
// come, so that other threads go on meanwhile.
TileHost::Tile &TileHost::holdTile(std::unique_lock<std::mutex> &hold,
                                   int xIndex, int yIndex) {
  auto found = tiles_.find({xIndex, yIndex});
  if (found != tiles_.end()) {
    Tile &tile = found->second;
    if (tile.isIdle) {
      idleOrder_.erase(tile.idle);
      tile.isIdle = false;
    }
    ++tile.pending;
    waitFor(hold, tile, [&] { return !tile.loading; });
    return tile;
  }
  evictIdleTiles();
  Tile &tile = tiles_[{xIndex, yIndex}];
  tile.pending = 1;
  tile.loading = true;
  heldBytes_ += tileBytes_;
  if (heldBytes_ > peakBytes_) peakBytes_ = heldBytes_;
  tile.pixels = takeBuffer();
  hold.unlock();
  std::string failure;
  uint64_t hash = 0;
  try {
    transfer(xIndex, yIndex, tile, false);
    hash = hashOf(tile);  // while the pixels are at hand
  } catch (const ToolError &error) {
    failure = error.what();
  }
  hold.lock();
  tile.readHash = hash;
  tile.hashReady = failure.empty();
  tile.writtenSinceHash = false;
  tile.loading = false;
  tile.loaded = failure.empty();
  if (!failure.empty() && ioFailure_.empty()) ioFailure_ = failure;
  if (tile.waiters > 0) tile.moved.notify_all();
  return tile;
}

// A tile got for reading must come back as it was, unless other headers
// wrote to it meanwhile (other channels of it). Hashed outside the lock,
// while the release's hold keeps the tile.
void TileHost::checkUnchanged(std::unique_lock<std::mutex> &hold,
                              const Tile &tile, int xIndex, int yIndex) {
  if (!tile.hashReady || tile.writtenSinceHash) return;
  const uint64_t expected = tile.readHash;
  hold.unlock();
  const uint64_t hash = hashOf(tile);
  hold.lock();
  if (!tile.writtenSinceHash && hash != expected)
    fault("a tile got for reading was written", xIndex, yIndex);
}

// Waits, the lock let go, until the tile's pixels have come or gone as
// done says.
template <class Done>
void TileHost::waitFor(std::unique_lock<std::mutex> &hold, Tile &tile,
                       Done done) {
  if (done()) return;
  ++tile.waiters;
  tile.moved.wait(hold, done);
  --tile.waiters;
}

// Gives up a pending hold of a tile that could not be had.
void TileHost::releaseHold(Tile &tile, int xIndex, int yIndex) {
  --tile.pending;
  settle(tile, xIndex, yIndex);
}

// Writes the tile to the store, one write-back of a tile at a time, outside
// the lock: the last release of a tile, after all writes to it, is the
// last to reach the store.
void TileHost::writeBack(std::unique_lock<std::mutex> &hold, Tile &tile,
                         int xIndex, int yIndex) {
  waitFor(hold, tile, [&] { return !tile.writing; });
  tile.writing = true;
  hold.unlock();
  std::string failure;
  try {
    transfer(xIndex, yIndex, tile, true);
  } catch (const ToolError &error) {
    failure = error.what();
  }
  hold.lock();
  tile.writing = false;
  if (!failure.empty() && ioFailure_.empty()) ioFailure_ = failure;
  if (tile.waiters > 0) tile.moved.notify_all();
}

// A tile that nobody holds or waits for goes to the cache's idle tiles.
void TileHost::settle(Tile &tile, int xIndex, int yIndex) {
  if (tile.readHolds + tile.writeHolds + tile.pending > 0) return;
  if (!tile.loaded) {
    dropTile({xIndex, yIndex});
    return;
  }
  idleOrder_.push_back({xIndex, yIndex});
  tile.idle = std::prev(idleOrder_.end());
  tile.isIdle = true;
  evictIdleTiles();
}

void TileHost::evictIdleTiles() {
  while (heldBytes_ + tileBytes_ > cacheBytes_ && !idleOrder_.empty()) {
    dropTile(idleOrder_.front());
    idleOrder_.pop_front();
  }
}

// A few buffers of dropped tiles are kept for the next tiles, which saves
// the allocation and first touch of each.
constexpr size_t kSpareBuffers = 16;

void TileHost::dropTile(const std::pair<int, int> &index) {
  auto found = tiles_.find(index);
  if (spare_.size() < kSpareBuffers)
    spare_.push_back(std::move(found->second.pixels));
  tiles_.erase(found);
  heldBytes_ -= tileBytes_;
}

std::vector<unsigned char> TileHost::takeBuffer() {
  if (spare_.empty()) return std::vector<unsigned char>(tileBytes_, 0);
  std::vector<unsigned char> buffer = std::move(spare_.back());
  spare_.pop_back();
  return buffer;
}

// Moves the pixels of a tile that lie inside the image between the tile and
// the store; stores that cannot take calls from several threads at once
// take them one at a time.
void TileHost::transfer(int xIndex, int yIndex, Tile &tile, bool toStore) {
  const int x0 = xIndex * info_.width;
  const int y0 = yIndex * info_.height;
  const int pixels = std::min(info_.width, layout_.width - x0);
  const int rows = std::min(info_.height, layout_.height - y0);
  const size_t planeStep = tileRowBytes_ * info_.height;
  std::unique_lock<std::mutex> storeHold(storeLock_, std::defer_lock);
  if (!store_.concurrent()) storeHold.lock();
  // A spare buffer holds an earlier tile: what the store does not fill, of
  // a tile at the image's edge or of rows padded to 8 bytes, starts as 0
  // again.
  const size_t rowData = size_t(info_.width) * sampleBytes(layout_.type) *
                         (layout_.planar ? 1 : layout_.channels);
  if (!toStore &&
      (pixels < info_.width || rows < info_.height || rowData != tileRowBytes_))
    std::fill(tile.pixels.begin(), tile.pixels.end(), 0);
  // The store's runs are the tile's rows when the layout is the store's.
  const bool direct = !layout_.planar && store_.type() == layout_.type;
  std::vector<unsigned char> run(direct ? 0 : runBytes_);
  for (int r = 0; r < rows; ++r) {
    unsigned char *row = tile.pixels.data() + r * tileRowBytes_;
    if (direct && toStore) {
      store_.writeRun(x0, y0 + r, pixels, row);
    } else if (direct) {
      store_.readRun(x0, y0 + r, pixels, row);
    } else if (toStore) {
      layoutToRun(row, planeStep, layout_, pixels, run.data(), store_.type());
      store_.writeRun(x0, y0 + r, pixels, run.data());
    } else {
      store_.readRun(x0, y0 + r, pixels, run.data());
      runToLayout(run.data(), store_.type(), pixels, layout_, row, planeStep);
    }
  }
}

// A sum of one 8-byte word of every 256 bytes of the tile, each mixed with
// its position: a change to any of those words changes it. A sample, so
// that the check of every tile got for reading costs little beside the
// call; a library that writes to such a tile writes more than a few bytes
// (a row of a tile holds at least one word of the sample when it is 256
// bytes or more).
uint64_t TileHost::hashOf(const Tile &tile) const {
  constexpr size_t kStride = 256;
  const unsigned char *p = tile.pixels.data();
  uint64_t sum = 0;
  for (size_t i = 0; i + 8 <= tile.pixels.size(); i += kStride) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    sum += word ^ (i * 0x9E3779B97F4A7C15ull);
  }
  return sum;
}

void TileHost::noteWritten(int xIndex, int yIndex) {
  const size_t index = size_t(yIndex) * columns_ + xIndex;
  if (written_[index]) return;
  written_[index] = true;
  ++writtenCount_;
  if (progress_) showShare();
}

// "vek: 42% done, 12 s left", the time left from the pace so far.
void TileHost::showShare() const {
  const int total = columns_ * rows_;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_)
          .count();
  const double left = elapsed * (total - writtenCount_) / writtenCount_;
  std::fprintf(stderr, "\rvek: %3d%% done, %.0f s left  ",
               int(100.0 * writtenCount_ / total), left);
}

// A file error is thrown ahead of protocol faults, since tiles refused after it can cause such
// faults themselves. Of several faults the first is quoted and the rest counted, so three end in
// "and 2 more".
void TileHost::finish() {
  if (progress_ && writtenCount_ > 0) std::fputc('\n', stderr);
  if (!ioFailure_.empty()) throw ToolError(ioFailure_);
  for (const auto &[index, tile] : tiles_)
    if (tile.readHolds + tile.writeHolds > 0)
      fault("tile still held at the end", index.first, index.second);
  if (!faults_.empty()) {
    std::string message = "tile protocol: " + faults_.front();
    if (faults_.size() > 1)
      message += " and " + std::to_string(faults_.size() - 1) + " more";
    throw ToolError(message);
  }
}
