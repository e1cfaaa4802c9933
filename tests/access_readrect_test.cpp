// The rectangle reader on untiled and tiled images, its tile protocol, and
// the test tile host itself.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "access/ownrect.h"
#include "support/images.h"
#include "support/tilehost.h"

namespace {

// How one image's pixels are laid out in a read buffer.
struct BufferLayout {
  // Distance between neighbouring pixels of one buffer row: a single sample in planar data, the
  // samples of all channels in interleaved data.
  int pixelBytes;
  int planes;
  int rowStep;
  // Counts the rows of the buffer, not those of the image, so it depends on the height that the
  // caller chose.
  int planeStep;
};

BufferLayout bufferLayout(const VekImage &image, int width, int height) {
  const bool planar = image.dataOrder == VEK_DATA_ORDER_PLANE;
  const int sampleBytes = ownBytesPerSample(image.depth);
  BufferLayout layout;
  layout.pixelBytes = planar ? sampleBytes : sampleBytes * image.nChannels;
  layout.planes = planar ? image.nChannels : 1;
  // Buffer rows are padded with the image's own alignment, so 7 interleaved pixels of three 8-bit
  // channels at alignment 8 take 24 bytes, not 21.
  layout.rowStep = ownRowBytes(image.dataOrder, image.depth, image.dataAlign,
                               image.nChannels, width);
  layout.planeStep = layout.rowStep * height;
  return layout;
}

// Compares buffer pixel (i, r) with image pixel (x, y), sample by sample.
bool samePixel(const VekImage &image, int x, int y, const char *buffer,
               const BufferLayout &layout, int i, int r) {
  if (image.depth == VEK_DEPTH_1U) {
    // One-bit samples share bytes and can sit at different bit positions in image and buffer, so
    // they are compared as truth values and not as memory.
    return (sampleBits(&image, x, y, 0) != 0) ==
           bitAt(buffer + r * layout.rowStep, i);
  }
  const int sampleBytes = bitsPerSample(image.depth) / 8;
  for (int c = 0; c < image.nChannels; ++c) {
    const bool planar = image.dataOrder == VEK_DATA_ORDER_PLANE;
    const char *fromImage = sampleAddress(&image, x, y, c);
    const char *fromBuffer = planar
                                 ? buffer + c * layout.planeStep +
                                       r * layout.rowStep + i * sampleBytes
                                 : buffer + r * layout.rowStep +
                                       i * layout.pixelBytes + c * sampleBytes;
    // Comparing bytes also works for random float samples, where a NaN would not equal itself
    // under ==.
    if (std::memcmp(fromImage, fromBuffer, sampleBytes) != 0) return false;
  }
  return true;
}

// Reads x0..x1, y0..y1 of image into a buffer of bufWidth x bufHeight pixels
// at (dstX, dstY); the buffer starts zeroed.
struct ReadResult {
  int status;
  std::vector<char> buffer;
};

// The buffer layout comes from format and not from image, so a tiled image and its untiled picture
// can be read into buffers of the same shape and compared byte by byte. Since the buffer starts at
// zero, margins and row padding match unless a read writes there. The rectangle moved to (dstX,
// dstY) must fit in bufWidth x bufHeight.
ReadResult readInto(const VekImage *image, const VekImage &format, int x0,
                    int y0, int x1, int y1, int dstX, int dstY, int bufWidth,
                    int bufHeight) {
  const BufferLayout layout = bufferLayout(format, bufWidth, bufHeight);
  ReadResult result;
  result.buffer.assign(static_cast<size_t>(layout.planeStep) * layout.planes,
                       0);
  result.status = ownReadRect(image, x0, y0, x1, y1, result.buffer.data(), dstX,
                              dstY, layout.rowStep, layout.planeStep,
                              layout.pixelBytes, layout.planes);
  return result;
}

// Pixel (x, y) of the grid image holds 16 * y + x, so each number names its source. A first corner
// greater than the second mirrors that axis: columns 2 to 0 of rows 2 to 1 give 34, 33, 32 and
// then 18, 17, 16.
TEST(AccessReadRect, StraightAndMirroredRunsOfTheGridImage) {
  struct Case {
    int x0, y0, x1, y1;
    std::vector<std::vector<int>> rows;
  };
  const Case cases[] = {
      {1, 1, 3, 2, {{17, 18, 19}, {33, 34, 35}}},
      {5, 0, 2, 0, {{5, 4, 3, 2}}},
      {0, 3, 1, 0, {{48, 49}, {32, 33}, {16, 17}, {0, 1}}},
      {2, 2, 0, 1, {{34, 33, 32}, {18, 17, 16}}},
  };
  OwnedImage image = gridImage(8, 4);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "columns " << c.x0 << ".." << c.x1
                                    << " rows " << c.y0 << ".." << c.y1);
    // Buffer of 8 x 6 bytes filled with 0xEE; the run goes to (2, 1).
    std::vector<unsigned char> buffer(48, 0xEE);
    ASSERT_EQ(
        ownReadRect(image.get(), c.x0, c.y0, c.x1, c.y1,
                    reinterpret_cast<char *>(buffer.data()), 2, 1, 8, 48, 1, 1),
        0);
    // Bytes outside the run must still be 0xEE, so comparing the whole buffer also catches writes
    // before, after or between the rows.
    std::vector<unsigned char> expected(48, 0xEE);
    for (size_t r = 0; r < c.rows.size(); ++r) {
      for (size_t i = 0; i < c.rows[r].size(); ++i) {
        // Skips one row of 8 bytes and two columns: the first pixel of the second row read goes to
        // (1 + 1) * 8 + 2 = 18.
        expected[(1 + r) * 8 + 2 + i] =
            static_cast<unsigned char>(c.rows[r][i]);
      }
    }
    EXPECT_EQ(buffer, expected);
  }
}

// The reader combines source bits with the buffer by OR and clears none, so a caller who wants an
// exact copy must pass a zeroed buffer, as readInto does.
TEST(AccessReadRect, OneBitReadOnlySetsBits) {
  OwnedImage image({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PIXEL, 30, 2});
  std::mt19937 random(7);
  fillRandom(image.get(), random);
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "straight");
    // Row of 8 bytes, every other bit set; 20 bits go to columns 3 .. 22.
    std::vector<char> buffer(8, static_cast<char>(0x55));
    // Both directions read 20 pixels, columns 5 to 24 or 25 down to 6, from a start that is not on
    // a byte edge.
    const int x0 = mirrored ? 25 : 5;
    const int x1 = mirrored ? 6 : 24;
    ASSERT_EQ(
        ownReadRect(image.get(), x0, 1, x1, 1, buffer.data(), 3, 0, 8, 8, 0, 1),
        0);
    for (int i = 0; i < 64; ++i) {
      // Bits count from the high end of each byte, so in 0x55 the odd positions are the ones set
      // beforehand.
      const bool before = (i & 1) != 0;
      // Buffer bit 3 gets the first pixel: mirrored, bit 3 is column 25 and bit 22 is column 6.
      // Outside 3 to 22 only the earlier value counts.
      const bool read =
          i >= 3 && i < 23 &&
          sampleBits(image.get(), mirrored ? 25 - (i - 3) : 5 + (i - 3), 1,
                     0) != 0;
      EXPECT_EQ(bitAt(buffer.data(), i), before || read) << "bit " << i;
    }
  }
}

TEST(AccessReadRect, ImageWithDataAndTileInfoIsReadUntiled) {
  OwnedImage image = gridImage(8, 4);
  TileHost host(*image, 8, 8);
  // Gives the image both pixels and tiles. The pixels must win, so the host's callback is not
  // called.
  image->tileInfo = host.image()->tileInfo;
  const ReadResult result =
      readInto(image.get(), *image, 7, 3, 0, 0, 0, 0, 8, 4);
  // The host is declared after the image and so destroyed before it. The borrowed pointer is
  // removed before the assertion below, which can leave the test early.
  image->tileInfo = nullptr;
  ASSERT_EQ(result.status, 0);
  // Both axes are mirrored, so the first buffer pixel is the last one of the image, (7, 3), with
  // value 55.
  EXPECT_EQ(result.buffer[0], 16 * 3 + 7);
  EXPECT_TRUE(host.calls().empty());
}

// Random rectangles, straight and mirrored, of random images of every depth
// and layout, read untiled and through tiles of several sizes: every buffer
// pixel is the image pixel its position names, and the tile protocol holds.
TEST(AccessReadRect, MatchesThePerPixelModelUntiledAndTiled) {
  const int aligns[] = {4, 8, 16, 32};
  const unsigned seed = 20261222;
  // The seed is fixed and the draws come in a fixed order, so a failing round comes back on each
  // run with the same library. Adding or moving a draw changes the cases after it.
  std::mt19937 random(seed);
  auto uniform = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  for (int round = 0; round < 300; ++round) {
    const int depth = kAllDepths[round % 7];
    // Up to five channels, so that pixels of 16 bytes and of odd sizes occur.
    const int nChannels = depth == VEK_DEPTH_1U ? 1 : uniform(1, 5);
    // One-bit images are kept to one channel and interleaved order; the other depths vary both.
    const int order = depth == VEK_DEPTH_1U ? 0 : uniform(0, 1);
    const int width = uniform(1, 45);
    const int height = uniform(1, 30);
    OwnedImage image(
        {depth, nChannels, order, width, height, aligns[uniform(0, 3)]});
    fillRandom(image.get(), random);
    // The corners are drawn independently and not sorted, so that mirrored runs occur on either
    // axis.
    const int x0 = uniform(0, width - 1), x1 = uniform(0, width - 1);
    const int y0 = uniform(0, height - 1), y1 = uniform(0, height - 1);
    // Up to 9 columns of margin place a 1-bit run at each bit position of a byte and also beyond
    // the first byte.
    const int dstX = uniform(0, 9), dstY = uniform(0, 3);
    // Tile sides must be multiples of 8, or the header check refuses the image.
    const int tileWidth = 8 * uniform(1, 3), tileHeight = 8 * uniform(1, 4);
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << " round " << round << ": depth " << depth
                 << " channels " << nChannels << " order " << order << " align "
                 << image->dataAlign << " image " << width << "x" << height
                 << " columns " << x0 << ".." << x1 << " rows " << y0 << ".."
                 << y1 << " at " << dstX << "," << dstY << " tiles "
                 << tileWidth << "x" << tileHeight);
    const int columns = std::abs(x1 - x0) + 1, rows = std::abs(y1 - y0) + 1;
    const int bufWidth = dstX + columns, bufHeight = dstY + rows;
    const BufferLayout layout = bufferLayout(*image, bufWidth, bufHeight);
    TileHost host(*image, tileWidth, tileHeight);
    const ReadResult untiled = readInto(image.get(), *image, x0, y0, x1, y1,
                                        dstX, dstY, bufWidth, bufHeight);
    const ReadResult tiled = readInto(host.image(), *image, x0, y0, x1, y1,
                                      dstX, dstY, bufWidth, bufHeight);
    ASSERT_EQ(untiled.status, 0);
    ASSERT_EQ(tiled.status, 0);
    EXPECT_TRUE(host.protocolErrors().empty());
    for (int r = 0; r < rows; ++r) {
      for (int i = 0; i < columns; ++i) {
        // A mirrored axis steps down from its first corner: with x0 = 9 and x1 = 4, buffer column
        // 2 is image column 7.
        const int x = x0 + (x1 < x0 ? -i : i), y = y0 + (y1 < y0 ? -r : r);
        ASSERT_TRUE(samePixel(*image, x, y, untiled.buffer.data(), layout,
                              dstX + i, dstY + r))
            << "untiled pixel " << i << "," << r;
      }
    }
    // The untiled buffer has just been checked pixel by pixel, so equality carries that result
    // over to the tiled read. It also compares the margins and row padding.
    ASSERT_EQ(tiled.buffer, untiled.buffer);
  }
}

// The sequence of callback calls as (mode, column, row) triples.
std::vector<std::vector<int>> callTriples(const TileHost &host) {
  // Leaves out the tile pointers, which the tests cannot know beforehand; those that need them
  // look at host.calls() directly.
  std::vector<std::vector<int>> triples;
  for (const TileHost::Call &call : host.calls()) {
    triples.push_back({call.mode, call.xIndex, call.yIndex});
  }
  return triples;
}

constexpr int kGet = VEK_GET_TILE_TO_READ;
constexpr int kRelease = VEK_RELEASE_TILE;

// The 40 x 20 picture in 8 x 8 tiles gives 5 columns and 3 rows of tiles, with only 4 picture rows
// in the last. The buffer of read() is as large as the picture, so any rectangle inside it fits.
class AccessTiledRead : public testing::Test {
 protected:
  AccessTiledRead() : picture_(gridImage(40, 20)), host_(*picture_, 8, 8) {}
  int read(int x0, int y0, int x1, int y1) {
    return readInto(host_.image(), *picture_, x0, y0, x1, y1, 0, 0, 40, 20)
        .status;
  }
  // Must stay declared before host_, because members are initialized in this order and host_ is
  // built from the picture.
  OwnedImage picture_;
  TileHost host_;
};

TEST_F(AccessTiledRead, OneTileMakesOneGetAndOneRelease) {
  EXPECT_EQ(read(9, 10, 14, 15), 0);
  const std::vector<std::vector<int>> expected = {{kGet, 1, 1},
                                                  {kRelease, 1, 1}};
  EXPECT_EQ(callTriples(host_), expected);
  EXPECT_TRUE(host_.protocolErrors().empty());
}

// Columns 3 to 20 touch tile columns 0 to 2, and rows 2 to 12 touch tile rows 0 and 1. The tiles
// of one row are held together and given back last first before the next row is asked for.
TEST_F(AccessTiledRead, ThreeByTwoTilesAreReleasedRowByRowInReverse) {
  EXPECT_EQ(read(3, 2, 20, 12), 0);
  const std::vector<std::vector<int>> expected = {
      {kGet, 0, 0},     {kGet, 1, 0},     {kGet, 2, 0},     {kRelease, 2, 0},
      {kRelease, 1, 0}, {kRelease, 0, 0}, {kGet, 0, 1},     {kGet, 1, 1},
      {kGet, 2, 1},     {kRelease, 2, 1}, {kRelease, 1, 1}, {kRelease, 0, 1}};
  EXPECT_EQ(callTriples(host_), expected);
  EXPECT_TRUE(host_.protocolErrors().empty());
}

TEST_F(AccessTiledRead, MirroredRunGetsTilesRightToLeft) {
  EXPECT_EQ(read(19, 0, 0, 0), 0);
  const std::vector<std::vector<int>> expected = {
      {kGet, 2, 0},     {kGet, 1, 0},     {kGet, 0, 0},
      {kRelease, 0, 0}, {kRelease, 1, 0}, {kRelease, 2, 0}};
  // Stops the test on a mismatch, since the loop below indexes six calls.
  ASSERT_EQ(callTriples(host_), expected);
  // Each release sees the pointer that its tile's get handed out.
  const std::vector<TileHost::Call> &calls = host_.calls();
  // Call i is a get and call 5 - i the release of the same tile. Each get overwrites the one
  // shared tileData field, so the reader has to keep the pointers and put the right one back
  // before each release.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(calls[5 - i].tileData, calls[i].tileData);
  EXPECT_TRUE(host_.protocolErrors().empty());
}

TEST_F(AccessTiledRead, NullTileFailsTheReadAndReleasesTheOthers) {
  host_.failTile(1, 1);
  EXPECT_EQ(read(3, 2, 20, 12), 1);
  // Every tile of the failing row is asked for; only those handed out are
  // released, and nothing is read after the failing row.
  const std::vector<std::vector<int>> expected = {
      {kGet, 0, 0},     {kGet, 1, 0},     {kGet, 2, 0},    {kRelease, 2, 0},
      {kRelease, 1, 0}, {kRelease, 0, 0}, {kGet, 0, 1},    {kGet, 1, 1},
      {kGet, 2, 1},     {kRelease, 2, 1}, {kRelease, 0, 1}};
  EXPECT_EQ(callTriples(host_), expected);
  // Call 7 is the get of tile (1, 1): six calls belong to the first tile row and one to tile (0,
  // 1).
  EXPECT_EQ(host_.calls()[7].tileData, nullptr);
  EXPECT_TRUE(host_.protocolErrors().empty());
}

// The 20 x 10 picture has 3 x 2 tiles, so (2, 1) exists but is not held, while column 3 does not
// exist. Releasing tile 0 with the wrong pointer is reported but still ends its hold, so only tile
// (1, 0) is listed as held, after the other faults.
TEST(TileHost, ReportsEveryProtocolFault) {
  OwnedImage picture = gridImage(20, 10);
  TileHost host(*picture, 8, 8);
  VekImage *image = host.image();
  VekTileInfo *tiles = image->tileInfo;
  tiles->callBack(image, 0, 0, VEK_GET_TILE_TO_READ);
  char *first = tiles->tileData;
  tiles->callBack(image, 1, 0, VEK_GET_TILE_TO_READ);
  tiles->callBack(image, 0, 0, VEK_RELEASE_TILE);  // tileData is tile 1's
  tiles->tileData = first;
  tiles->callBack(image, 2, 1, VEK_RELEASE_TILE);      // never got
  tiles->callBack(image, 3, 0, VEK_GET_TILE_TO_READ);  // no such tile
  EXPECT_EQ(tiles->tileData, nullptr);
  const std::vector<std::string> expected = {
      "tileData at release is not the pointer of tile (0, 0)",
      "release without a get of tile (2, 1)", "get of nonexistent tile (3, 0)",
      "tile (1, 0) still held"};
  EXPECT_EQ(host.protocolErrors(), expected);
}

TEST(TileHost, WrittenTilesGatherBackIntoAnImage) {
  for (const int depth : {VEK_DEPTH_1U, VEK_DEPTH_16S}) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    const int order = depth == VEK_DEPTH_1U ? 0 : 1;
    const int nChannels = depth == VEK_DEPTH_1U ? 1 : 2;
    OwnedImage picture({depth, nChannels, order, 21, 11, 8});
    std::mt19937 random(3);
    fillRandom(picture.get(), random);
    TileHost host(*picture, 16, 8);
    // Starts as a full copy, so bytes that gathering does not write still equal those of the
    // picture.
    OwnedImage gathered = OwnedImage::copyOf(picture.get());
    // Invert the first row of tile (1, 1) through a write get.
    VekImage *image = host.image();
    image->tileInfo->callBack(image, 1, 1, VEK_GET_TILE_TO_WRITE);
    char *tile = image->tileInfo->tileData;
    const int rowBytes = order == 0 ? 1 : 5 * 2;  // 5 pixels inside the image
    // Inverts whole bytes. In the 1-bit tile this also flips 3 bits past the image width, which
    // gathering must not carry over.
    for (int i = 0; i < rowBytes; ++i) tile[i] = static_cast<char>(~tile[i]);
    image->tileInfo->callBack(image, 1, 1, VEK_RELEASE_TILE);
    host.gatherInto(gathered.get());
    EXPECT_TRUE(host.protocolErrors().empty());
    // Only the written bytes differ; in the 1-bit row the bits past the
    // image width keep their value.
    std::vector<unsigned char> expected = picture.bytes();
    // Tile (1, 1) starts at column 16 and row 8, so this is its first row in the first plane; the
    // second plane must stay unchanged.
    unsigned char *row = expected.data() + 8 * picture->widthStep;
    if (order == 0) {
      // Columns 16 to 20 are the top five bits of byte 2, hence the mask 0xF8. In the 16-bit image
      // column 16 starts at byte 32 and the five pixels take 10 bytes.
      row[2] ^= 0xF8;
    } else {
      for (int i = 0; i < rowBytes; ++i) row[32 + i] ^= 0xFF;
    }
    EXPECT_EQ(gathered.bytes(), expected);
  }
}

TEST(TileHostDeathTest, TileUsedAfterReleaseFaults) {
  // This style runs the test binary again for the child process instead of going on from a plain
  // fork, so the setup above the death statement runs there too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  OwnedImage picture = gridImage(20, 10);
  TileHost host(*picture, 8, 8);
  VekImage *image = host.image();
  image->tileInfo->callBack(image, 1, 0, VEK_GET_TILE_TO_READ);
  // Volatile keeps the compiler from dropping the read in the death statement, whose value is not
  // used.
  volatile char *tile = image->tileInfo->tileData;
  // Shows that the tile can be read while held: column 3 of tile (1, 0) is picture column 11 in
  // row 0.
  EXPECT_EQ(tile[3], 11);
  image->tileInfo->callBack(image, 1, 0, VEK_RELEASE_TILE);
  EXPECT_DEATH(static_cast<void>(tile[3]), "");
}

}  // namespace
