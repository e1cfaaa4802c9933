// vek warp: vekWarpPerspective with a 3 x 3 matrix, or vekWarpPerspectiveQ
// with the four vertices of a quadrangle.
#include <algorithm>
#include <array>
#include <cstring>

#include "command.h"
#include "report.h"

namespace {

struct Name {
  const char *text;
  int value;
};
constexpr Name kDirections[] = {{"forward", 0}, {"inverse", 1}};
constexpr Name kInterpolations[] = {{"nn", VEK_INTER_NN},
                                    {"linear", VEK_INTER_LINEAR},
                                    {"cubic", VEK_INTER_CUBIC}};

// N is deduced from the table, so one function serves tables of different lengths. The text in
// choices is written by hand at each call and has to be changed together with the table.
template <size_t N>
int parseName(const char *option, const std::string &text,
              const Name (&names)[N], const char *choices) {
  for (const Name &name : names)
    if (text == name.text) return name.value;
  throw ToolError(std::string("--") + option + ": expected " + choices +
                  ", got '" + text + "'");
}

// The matrix row by row, or the quadrangle's vertices as x,y pairs.
struct Geometry {
  // Tells which of the two layouts numbers holds, and so which library function run calls.
  bool isMatrix = false;
  // A matrix fills all nine places. A quadrangle fills the first eight and leaves the ninth at 0.
  std::array<double, 9> numbers{};
};

Geometry parseGeometry(const Options &options) {
  const bool matrix = options.has("matrix");
  // The two flags are equal when both options are given and when neither is, so one comparison
  // refuses both cases.
  if (matrix == options.has("quad"))
    throw ToolError(
        "warp: give either --matrix or --quad (see vek warp --help)");
  Geometry geometry;
  geometry.isMatrix = matrix;
  const std::vector<double> values =
      matrix ? parseDoubles("matrix", options.value("matrix"), 9,
                            "nine numbers a,b,c,d,e,f,g,h,i (row by row)")
             : parseDoubles("quad", options.value("quad"), 8,
                            "eight numbers x0,y0,x1,y1,x2,y2,x3,y3");
  // The copy goes by the number of values, not by the room in the array, so the counts asked for
  // above must not exceed nine.
  std::copy(values.begin(), values.end(), geometry.numbers.begin());
  return geometry;
}

Operation prepareWarp(const Options &options) {
  const Geometry geometry = parseGeometry(options);
  int direction = 0;
  if (options.has("direction"))
    direction = parseName("direction", options.value("direction"), kDirections,
                          "forward or inverse");
  // The default applies only without --inter. The value must be settled before the smooth flag is
  // added, since the assignment below replaces it whole.
  int interpolate = VEK_INTER_LINEAR;
  if (options.has("inter"))
    interpolate = parseName("inter", options.value("inter"), kInterpolations,
                            "nn, linear or cubic");
  // The flag shares one integer with the interpolation, because the library takes both in a single
  // argument.
  if (options.has("smooth")) interpolate |= VEK_EDGE_SMOOTH;
  const bool hasSize = options.has("size");
  // The 0 x 0 is only a filler: hasSize decides whether size is read at all.
  const Size size =
      hasSize ? parseSize("size", options.value("size")) : Size{0, 0};
  Operation operation;
  operation.outputShape = [hasSize, size](const Shape &in) {
    return hasSize ? Shape{size.width, size.height, in.channels} : in;
  };
  // Everything is captured by value, since the function runs after prepareWarp has returned.
  operation.run = [geometry, direction, interpolate](VekImage *src,
                                                     VekImage *dst) {
    if (geometry.isMatrix) {
      double matrix[3][3];
      // The flat list is already in row order, so number 3r + c lands in matrix[r][c]. For example
      // numbers[5], the f of the option's text, becomes matrix[1][2].
      std::memcpy(matrix, geometry.numbers.data(), sizeof matrix);
      vekWarpPerspective(src, dst, matrix, direction, interpolate);
    } else {
      double quad[4][2];
      // Copies eight numbers, as sizeof quad covers four x,y pairs: vertex i takes numbers[2i] and
      // numbers[2i + 1], so the third vertex comes from numbers[4] and numbers[5].
      std::memcpy(quad, geometry.numbers.data(), sizeof quad);
      vekWarpPerspectiveQ(src, dst, quad, direction, interpolate);
    }
  };
  return operation;
}

// The demo picture (384 x 256) turned by 12 degrees about its centre, shrunk
// to 0.8 and seen in perspective.
constexpr const char *kDemoMatrix =
    "0.7825,-0.1663,63.05,0.1663,0.7825,-4.098,6e-4,3e-4,0.8464";

}  // namespace

Command warpCommand() {
  Command command;
  command.name = "warp";
  command.summary =
      "Warp by a perspective transform given as a 3 x 3 matrix "
      "(vekWarpPerspective) or by the four vertices of a quadrangle "
      "(vekWarpPerspectiveQ); pixels outside the warped picture are 0.";
  command.example =
      "vek warp --quad 40,20,600,60,560,440,20,400 --inter cubic --smooth "
      "in.png out.png";
  command.options = {
      {"matrix", "a,b,c,d,e,f,g,h,i",
       "the transform's matrix, row by row: (x, y) goes to ((ax+by+c)/w, "
       "(dx+ey+f)/w) with w = gx+hy+i"},
      {"quad", "x0,y0,x1,y1,x2,y2,x3,y3",
       "the quadrangle whose vertices match the picture's corners left-top, "
       "right-top, right-bottom, left-bottom"},
      {"direction", "forward|inverse",
       "forward (default): the picture goes onto the quadrangle of the "
       "output, the matrix maps input to output positions; inverse: the "
       "quadrangle of the input goes onto the whole output, the matrix maps "
       "output to input positions"},
      {"inter", "nn|linear|cubic", "interpolation (default linear)"},
      {"smooth", nullptr,
       "blend the quadrangle's edges into the output (forward only)"},
      {"size", "WxH", "size of the output (default the input's)"},
  };
  command.prepare = prepareWarp;
  // The matrix keeps the picture's centre in place. At (192, 128) w is 0.1152 + 0.0384 + 0.8464 =
  // 1, and the position comes out at about (192, 128) again. With another picture size the matrix
  // would have to be worked out anew.
  command.demoArgs = {"--matrix", kDemoMatrix};
  // Smoothing goes with the forward direction only, so the inverse panel leaves it out.
  command.moreDemoArgs = {
      {"--matrix", kDemoMatrix, "--smooth"},
      {"--matrix", kDemoMatrix, "--direction", "inverse"},
      {"--quad", "24,40,340,8,372,236,56,200", "--inter", "cubic", "--smooth"},
  };
  // The library's benchmark case: 10 degrees about the centre of a 1920 x
  // 1080 frame with small perspective terms.
  command.benchArgs = {
      "--matrix",
      "0.9848,-0.1736,108.4,0.1736,0.9848,-158.5,2e-5,-1.5e-5,0.9889"};
  return command;
}
