// Command lines and what the tool answers: exit status, message, and no
// output file (nor a temporary one) left behind by a failed run.
#include <string>
#include <vector>

#include "imagefile.h"
#include "toolrun.h"

namespace {

struct CommandCase {
  std::vector<std::string> args;
  int exitCode;
  std::string message;  // expected in stderr ("" for none), or in stdout
                        // when exitCode is 0
};

class CommandLineTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    writeImage(path("in.png"), makePicture(40, 30, 3, SampleType::U8, 1));
    writeImage(path("gray.pgm"), makePicture(40, 30, 1, SampleType::U8, 2));
    writeImage(path("graya.png"), makePicture(40, 30, 2, SampleType::U8, 3));
    writeImage(path("rgba.png"), makePicture(40, 30, 4, SampleType::U16, 4));
    writeImage(path("small.png"), makePicture(8, 6, 1, SampleType::U8, 5));
    // Broken files of the kinds people meet.
    const std::string png = readBytes("in.png");
    writeBytes("half.png", png.substr(0, png.size() / 2));
    writeBytes("lying.ppm", "P6\n100 100\n255\n" + std::string(3000, 'x'));
    writeBytes("empty.pgm", "P5\n0 0\n255\n");
    writeBytes("huge.ppm",
               "P6\n2147483647 2147483647\n255\n" + std::string(64, 'x'));
    writeBytes("toowide.ppm", "P6\n4294967296 1\n255\n" + std::string(64, 'x'));
    writeBytes("text.pgm", "P2\n2 2\n255\n1 2 3 4\n");
    writeBytes("junk.png", "this is not a picture");
    writeBytes("junk.jpg", "\xff\xd8\xff\xe0 cut");
  }
};

const char *const kYuvChannelsRefused =
    "vek: vekYUV2RGB: Bad argument: (src->nChannels < 3 ) || "
    "(dst->nChannels != 3 ) || (src->depth != dst->depth) || "
    "(src->dataOrder != dst->dataOrder) || (src->origin != dst->origin)\n";

const char *const kDegenerateQuad =
    "vek: vekWarpPerspectiveQ: Bad argument: Quadrangle is degenerate to "
    "triangle or length or point\n";
const char *const kConcaveQuad =
    "vek: vekWarpPerspectiveQ: Bad argument: Quadrangle is concave\n";
const char *const kSquare = "2,2,30,2,30,28,2,28";

const CommandCase kCases[] = {
    {{"--version"}, 0, "vek 1.0.0"},
    {{"--help"}, 0, "blur"},
    {{"blur", "--help"}, 0, "Example:"},
    {{"copy", "--help"}, 0, "--mask FILE"},
    {{"demo", "--help"}, 0, "Example:"},
    {{"bench", "--help"}, 0, "--size WxH"},
    {{"yuv2rgb", "--help"}, 0, "--bgr"},
    {{}, 1, "vek: no command (see vek --help)"},
    {{"frobnicate", "in.png", "out.png"},
     1,
     "vek: unknown command 'frobnicate'"},
    // Refused by the library: its message, status 2.
    {{"blur", "--box", "3x3", "--anchor", "5,0", "in.png", "out.png"},
     2,
     "vek: vekBlur: Bad argument: (anchorX>=nCols||anchorY>=nRows)\n"},
    {{"blur", "--box", "3x3", "--anchor", "-1,0", "in.png", "out.png"},
     2,
     "vek: vekBlur: Bad argument: (anchorX<0||anchorY<0)\n"},
    {{"blur", "--box", "0x3", "in.png", "out.png"},
     2,
     "vek: vekBlur: Bad argument: (anchorX>=nCols||anchorY>=nRows)\n"},
    {{"copy", "--coi", "4", "in.png", "out.png"},
     2,
     "vek: vekCopy: Incorrect COI of the image: Incorrect Image\n"},
    {{"copy", "--roi", "-1,0,5,5", "in.png", "out.png"},
     2,
     "vek: vekCopy: Incorrect offset of ROI of the image: Incorrect Image\n"},
    {{"copy", "--roi", "0,0,0,5", "in.png", "out.png"},
     2,
     "vek: vekCopy: Incorrect size of ROI in the image header: Incorrect "
     "Image\n"},
    {{"blur", "--tile", "16x16", "--box", "3x3", "--anchor", "3,3", "in.png",
      "out.ppm"},
     2,
     "vek: vekBlur: Bad argument: (anchorX>=nCols||anchorY>=nRows)\n"},
    // Bad options: status 1 and a message naming the option.
    {{"blur", "--box", "3", "in.png", "out.png"},
     1,
     "vek: --box: expected WxH, got '3'"},
    {{"blur", "--bogus", "in.png", "out.png"},
     1,
     "vek: blur: unknown option '--bogus'"},
    {{"blur", "in.png", "out.png", "--box"},
     1,
     "vek: blur: option '--box' needs a value (WxH)"},
    {{"blur", "--planar=yes", "in.png", "out.png"},
     1,
     "option '--planar' takes no value"},
    {{"blur", "--border", "middle=wrap", "in.png", "out.png"},
     1,
     "vek: --border: expected SIDE=MODE"},
    {{"blur", "--border", "top=swirl", "in.png", "out.png"},
     1,
     "vek: --border: unknown mode 'swirl'"},
    {{"blur", "--depth", "12u", "in.png", "out.png"},
     1,
     "vek: unknown depth '12u'"},
    {{"blur", "--tile", "30x30", "in.png", "out.png"},
     1,
     "vek: --tile: sizes must be positive multiples of 8"},
    {{"copy", "--roi", "1,2,3", "in.png", "out.png"},
     1,
     "vek: --roi: expected x,y,w,h"},
    {{"blur", "in.png"}, 1, "vek: blur: expected INPUT and OUTPUT"},
    {{"blur", "in.png", "out.gif"}, 1, "out.gif: unknown file type"},
    {{"copy", "in.png", "out.jpg", "--depth", "16u"}, 0, ""},
    {{"copy", "--coi", "1", "in.png", "out.jpg"}, 0, ""},
    // Bad files: status 1, a clear message, no crash.
    {{"blur", "missing.png", "out.png"}, 1, "vek: cannot open missing.png"},
    {{"blur", "half.png", "out.png"}, 1, "half.png: not a readable PNG file"},
    {{"blur", "junk.png", "out.png"}, 1, "junk.png: not a readable PNG file"},
    {{"blur", "junk.jpg", "out.png"}, 1, "junk.jpg: not a readable JPEG file"},
    {{"blur", "lying.ppm", "out.ppm"}, 1, "lying.ppm: header says 100 x 100"},
    {{"blur", "--tile", "16x16", "lying.ppm", "out.ppm"},
     1,
     "lying.ppm: header says 100 x 100"},
    {{"blur", "empty.pgm", "out.pgm"},
     1,
     "empty.pgm: image of 0 x 0 pixels holds nothing"},
    {{"blur", "huge.ppm", "out.ppm"}, 1, "huge.ppm: header says"},
    {{"blur", "toowide.ppm", "out.ppm"}, 1, "toowide.ppm: image is too large"},
    {{"blur", "text.pgm", "out.pgm"}, 1, "text.pgm: unsupported kind P2"},
    {{"copy", "--mask", "half.png", "in.png", "out.png"},
     1,
     "half.png: not a readable PNG file"},
    {{"blur", "in.png", "nofolder/out.png"},
     1,
     "vek: cannot create nofolder/out.png"},
    {{"copy", "in.png", "out.pgm"},
     1,
     "vek: out.pgm: PGM holds gray pictures and the result is in colour "
     "(make it gray with --gray, or write PPM)\n"},
    {{"copy", "--coi", "2", "gray.pgm", "out.png"},
     2,
     "vek: vekCopy: Incorrect COI of the image: Incorrect Image\n"},
    // yuv2rgb: the input's first three channels are Y, U and V.
    {{"yuv2rgb", "in.png", "out.png"}, 0, ""},
    {{"yuv2rgb", "--bgr", "--planar", "--depth", "32f", "in.png", "out.ppm"},
     0,
     ""},
    {{"yuv2rgb", "--tile", "16x16", "--depth", "16u", "rgba.png", "out.ppm"},
     0,
     ""},  // a fourth channel is left out
    {{"yuv2rgb", "gray.pgm", "out.png"}, 2, kYuvChannelsRefused},
    {{"yuv2rgb", "graya.png", "out.png"}, 2, kYuvChannelsRefused},
    {{"yuv2rgb", "--tile", "16x16", "--planar", "gray.pgm", "out.ppm"},
     2,
     kYuvChannelsRefused},
    {{"yuv2rgb", "--bgr=yes", "in.png", "out.png"},
     1,
     "vek: yuv2rgb: option '--bgr' takes no value\n"},
    {{"yuv2rgb", "--box", "3x3", "in.png", "out.png"},
     1,
     "vek: yuv2rgb: unknown option '--box'"},
    {{"yuv2rgb", "half.png", "out.png"},
     1,
     "half.png: not a readable PNG file"},
    // decimate-blur: factors as fractions, the box means at the positions
    // the interpolation picks.
    {{"decimate-blur", "--help"}, 0, "--factor N/M[,N/M]"},
    {{"--help"}, 0, "  decimate-blur\n           Shrink by rational factors"},
    {{"decimate-blur", "--factor", "1/2", "in.png", "out.png"}, 0, ""},
    {{"decimate-blur", "--factor", "1", "--box", "0x0", "gray.pgm", "out.pgm"},
     0,
     ""},
    {{"decimate-blur", "--factor", "1/3,1/2", "--inter", "cubic", "--box",
      "5x3", "--planar", "--depth", "16u", "rgba.png", "out.png"},
     0,
     ""},
    {{"decimate-blur", "--factor=2/3", "--inter", "linear", "--tile", "8x8",
      "--border", "all=replicate", "--depth", "32f", "gray.pgm", "out.pgm"},
     0,
     ""},
    // Shrunk to one column: the library writes nothing, the output is 0.
    {{"decimate-blur", "--factor", "1/64", "in.png", "out.png"}, 0, ""},
    {{"decimate-blur", "--factor", "3/2", "in.png", "out.png"},
     2,
     "vek: vekDecimateBlur: Bad argument: (xDst>xSrc||yDst>ySrc)\n"},
    {{"decimate-blur", "--factor", "1/2,5/4", "--planar", "in.png", "out.png"},
     2,
     "vek: vekDecimateBlur: Bad argument: (xDst>xSrc||yDst>ySrc)\n"},
    {{"decimate-blur", "--factor", "1/0", "in.png", "out.png"},
     2,
     "vek: vekDecimateBlur: Bad argument: (xDst>xSrc||yDst>ySrc)\n"},
    {{"decimate-blur", "--factor", "0/3", "in.png", "out.png"},
     2,
     "vek: vekDecimateBlur: Bad argument: ((xDst <= 0)||(yDst<=0))\n"},
    {{"decimate-blur", "--factor", "1/2,-1/2", "--tile", "16x16", "in.png",
      "out.ppm"},
     2,
     "vek: vekDecimateBlur: Bad argument: ((xDst <= 0)||(yDst<=0))\n"},
    {{"decimate-blur", "--factor", "1/2", "--box", "-1x2", "in.png", "out.png"},
     2,
     "vek: vekDecimateBlur: Bad argument: (xMaskSize<0||yMaskSize<0)\n"},
    {{"decimate-blur", "--factor", "1/2", "--box", "2x-3", "--tile", "16x16",
      "--depth", "32f", "in.png", "out.ppm"},
     2,
     "vek: vekDecimateBlur: Bad argument: (xMaskSize<0||yMaskSize<0)\n"},
    {{"decimate-blur", "in.png", "out.png"},
     1,
     "vek: decimate-blur: give --factor (see vek decimate-blur --help)\n"},
    {{"decimate-blur", "in.png", "out.png", "--factor"},
     1,
     "vek: decimate-blur: option '--factor' needs a value (N/M[,N/M])\n"},
    {{"decimate-blur", "--factor", "1:2", "in.png", "out.png"},
     1,
     "vek: --factor: expected N/M (both axes) or N/M,N/M (across, down), got "
     "'1:2'\n"},
    {{"decimate-blur", "--factor", "1/2,1/3,1/4", "in.png", "out.png"},
     1,
     "vek: --factor: expected N/M (both axes) or N/M,N/M (across, down), got "
     "'1/2,1/3,1/4'\n"},
    {{"decimate-blur", "--factor", "/2", "in.png", "out.png"}, 1, "got '/2'\n"},
    {{"decimate-blur", "--factor", "1/2/3", "in.png", "out.png"},
     1,
     "got '1/2/3'\n"},
    {{"decimate-blur", "--factor", "1/2", "--inter", "super", "in.png",
      "out.png"},
     1,
     "vek: --inter: expected nn, linear or cubic, got 'super'\n"},
    {{"decimate-blur", "--factor", "1/2", "--box", "3", "in.png", "out.png"},
     1,
     "vek: --box: expected WxH, got '3'\n"},
    {{"decimate-blur", "--factor", "1/2", "--border", "all=swirl", "in.png",
      "out.png"},
     1,
     "vek: --border: unknown mode 'swirl'"},
    {{"decimate-blur", "--factor", "1/2", "--roi", "0,0,9,9", "in.png",
      "out.png"},
     1,
     "vek: decimate-blur: unknown option '--roi'"},
    // warp: a matrix or a quadrangle, both directions.
    {{"warp", "--help"}, 0, "--quad x0,y0,x1,y1,x2,y2,x3,y3"},
    {{"--help"}, 0, "  warp     Warp by a perspective transform"},
    {{"warp", "--matrix", "0.9,-0.2,6,0.2,0.9,-3,1e-3,5e-4,1", "in.png",
      "out.png"},
     0,
     ""},
    {{"warp", "--quad", "3.5,2.25,36,4,38,27,1,25", "--direction", "inverse",
      "--inter", "cubic", "--planar", "gray.pgm", "out.pgm"},
     0,
     ""},
    // Counter-clockwise vertices mirror the picture.
    {{"warp", "--quad", "30,2,2,2,2,28,30,28", "--inter", "nn", "--smooth",
      "--size", "50x20", "--tile", "16x8", "--depth", "16u", "in.png",
      "out.ppm"},
     0,
     ""},
    {{"warp", "--quad", "0,0,10,0,20,0,5,5", "in.png", "out.png"},
     2,
     kDegenerateQuad},
    {{"warp", "--quad", "0,0,30,0,5,5,0,30", "in.png", "out.png"},
     2,
     kConcaveQuad},
    {{"warp", "--quad", "0,0,30,30,30,0,0,30", "--direction", "inverse",
      "in.png", "out.png"},
     2,
     kConcaveQuad},  // crossed
    {{"warp", "--tile", "16x16", "--quad", "4,4,4,4,4,4,4,4", "in.png",
      "out.ppm"},
     2,
     kDegenerateQuad},
    // Matrices that give no usable quadrangle.
    {{"warp", "--matrix", "nan,0,0,0,1,0,0,0,1", "in.png", "out.png"},
     2,
     kDegenerateQuad},
    {{"warp", "--matrix", "0,0,0,0,0,0,0,0,0", "--direction", "inverse",
      "in.png", "out.png"},
     2,
     kDegenerateQuad},
    {{"warp", "--matrix", "1e200,0,0,0,1e200,0,0,0,1", "in.png", "out.png"},
     2,
     kDegenerateQuad},  // turns too large for a double
    {{"warp", "in.png", "out.png"},
     1,
     "vek: warp: give either --matrix or --quad (see vek warp --help)\n"},
    {{"warp", "--matrix", "1,0,0,0,1,0,0,0,1", "--quad", kSquare, "in.png",
      "out.png"},
     1,
     "vek: warp: give either --matrix or --quad"},
    {{"warp", "--matrix", "1,0,0,0,1", "in.png", "out.png"},
     1,
     "vek: --matrix: expected nine numbers a,b,c,d,e,f,g,h,i (row by row), "
     "got '1,0,0,0,1'\n"},
    {{"warp", "--quad", "2,2,30,2,30,28,2,y", "in.png", "out.png"},
     1,
     "vek: --quad: expected eight numbers x0,y0,x1,y1,x2,y2,x3,y3, got "
     "'2,2,30,2,30,28,2,y'\n"},
    {{"warp", "--quad", kSquare, "--direction", "back", "in.png", "out.png"},
     1,
     "vek: --direction: expected forward or inverse, got 'back'\n"},
    {{"warp", "--quad", kSquare, "--inter", "super", "in.png", "out.png"},
     1,
     "vek: --inter: expected nn, linear or cubic, got 'super'\n"},
    {{"warp", "--quad", kSquare, "--smooth=1", "in.png", "out.png"},
     1,
     "vek: warp: option '--smooth' takes no value\n"},
    {{"warp", "--quad", kSquare, "--size", "5", "in.png", "out.png"},
     1,
     "vek: --size: expected WxH, got '5'\n"},
    {{"warp", "--quad", kSquare, "--size", "0x5", "in.png", "out.png"},
     1,
     "vek: image of 0 x 5 pixels holds nothing\n"},
    {{"warp", "--quad", kSquare, "--size", "8x0", "--tile", "8x8", "in.png",
      "out.ppm"},
     1,
     "vek: output of 8 x 0 pixels holds nothing\n"},
    // decimate: factors of at most 1 or a target size.
    {{"decimate", "--help"}, 0, "--inter nn|linear|cubic|super"},
    {{"decimate", "--factor", "1/2", "in.png", "out.png"}, 0, ""},
    {{"decimate", "--factor", "2/3,1/2", "--inter", "cubic", "--depth", "16u",
      "--planar", "in.png", "out.ppm"},
     0,
     ""},
    {{"decimate", "--size", "7x5", "--inter", "linear", "--tile", "16x16",
      "gray.pgm", "out.pgm"},
     0,
     ""},
    {{"decimate", "--roi", "10,5,30,30", "--factor=1/3", "--depth", "32f",
      "rgba.png", "out.png"},
     0,
     ""},
    {{"decimate", "--factor", "3/2", "in.png", "out.png"},
     2,
     "vek: Decimate: Bad argument: xDst > xSrc\n"},
    {{"decimate", "--factor", "1/2,3/2", "in.png", "out.png"},
     2,
     "vek: Decimate: Bad argument: yDst > ySrc\n"},
    {{"decimate", "--factor", "0/1", "in.png", "out.png"},
     2,
     "vek: Decimate: Bad argument: xDst <= 0\n"},
    {{"decimate", "--factor", "1/2,1/-2", "in.png", "out.png"},
     2,
     "vek: Decimate: Bad argument: ySrc <= 0\n"},
    {{"decimate", "--size", "41x30", "in.png", "out.png"},
     2,
     "vek: Decimate: Bad argument: xDst > xSrc\n"},
    {{"decimate", "--size", "20x0", "--tile", "16x16", "in.png", "out.ppm"},
     2,
     "vek: Decimate: Bad argument: yDst <= 0\n"},
    {{"decimate", "--roi", "-1,0,5,5", "--factor", "1/2", "in.png", "out.png"},
     2,
     "vek: Decimate: Incorrect offset of ROI of the image: Incorrect Image\n"},
    {{"decimate", "in.png", "out.png"},
     1,
     "vek: decimate: give either --factor or --size\n"},
    {{"decimate", "--factor", "1/2", "--size", "3x3", "in.png", "out.png"},
     1,
     "vek: decimate: give either --factor or --size\n"},
    {{"decimate", "--factor", "1/2/3", "in.png", "out.png"},
     1,
     "vek: --factor: expected N/M (both axes) or N/M,N/M (across, down), got "
     "'1/2/3'\n"},
    {{"decimate", "--factor", "half", "in.png", "out.png"},
     1,
     "vek: --factor: expected N/M"},
    {{"decimate", "--size", "20", "in.png", "out.png"},
     1,
     "vek: --size: expected WxH, got '20'\n"},
    {{"decimate", "--factor", "1/2", "--inter", "area", "in.png", "out.png"},
     1,
     "vek: --inter: expected nn, linear, cubic or super, got 'area'\n"},
    {{"decimate", "--factor", "1/100", "in.png", "out.png"},
     1,
     "vek: decimate: the result would be 0 x 0 pixels\n"},
    {{"decimate", "--roi", "40,0,5,5", "--factor", "1/2", "in.png", "out.png"},
     1,
     "vek: --roi: the region starts outside the 40 x 30 image\n"},
    {{"decimate", "--mask", "gray.pgm", "--factor", "1/2", "in.png", "out.png"},
     1,
     "vek: decimate: unknown option '--mask'"},
    // resize: any factors or a target size, masks on either side.
    {{"resize", "--help"}, 0, "--dst-mask FILE"},
    {{"resize", "--factor", "5/2,1/3", "--inter", "nn", "rgba.png", "out.png"},
     0,
     ""},
    {{"resize", "--size", "100x9", "--roi", "4,4,20,20", "--depth", "32f",
      "--tile", "8x8", "in.png", "out.ppm"},
     0,
     ""},
    {{"resize", "--factor", "1", "--mask", "gray.pgm", "--dst-mask", "in.png",
      "--planar", "in.png", "out.png"},
     0,
     ""},
    {{"resize", "--factor", "2/3", "--inter", "super", "--tile", "16x8",
      "graya.png", "out.png"},
     0,
     ""},
    {{"resize", "--factor", "1/1000", "in.png", "out.png"},
     0,
     ""},  // at least one pixel
    {{"resize", "--factor", "0", "in.png", "out.png"},
     2,
     "vek: vekZoom: Bad argument: xDst <= 0 || xSrc <= 0\n"},
    {{"resize", "--factor", "2,1/0", "in.png", "out.png"},
     2,
     "vek: vekZoom: Bad argument: yDst <= 0 || ySrc <= 0\n"},
    {{"resize", "--inter", "super", "--factor", "2", "in.png", "out.png"},
     2,
     "vek: vekResize: Bad argument: (xDst > xSrc || yDst > ySrc)\n"},
    {{"resize", "--inter", "super", "--factor", "1/2,0/1", "in.png", "out.png"},
     2,
     "vek: Decimate: Bad argument: yDst <= 0\n"},
    {{"resize", "--roi", "0,0,0,5", "--factor", "2", "--tile", "8x8", "in.png",
      "out.ppm"},
     2,
     "vek: vekZoom: Incorrect size of ROI in the image header: Incorrect "
     "Image\n"},
    {{"resize", "--inter", "super", "--factor", "1/100", "in.png", "out.png"},
     1,
     "vek: resize: the result would be 0 x 0 pixels\n"},
    {{"resize", "--inter", "super", "--mask", "gray.pgm", "--factor", "1/2",
      "in.png", "out.png"},
     1,
     "vek: resize: --mask and --dst-mask do not apply to super-sampling\n"},
    {{"resize", "--dst-mask", "gray.pgm", "--factor", "1/2", "in.png",
      "out.png"},
     1,
     "vek: --dst-mask: gray.pgm is 40 x 30 pixels, the result 20 x 15\n"},
    {{"resize", "--mask", "small.png", "--factor", "2", "in.png", "out.png"},
     1,
     "vek: --mask: small.png is 8 x 6 pixels, the input 40 x 30\n"},
    {{"resize", "--mask", "half.png", "--factor", "2", "in.png", "out.png"},
     1,
     "half.png: not a readable PNG file"},
    {{"resize", "--factor", "3/2", "--inter", "lanczos", "in.png", "out.png"},
     1,
     "vek: --inter: expected nn, linear, cubic or super, got 'lanczos'"},
};

TEST_F(CommandLineTest, ExitCodesAndMessages) {
  for (const CommandCase &c : kCases) {
    std::string line;
    for (const std::string &arg : c.args) line += arg + " ";
    SCOPED_TRACE("vek " + line);
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.exitCode == 0) {
      EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      // One line, and nothing written.
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
      EXPECT_FALSE(exists("out.png") || exists("out.ppm") || exists("out.pgm"));
    }
    EXPECT_TRUE(leftovers().empty());
    unlink(path("out.png").c_str());
    unlink(path("out.ppm").c_str());
    unlink(path("out.pgm").c_str());
    unlink(path("out.jpg").c_str());
  }
}

}  // namespace
