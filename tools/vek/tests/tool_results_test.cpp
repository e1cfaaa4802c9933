// The tool's results: the library's on the same pixels, the same through
// tiles in memory and in files (also with a cache smaller than the image),
// and the demo's files.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagefile.h"
#include "toolrun.h"
#include "vek.h"

namespace {

// An untiled 8-bit header holding the raster's pixels.
VekImage *libraryImage(const Raster &raster) {
  VekImage *image = vekCreateImageHeader(
      raster.channels, 0, VEK_DEPTH_8U, raster.channels == 3 ? "RGB" : "GRAY",
      raster.channels == 3 ? "RGB" : "G", VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL,
      VEK_ALIGN_4BYTES, raster.width, raster.height, nullptr, nullptr, nullptr,
      nullptr);
  vekAllocateImage(image, 1, 0);
  for (int y = 0; y < raster.height; ++y)
    std::memcpy(image->imageData + y * image->widthStep, raster.row(y),
                raster.rowBytes());
  return image;
}

Raster rasterOf(const VekImage *image) {
  Raster raster;
  shapeRaster(raster, image->width, image->height, image->nChannels,
              SampleType::U8);
  for (int y = 0; y < raster.height; ++y)
    std::memcpy(raster.row(y), image->imageData + y * image->widthStep,
                raster.rowBytes());
  return raster;
}

class ResultTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    picture_ = makePicture(61, 43, 3, SampleType::U8, 11);
    writeImage(path("in.png"), picture_);
    writeImage(path("in.ppm"), picture_);
    Raster mask = makePicture(61, 43, 1, SampleType::U8, 12);
    for (unsigned char &v : mask.data) v = v > 128 ? 255 : 0;
    writeImage(path("mask.pgm"), mask);
    mask_ = mask;
  }
  Raster picture_;
  Raster mask_;
};

TEST_F(ResultTest, BlurIsTheLibrarysBlur) {
  ASSERT_EQ(run({"blur", "--box", "5x3", "--anchor", "1,2", "--border",
                 "top=reflect,left=const:77,bottom=wrap,right=replicate",
                 "in.png", "out.png"})
                .exitCode,
            0);
  VekImage *src = libraryImage(picture_);
  VekImage *dst = libraryImage(picture_);
  vekSetBorderMode(src, VEK_BORDER_REFLECT, VEK_SIDE_TOP, 0);
  vekSetBorderMode(src, VEK_BORDER_CONSTANT, VEK_SIDE_LEFT, 77);
  vekSetBorderMode(src, VEK_BORDER_WRAP, VEK_SIDE_BOTTOM, 0);
  vekSetBorderMode(src, VEK_BORDER_REPLICATE, VEK_SIDE_RIGHT, 0);
  vekBlur(src, dst, 5, 3, 1, 2);
  EXPECT_TRUE(sameRaster(readImage(path("out.png")), rasterOf(dst)));
  vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(dst, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}

TEST_F(ResultTest, CopyIsTheLibrarysCopy) {
  ASSERT_EQ(
      run({"copy", "--roi", "7,5,30,20", "--coi", "2", "in.png", "green.png"})
          .exitCode,
      0);
  ASSERT_EQ(
      run({"copy", "--mask", "mask.pgm", "in.png", "masked.png"}).exitCode, 0);
  VekImage *src = libraryImage(picture_);
  VekROI roi;
  vekSetROI(&roi, 2, 7, 5, 30, 20);
  Raster green;
  shapeRaster(green, 30, 20, 1, SampleType::U8);
  VekImage *dst = libraryImage(green);
  src->roi = &roi;
  vekCopy(src, dst);
  src->roi = nullptr;
  EXPECT_TRUE(sameRaster(readImage(path("green.png")), rasterOf(dst)));
  vekDeallocate(dst, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);

  // Under the mask the picture, elsewhere 0.
  Raster expected = picture_;
  for (size_t i = 0; i < mask_.data.size(); ++i)
    if (mask_.data[i] == 0) std::memset(&expected.data[i * 3], 0, 3);
  EXPECT_TRUE(sameRaster(readImage(path("masked.png")), expected));
  vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}

// Options of every operation, each run untiled and through tiles.
const std::vector<std::vector<std::string>> kOperations = {
    {"blur", "--box", "5x3", "--anchor", "1,2", "--border",
     "top=reflect,left=const:9,bottom=wrap,right=replicate"},
    {"blur", "--box", "9x9", "--planar"},
    {"blur", "--box", "4x6", "--depth", "32f", "--border", "all=reflect"},
    {"blur", "--box", "3x3", "--depth", "16u", "--planar"},
    {"copy", "--roi", "5,3,40,30", "--coi", "2"},
    {"copy", "--mask", "mask.pgm"},
};

std::vector<std::string> withFiles(std::vector<std::string> args,
                                   const std::vector<std::string> &more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(ResultTest, TiledEqualsUntiled) {
  struct Files {
    const char *in;
    const char *out;
  };
  // PNG tiles come from memory, PNM tiles from the files themselves.
  const Files kFiles[] = {{"in.png", "out.png"},
                          {"in.ppm", "out.ppm"},
                          {"in.png", "out.ppm"},
                          {"in.ppm", "out.pfm"}};
  for (const auto &operation : kOperations)
    for (const Files &files : kFiles) {
      std::string line;
      for (const std::string &arg : operation) line += arg + " ";
      SCOPED_TRACE(line + files.in + " " + files.out);
      ASSERT_EQ(run(withFiles(operation, {files.in, files.out})).exitCode, 0);
      const Raster untiled = readImage(path(files.out));
      for (const char *tile : {"8x8", "16x24", "64x64"}) {
        SCOPED_TRACE(tile);
        const RunResult tiled =
            run(withFiles(operation, {"--tile", tile, files.in, files.out}));
        ASSERT_EQ(tiled.exitCode, 0) << tiled.err;
        // No progress on stderr when it is not a terminal.
        EXPECT_EQ(tiled.err, "");
        // Float sums restart on each piece of tiles, so float results
        // differ from the untiled ones by the drift of the running sums.
        EXPECT_TRUE(nearRaster(readImage(path(files.out)), untiled, 1e-4f));
      }
    }
}

// A 16-bit picture many times larger than the tile cache, read from and
// written to the files in place.
TEST_F(ResultTest, FileTilesLargerThanTheCache) {
  const Raster wide = makePicture(300, 200, 3, SampleType::U16, 13);
  writeImage(path("wide.ppm"), wide);  // 360000 bytes
  ASSERT_EQ(run({"blur", "--box", "7x5", "wide.ppm", "plain.ppm"}).exitCode, 0);
  ASSERT_EQ(run({"blur", "--box", "7x5", "--tile", "16x16", "--tile-cache",
                 "16k", "wide.ppm", "tiled.ppm"})
                .exitCode,
            0);
  EXPECT_EQ(readBytes("plain.ppm"), readBytes("tiled.ppm"));
}

TEST_F(ResultTest, DemoWritesEveryFile) {
  const RunResult result = run({"demo", "sheet"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char *name : {"picture", "copy", "blur", "demo"}) {
    SCOPED_TRACE(name);
    const Raster picture = readImage(path("sheet/") + name + ".png");
    EXPECT_GT(picture.width, 0);
    EXPECT_NE(result.out.find(std::string("sheet/") + name + ".png"),
              std::string::npos);
  }
  // The sheet holds every panel.
  EXPECT_GT(readImage(path("sheet/demo.png")).width,
            2 * readImage(path("sheet/picture.png")).width);
  for (const char *name : {"picture", "copy", "blur", "demo"})
    unlink((path("sheet/") + name + ".png").c_str());
  rmdir(path("sheet").c_str());
}

}  // namespace
