// Command lines and what the tool answers: exit status, message, and no
// output file (nor a temporary one) left behind by a failed run.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagefile.h"
#include "report.h"
#include "toolrun.h"
#include "vek.h"

namespace {

// Runs the tool on a table of command lines and compares exit status, output text and files left
// in the test folder with what the table expects. The fixture writes sound and broken pictures
// before a test starts, and the expected messages quote their sizes and channel counts, so
// pictures and table have to change together. Entries run one after another in the same folder and
// share output names, which is why the outputs are deleted between runs. Two further tests go
// other ways: one calls the library directly in child processes and matches what they print, the
// other splits the help text of the commands into lines and measures its layout.
struct CommandCase {
  // Everything after the program name, with the command first; an empty list stands for calling
  // the tool with nothing at all. File names are relative to the folder that the fixture fills.
  std::vector<std::string> args;
  // The table uses three values: 0 for success, 1 when the tool itself refuses, and 2 when the
  // library refuses something that passed the tool's own checks.
  int exitCode;
  // Searched for as a substring, so an entry may quote just the part that matters. An entry that
  // ends in a newline also fixes how the message ends, because a failing run may print one line
  // and no more.
  std::string message;  // expected in stderr ("" for none), or in stdout
                        // when exitCode is 0
};

// GoogleTest builds a new fixture for each test, so the pictures are written again before every
// TEST_F here. Within one test they are written once and shared by the runs in it.
class CommandLineTest : public ToolTest {
 protected:
  void SetUp() override {
    // The override replaces the base version, so that one has to be called by name, and before the
    // first file is written.
    ToolTest::SetUp();
    // The main input: 40x30, three channels, 8 bits. Many expectations rest on these numbers:
    // --coi 4 is one channel too many, --roi 40,2,10,10 starts just past the last column (39),
    // const:300 exceeds 255, and writing to PGM is refused because the result is in colour.
    writeImage(path("in.png"), makePicture(40, 30, 3, SampleType::U8, 1));
    // The same 40x30 as in.png, so it can serve as a full-size mask for it. Its single channel
    // makes --coi 2 and yuv2rgb fail.
    writeImage(path("gray.pgm"), makePicture(40, 30, 1, SampleType::U8, 2));
    // Two channels, still one short of the three that yuv2rgb takes; its message has the plural
    // "channels" where gray.pgm gets "1 channel".
    writeImage(path("graya.png"), makePicture(40, 30, 2, SampleType::U8, 3));
    // Four channels at 16 bits, for the runs that must cope with a fourth channel and with samples
    // deeper than 8 bits.
    writeImage(path("rgba.png"), makePicture(40, 30, 4, SampleType::U16, 4));
    // As a mask, 8x6 does not fit the whole 40x30 picture but fits a region of exactly 8x6. The
    // comparison uses the region after clipping: --roi 35,27,8,7 leaves 40-35 = 5 columns and
    // 30-27 = 3 rows, hence "the region is 5x3".
    writeImage(path("small.png"), makePicture(8, 6, 1, SampleType::U8, 5));
    // Broken files of the kinds people meet.
    const std::string png = readBytes("in.png");
    // The first half of a valid file keeps the PNG signature, so reading starts normally and then
    // runs out of data. That is a later failure than the one in junk.png, yet both must give the
    // same kind of message.
    writeBytes("half.png", png.substr(0, png.size() / 2));
    // The header promises 100 x 100 x 3 = 30000 bytes of samples and 3000 follow. The table reads
    // it both whole and with --tile, and expects the same message from both ways of reading.
    writeBytes("lying.ppm", "P6\n100 100\n255\n" + std::string(3000, 'x'));
    // A well-formed header for a picture without pixels; it must be refused as such and not pass
    // as a success with nothing to do.
    writeBytes("empty.pgm", "P5\n0 0\n255\n");
    // Both sides are 2^31-1, the largest signed 32-bit number, so each fits an int while the byte
    // count, about 1.4e19 with three channels, exceeds a signed 64-bit integer. The expected
    // answer is still the plain complaint about the header, with no attempt to hold such a
    // picture.
    writeBytes("huge.ppm",
               "P6\n2147483647 2147483647\n255\n" + std::string(64, 'x'));
    // The width is 2^32, which would become 0 if cut to 32 bits. The expected "too large" shows
    // that the number is judged before any such cut; a width of 0 would call for a different
    // message.
    writeBytes("toowide.ppm", "P6\n4294967296 1\n255\n" + std::string(64, 'x'));
    // P2 is the variant of PGM with samples written as decimal text. The 2x2 picture is complete
    // and correct, so the kind is the sole reason to refuse it.
    writeBytes("text.pgm", "P2\n2 2\n255\n1 2 3 4\n");
    // The name says PNG but the content lacks even the signature, so the file is refused at its
    // very first bytes.
    writeBytes("junk.png", "this is not a picture");
    // Starts with the JPEG start-of-image marker and the head of a first segment, then breaks off.
    // The space before "cut" matters: a hex escape takes in as many hex digits as follow, so
    // without it the "c" would become part of \xe0.
    writeBytes("junk.jpg", "\xff\xd8\xff\xe0 cut");
  }
};

// Shared by the plain run and the one with --tile and --planar, which ties both paths to the same
// wording.
const char *const kYuvGray =
    "vek: yuv2rgb: the picture has 1 channel; Y, U and V take 3\n";

// Two shapes lead here: 0,0,10,0,20,0,5,5 has its first three corners on the line y = 0, and 4,4
// four times puts the corners in one place.
const char *const kDegenerateQuad =
    "vek: --quad: the vertices make no quadrangle (three corners on a line, "
    "two in one place, or one at infinity)\n";
// In 0,0,30,0,5,5,0,30 the third corner (5,5) lies inside the triangle of the other three, so the
// shape is concave. In 0,0,30,30,30,0,0,30 the first and third sides cross at (15,15).
const char *const kConcaveQuad =
    "vek: --quad: the vertices make a concave or crossed quadrangle\n";
// Wording for forward warps, where the matrix is applied to the picture's corners; the inverse
// case in the table speaks of the output's corners. With 1,0,0,0,1,0,0,0,0 the divisor is 0 at
// each corner, which sends them to infinity. A nan in the matrix must end in the same message.
const char *const kDegenerateMatrix =
    "vek: --matrix: it turns the picture's corners into no quadrangle (three "
    "corners on a line, two in one place, or one at infinity)\n";
// Corners (2,2), (30,2), (30,28), (2,28), clockwise as seen on screen. It is convex and lies
// inside the 40x30 picture, so a case that uses it and fails does so because of another option.
const char *const kSquare = "2,2,30,2,30,28,2,28";

// A failing entry should have one thing wrong, or its message depends on the order of the tool's
// checks. Some of the numbers: 50000 x 50000 x 3 bytes is 7.5e9, or 7.0 GiB; the matrix
// -1,0,39,... maps x to 39-x, which swaps columns 0 and 39; with -0.05 in the last row the divisor
// 1-0.05x falls from 1 to -0.95 at x = 39, so the corners land on both sides of infinity. At
// 1/1000 resize keeps at least one pixel, while decimate refuses 1/100 as 0x0.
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
    // Options the tool refuses before the library sees them: status 1 and a
    // message naming the option.
    {{"blur", "--box", "3x3", "--anchor", "5,0", "in.png", "out.png"},
     1,
     "vek: --anchor 5,0 lies outside the 3x3 box (columns and rows count "
     "from 0)\n"},
    {{"blur", "--box", "3x3", "--anchor", "-1,0", "in.png", "out.png"},
     1,
     "vek: --anchor -1,0 lies outside the 3x3 box"},
    {{"blur", "--box", "0x3", "in.png", "out.png"},
     1,
     "vek: --box: width and height must be at least 1\n"},
    {{"blur", "--tile", "16x16", "--box", "3x3", "--anchor", "3,3", "in.png",
      "out.ppm"},
     1,
     "vek: --anchor 3,3 lies outside the 3x3 box"},
    {{"blur", "--border", "all=const:300", "in.png", "out.png"},
     1,
     "vek: --border: const:300 lies outside 0..255, the range of 8-bit "
     "samples\n"},
    {{"blur", "--border", "top=const:-1", "--depth", "16u", "in.png",
      "out.png"},
     1,
     "vek: --border: const:-1 lies outside 0..65535, the range of 16-bit "
     "samples\n"},
    {{"blur", "--border", "left=const:2", "--depth", "32f", "in.png",
      "out.png"},
     0,
     ""},
    {{"blur", "--border", "all=const:65535", "--depth", "16u", "in.png",
      "out.png"},
     0,
     ""},
    {{"copy", "--coi", "4", "in.png", "out.png"},
     1,
     "vek: --coi 4, but the picture has 3 channels\n"},
    {{"copy", "--coi", "0", "in.png", "out.png"},
     1,
     "vek: --coi: channels are numbered from 1, got '0'\n"},
    {{"copy", "--roi", "-1,0,5,5", "in.png", "out.png"},
     1,
     "vek: --roi -1,0,5,5: offsets must be at least 0\n"},
    {{"copy", "--roi", "0,0,0,5", "in.png", "out.png"},
     1,
     "vek: --roi 0,0,0,5: width and height must be at least 1\n"},
    {{"copy", "--roi", "40,2,10,10", "in.png", "out.png"},
     1,
     "vek: --roi 40,2,10,10 lies outside the 40x30 picture\n"},
    {{"copy", "--roi", "30,20,20,20", "in.png", "out.png"}, 0, ""},
    {{"copy", "--mask", "small.png", "in.png", "out.png"},
     1,
     "vek: --mask: 8x6, but the picture is 40x30\n"},
    {{"copy", "--mask", "small.png", "--roi", "3,3,8,7", "in.png", "out.png"},
     1,
     "vek: --mask: 8x6, but the region is 8x7\n"},
    {{"copy", "--mask", "small.png", "--roi", "35,27,8,7", "in.png", "out.png"},
     1,
     "vek: --mask: 8x6, but the region is 5x3\n"},
    {{"copy", "--mask", "small.png", "--roi", "3,3,8,6", "in.png", "out.png"},
     0,
     ""},
    {{"warp", "--quad", kSquare, "--size", "50000x50000", "in.png", "out.png"},
     1,
     "vek: --size 50000x50000: the result would take 7.0 GiB, more than the 2 "
     "GiB that one image holds\n"},
    {{"resize", "--factor", "1000", "--tile", "64x64", "in.png", "out.ppm"},
     1,
     "vek: --factor 1000: the result would take"},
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
     1,
     "vek: --coi 2, but the picture has 1 channel\n"},
    // yuv2rgb: the input's first three channels are Y, U and V.
    {{"yuv2rgb", "in.png", "out.png"}, 0, ""},
    {{"yuv2rgb", "--bgr", "--planar", "--depth", "32f", "in.png", "out.ppm"},
     0,
     ""},
    {{"yuv2rgb", "--tile", "16x16", "--depth", "16u", "rgba.png", "out.ppm"},
     0,
     ""},  // a fourth channel is left out
    {{"yuv2rgb", "gray.pgm", "out.png"}, 1, kYuvGray},
    {{"yuv2rgb", "graya.png", "out.png"},
     1,
     "vek: yuv2rgb: the picture has 2 channels; Y, U and V take 3\n"},
    {{"yuv2rgb", "--tile", "16x16", "--planar", "gray.pgm", "out.ppm"},
     1,
     kYuvGray},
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
     1,
     "vek: --factor 3/2: decimate-blur shrinks only (factors of at most 1)\n"},
    {{"decimate-blur", "--factor", "1/2,5/4", "--planar", "in.png", "out.png"},
     1,
     "vek: --factor 1/2,5/4: decimate-blur shrinks only"},
    {{"decimate-blur", "--factor", "1/0", "in.png", "out.png"},
     1,
     "vek: --factor 1/0: numbers must be at least 1\n"},
    {{"decimate-blur", "--factor", "0/3", "in.png", "out.png"},
     1,
     "vek: --factor 0/3: numbers must be at least 1\n"},
    {{"decimate-blur", "--factor", "1/2,-1/2", "--tile", "16x16", "in.png",
      "out.ppm"},
     1,
     "vek: --factor 1/2,-1/2: numbers must be at least 1\n"},
    {{"decimate-blur", "--factor", "1/2", "--box", "-1x2", "in.png", "out.png"},
     1,
     "vek: --box: width and height must be at least 0\n"},
    {{"decimate-blur", "--factor", "1/2", "--box", "2x-3", "--tile", "16x16",
      "--depth", "32f", "in.png", "out.ppm"},
     1,
     "vek: --box: width and height must be at least 0\n"},
    {{"decimate-blur", "--factor", "1/2", "--border", "all=const:256", "in.png",
      "out.png"},
     1,
     "vek: --border: const:256 lies outside 0..255"},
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
     1,
     kDegenerateQuad},
    {{"warp", "--quad", "0,0,30,0,5,5,0,30", "in.png", "out.png"},
     1,
     kConcaveQuad},
    {{"warp", "--quad", "0,0,30,30,30,0,0,30", "--direction", "inverse",
      "in.png", "out.png"},
     1,
     kConcaveQuad},  // crossed
    {{"warp", "--tile", "16x16", "--quad", "4,4,4,4,4,4,4,4", "in.png",
      "out.ppm"},
     1,
     kDegenerateQuad},
    // Matrices that give no usable quadrangle.
    {{"warp", "--matrix", "nan,0,0,0,1,0,0,0,1", "in.png", "out.png"},
     1,
     kDegenerateMatrix},
    {{"warp", "--matrix", "1,0,0,0,1,0,0,0,0", "in.png", "out.png"},
     1,
     kDegenerateMatrix},
    {{"warp", "--matrix", "0,0,0,0,0,0,0,0,0", "--direction", "inverse",
      "in.png", "out.png"},
     1,
     "vek: --matrix: it turns the output's corners into no quadrangle"},
    {{"warp", "--matrix", "-1,0,39,0,1,0,0,0,1", "in.png", "out.png"},
     0,
     ""},  // mirrored
    {{"warp", "--matrix", "1,0,0,0,1,0,-0.05,0,1", "in.png", "out.png"},
     1,
     "vek: --matrix: it turns the picture's corners into a concave or crossed "
     "quadrangle\n"},
    {{"warp", "--quad", kSquare, "--smooth", "--direction", "inverse", "in.png",
      "out.png"},
     1,
     "vek: --smooth blends the edges of the quadrangle that a forward warp "
     "draws; it has no effect with --direction inverse\n"},
    {{"warp", "--quad", kSquare, "small.png", "out.png"}, 0, ""},
    {{"warp", "--quad", kSquare, "--size", "1x9", "--direction", "inverse",
      "in.png", "out.png"},
     1,
     "vek: warp: the output is 1x9; a warp needs at least 2x2 pixels\n"},
    // A refusal of the library that passes the tool's checks: status 2 and
    // the library's report (the turns are too large for a double).
    {{"warp", "--matrix", "1e200,0,0,0,1e200,0,0,0,1", "in.png", "out.png"},
     2,
     "vek: vekWarpPerspectiveQ: Bad argument: Quadrangle is degenerate to "
     "triangle or length or point\n"},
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
     "vek: --size: width and height must be at least 1\n"},
    {{"warp", "--quad", kSquare, "--size", "8x0", "--tile", "8x8", "in.png",
      "out.ppm"},
     1,
     "vek: --size: width and height must be at least 1\n"},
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
     1,
     "vek: --factor 3/2: decimate shrinks only (factors of at most 1)\n"},
    {{"decimate", "--factor", "1/2,3/2", "in.png", "out.png"},
     1,
     "vek: --factor 1/2,3/2: decimate shrinks only"},
    {{"decimate", "--factor", "0/1", "in.png", "out.png"},
     1,
     "vek: --factor 0/1: numbers must be at least 1\n"},
    {{"decimate", "--factor", "1/2,1/-2", "in.png", "out.png"},
     1,
     "vek: --factor 1/2,1/-2: numbers must be at least 1\n"},
    {{"decimate", "--size", "41x30", "in.png", "out.png"},
     1,
     "vek: --size 41x30: decimate shrinks only, and the picture is 40x30\n"},
    {{"decimate", "--size", "20x20", "--roi", "0,0,10,50", "in.png", "out.png"},
     1,
     "vek: --size 20x20: decimate shrinks only, and the region is 10x30\n"},
    {{"decimate", "--size", "20x0", "--tile", "16x16", "in.png", "out.ppm"},
     1,
     "vek: --size: width and height must be at least 1\n"},
    {{"decimate", "--roi", "-1,0,5,5", "--factor", "1/2", "in.png", "out.png"},
     1,
     "vek: --roi -1,0,5,5: offsets must be at least 0\n"},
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
     "vek: --factor 1/100: the result would be 0x0 pixels\n"},
    {{"decimate", "--roi", "40,0,5,5", "--factor", "1/2", "in.png", "out.png"},
     1,
     "vek: --roi 40,0,5,5 lies outside the 40x30 picture\n"},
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
     1,
     "vek: --factor 0: numbers must be at least 1\n"},
    {{"resize", "--factor", "2,1/0", "in.png", "out.png"},
     1,
     "vek: --factor 2,1/0: numbers must be at least 1\n"},
    {{"resize", "--inter", "super", "--factor", "2", "in.png", "out.png"},
     1,
     "vek: --factor 2: --inter super shrinks only (factors of at most 1)\n"},
    {{"resize", "--inter", "super", "--factor", "1/2,0/1", "in.png", "out.png"},
     1,
     "vek: --factor 1/2,0/1: numbers must be at least 1\n"},
    {{"resize", "--roi", "0,0,0,5", "--factor", "2", "--tile", "8x8", "in.png",
      "out.ppm"},
     1,
     "vek: --roi 0,0,0,5: width and height must be at least 1\n"},
    {{"resize", "--roi", "0,30,5,5", "--factor", "2", "in.png", "out.png"},
     1,
     "vek: --roi 0,30,5,5 lies outside the 40x30 picture\n"},
    {{"resize", "--inter", "super", "--factor", "1/100", "in.png", "out.png"},
     1,
     "vek: --factor 1/100: the result would be 0x0 pixels\n"},
    {{"resize", "--inter", "super", "--mask", "gray.pgm", "--factor", "1/2",
      "in.png", "out.png"},
     1,
     "vek: resize: --mask and --dst-mask do not apply to super-sampling\n"},
    {{"resize", "--dst-mask", "gray.pgm", "--factor", "1/2", "in.png",
      "out.png"},
     1,
     "vek: --dst-mask: 40x30, but the result is 20x15\n"},
    {{"resize", "--mask", "small.png", "--factor", "2", "in.png", "out.png"},
     1,
     "vek: --mask: 8x6, but the picture is 40x30\n"},
    {{"resize", "--mask", "half.png", "--factor", "2", "in.png", "out.png"},
     1,
     "half.png: not a readable PNG file"},
    {{"resize", "--factor", "3/2", "--inter", "lanczos", "in.png", "out.png"},
     1,
     "vek: --inter: expected nn, linear, cubic or super, got 'lanczos'"},
};

// Uses EXPECT throughout, so one wrong entry is reported and the rest of the table still runs.
TEST_F(CommandLineTest, ExitCodesAndMessages) {
  for (const CommandCase &c : kCases) {
    std::string line;
    for (const std::string &arg : c.args) line += arg + " ";
    // The trace lasts until the end of this pass of the loop and is attached to whatever fails in
    // it; without it a failure would not tell which entry it came from.
    SCOPED_TRACE("vek " + line);
    const RunResult result = run(c.args);
    // Appends the tool's error text, so an unexpected refusal shows its reason in the test log.
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // Branches on the expected status, not the actual one, so a run that ends the wrong way is
    // still held against the output its entry asks for.
    if (c.exitCode == 0) {
      EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
      // A successful run has to be silent on stderr; even a mere warning fails the entry.
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      // One line, and nothing written.
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
      // Meaningful because the previous pass deleted its outputs; otherwise a file from an earlier
      // success would be blamed on this failure.
      EXPECT_FALSE(exists("out.png") || exists("out.ppm") || exists("out.pgm"));
    }
    // Checked after successes too, since a run that ends well must not leave anything behind
    // either.
    EXPECT_TRUE(leftovers().empty());
    // Gives the next entry a folder without outputs. At most some of these names exist after a
    // run, and unlink just returns an error for the others, so the results are ignored.
    unlink(path("out.png").c_str());
    unlink(path("out.ppm").c_str());
    unlink(path("out.pgm").c_str());
    unlink(path("out.jpg").c_str());
  }
}

}  // namespace

// A refusal under one of the library's internal names shows the command the
// user typed; exported names stay. In a child process, since the library's
// thread status is never cleared.
TEST(LibraryRefusal, InternalNamesShowTheCommand) {
  struct Case {
    const char *command;
    int xDst;
    int interpolate;
    // A regular expression matched against the child's stderr, unlike the plain substring in
    // CommandCase. The ^ demands that the name comes first, and signs such as | and ( stand in
    // brackets to be taken literally.
    const char *message;
  };
  // Hides the larger table of the same name inside this test. The first two rows pass 0 as xDst
  // and must be reported under the typed command; the third passes 3 against an xSrc of 2, an
  // enlargement that super-sampling refuses, and there the exported name vekResize has to stay.
  const Case kCases[] = {
      {"decimate", 0, VEK_INTER_SUPER, "^decimate: Bad argument: xDst <= 0\n"},
      {"resize", 0, VEK_INTER_LINEAR,
       "^resize: Bad argument: xDst <= 0 [|][|] xSrc <= 0\n"},
      {"resize", 3, VEK_INTER_SUPER,
       "^vekResize: Bad argument: [(]xDst > xSrc [|][|] yDst > ySrc[)]\n"},
  };
  // EXPECT_EXIT runs the block in a child process for each row, so handler, command name and
  // library status set there never reach this process or the next row. The handler and the name
  // are set before vekResize, the call meant to fail, and both images are properly allocated so
  // that the factor is what gets refused.
  for (const Case &c : kCases)
    EXPECT_EXIT(
        {
          installErrorHandler();
          setCommandName(c.command);
          VekImage *src = vekCreateImageHeader(
              1, 0, VEK_DEPTH_8U, "GRAY", "G", VEK_DATA_ORDER_PIXEL,
              VEK_ORIGIN_TL, VEK_ALIGN_8BYTES, 8, 8, nullptr, nullptr, nullptr,
              nullptr);
          VekImage *dst = vekCreateImageHeader(
              1, 0, VEK_DEPTH_8U, "GRAY", "G", VEK_DATA_ORDER_PIXEL,
              VEK_ORIGIN_TL, VEK_ALIGN_8BYTES, 8, 8, nullptr, nullptr, nullptr,
              nullptr);
          vekAllocateImage(src, 1, 0);
          vekAllocateImage(dst, 1, 0);
          vekResize(src, dst, c.xDst, 2, 1, 2, c.interpolate);
          try {
            // The failed vekResize call returns normally; it is this check that turns the recorded
            // error into an exception. Were nothing recorded, the child would print nothing and
            // still exit with 0, and the message pattern would fail the test.
            checkLibrary();
          } catch (const LibraryRefusal &refusal) {
            // Goes to stderr because that is the stream EXPECT_EXIT matches; the newline completes
            // the line that the patterns describe to its end.
            std::fprintf(stderr, "%s\n", refusal.what());
          }
          vekDeallocate(src, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
          vekDeallocate(dst, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), c.message);
}

// Every command's help fits 79 columns, and each option's text starts in
// one column, below a name too long to leave room for it.
TEST_F(CommandLineTest, HelpIsAligned) {
  // The commands are listed by hand, so a new one has to be added here for its help to be
  // measured.
  for (const char *command : {"copy", "blur", "yuv2rgb", "warp", "decimate",
                              "resize", "decimate-blur", "demo", "bench"}) {
    SCOPED_TRACE(command);
    const RunResult help = run({command, "--help"});
    // Stops the whole test, since without help text the measurements below would mean nothing.
    ASSERT_EQ(help.exitCode, 0);
    size_t start = 0, options = 0;
    while (start < help.out.size()) {
      // Lines are cut at newlines and the next one starts at end + 1, so the help text has to
      // finish its last line with a newline as well.
      const size_t end = help.out.find('\n', start);
      const std::string line = help.out.substr(start, end - start);
      start = end + 1;
      // Comes before the filter below, so the width limit also covers usage lines, prose and
      // examples.
      EXPECT_LE(line.size(), 79u) << line;
      // Keeps lines that open an option and lines indented by 27 spaces, which continue an
      // option's text. Lines shorter than the compared prefix, empty ones included, simply compare
      // unequal and are skipped.
      if (line.compare(0, 4, "  --") != 0 &&
          line.compare(0, 27, std::string(27, ' ')) != 0)
        continue;
      ++options;
      // The text, when on the line, begins at column 27 after a space; a
      // long name stands alone.
      const bool alone = line.find("  ", 2) == std::string::npos;
      // A name counts as alone when no two spaces in a row follow the indent, so there is no
      // padding and no text to measure. The length test comes first because index 27 must exist
      // before it is read.
      if (line.size() > 27 && !alone) {
        // Indexes count from 0: position 26 is the last blank and 27 the first letter. Text that
        // starts one column early fails the first half, and one column late the second.
        EXPECT_TRUE(line[26] == ' ' && line[27] != ' ') << line;
      }
    }
    // Guards against passing without having measured anything, for instance if the indent of the
    // options changed and the filter let no line through.
    EXPECT_GE(options, 1u);
  }
}
