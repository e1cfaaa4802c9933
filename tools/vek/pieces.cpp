#include "pieces.h"

#include <algorithm>

namespace {

// Pieces per thread, so that threads that finish early find more work.
constexpr int kPiecesPerThread = 4;
// The destination bytes of all pieces that run at once stay near this, and
// with them the library's scratch memory, which grows with a call's area.
constexpr size_t kBytesAtOnce = size_t(16) << 20;
constexpr size_t kLeastPieceBytes = size_t(256) << 10;

size_t pieceCount(const PieceGrid &grid, int threads) {
  const size_t bytes = size_t(grid.shape.width) * grid.shape.height *
                       grid.shape.channels * grid.sampleBytes;
  const size_t pieceBytes =
      std::max(kLeastPieceBytes, kBytesAtOnce / size_t(threads));
  const size_t forThreads =
      threads > 1 ? size_t(threads) * kPiecesPerThread : 1;
  return std::max(forThreads, (bytes + pieceBytes - 1) / pieceBytes);
}

std::vector<Piece> rowBands(const PieceGrid &grid, size_t count) {
  const int height = grid.shape.height;
  const int bands = int(std::min<size_t>(count, size_t(height)));
  std::vector<Piece> pieces;
  for (int i = 0; i < bands; ++i) {
    const int top = int(int64_t(height) * i / bands);
    const int bottom = int(int64_t(height) * (i + 1) / bands);
    pieces.push_back({0, top, grid.shape.width, bottom - top, 0});
  }
  return pieces;
}

// Runs of whole tiles along each tile row.
std::vector<Piece> tileRuns(const PieceGrid &grid, size_t count) {
  const int columns = (grid.shape.width + grid.tileWidth - 1) / grid.tileWidth;
  const int rows = (grid.shape.height + grid.tileHeight - 1) / grid.tileHeight;
  const size_t tiles = size_t(columns) * rows;
  const int run =
      int(std::clamp<size_t>((tiles + count - 1) / count, 1, size_t(columns)));
  std::vector<Piece> pieces;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; column += run) {
      const int x = column * grid.tileWidth;
      const int y = row * grid.tileHeight;
      pieces.push_back({x, y,
                        std::min(run * grid.tileWidth, grid.shape.width - x),
                        std::min(grid.tileHeight, grid.shape.height - y), 0});
    }
  return pieces;
}

}  // namespace

int threadsAtOnce(int threads) {
  return std::min<int>(threads, int(kBytesAtOnce / kLeastPieceBytes));
}

std::vector<Piece> planPieces(Split split, const PieceGrid &grid, int wanted) {
  if (split == Split::Whole) return {};
  const int threads = threadsAtOnce(wanted);
  // In pixel order a call on one channel strides over the others and costs
  // about as much as one on all of them: only planes are worth it.
  if (split == Split::Channels && (!grid.planar || threads <= 1)) return {};
  if (split == Split::Channels) {
    std::vector<Piece> pieces;
    for (int c = 1; grid.shape.channels > 1 && c <= grid.shape.channels; ++c)
      pieces.push_back({0, 0, grid.shape.width, grid.shape.height, c});
    return pieces;
  }
  // Rows of a planar image are not one block: no view shows a band of them.
  if (split == Split::Views && grid.planar && grid.tileWidth == 0) return {};
  const size_t count = pieceCount(grid, threads);
  std::vector<Piece> pieces =
      grid.tileWidth == 0 ? rowBands(grid, count) : tileRuns(grid, count);
  if (pieces.size() <= 1) return {};
  return pieces;
}
