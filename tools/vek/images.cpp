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
  if (header != nullptr && pixels != nullptr) header->imageData = pixels;
  return header;
}

UntiledImage::UntiledImage(const VekLayout &layout) : layout_(layout) {
  const size_t planes = layout.planar ? layout.channels : 1;
  // The buffer starts 8-byte aligned, as the rows are.
  block_.assign(layout.rowBytes(layout.width) * layout.height * planes + 8, 0);
  char *start = reinterpret_cast<char *>(block_.data());
  start += (8 - reinterpret_cast<uintptr_t>(start) % 8) % 8;
  header_ = createHeader(layout, start, nullptr);
}

UntiledImage::~UntiledImage() {
  if (header_ != nullptr) vekDeallocate(header_, VEK_IMAGE_HEADER);
}

void UntiledImage::load(PixelStore &store) {
  std::vector<unsigned char> run(size_t(store.width()) * store.channels() *
                                 sampleBytes(store.type()));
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
      run_(size_t(tileWidth) * store.channels() * sampleBytes(store.type())) {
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
  const std::lock_guard<std::mutex> hold(host.lock_);
  xIndex += client.firstColumn;
  yIndex += client.firstRow;
  if (mode == VEK_RELEASE_TILE)
    host.release(client, info, xIndex, yIndex);
  else
    host.get(client, info, xIndex, yIndex, mode);
}

void TileHost::fault(const std::string &what, int xIndex, int yIndex) {
  faults_.push_back(what + " (tile " + std::to_string(xIndex) + "," +
                    std::to_string(yIndex) + ")");
}

void TileHost::get(const TileClient &client, VekTileInfo &info, int xIndex,
                   int yIndex, int mode) {
  info.tileData = nullptr;
  if (xIndex < 0 || yIndex < 0 || xIndex >= columns_ || yIndex >= rows_)
    return fault("get of a tile outside the image", xIndex, yIndex);
  if (mode != VEK_GET_TILE_TO_READ && mode != VEK_GET_TILE_TO_WRITE)
    return fault("get in mode " + std::to_string(mode), xIndex, yIndex);
  if (mode == VEK_GET_TILE_TO_WRITE && !writable_)
    return fault("get for writing on the source", xIndex, yIndex);
  if (!ioFailure_.empty()) return;
  try {
    Tile &tile = loadTile(xIndex, yIndex);
    if (tile.isIdle) {
      idleOrder_.erase(tile.idle);
      tile.isIdle = false;
    }
    Holds &holds = holds_[{&client, xIndex, yIndex}];
    if (mode == VEK_GET_TILE_TO_READ) {
      if (tile.readHolds == 0 && tile.writeHolds == 0) {
        tile.readHash = hashOf(tile);
        tile.writtenSinceHash = false;
      }
      ++tile.readHolds;
      ++holds.reads;
    } else {
      ++tile.writeHolds;
      ++holds.writes;
      tile.writtenSinceHash = true;
    }
    info.tileData = reinterpret_cast<char *>(tile.pixels.data());
  } catch (const ToolError &error) {
    ioFailure_ = error.what();
  }
}

void TileHost::release(const TileClient &client, const VekTileInfo &info,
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
  try {
    if (write) {
      --tile.writeHolds;
      transfer(xIndex, yIndex, tile, true);
      noteWritten(xIndex, yIndex);
    } else {
      --tile.readHolds;
      // Other headers may write other channels of the tile meanwhile.
      if (!tile.writtenSinceHash && hashOf(tile) != tile.readHash)
        fault("a tile got for reading was written", xIndex, yIndex);
    }
  } catch (const ToolError &error) {
    ioFailure_ = error.what();
  }
  if (tile.readHolds + tile.writeHolds == 0) {
    idleOrder_.push_back({xIndex, yIndex});
    tile.idle = std::prev(idleOrder_.end());
    tile.isIdle = true;
    evictIdleTiles();
  }
}

TileHost::Tile &TileHost::loadTile(int xIndex, int yIndex) {
  auto found = tiles_.find({xIndex, yIndex});
  if (found != tiles_.end()) return found->second;
  evictIdleTiles();
  Tile &tile = tiles_[{xIndex, yIndex}];
  tile.pixels.assign(tileBytes_, 0);
  heldBytes_ += tileBytes_;
  if (heldBytes_ > peakBytes_) peakBytes_ = heldBytes_;
  transfer(xIndex, yIndex, tile, false);
  return tile;
}

void TileHost::evictIdleTiles() {
  while (heldBytes_ + tileBytes_ > cacheBytes_ && !idleOrder_.empty()) {
    tiles_.erase(idleOrder_.front());
    idleOrder_.pop_front();
    heldBytes_ -= tileBytes_;
  }
}

// Moves the pixels of a tile that lie inside the image between the tile and
// the store.
void TileHost::transfer(int xIndex, int yIndex, Tile &tile, bool toStore) {
  const int x0 = xIndex * info_.width;
  const int y0 = yIndex * info_.height;
  const int pixels = std::min(info_.width, layout_.width - x0);
  const int rows = std::min(info_.height, layout_.height - y0);
  const size_t planeStep = tileRowBytes_ * info_.height;
  for (int r = 0; r < rows; ++r) {
    unsigned char *row = tile.pixels.data() + r * tileRowBytes_;
    if (toStore) {
      layoutToRun(row, planeStep, layout_, pixels, run_.data(), store_.type());
      store_.writeRun(x0, y0 + r, pixels, run_.data());
    } else {
      store_.readRun(x0, y0 + r, pixels, run_.data());
      runToLayout(run_.data(), store_.type(), pixels, layout_, row, planeStep);
    }
  }
}

uint64_t TileHost::hashOf(const Tile &tile) const {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over 8-byte words
  const unsigned char *p = tile.pixels.data();
  for (size_t i = 0; i + 8 <= tile.pixels.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    hash = (hash ^ word) * 1099511628211ull;
  }
  return hash;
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
