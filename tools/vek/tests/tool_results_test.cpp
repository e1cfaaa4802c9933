// The tool's results: the library's on the same pixels, the same through
// tiles in memory and in files (also with a cache smaller than the image),
// and the demo's files.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "draw.h"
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

Raster rasterOf(const VekImage *image, SampleType type = SampleType::U8) {
  Raster raster;
  shapeRaster(raster, image->width, image->height, image->nChannels, type);
  for (int y = 0; y < raster.height; ++y)
    std::memcpy(raster.row(y), image->imageData + y * image->widthStep,
                raster.rowBytes());
  return raster;
}

// args followed by more.
std::vector<std::string> withFiles(std::vector<std::string> args,
                                   const std::vector<std::string> &more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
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
    // A mask of the picture enlarged by 3/2.
    mask91_ = makePicture(91, 64, 1, SampleType::U8, 16);
    for (unsigned char &v : mask91_.data) v = v > 100 ? 255 : 0;
    writeImage(path("mask91.pgm"), mask91_);
  }
  Raster picture_;
  Raster mask_;
  Raster mask91_;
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

// An untiled header of the raster's depth over a copy of its pixels, with
// the colour model and channel sequence given.
class LabelledImage {
 public:
  LabelledImage(const Raster &raster, const char *model, const char *sequence)
      : header_(vekCreateImageHeader(
            raster.channels, 0, vekDepthOf(raster.type), model, sequence,
            VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL, VEK_ALIGN_4BYTES, raster.width,
            raster.height, nullptr, nullptr, nullptr, nullptr)) {
    pixels_.resize(size_t(header_->widthStep) * raster.height);
    header_->imageData = pixels_.data();
    for (int y = 0; y < raster.height; ++y)
      std::memcpy(header_->imageData + y * header_->widthStep, raster.row(y),
                  raster.rowBytes());
  }
  ~LabelledImage() { vekDeallocate(header_, VEK_IMAGE_HEADER); }
  LabelledImage(const LabelledImage &) = delete;
  LabelledImage &operator=(const LabelledImage &) = delete;
  VekImage *get() const { return header_; }

 private:
  VekImage *header_;
  std::vector<char> pixels_;
};

TEST_F(ResultTest, Yuv2RgbIsTheLibrarysConversion) {
  writeImage(path("yuva16.png"), makePicture(61, 43, 4, SampleType::U16, 14));
  writeImage(path("yuv.pfm"), makePicture(61, 43, 3, SampleType::F32, 15));
  struct Case {
    std::vector<std::string> args;  // input and output last
    const char *dstSequence;
  };
  // A planar run gives the bits of the pixel-order conversion; a fourth
  // channel is left out.
  const Case kCases[] = {
      {{"in.png", "out.png"}, "RGB"},
      {{"--bgr", "in.ppm", "out.ppm"}, "BGR"},
      {{"--planar", "in.png", "out.png"}, "RGB"},
      {{"--tile", "16x8", "yuva16.png", "out.png"}, "RGB"},
      {{"--planar", "--bgr", "yuv.pfm", "out.pfm"}, "BGR"},
  };
  for (const Case &c : kCases) {
    std::vector<std::string> args = {"yuv2rgb"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const std::string &arg : args) line += arg + " ";
    SCOPED_TRACE(line);
    const RunResult result = run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Raster input = readImage(path(args[args.size() - 2]));
    const LabelledImage src(input, "YUV", "YUVA");
    Raster rgb;
    shapeRaster(rgb, input.width, input.height, 3, input.type);
    const LabelledImage dst(rgb, "RGB", c.dstSequence);
    vekYUV2RGB(src.get(), dst.get());
    EXPECT_TRUE(sameRaster(readImage(path(args.back())),
                           rasterOf(dst.get(), input.type)));
  }
}

// The demo's YUV picture: the library's conversion gives the test picture
// back, grays exactly and colours within a step or two.
TEST_F(ResultTest, YuvPictureConvertsBackToThePicture) {
  Raster picture = testPicture(384, 256);
  for (int x = 0; x < 256; ++x)  // every gray along the top row
    std::memset(picture.row(0) + 3 * x, x, 3);
  const Raster yuv = yuvFromRgb8u(picture);
  for (int x = 0; x < 256; ++x) {
    const unsigned char *gray = yuv.row(0) + 3 * x;
    EXPECT_EQ(gray[0], x);
    EXPECT_EQ(gray[1], 127);
    EXPECT_EQ(gray[2], 127);
  }
  const LabelledImage src(yuv, "YUV", "YUV");
  const LabelledImage dst(picture, "RGB", "RGB");
  vekYUV2RGB(src.get(), dst.get());
  const Raster back = rasterOf(dst.get());
  EXPECT_EQ(std::memcmp(back.row(0), picture.row(0), 3 * 256), 0);
  // Saturated colours need U or V beyond 0..255 and come back duller: only
  // pixels whose samples are inside the range are compared, and they must be
  // most of the picture.
  int worst = 0, clipped = 0;
  for (size_t i = 0; i < back.data.size(); i += 3) {
    const unsigned char *sample = &yuv.data[i];
    if (*std::min_element(sample, sample + 3) == 0 ||
        *std::max_element(sample, sample + 3) == 255) {
      ++clipped;
      continue;
    }
    for (size_t c = i; c < i + 3; ++c)
      worst = std::max(worst, std::abs(back.data[c] - picture.data[c]));
  }
  EXPECT_LE(worst, 2);
  EXPECT_LT(clipped, picture.width * picture.height / 8);
}

// A YUV picture comes out as the same colours at every working depth, in
// memory and through tiles: U and V keep their centre when the depth changes.
TEST_F(ResultTest, YuvPictureIsTheSameAtEveryDepth) {
  writeImage(path("yuv.png"), yuvFromRgb8u(testPicture(96, 64)));
  ASSERT_EQ(run({"yuv2rgb", "yuv.png", "rgb.png"}).exitCode, 0);
  const Raster plain = readImage(path("rgb.png"));
  for (const std::vector<std::string> &options :
       std::vector<std::vector<std::string>>{
           {"--depth", "16u"},
           {"--depth", "32f"},
           {"--depth", "32f", "--planar"},
           {"--depth", "16u", "--tile=16x16"},
           {"--depth", "32f", "--tile=16x16", "--planar"}}) {
    std::string line;
    for (const std::string &arg : options) line += arg + " ";
    SCOPED_TRACE(line);
    ASSERT_EQ(
        run(withFiles(withFiles({"yuv2rgb"}, options), {"yuv.png", "deep.png"}))
            .exitCode,
        0);
    const Raster deep = readImage(path("deep.png"));
    ASSERT_EQ(deep.data.size(), plain.data.size());
    int worst = 0;
    for (size_t i = 0; i < deep.data.size(); ++i)
      worst = std::max(worst, std::abs(deep.data[i] - plain.data[i]));
    EXPECT_LE(worst, 2);
  }
}

struct DecimateBlurCall {
  int xDst, xSrc, yDst, ySrc;
  int interpolate;
  int boxWidth, boxHeight;
};

// The library's result on the input, into a destination as large as the
// input whose bytes were all fill.
Raster libraryDecimateBlur(const Raster &input, const DecimateBlurCall &c,
                           unsigned char fill) {
  const char *model = input.channels == 1 ? "GRAY" : "RGB";
  const char *sequence = input.channels == 1   ? "G"
                         : input.channels == 3 ? "RGB"
                                               : "RGBA";
  Raster out;
  shapeRaster(out, input.width, input.height, input.channels, input.type);
  std::fill(out.data.begin(), out.data.end(), fill);
  const LabelledImage src(input, model, sequence);
  const LabelledImage dst(out, model, sequence);
  vekDecimateBlur(src.get(), dst.get(), c.xDst, c.xSrc, c.yDst, c.ySrc,
                  c.interpolate, c.boxWidth, c.boxHeight);
  return rasterOf(dst.get(), input.type);
}

// Pixels of the two destinations that hold the same bytes were written by
// the library (an unwritten one keeps 0 in one and 0xFF in the other): they
// must be the top-left rectangle of the result's size and hold the result.
::testing::AssertionResult writtenAs(const Raster &zeros, const Raster &ones,
                                     const Raster &result) {
  const size_t pixelBytes = sampleBytes(zeros.type) * zeros.channels;
  for (int y = 0; y < zeros.height; ++y)
    for (int x = 0; x < zeros.width; ++x) {
      const size_t at = x * pixelBytes;
      const bool written =
          std::memcmp(zeros.row(y) + at, ones.row(y) + at, pixelBytes) == 0;
      const bool inResult = x < result.width && y < result.height;
      if (written != inResult)
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y
               << (written ? " written outside " : " not written inside ")
               << "the " << result.width << " x " << result.height << " result";
      if (inResult &&
          std::memcmp(zeros.row(y) + at, result.row(y) + at, pixelBytes) != 0)
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " differs from the library's";
    }
  return ::testing::AssertionSuccess();
}

TEST_F(ResultTest, DecimateBlurIsTheLibrarysDecimateBlur) {
  writeImage(path("in16.png"), makePicture(61, 43, 4, SampleType::U16, 16));
  writeImage(path("in.pfm"), makePicture(61, 43, 3, SampleType::F32, 17));
  writeImage(path("gray.pgm"), makePicture(61, 43, 1, SampleType::U8, 18));
  struct Case {
    std::vector<std::string> args;  // input and output last
    DecimateBlurCall call;
  };
  // A planar run gives the bits of the pixel-order call.
  const Case kCases[] = {
      {{"--factor", "1/2", "in.png", "out.png"},
       {1, 2, 1, 2, VEK_INTER_NN, 0, 0}},
      {{"--factor", "1/3,1/2", "--inter", "linear", "--box", "5x3", "in.ppm",
        "out.ppm"},
       {1, 3, 1, 2, VEK_INTER_LINEAR, 5, 3}},
      {{"--factor", "2/5", "--inter", "cubic", "--box", "4x4", "in16.png",
        "out.png"},
       {2, 5, 2, 5, VEK_INTER_CUBIC, 4, 4}},
      {{"--factor", "3/4,2/3", "--inter", "linear", "--planar", "in.pfm",
        "out.pfm"},
       {3, 4, 2, 3, VEK_INTER_LINEAR, 0, 0}},
      {{"--factor", "1/4,1/3", "--inter", "cubic", "--box", "1x7", "--planar",
        "gray.pgm", "out.pgm"},
       {1, 4, 1, 3, VEK_INTER_CUBIC, 1, 7}},
      {{"--factor", "5/9", "--inter", "linear", "--box", "40x30", "in.png",
        "out.png"},
       {5, 9, 5, 9, VEK_INTER_LINEAR, 40, 30}},  // boxes cut to half
  };
  for (const Case &c : kCases) {
    std::vector<std::string> args = {"decimate-blur"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const std::string &arg : args) line += arg + " ";
    SCOPED_TRACE(line);
    const RunResult result = run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Raster input = readImage(path(args[args.size() - 2]));
    EXPECT_TRUE(writtenAs(libraryDecimateBlur(input, c.call, 0),
                          libraryDecimateBlur(input, c.call, 0xFF),
                          readImage(path(args.back()))));
  }
  // At 1/1 the picture comes back unchanged.
  ASSERT_EQ(run({"decimate-blur", "--factor", "1", "--inter", "cubic", "in.png",
                 "same.png"})
                .exitCode,
            0);
  EXPECT_TRUE(sameRaster(readImage(path("same.png")), picture_));
  // Shrunk to a single column the library writes nothing: one black pixel.
  ASSERT_EQ(
      run({"decimate-blur", "--factor", "1/64", "in.png", "one.png"}).exitCode,
      0);
  const Raster one = readImage(path("one.png"));
  EXPECT_EQ(one.width, 1);
  EXPECT_EQ(one.height, 1);
  EXPECT_EQ(one.data, std::vector<unsigned char>(3, 0));
  const DecimateBlurCall shrinkToOne = {1, 64, 1, 64, VEK_INTER_NN, 0, 0};
  EXPECT_EQ(libraryDecimateBlur(picture_, shrinkToOne, 0xFF).data,
            std::vector<unsigned char>(picture_.data.size(), 0xFF));
}

// The numbers as the tool takes them, each written to round-trip exactly.
std::string numberList(const std::vector<double> &numbers) {
  std::string text;
  char number[32];
  for (double value : numbers) {
    std::snprintf(number, sizeof number, "%.17g", value);
    if (!text.empty()) text += ',';
    text += number;
  }
  return text;
}

TEST_F(ResultTest, WarpIsTheLibrarysWarp) {
  struct Case {
    bool isMatrix;
    std::vector<double> numbers;  // the matrix row by row, or the vertices
    int warpFlag;
    int interpolate;
    int width, height;  // of the output
  };
  const std::vector<double> kMatrix = {0.91,  -0.23,  9.37,   0.19, 0.88,
                                       -4.61, 2.1e-3, 1.3e-3, 1.02};
  const Case kCases[] = {
      {true, kMatrix, 0, VEK_INTER_LINEAR | VEK_EDGE_SMOOTH, 61, 43},
      {true, kMatrix, 1, VEK_INTER_CUBIC, 61, 43},
      {false,
       {55.3, 3.7, 4.2, 1.9, 6.6, 38.4, 58.7, 41.1},
       0,
       VEK_INTER_CUBIC | VEK_EDGE_SMOOTH,
       70,
       50},
      {false,
       {3.6, 2.3, 57.4, 6.7, 52.2, 40.6, 1.8, 36.4},
       1,
       VEK_INTER_NN,
       40,
       30},
  };
  const char *kInterNames[] = {"nn", "linear", "cubic"};
  for (const Case &c : kCases) {
    std::vector<std::string> args = {
        "warp",
        c.isMatrix ? "--matrix" : "--quad",
        numberList(c.numbers),
        "--direction",
        c.warpFlag == 0 ? "forward" : "inverse",
        "--inter",
        kInterNames[c.interpolate & ~VEK_EDGE_SMOOTH],
        "--size",
        std::to_string(c.width) + "x" + std::to_string(c.height)};
    if (c.interpolate & VEK_EDGE_SMOOTH) args.push_back("--smooth");
    args.push_back("in.png");
    args.push_back("out.png");
    std::string line;
    for (const std::string &arg : args) line += arg + " ";
    SCOPED_TRACE(line);
    const RunResult result = run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    VekImage *src = libraryImage(picture_);
    Raster blank;
    shapeRaster(blank, c.width, c.height, 3, SampleType::U8);
    VekImage *dst = libraryImage(blank);
    double matrix[3][3], quad[4][2];
    if (c.isMatrix) {
      std::memcpy(matrix, c.numbers.data(), sizeof matrix);
      vekWarpPerspective(src, dst, matrix, c.warpFlag, c.interpolate);
    } else {
      std::memcpy(quad, c.numbers.data(), sizeof quad);
      vekWarpPerspectiveQ(src, dst, quad, c.warpFlag, c.interpolate);
    }
    const Raster expected = rasterOf(dst);
    EXPECT_TRUE(sameRaster(readImage(path("out.png")), expected));
    // Not a blank: the warp wrote a good part of the output.
    EXPECT_GT(std::count_if(expected.data.begin(), expected.data.end(),
                            [](unsigned char v) { return v != 0; }),
              expected.data.size() / 3);
    vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
    vekDeallocate(dst, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  }
}

// A 1-bit header set where the raster's first channel is not 0.
class BitImage {
 public:
  explicit BitImage(const Raster &raster)
      : header_(vekCreateImageHeader(
            1, 0, VEK_DEPTH_1U, "GRAY", "G", VEK_DATA_ORDER_PIXEL,
            VEK_ORIGIN_TL, VEK_ALIGN_4BYTES, raster.width, raster.height,
            nullptr, nullptr, nullptr, nullptr)) {
    vekAllocateImage(header_, 1, 0);
    for (int y = 0; y < raster.height; ++y)
      for (int x = 0; x < raster.width; ++x)
        if (raster.row(y)[x * raster.channels] != 0)
          header_->imageData[y * header_->widthStep + x / 8] |=
              char(0x80 >> (x % 8));
  }
  ~BitImage() { vekDeallocate(header_, VEK_IMAGE_HEADER | VEK_IMAGE_DATA); }
  BitImage(const BitImage &) = delete;
  BitImage &operator=(const BitImage &) = delete;
  VekImage *get() const { return header_; }

 private:
  VekImage *header_;
};

// The library call that a run of decimate or resize stands for, with the
// result's size worked out by hand from the 61 x 43 pictures.
struct ScaleCall {
  int xDst, xSrc, yDst, ySrc, interpolation;
  int width, height;
};

struct ScaleCase {
  std::vector<std::string> args;  // input and output last
  ScaleCall call;
  std::vector<int> roi = {};  // x, y, w, h of the source region, if any
  bool srcMask = false;       // mask.pgm on the source (with the region)
  bool dstMask = false;       // mask91.pgm on the result
};

const ScaleCase kScaleCases[] = {
    {{"decimate", "--factor", "1/2", "in.png", "out.png"},
     {1, 2, 1, 2, VEK_INTER_SUPER, 30, 21}},
    {{"decimate", "--factor", "2/3,1/2", "--inter", "cubic", "in16.png",
      "out.png"},
     {2, 3, 1, 2, VEK_INTER_CUBIC, 40, 21}},
    {{"decimate", "--size", "20x15", "--inter", "linear", "--planar", "in.pfm",
      "out.pfm"},
     {20, 61, 15, 43, VEK_INTER_LINEAR, 20, 15}},
    {{"decimate", "--roi", "5,3,40,30", "--factor", "1/3", "--inter", "nn",
      "in.png", "out.png"},
     {1, 3, 1, 3, VEK_INTER_NN, 13, 10},
     {5, 3, 40, 30}},
    // The region is cut to the image: 11 x 13 pixels.
    {{"decimate", "--roi", "50,30,40,40", "--factor", "1/2", "in.png",
      "out.png"},
     {1, 2, 1, 2, VEK_INTER_SUPER, 5, 6},
     {50, 30, 11, 13}},
    {{"resize", "--factor", "3/2,2", "--inter", "cubic", "in.png", "out.png"},
     {3, 2, 2, 1, VEK_INTER_CUBIC, 91, 86}},
    {{"resize", "--factor", "1/2", "in16.png", "out.png"},
     {1, 2, 1, 2, VEK_INTER_LINEAR, 30, 21}},
    {{"resize", "--size", "100x50", "--inter", "nn", "--roi", "5,3,40,30",
      "in.pfm", "out.pfm"},
     {100, 40, 50, 30, VEK_INTER_NN, 100, 50},
     {5, 3, 40, 30}},
    {{"resize", "--factor", "2/3", "--inter", "super", "in.png", "out.png"},
     {2, 3, 2, 3, VEK_INTER_SUPER, 40, 28}},
    {{"resize", "--factor", "3/2", "--mask", "mask.pgm", "--dst-mask",
      "mask91.pgm", "in.png", "out.png"},
     {3, 2, 3, 2, VEK_INTER_LINEAR, 91, 64},
     {},
     true,
     true},
    {{"resize", "--factor", "2", "--inter", "nn", "--roi", "10,10,30,20",
      "--mask", "mask.pgm", "--depth", "16u", "in.png", "out.png"},
     {2, 1, 2, 1, VEK_INTER_NN, 60, 40},
     {10, 10, 30, 20},
     true},
};

TEST_F(ResultTest, ScalingIsTheLibrarysScaling) {
  writeImage(path("in16.png"), makePicture(61, 43, 3, SampleType::U16, 17));
  writeImage(path("in.pfm"), makePicture(61, 43, 3, SampleType::F32, 18));
  for (const ScaleCase &c : kScaleCases) {
    std::string line;
    for (const std::string &arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const RunResult result = run(c.args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Raster input = readImage(path(c.args[c.args.size() - 2]));
    // --depth 16u turns 8-bit samples into 16-bit ones times 257.
    if (std::find(c.args.begin(), c.args.end(), "16u") != c.args.end())
      input = convertRaster(input, SampleType::U16);
    const LabelledImage src(input, "RGB", "RGB");
    Raster expected;
    const ScaleCall &call = c.call;
    shapeRaster(expected, call.width, call.height, 3, input.type);
    const LabelledImage dst(expected, "RGB", "RGB");
    VekROI roi, maskRoi;
    if (!c.roi.empty()) {
      vekSetROI(&roi, 0, c.roi[0], c.roi[1], c.roi[2], c.roi[3]);
      src.get()->roi = &roi;
    }
    const BitImage srcMask(mask_);
    const BitImage dstMask(mask91_);
    if (c.srcMask) {
      src.get()->maskImage = srcMask.get();
      if (!c.roi.empty()) {
        maskRoi = roi;
        srcMask.get()->roi = &maskRoi;
      }
    }
    if (c.dstMask) dst.get()->maskImage = dstMask.get();
    if (c.args[0] == "decimate")
      vekDecimate(src.get(), dst.get(), call.xDst, call.xSrc, call.yDst,
                  call.ySrc, call.interpolation);
    else
      vekResize(src.get(), dst.get(), call.xDst, call.xSrc, call.yDst,
                call.ySrc, call.interpolation);
    srcMask.get()->roi = nullptr;
    const Raster output = readImage(path(c.args.back()));
    const Raster library = rasterOf(dst.get(), input.type);
    EXPECT_TRUE(sameRaster(
        output.type == input.type ? output : convertRaster(output, input.type),
        library));
    if (c.dstMask) {
      // Nothing is written where the destination's mask is 0.
      const size_t pixelBytes = output.pixelBytes();
      for (size_t i = 0; i < mask91_.data.size(); ++i) {
        if (mask91_.data[i] != 0) continue;
        for (size_t b = 0; b < pixelBytes; ++b) {
          ASSERT_EQ(output.data[i * pixelBytes + b], 0) << "pixel " << i;
        }
      }
    }
  }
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
    {"yuv2rgb"},
    {"yuv2rgb", "--planar", "--bgr"},
    {"yuv2rgb", "--depth", "16u"},
    {"yuv2rgb", "--depth", "32f", "--planar"},
    // Positions kept off exact quadrangle edges and half-way points, where a
    // tile's own coefficients may round to the other side.
    {"warp", "--matrix", "0.91,-0.23,9.37,0.19,0.88,-4.61,2.1e-3,1.3e-3,1.02",
     "--smooth"},
    {"warp", "--quad", "3.6,2.3,57.4,6.7,52.2,40.6,1.8,36.4", "--direction",
     "inverse", "--inter", "cubic", "--planar"},
    {"warp", "--quad", "55.3,3.7,4.2,1.9,6.6,38.4,58.7,41.1", "--inter", "nn",
     "--smooth", "--depth", "16u"},
    {"warp", "--matrix", "1.1,0.3,-2.6,-0.2,1.2,3.7,-1.1e-3,2.1e-3,1",
     "--inter", "cubic", "--smooth", "--depth", "32f", "--size", "50x60"},
    {"warp", "--matrix", "0.91,-0.23,9.37,0.19,0.88,-4.61,2.1e-3,1.3e-3,1.02",
     "--direction", "inverse", "--depth", "16u", "--planar", "--size", "70x40"},
};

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

// Scaling through tiles, each case with its files (PNG tiles come from
// memory, PNM tiles from the files themselves).
struct TiledCase {
  std::vector<std::string> args;
  const char *in;
  const char *out;
};

const TiledCase kScalingTiled[] = {
    {{"decimate", "--factor", "1/2"}, "in.png", "out.png"},
    {{"decimate", "--factor", "2/3,1/2", "--inter", "linear", "--depth", "32f"},
     "in.ppm",
     "out.pfm"},
    {{"decimate", "--roi", "5,3,40,30", "--factor", "3/5", "--inter", "cubic",
      "--depth", "16u"},
     "in.ppm",
     "out.ppm"},
    // Odd target sizes: no nearest position lands on a pixel edge, where a
    // float position relative to a tile may round to the other pixel.
    {{"decimate", "--size", "21x15", "--inter", "nn", "--planar"},
     "in.png",
     "out.ppm"},
    {{"decimate", "--roi", "5,3,40,30", "--factor", "2/3", "--depth", "32f"},
     "in.png",
     "out.pfm"},
    {{"resize", "--factor", "3/2,2", "--inter", "cubic"}, "in.ppm", "out.ppm"},
    {{"resize", "--factor", "1/2", "--inter", "nn", "--planar"},
     "in.png",
     "out.png"},
    // A tiled source brings its mask to each piece's size by the piece's own
    // factor: only nearest by a whole factor keeps the untiled mask.
    {{"resize", "--factor", "2", "--inter", "nn", "--depth", "16u", "--mask",
      "mask.pgm"},
     "in.ppm",
     "out.ppm"},
    {{"resize", "--factor", "3/2", "--dst-mask", "mask91.pgm"},
     "in.png",
     "out.ppm"},
    {{"resize", "--factor", "2/3", "--inter", "super", "--depth", "32f"},
     "in.ppm",
     "out.pfm"},
    {{"resize", "--roi", "5,3,40,30", "--size", "50x70", "--inter", "cubic",
      "--depth", "32f", "--planar"},
     "in.png",
     "out.pfm"},
};

TEST_F(ResultTest, ScalingTiledEqualsUntiled) {
  for (const TiledCase &c : kScalingTiled) {
    std::string line;
    for (const std::string &arg : c.args) line += arg + " ";
    SCOPED_TRACE(line + c.in + " " + c.out);
    ASSERT_EQ(run(withFiles(c.args, {c.in, c.out})).exitCode, 0);
    const Raster untiled = readImage(path(c.out));
    for (const char *tile : {"8x8", "16x24", "64x64"}) {
      SCOPED_TRACE(tile);
      const RunResult tiled =
          run(withFiles(c.args, {"--tile", tile, c.in, c.out}));
      ASSERT_EQ(tiled.exitCode, 0) << tiled.err;
      // Positions relative to a tile are floats: float samples may differ
      // from the untiled ones in their last bits.
      EXPECT_TRUE(nearRaster(readImage(path(c.out)), untiled, 1e-4f));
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

// Untiled, pixels beyond the edge count as 0; tiled, they are the constant 0
// of the default border: the two agree everywhere.
TEST_F(ResultTest, DecimateBlurTiledEqualsUntiled) {
  const std::vector<std::vector<std::string>> kOptions = {
      {"decimate-blur", "--factor", "1/2"},
      {"decimate-blur", "--factor", "1/3,2/5", "--inter", "linear", "--box",
       "5x7", "--planar"},
      {"decimate-blur", "--factor", "2/3", "--inter", "cubic", "--depth",
       "16u"},
      {"decimate-blur", "--factor", "1/2,3/4", "--inter", "linear", "--box",
       "3x2", "--depth", "32f"},
  };
  struct Files {
    const char *in;
    const char *out;
  };
  // Tiles from memory and from the files themselves.
  const Files kFiles[] = {{"in.png", "out.png"}, {"in.ppm", "out.pfm"}};
  for (const auto &options : kOptions)
    for (const Files &files : kFiles) {
      std::string line;
      for (const std::string &arg : options) line += arg + " ";
      SCOPED_TRACE(line + files.in + " " + files.out);
      ASSERT_EQ(run(withFiles(options, {files.in, files.out})).exitCode, 0);
      const Raster untiled = readImage(path(files.out));
      for (const char *tile : {"8x8", "16x24"}) {
        SCOPED_TRACE(tile);
        const RunResult tiled =
            run(withFiles(options, {"--tile", tile, files.in, files.out}));
        ASSERT_EQ(tiled.exitCode, 0) << tiled.err;
        // Float sums of a tile's boxes may differ in the last bits.
        EXPECT_TRUE(nearRaster(readImage(path(files.out)), untiled, 1e-5f));
      }
    }
}

// The destination columns (rows) whose boxes, widened by the cubic's reach
// and a pixel for rounding, lie inside the source: destination column i
// lies on source column i (W - 1) / (W f - 1) for the factor f.
std::vector<bool> insideAlong(int source, int result, double factor, int box) {
  const double step = (source - 1) / (source * factor - 1);
  std::vector<bool> inside(result);
  for (int i = 0; i < result; ++i)
    inside[i] = i * step - box / 2 - 3 >= 0 &&
                i * step - box / 2 + box + 3 <= source - 1;
  return inside;
}

// With replicated borders a tiled run takes the pixels beyond the edge from
// the picture, while an untiled one counts them as 0: the two must agree
// where no box reaches beyond the edge, and nowhere else need they.
TEST_F(ResultTest, DecimateBlurTiledAgreesInsideTheEdges) {
  struct Case {
    std::vector<std::string> options;
    double xFactor, yFactor;
    int boxWidth, boxHeight;
  };
  const Case kCases[] = {
      {{"--factor", "1/2"}, 0.5, 0.5, 2, 2},
      {{"--factor", "1/3,2/5", "--inter", "linear", "--box", "7x5"},
       1 / 3.0,
       0.4,
       7,
       5},
      {{"--factor", "2/3", "--inter", "cubic", "--box", "5x5", "--depth", "16u",
        "--planar"},
       2 / 3.0,
       2 / 3.0,
       5,
       5},
  };
  for (const Case &c : kCases) {
    std::string line;
    for (const std::string &arg : c.options) line += arg + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = {"decimate-blur", "--border",
                                     "all=replicate"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(run(withFiles(args, {"in.ppm", "plain.ppm"})).exitCode, 0);
    ASSERT_EQ(run(withFiles(args, {"--tile", "16x8", "in.ppm", "tiled.ppm"}))
                  .exitCode,
              0);
    const Raster plain = readImage(path("plain.ppm"));
    const Raster tiled = readImage(path("tiled.ppm"));
    ASSERT_EQ(plain.width, tiled.width);
    ASSERT_EQ(plain.height, tiled.height);
    const std::vector<bool> columns =
        insideAlong(picture_.width, plain.width, c.xFactor, c.boxWidth);
    const std::vector<bool> rows =
        insideAlong(picture_.height, plain.height, c.yFactor, c.boxHeight);
    int compared = 0;
    for (int y = 0; y < plain.height; ++y)
      for (int x = 0; x < plain.width; ++x) {
        if (!rows[y] || !columns[x]) continue;
        ++compared;
        ASSERT_EQ(std::memcmp(plain.row(y) + 3 * x, tiled.row(y) + 3 * x, 3), 0)
            << "at " << x << "," << y;
      }
    EXPECT_GT(compared, plain.width * plain.height / 3);
  }
}

// A constant picture: with replicated borders every pixel keeps the
// constant, since --border takes the run through tiles; untiled without it
// the edges the boxes overhang come out darker.
TEST_F(ResultTest, DecimateBlurUntiledEdgesAreDarker) {
  Raster flat;
  shapeRaster(flat, 61, 43, 3, SampleType::U8);
  std::fill(flat.data.begin(), flat.data.end(), 200);
  writeImage(path("flat.ppm"), flat);
  for (const char *inter : {"nn", "linear", "cubic"}) {
    SCOPED_TRACE(inter);
    const std::vector<std::string> args = {
        "decimate-blur", "--factor", "1/3,1/2", "--box",
        "5x5",           "--inter",  inter};
    ASSERT_EQ(run(withFiles(args, {"flat.ppm", "plain.ppm"})).exitCode, 0);
    for (const char *tile : {"--tile=8x8", "--tile=256x256"}) {
      SCOPED_TRACE(tile);
      ASSERT_EQ(run(withFiles(args, {"--border", "all=replicate", tile,
                                     "flat.ppm", "tiled.ppm"}))
                    .exitCode,
                0);
      ASSERT_EQ(run(withFiles(args, {"--border", "all=replicate", "flat.ppm",
                                     "bordered.ppm"}))
                    .exitCode,
                0);
      EXPECT_EQ(readBytes("bordered.ppm"), readBytes("tiled.ppm"));
    }
    const Raster plain = readImage(path("plain.ppm"));
    Raster constant;
    shapeRaster(constant, plain.width, plain.height, 3, SampleType::U8);
    std::fill(constant.data.begin(), constant.data.end(), 200);
    EXPECT_TRUE(sameRaster(readImage(path("bordered.ppm")), constant));
    // Darker along all four edges, the constant in the middle.
    const int w = plain.width, h = plain.height;
    for (const auto &[x, y] : {std::pair{0, h / 2}, std::pair{w - 1, h / 2},
                               std::pair{w / 2, 0}, std::pair{w / 2, h - 1}})
      EXPECT_LT(plain.row(y)[3 * x], 200) << "at " << x << "," << y;
    EXPECT_EQ(plain.row(h / 2)[3 * (w / 2)], 200);
    EXPECT_LE(*std::max_element(plain.data.begin(), plain.data.end()), 200);
  }
}

// Removes a folder of files.
void removeFolder(const std::string &folder) {
  if (DIR *entries = opendir(folder.c_str())) {
    while (const dirent *entry = readdir(entries))
      if (entry->d_type != DT_DIR)
        unlink((folder + "/" + entry->d_name).c_str());
    closedir(entries);
  }
  rmdir(folder.c_str());
}

// The demo's panels are the command's results on the test picture.
TEST_F(ResultTest, DecimateBlurDemoPanelsAreTheCommandsResults) {
  ASSERT_EQ(run({"demo", "sheet"}).exitCode, 0);
  const Command &command = *findCommand("decimate-blur");
  std::vector<std::vector<std::string>> panels = {command.demoArgs};
  panels.insert(panels.end(), command.moreDemoArgs.begin(),
                command.moreDemoArgs.end());
  for (size_t i = 0; i < panels.size(); ++i) {
    const std::string name =
        i == 0 ? "decimate-blur" : "decimate-blur-" + std::to_string(i + 1);
    SCOPED_TRACE(name);
    std::vector<std::string> args = {"decimate-blur"};
    args.insert(args.end(), panels[i].begin(), panels[i].end());
    ASSERT_EQ(
        run(withFiles(args, {"sheet/picture.png", "expected.png"})).exitCode,
        0);
    const Raster panel = readImage(path("sheet/" + name + ".png"));
    EXPECT_TRUE(sameRaster(panel, readImage(path("expected.png"))));
    EXPECT_LT(panel.width, 384);
  }
  removeFolder(path("sheet"));
}

TEST_F(ResultTest, DemoWritesEveryFile) {
  const RunResult result = run({"demo", "sheet"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char *name : {"picture", "copy", "blur", "yuv2rgb", "warp",
                           "warp-2", "warp-3", "warp-4", "demo"}) {
    SCOPED_TRACE(name);
    const Raster picture = readImage(path("sheet/") + name + ".png");
    EXPECT_GT(picture.width, 0);
    EXPECT_NE(result.out.find(std::string("sheet/") + name + ".png"),
              std::string::npos);
  }
  // The sheet holds every panel.
  EXPECT_GT(readImage(path("sheet/demo.png")).width,
            2 * readImage(path("sheet/picture.png")).width);
  // At least eight panels, two to a row (the warp has four).
  EXPECT_GT(readImage(path("sheet/demo.png")).height,
            4 * readImage(path("sheet/picture.png")).height);
  // Panels of several runs each, side by side.
  for (const char *name : {"decimate", "resize-down", "resize-up"}) {
    SCOPED_TRACE(name);
    const Raster panel = readImage(path("sheet/") + name + ".png");
    EXPECT_GT(panel.width, 2 * 128);
    EXPECT_NE(result.out.find(std::string("sheet/") + name + ".png"),
              std::string::npos);
    unlink((path("sheet/") + name + ".png").c_str());
  }
  for (const char *name : {"picture", "copy", "blur", "yuv2rgb", "warp",
                           "warp-2", "warp-3", "warp-4", "demo"})
    unlink((path("sheet/") + name + ".png").c_str());
  rmdir(path("sheet").c_str());
}

}  // namespace

namespace {

// The pixels that text sets on a black canvas.
Raster drawnText(const std::string &text) {
  Raster canvas;
  shapeRaster(canvas, textWidth(text) + 2, kGlyphHeight + 2, 3, SampleType::U8);
  drawText(canvas, 1, 1, text, {255, 255, 255});
  return canvas;
}

// Labels are drawn in the case the options are written in: every letter has
// a glyph of each case, and the two differ.
TEST(DemoLabels, LettersKeepTheirCase) {
  const Raster blank = drawnText(" ");
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    SCOPED_TRACE(letter);
    const char capital = char(letter - 'a' + 'A');
    const Raster lower = drawnText(std::string(1, letter));
    const Raster upper = drawnText(std::string(1, capital));
    EXPECT_FALSE(sameRaster(lower, blank));
    EXPECT_FALSE(sameRaster(lower, upper));
  }
  EXPECT_FALSE(sameRaster(drawnText("--box 9x9"), drawnText("--BOX 9X9")));
}

}  // namespace
