// The bordered rectangle fetch: border modes per side, constants by depth,
// buffer layout, failures, and a sweep against a per-pixel model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "access/ownborder.h"
#include "access/ownrect.h"
#include "models/border.h"
#include "support/images.h"
#include "support/tilehost.h"

namespace {

void setModes(VekImage *image, std::vector<int> modes,
              std::vector<int> constants = {0, 0, 0, 0}) {
  for (int side = 0; side < 4; ++side) {
    image->borderMode[side] = modes[side];
    image->borderConst[side] = constants[side];
  }
}

// Rows of an 8-bit one-channel fetch, padding bytes included.
std::vector<std::vector<int>> fetchRows(const VekImage *image, int x, int y,
                                        int width, int height) {
  int rowStep = 0;
  BufferPtr buffer(ownGetBorderedRect(image, x, y, width, height, &rowStep));
  if (buffer == nullptr) return {};
  std::vector<std::vector<int>> rows(height);
  for (int r = 0; r < height; ++r) {
    for (int i = 0; i < rowStep; ++i) {
      rows[r].push_back(
          static_cast<unsigned char>(buffer.get()[r * rowStep + i]));
    }
  }
  return rows;
}

int gridPixel(int x, int y) { return 16 * y + x; }

// Image row y of the 5 x 4 grid image read at the given columns.
std::vector<int> gridRow(int y, const std::vector<int> &columns) {
  std::vector<int> row;
  for (const int x : columns) row.push_back(gridPixel(x, y));
  return row;
}

std::vector<int> firstColumns(const std::vector<int> &row, int count) {
  return {row.begin(), row.begin() + count};
}

class AccessBorderedGrid : public testing::Test {
 protected:
  // The rectangle x = -7, y = -6, 19 x 14 pixels.
  std::vector<std::vector<int>> fetchAround() {
    return fetchRows(image_.get(), -7, -6, 19, 14);
  }
  OwnedImage image_ = gridImage(5, 4);
};

TEST_F(AccessBorderedGrid, ReplicateClampsBothCoordinates) {
  setModes(image_.get(), {1, 1, 1, 1});
  int rowStep = 0;
  BufferPtr buffer(ownGetBorderedRect(image_.get(), -7, -6, 19, 14, &rowStep));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(rowStep, 20);
  for (int r = 0; r < 14; ++r) {
    for (int i = 0; i < 19; ++i) {
      const int x = std::clamp(i - 7, 0, 4), y = std::clamp(r - 6, 0, 3);
      ASSERT_EQ(static_cast<unsigned char>(buffer.get()[r * rowStep + i]),
                gridPixel(x, y))
          << "buffer pixel " << i << "," << r;
    }
  }
}

TEST_F(AccessBorderedGrid, ReflectRepeatsTheEdgePixel) {
  setModes(image_.get(), {2, 2, 2, 2});
  const std::vector<std::vector<int>> rows = fetchAround();
  ASSERT_EQ(rows.size(), 14u);
  const std::vector<int> columns = {3, 4, 4, 3, 2, 1, 0, 0, 1, 2,
                                    3, 4, 4, 3, 2, 1, 0, 0, 1};
  EXPECT_EQ(firstColumns(rows[0], 19), gridRow(2, columns));
  EXPECT_EQ(firstColumns(rows[5], 19), gridRow(0, columns));  // image row -1
  EXPECT_EQ(firstColumns(rows[6], 19), gridRow(0, columns));  // image row 0
  for (int y = 4; y < 8; ++y) {
    EXPECT_EQ(firstColumns(rows[6 + y], 19), gridRow(7 - y, columns))
        << "image row " << y;
  }
}

TEST_F(AccessBorderedGrid, WrapContinuesFromTheFarSide) {
  setModes(image_.get(), {3, 3, 3, 3});
  const std::vector<std::vector<int>> rows = fetchAround();
  ASSERT_EQ(rows.size(), 14u);
  const std::vector<int> columns = {3, 4, 0, 1, 2, 3, 4, 0, 1, 2,
                                    3, 4, 0, 1, 2, 3, 4, 0, 1};
  EXPECT_EQ(firstColumns(rows[5], 19), gridRow(3, columns));  // image row -1
  for (int r = 0; r < 14; ++r) {
    EXPECT_EQ(rows[r][6], gridPixel(4, (r - 6 + 8) % 4)) << "buffer row " << r;
  }
}

TEST_F(AccessBorderedGrid, EachSideKeepsItsOwnModeAndTheCornersFollowRows) {
  setModes(image_.get(), {0, 1, 2, 3}, {0xA0, 0xB0, 0xC0, 0xD0});
  const std::vector<std::vector<int>> rows = fetchAround();
  ASSERT_EQ(rows.size(), 14u);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(rows[r], std::vector<int>(20, 0xA0)) << "buffer row " << r;
  }
  const std::vector<int> inside = {3, 4, 4, 3, 2, 1, 0, 0, 1, 2,
                                   3, 4, 0, 1, 2, 3, 4, 0, 1};
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(firstColumns(rows[6 + y], 19), gridRow(y, inside))
        << "image row " << y;
  }
  const std::vector<int> below = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2,
                                  3, 4, 4, 4, 4, 4, 4, 4, 4};
  for (int r = 10; r < 14; ++r) {
    EXPECT_EQ(firstColumns(rows[r], 19), gridRow(3, below))
        << "buffer row " << r;
  }
}

TEST_F(AccessBorderedGrid, RectangleWhollyBeyondTheImage) {
  setModes(image_.get(), {2, 2, 2, 2});
  const std::vector<std::vector<int>> rows =
      fetchRows(image_.get(), 7, 5, 6, 3);
  ASSERT_EQ(rows.size(), 3u);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(firstColumns(rows[r], 6), gridRow(2 - r, {2, 1, 0, 0, 1, 2}));
  }
}

TEST_F(AccessBorderedGrid, InsideRectangleIsOneReadOfItsTiles) {
  TileHost host(*image_, 8, 8);
  const std::vector<std::vector<int>> rows =
      fetchRows(host.image(), 1, 1, 3, 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(firstColumns(rows[0], 3), gridRow(1, {1, 2, 3}));
  EXPECT_EQ(firstColumns(rows[1], 3), gridRow(2, {1, 2, 3}));
  EXPECT_EQ(host.calls().size(), 2u);
  EXPECT_TRUE(host.protocolErrors().empty());
}

TEST(AccessBordered, TiledFetchReadsEachRunOnceFromTheTilesItCrosses) {
  // Columns and rows -3 .. 5 of a 24 x 16 image in tiles of 8 x 8. Each mode
  // makes four runs of image pixels (above-left, above, left, inside), each
  // inside one tile: replicate and reflect map them all into tile (0, 0),
  // wrap takes the outside ones from the far tiles. Constant reads only the
  // inside. Repeated pixels are made in the buffer, never read again.
  struct Case {
    int mode;
    std::vector<std::vector<int>> tiles;  // tiles got, sorted
  };
  const Case cases[] = {
      {VEK_BORDER_CONSTANT, {{0, 0}}},
      {VEK_BORDER_REPLICATE, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {VEK_BORDER_REFLECT, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {VEK_BORDER_WRAP, {{0, 0}, {0, 1}, {2, 0}, {2, 1}}},
  };
  OwnedImage image({VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 24, 16});
  TileHost host(*image, 8, 8);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    host.clearCalls();
    setModes(host.image(), {c.mode, c.mode, c.mode, c.mode});
    int rowStep = 0;
    BufferPtr buffer(ownGetBorderedRect(host.image(), -3, -3, 9, 9, &rowStep));
    ASSERT_NE(buffer, nullptr);
    std::vector<std::vector<int>> got;
    for (const TileHost::Call &call : host.calls()) {
      if (call.mode == VEK_GET_TILE_TO_READ)
        got.push_back({call.xIndex, call.yIndex});
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.tiles);
    EXPECT_EQ(host.calls().size(), 2 * c.tiles.size());
    EXPECT_TRUE(host.protocolErrors().empty());
  }
}

TEST_F(AccessBorderedGrid, FailuresGiveNoBuffer) {
  int rowStep = 0;
  EXPECT_EQ(ownGetBorderedRect(nullptr, 0, 0, 2, 2, &rowStep), nullptr);
  EXPECT_EQ(ownGetBorderedRect(image_.get(), 0, 0, 0, 2, &rowStep), nullptr);
  EXPECT_EQ(ownGetBorderedRect(image_.get(), 0, 0, 2, 0, &rowStep), nullptr);
  EXPECT_EQ(ownGetBorderedRect(image_.get(), 0, 0, -3, 2, &rowStep), nullptr);
  // A size that does not fit in an int.
  EXPECT_EQ(ownGetBorderedRect(image_.get(), 0, 0, 1 << 16, 1 << 16, &rowStep),
            nullptr);
  struct Change {
    const char *name;
    int VekImage::*field;
    int value;
  };
  const Change changes[] = {{"depth", &VekImage::depth, 24},
                            {"data order", &VekImage::dataOrder, 2},
                            {"alignment", &VekImage::dataAlign, 2},
                            {"width", &VekImage::width, 0},
                            {"channels", &VekImage::nChannels, 0}};
  for (const Change &change : changes) {
    SCOPED_TRACE(change.name);
    OwnedImage bad = gridImage(5, 4);
    (*bad).*change.field = change.value;
    EXPECT_EQ(ownGetBorderedRect(bad.get(), 0, 0, 2, 2, &rowStep), nullptr);
  }
  // Neither pixels nor tiles: the read fails and the buffer is freed.
  char *pixels = image_->imageData;
  image_->imageData = nullptr;
  EXPECT_EQ(ownGetBorderedRect(image_.get(), -1, -1, 3, 3, &rowStep), nullptr);
  image_->imageData = pixels;
}

TEST_F(AccessBorderedGrid, FailedTileReadFreesTheBuffer) {
  OwnedImage wide({VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 30, 20});
  TileHost host(*wide, 8, 8);
  setModes(host.image(), {2, 2, 1, 3});
  host.failTile(3, 2);
  int rowStep = 0;
  // Bands above and left of the image are read before the failing tile.
  EXPECT_EQ(ownGetBorderedRect(host.image(), -4, -4, 40, 30, &rowStep),
            nullptr);
  EXPECT_TRUE(host.protocolErrors().empty());
}

// One pixel of any depth, as the bytes of its samples.
struct DepthCase {
  int depth;
  int constant;
  std::vector<unsigned char> sample;  // native byte order
};

std::vector<unsigned char> bytesOf(const void *value, size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(value);
  return {bytes, bytes + size};
}

template <typename T>
std::vector<unsigned char> sampleBytes(T value) {
  return bytesOf(&value, sizeof value);
}

TEST(AccessBordered, ConstantsAreWrittenByDepth) {
  const DepthCase cases[] = {
      {VEK_DEPTH_16U, 65537, sampleBytes<uint16_t>(1)},
      {VEK_DEPTH_16U, -2, sampleBytes<uint16_t>(65534)},
      {VEK_DEPTH_16S, -2, sampleBytes<int16_t>(-2)},
      {VEK_DEPTH_32F, 3, sampleBytes<float>(3.0f)},
      {VEK_DEPTH_32S, -70000, sampleBytes<int32_t>(-70000)},
      {VEK_DEPTH_8S, 300, sampleBytes<int8_t>(44)},
      {VEK_DEPTH_8S, -1, sampleBytes<int8_t>(-1)},
      {VEK_DEPTH_8U, 0x1FF, sampleBytes<uint8_t>(0xFF)},
  };
  for (const DepthCase &c : cases) {
    for (const int order : {VEK_DATA_ORDER_PIXEL, VEK_DATA_ORDER_PLANE}) {
      SCOPED_TRACE(testing::Message() << "depth " << c.depth << " constant "
                                      << c.constant << " order " << order);
      OwnedImage image({c.depth, 3, order, 4, 3, 8});
      // Constant on every side: the left and right parts and both bands.
      setModes(image.get(), {0, 0, 0, 0},
               {c.constant, c.constant, c.constant, c.constant});
      int rowStep = 0;
      BufferPtr buffer(ownGetBorderedRect(image.get(), -2, -1, 9, 5, &rowStep));
      ASSERT_NE(buffer, nullptr);
      const size_t size = c.sample.size();
      // Every sample of every channel outside the image holds the constant.
      const int planes = order == VEK_DATA_ORDER_PLANE ? 3 : 1;
      const int samplesPerPixel = 3 / planes;
      for (int p = 0; p < planes; ++p) {
        for (int r = 0; r < 5; ++r) {
          for (int i = 0; i < 9; ++i) {
            const bool inside = r >= 1 && r < 4 && i >= 2 && i < 6;
            if (inside) continue;
            for (int s = 0; s < samplesPerPixel; ++s) {
              const char *at = buffer.get() + (p * 5 + r) * rowStep +
                               (i * samplesPerPixel + s) * size;
              ASSERT_EQ(bytesOf(at, size), c.sample)
                  << "plane " << p << " pixel " << i << "," << r;
            }
          }
        }
      }
    }
  }
}

TEST(AccessBordered, OneBitConstantsSetOrClearBits) {
  OwnedImage image({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, 10, 3});
  std::memset(image->imageData, 0, image->dataSize);
  setModes(image.get(), {0, 0, 0, 0}, {1, 2, 7, 4});
  int rowStep = 0;
  BufferPtr buffer(ownGetBorderedRect(image.get(), -5, -2, 20, 6, &rowStep));
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(rowStep, 4);
  // Rows above: top constant 1 sets every bit, padding included. Inside
  // rows: left 7 sets columns 0..4, the image and right 4 stay clear (their
  // padding bits are free). Row below: bottom constant 2 clears everything.
  for (int r = 0; r < 6; ++r) {
    const char *row = buffer.get() + r * rowStep;
    const bool insideRow = r >= 2 && r < 5;
    for (int i = 0; i < (insideRow ? 20 : 32); ++i) {
      const bool expected = r < 2 || (insideRow && i < 5);
      EXPECT_EQ(bitAt(row, i), expected) << "bit " << i << " of row " << r;
    }
  }
}

TEST(AccessBordered, OneBitReplicationSpreadsSetBitsOnly) {
  // Row 0 has bits 2 and 9 set; row 1 has bit 13 set.
  std::vector<char> buffer = {0x20, 0x40, 0x00, 0x00, 0x00, 0x04,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  auto bits = [&buffer](int row) {
    std::string text;
    for (int i = 0; i < 32; ++i)
      text += bitAt(buffer.data() + 4 * row, i) ? '1' : '0';
    return text;
  };
  ownReplicateColumn(buffer.data(), 9, 0, 12, 2, 4, 0, 0, 1);  // row 1 clear
  EXPECT_EQ(bits(0), "00100000011111111111100000000000");
  EXPECT_EQ(bits(1), "00000000000001000000000000000000");
  ownReplicatePixel(buffer.data(), 13, 1, 4, 2, 4, 0, 0, 1);
  EXPECT_EQ(bits(1), "00000000000001111000000000000000");
  EXPECT_EQ(bits(2), "00000000000001111000000000000000");
  ownReplicatePixel(buffer.data(), 0, 0, 8, 3, 4, 0, 0, 1);  // clear corner
  EXPECT_EQ(bits(1), "00000000000001111000000000000000");
  ownReplicateRow(buffer.data(), 1, 0, 12, 3, 4, 0, 0, 1);
  EXPECT_EQ(bits(1), "00100000011111111000000000000000");
  EXPECT_EQ(bits(2), "00100000011111111000000000000000");
}

// Whole pixels of several bytes in every plane: each replication against
// the plain per-pixel rule, on a buffer of 24 x 4 pixels whose bytes all
// differ.
TEST(AccessBordered, ReplicationCopiesWholePixelsInEveryPlane) {
  enum Op { kPixel, kColumn, kRow };
  struct Case {
    Op op;
    int pixelBytes, planes, column, row, columns, rows;
  };
  const Case cases[] = {
      {kPixel, 2, 2, 1, 0, 3, 2},   {kPixel, 5, 1, 2, 1, 20, 3},
      {kColumn, 2, 2, 4, 1, 3, 2},  {kColumn, 16, 1, 0, 0, 24, 4},
      {kColumn, 5, 2, 3, 2, 19, 2}, {kRow, 2, 2, 0, 0, 2, 3},
      {kRow, 6, 1, 5, 1, 18, 3},
  };
  constexpr int kColumns = 24, kRows = 4;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "op " << c.op << " pixel bytes " << c.pixelBytes
                 << " planes " << c.planes << " block " << c.column << ","
                 << c.row << " " << c.columns << "x" << c.rows);
    const int rowStep = kColumns * c.pixelBytes;
    const int planeStep = rowStep * kRows;
    std::vector<char> buffer(static_cast<size_t>(planeStep) * c.planes);
    for (size_t i = 0; i < buffer.size(); ++i) {
      buffer[i] = static_cast<char>(i * 7 + 1);
    }
    // Byte b of pixel (i, r) of plane p after the operation comes from this
    // pixel of the original buffer.
    auto sourceOf = [&c](int i, int r) {
      const bool inBlock = i >= c.column && i < c.column + c.columns &&
                           r >= c.row && r < c.row + c.rows;
      if (!inBlock) return std::make_pair(i, r);
      switch (c.op) {
        case kPixel:
          return std::make_pair(c.column, c.row);
        case kColumn:
          return std::make_pair(c.column, r);
        default:
          return std::make_pair(i, c.row);
      }
    };
    const std::vector<char> before = buffer;
    const auto replicate = c.op == kPixel    ? ownReplicatePixel
                           : c.op == kColumn ? ownReplicateColumn
                                             : ownReplicateRow;
    replicate(buffer.data(), c.column, c.row, c.columns, c.rows, rowStep,
              planeStep, c.pixelBytes, c.planes);
    for (int p = 0; p < c.planes; ++p) {
      for (int r = 0; r < kRows; ++r) {
        for (int i = 0; i < kColumns; ++i) {
          const auto [si, sr] = sourceOf(i, r);
          ASSERT_EQ(
              std::memcmp(
                  &buffer[p * planeStep + r * rowStep + i * c.pixelBytes],
                  &before[p * planeStep + sr * rowStep + si * c.pixelBytes],
                  c.pixelBytes),
              0)
              << "plane " << p << " pixel " << i << "," << r;
        }
      }
    }
  }
}

// The bytes of a constant as a sample of the depth.
std::vector<unsigned char> constantSample(int depth, int value) {
  switch (depth) {
    case VEK_DEPTH_8U:
    case VEK_DEPTH_8S:
      return sampleBytes(static_cast<uint8_t>(value));
    case VEK_DEPTH_16U:
    case VEK_DEPTH_16S:
      return sampleBytes(static_cast<uint16_t>(value));
    case VEK_DEPTH_32F:
      return sampleBytes(static_cast<float>(value));
    default:
      return sampleBytes(static_cast<int32_t>(value));
  }
}

// Checks every pixel of a fetch against the model; returns the first
// mismatch as text, or an empty string.
std::string compareWithModel(const VekImage &image, int x, int y, int width,
                             int height, const char *buffer, int rowStep) {
  const bool planar = image.dataOrder == VEK_DATA_ORDER_PLANE;
  const int bytes = ownBytesPerSample(image.depth);
  for (int r = 0; r < height; ++r) {
    for (int i = 0; i < width; ++i) {
      const model::BorderedPixel pixel =
          model::borderedPixel(&image, int64_t{x} + i, int64_t{y} + r);
      if (image.depth == VEK_DEPTH_1U) {
        const bool expected =
            pixel.side >= 0 ? (image.borderConst[pixel.side] & 1) != 0
                            : sampleBits(&image, pixel.x, pixel.y, 0) != 0;
        if (bitAt(buffer + r * rowStep, i) != expected) {
          return "bit " + std::to_string(i) + "," + std::to_string(r);
        }
        continue;
      }
      for (int c = 0; c < image.nChannels; ++c) {
        const char *got =
            planar ? buffer + (c * height + r) * rowStep + i * bytes
                   : buffer + r * rowStep + (i * image.nChannels + c) * bytes;
        const std::vector<unsigned char> expected =
            pixel.side >= 0
                ? constantSample(image.depth, image.borderConst[pixel.side])
                : bytesOf(sampleAddress(&image, pixel.x, pixel.y, c), bytes);
        if (bytesOf(got, bytes) != expected) {
          return "pixel " + std::to_string(i) + "," + std::to_string(r) +
                 " channel " + std::to_string(c);
        }
      }
    }
  }
  return "";
}

// Random rectangles inside, across, wholly outside and several periods
// beyond random images of every depth and layout, random mode and constant
// per side, untiled and through tiles: the fetch matches the model and the
// tiled buffer equals the untiled one byte for byte.
TEST(AccessBordered, MatchesThePerPixelModel) {
  const int aligns[] = {4, 8, 16, 32};
  const int tileSizes[][2] = {{8, 8}, {16, 8}, {8, 24}};
  const unsigned seed = 91;
  std::mt19937 random(seed);
  auto uniform = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  for (int round = 0; round < 400; ++round) {
    const int depth = kAllDepths[round % 7];
    // Up to five channels, so that pixels of 16 bytes and of odd sizes occur.
    const int nChannels = depth == VEK_DEPTH_1U ? 1 : uniform(1, 5);
    const int order = depth == VEK_DEPTH_1U ? 0 : uniform(0, 1);
    const int imageWidth = uniform(1, 20), imageHeight = uniform(1, 12);
    OwnedImage image({depth, nChannels, order, imageWidth, imageHeight,
                      aligns[uniform(0, 3)]});
    fillRandom(image.get(), random);
    for (int side = 0; side < 4; ++side) {
      image->borderMode[side] = uniform(0, 7);  // only the low bits count
      image->borderConst[side] = static_cast<int>(random());
    }
    // Reach up to three periods of the reflect mode beyond the image.
    const int x = uniform(-6 * imageWidth - 3, 6 * imageWidth + 3);
    const int y = uniform(-6 * imageHeight - 3, 6 * imageHeight + 3);
    const int width = uniform(1, 4 * imageWidth + 12);
    const int height = uniform(1, 3 * imageHeight + 8);
    const int *tile = tileSizes[round % 3];
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << " round " << round << ": depth " << depth
                 << " channels " << nChannels << " order " << order << " align "
                 << image->dataAlign << " image " << imageWidth << "x"
                 << imageHeight << " modes " << image->borderMode[0]
                 << image->borderMode[1] << image->borderMode[2]
                 << image->borderMode[3] << " rect " << x << "," << y << " "
                 << width << "x" << height << " tiles " << tile[0] << "x"
                 << tile[1]);
    int rowStep = 0;
    BufferPtr untiled(
        ownGetBorderedRect(image.get(), x, y, width, height, &rowStep));
    ASSERT_NE(untiled, nullptr);
    ASSERT_EQ(rowStep,
              ownRowBytes(order, depth, image->dataAlign, nChannels, width));
    ASSERT_EQ(
        compareWithModel(*image, x, y, width, height, untiled.get(), rowStep),
        "");

    TileHost host(*image, tile[0], tile[1]);
    int tiledRowStep = 0;
    BufferPtr tiled(
        ownGetBorderedRect(host.image(), x, y, width, height, &tiledRowStep));
    ASSERT_NE(tiled, nullptr);
    ASSERT_EQ(tiledRowStep, rowStep);
    EXPECT_TRUE(host.protocolErrors().empty());
    const int planes = order == VEK_DATA_ORDER_PLANE ? nChannels : 1;
    // Bytes past the rectangle's width in a row are free; compare pixels.
    const int rowBits = (depth & 0xFF) * width * (planes == 1 ? nChannels : 1);
    for (int row = 0; row < planes * height; ++row) {
      const char *a = untiled.get() + row * rowStep;
      const char *b = tiled.get() + row * rowStep;
      ASSERT_EQ(std::memcmp(a, b, rowBits / 8), 0) << "buffer row " << row;
      for (int bit = rowBits / 8 * 8; bit < rowBits; ++bit) {
        ASSERT_EQ(bitAt(a, bit), bitAt(b, bit)) << "buffer row " << row;
      }
    }
  }
}

// A rectangle hundreds of periods larger than the image under reflect or
// wrap: the pixels match the model, yet the image is read only for one period
// of each axis per band, however large the rectangle.
TEST(AccessBordered, FarReachReadsOnePeriod) {
  struct Case {
    int depth;
    int nChannels;
    int order;
    int mode;
  };
  const Case cases[] = {
      {VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, VEK_BORDER_REFLECT},
      {VEK_DEPTH_16U, 2, VEK_DATA_ORDER_PLANE, VEK_BORDER_WRAP},
      {VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, VEK_BORDER_REFLECT},
      {VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, VEK_BORDER_WRAP},
  };
  std::mt19937 random(37);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "depth " << c.depth << " mode " << c.mode);
    OwnedImage image({c.depth, c.nChannels, c.order, 8, 5});
    fillRandom(image.get(), random);
    setModes(image.get(), {c.mode, c.mode, c.mode, c.mode});
    TileHost host(*image, 8, 8);
    int rowStep = 0;
    BufferPtr buffer(
        ownGetBorderedRect(host.image(), -203, -151, 413, 311, &rowStep));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(
        compareWithModel(*image, -203, -151, 413, 311, buffer.get(), rowStep),
        "");
    EXPECT_LE(host.calls().size(), 60u);
    EXPECT_TRUE(host.protocolErrors().empty());
  }
}

}  // namespace
