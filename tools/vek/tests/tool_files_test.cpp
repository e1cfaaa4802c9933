// Picture files through the tool: every format at every depth it holds
// comes back as it went in, JPEG within its loss; files that other programs
// made are read and written back without loss.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "imagefile.h"
#include "toolrun.h"

namespace {

struct RoundTrip {
  const char *extension;
  int channels;
  SampleType type;
};

const RoundTrip kLossless[] = {
    {"png", 1, SampleType::U8},  {"png", 2, SampleType::U8},
    {"png", 3, SampleType::U8},  {"png", 4, SampleType::U8},
    {"png", 1, SampleType::U16}, {"png", 3, SampleType::U16},
    {"png", 4, SampleType::U16}, {"pgm", 1, SampleType::U8},
    {"ppm", 3, SampleType::U8},  {"pgm", 1, SampleType::U16},
    {"ppm", 3, SampleType::U16}, {"pfm", 1, SampleType::F32},
    {"pfm", 3, SampleType::F32},
};

class RoundTripTest : public ToolTest {};

// Written by the tool's writer, copied by the tool, read back: the same
// samples; and the same again when the copy goes through tiles in place.
TEST_F(RoundTripTest, LosslessFormatsAtEveryDepth) {
  for (const RoundTrip &c : kLossless) {
    SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.channels) +
                 " " + sampleTypeName(c.type));
    const Raster picture = makePicture(37, 23, c.channels, c.type, 7);
    const std::string in = std::string("in.") + c.extension;
    const std::string out = std::string("out.") + c.extension;
    writeImage(path(in), picture);
    ASSERT_EQ(run({"copy", in, out}).exitCode, 0);
    EXPECT_TRUE(sameRaster(readImage(path(out)), picture));
    ASSERT_EQ(run({"copy", "--tile", "8x16", in, out}).exitCode, 0);
    EXPECT_TRUE(sameRaster(readImage(path(out)), picture));
  }
}

// 16-bit and float pictures through 8 bits and back: each sample within
// half a step of 8 bits.
TEST_F(RoundTripTest, DepthConversionWithinOneStep) {
  const Raster picture = makePicture(20, 10, 3, SampleType::F32, 3);
  writeImage(path("in.pfm"), picture);
  ASSERT_EQ(run({"copy", "--depth", "8u", "in.pfm", "out.pfm"}).exitCode, 0);
  const Raster back = readImage(path("out.pfm"));
  ASSERT_EQ(back.data.size(), picture.data.size());
  const float *a = reinterpret_cast<const float *>(picture.data.data());
  const float *b = reinterpret_cast<const float *>(back.data.data());
  for (size_t i = 0; i < picture.data.size() / 4; ++i)
    ASSERT_NEAR(a[i], b[i], 0.5f / 255 + 1e-6f) << i;
  // 8 bits through 16 bits and float and back are exact.
  const Raster bytes = makePicture(20, 10, 3, SampleType::U8, 4);
  writeImage(path("in.png"), bytes);
  for (const char *depth : {"16u", "32f"}) {
    ASSERT_EQ(run({"copy", "--depth", depth, "in.png", "out.png"}).exitCode, 0);
    EXPECT_TRUE(sameRaster(readImage(path("out.png")), bytes)) << depth;
  }
}

// JPEG: decoding is repeatable, the loss is small, and the tool copies the
// decoded pixels into PNG exactly.
TEST_F(RoundTripTest, JpegWithinItsLoss) {
  for (int channels : {1, 3}) {
    SCOPED_TRACE(channels);
    const Raster picture =
        makePicture(64, 48, channels, SampleType::U8, 5, true);
    writeImage(path("in.jpg"), picture);
    const Raster decoded = readImage(path("in.jpg"));
    EXPECT_TRUE(sameRaster(readImage(path("in.jpg")), decoded));
    double error = 0;
    for (size_t i = 0; i < picture.data.size(); ++i)
      error += std::abs(int(picture.data[i]) - int(decoded.data[i]));
    EXPECT_LT(error / picture.data.size(), 3.0);
    ASSERT_EQ(run({"copy", "in.jpg", "out.png"}).exitCode, 0);
    EXPECT_TRUE(sameRaster(readImage(path("out.png")), decoded));
    // Encoded again by the tool: the same size, within the loss again.
    ASSERT_EQ(run({"copy", "in.jpg", "out.jpg"}).exitCode, 0);
    const Raster again = readImage(path("out.jpg"));
    ASSERT_EQ(again.data.size(), decoded.data.size());
    error = 0;
    for (size_t i = 0; i < again.data.size(); ++i)
      error += std::abs(int(again.data[i]) - int(decoded.data[i]));
    EXPECT_LT(error / again.data.size(), 3.0);
  }
}

// Picture files that installed packages ship: a few of each kind, at most
// two from one folder.
std::vector<std::string> shippedPictures(const std::string &extension,
                                         size_t limit) {
  std::vector<std::string> found;
  std::function<void(const std::string &, int)> walk =
      [&](const std::string &dir, int depth) {
        DIR *folder = opendir(dir.c_str());
        if (folder == nullptr) return;
        std::vector<std::string> names;
        while (dirent *entry = readdir(folder)) names.push_back(entry->d_name);
        closedir(folder);
        std::sort(names.begin(), names.end());
        int inThisFolder = 0;
        for (const std::string &name : names) {
          if (found.size() >= limit || name[0] == '.') continue;
          const std::string full = dir + "/" + name;
          struct stat info;
          if (lstat(full.c_str(), &info) != 0) continue;
          if (S_ISDIR(info.st_mode) && depth < 6)
            walk(full, depth + 1);
          else if (S_ISREG(info.st_mode) && info.st_size < (1 << 20) &&
                   name.size() > extension.size() &&
                   name.compare(name.size() - extension.size(),
                                extension.size(), extension) == 0 &&
                   inThisFolder < 2) {
            found.push_back(full);
            ++inThisFolder;
          }
        }
      };
  walk("/usr/share", 0);
  return found;
}

TEST_F(RoundTripTest, PicturesOfOtherOrigins) {
  std::vector<std::string> files = shippedPictures(".png", 6);
  const std::vector<std::string> jpegs = shippedPictures(".jpg", 4);
  files.insert(files.end(), jpegs.begin(), jpegs.end());
  if (files.empty()) GTEST_SKIP() << "no PNG or JPEG files under /usr/share";
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    Raster original;
    try {
      original = readImage(file);
    } catch (const std::exception &error) {
      // A kind the reader does not take (CMYK JPEG): the tool says so.
      EXPECT_EQ(run({"copy", file, "out.png"}).exitCode, 1);
      continue;
    }
    ASSERT_EQ(run({"copy", file, "out.png"}).exitCode, 0);
    EXPECT_TRUE(sameRaster(readImage(path("out.png")), original));
    if (original.channels == 1 || original.channels == 3) {
      ASSERT_EQ(run({"copy", file, "out.pnm"}).exitCode, 0);
      EXPECT_TRUE(sameRaster(readImage(path("out.pnm")), original));
    }
  }
}

}  // namespace
