// vek yuv2rgb: vekYUV2RGB on a picture whose channels hold Y, U and V.
#include <cmath>
#include <cstring>

#include "command.h"
#include "report.h"

namespace {

// The library's 8-bit conversion as a matrix from (Y, U - 127, V - 127) to
// (R, G, B); its products are shifted right by 15 bits.
constexpr double kScale = 32768.0;
constexpr double kYuvToRgb[3][3] = {
    {1.0, -31 / kScale, 37222 / kScale},
    {1.0, -12974 / kScale, -18949 / kScale},
    {1.0, 66883 / kScale, -53 / kScale},
};
constexpr int kChromaOffset = 127;

struct Matrix3 {
  double m[3][3];
};

// The inverse by cofactors; the conversion's determinant is far from 0.
Matrix3 inverted(const double (&a)[3][3]) {
  Matrix3 cofactors{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3;
      const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cofactors.m[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
    }
  double determinant = 0;
  for (int c = 0; c < 3; ++c) determinant += a[0][c] * cofactors.m[0][c];
  Matrix3 inverse{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      inverse.m[r][c] = cofactors.m[c][r] / determinant;
  return inverse;
}

unsigned char toByte(double value) {
  return (unsigned char)std::lround(std::fmin(255.0, std::fmax(0.0, value)));
}

// Writes label into a 4-character header field, keeping the old one.
struct Relabel {
  Relabel(char (&field)[4], const char *label) : field_(field) {
    std::memcpy(saved_, field, 4);
    std::memset(field, 0, 4);
    std::memcpy(field, label, std::strlen(label));
  }
  ~Relabel() { std::memcpy(field_, saved_, 4); }
  Relabel(const Relabel &) = delete;
  Relabel &operator=(const Relabel &) = delete;

 private:
  char (&field_)[4];
  char saved_[4];
};

Operation prepareYuv2Rgb(const Options &options) {
  const bool bgr = options.has("bgr");
  Operation operation;
  operation.outputShape = [](const Shape &in) {
    return Shape{in.width, in.height, 3};
  };
  operation.chromaSource = true;
  operation.check = [](const Shape &in, SampleType) {
    if (in.channels < 3)
      throw ToolError("yuv2rgb: the picture has " +
                      std::to_string(in.channels) +
                      (in.channels == 1 ? " channel" : " channels") +
                      "; Y, U and V take 3");
  };
  // The conversion takes no regions: pieces are images of their own.
  operation.split = Split::Views;
  operation.run = [bgr](VekImage *src, VekImage *dst, const Piece *) {
    // The input's first three channels are Y, U and V.
    const Relabel model(src->colorModel, "YUV");
    const Relabel sequence(src->channelSeq, "YUV");
    const Relabel order(dst->channelSeq, bgr ? "BGR" : "RGB");
    vekYUV2RGB(src, dst);
  };
  return operation;
}

}  // namespace

Raster yuvFromRgb8u(const Raster &rgb) {
  static const Matrix3 toYuv = inverted(kYuvToRgb);
  Raster yuv;
  shapeRaster(yuv, rgb.width, rgb.height, 3, SampleType::U8);
  for (int y = 0; y < rgb.height; ++y) {
    const unsigned char *in = rgb.row(y);
    unsigned char *out = yuv.row(y);
    for (int x = 0; x < rgb.width; ++x, in += 3, out += 3) {
      double yuvValue[3];
      for (int r = 0; r < 3; ++r)
        yuvValue[r] = toYuv.m[r][0] * in[0] + toYuv.m[r][1] * in[1] +
                      toYuv.m[r][2] * in[2];
      out[0] = toByte(yuvValue[0]);
      out[1] = toByte(yuvValue[1] + kChromaOffset);
      out[2] = toByte(yuvValue[2] + kChromaOffset);
    }
  }
  return yuv;
}

Command yuv2rgbCommand() {
  Command command;
  command.name = "yuv2rgb";
  command.summary =
      "Convert a picture whose first three channels hold Y, U and V into RGB "
      "(vekYUV2RGB); U and V are centred on 127 (8 bits), 32767 (16 bits) or "
      "0 (float), and --depth keeps that centre.";
  command.example = "vek yuv2rgb --planar frame-yuv.ppm frame.png";
  command.options = {
      {"bgr", nullptr, "write the channels in the order B, G, R"},
  };
  command.prepare = prepareYuv2Rgb;
  command.demoArgs = {};
  command.demoInput = yuvFromRgb8u;
  command.demoNote = "of the picture made YUV";
  command.benchArgs = {};
  return command;
}
