// vek warp: vekWarpPerspective with a 3 x 3 matrix, or vekWarpPerspectiveQ
// with the four vertices of a quadrangle.
#include <algorithm>
#include <array>
#include <cstring>

#include "checks.h"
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

// The library's test of a quadrangle: 1 or 0 for a convex one (turning one
// way or the other), -4 when concave or crossed, -5 when degenerate (a turn
// of exactly 0, or not a number).
int quadrangleKind(const double (&q)[4][2]) {
  double turns[4];
  for (int k = 0; k < 4; ++k) {
    const double *a = q[(k + 2) % 4], *b = q[(k + 3) % 4], *c = q[k];
    turns[k] = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
  }
  int positive = 0;
  for (const double turn : turns) {
    if (!(turn > 0.0 || turn < 0.0)) return -5;
    positive += turn > 0.0;
  }
  return positive == 4 ? 1 : positive == 0 ? 0 : -4;
}

// The corners of a width x height rectangle through the matrix, in the
// quadrangle's vertex order.
void cornersThrough(const std::array<double, 9> &m, int width, int height,
                    double (&quad)[4][2]) {
  const double xs[4] = {0, double(width - 1), double(width - 1), 0};
  const double ys[4] = {0, 0, double(height - 1), double(height - 1)};
  for (int k = 0; k < 4; ++k) {
    const double w = m[6] * xs[k] + m[7] * ys[k] + m[8];
    quad[k][0] = (m[0] * xs[k] + m[1] * ys[k] + m[2]) / w;
    quad[k][1] = (m[3] * xs[k] + m[4] * ys[k] + m[5]) / w;
  }
}

// Refuses the quadrangles the library refuses, in the options' terms: the
// one given, or the one the matrix makes of the rectangle it maps (the
// picture going forward, the output going back).
void checkGeometry(const Geometry &geometry, int direction, const Shape &in,
                   const Shape &out) {
  const Shape &mapped = direction == 0 ? in : out;
  const char *rectangle = direction == 0 ? "picture" : "output";
  if (mapped.width < 2 || mapped.height < 2)
    throw ToolError(std::string("warp: the ") + rectangle + " is " +
                    sizeText(mapped.width, mapped.height) +
                    "; a warp needs at least 2x2 pixels");
  double quad[4][2];
  if (geometry.isMatrix)
    cornersThrough(geometry.numbers, mapped.width, mapped.height, quad);
  else
    std::memcpy(quad, geometry.numbers.data(), sizeof quad);
  const int kind = quadrangleKind(quad);
  if (kind >= 0) return;
  const std::string shape = kind == -5 ? "no quadrangle (three corners on a "
                                         "line, two in one place, or one at "
                                         "infinity)"
                                       : "a concave or crossed quadrangle";
  if (geometry.isMatrix)
    throw ToolError(std::string("--matrix: it turns the ") + rectangle +
                    "'s corners into " + shape);
  throw ToolError("--quad: the vertices make " + shape);
}

Operation prepareWarp(const Options &options) {
  const Geometry geometry = parseGeometry(options);
  int direction = 0;
  if (options.has("direction"))
    direction = parseName("direction", options.value("direction"), kDirections,
                          "forward or inverse");
  int interpolate = VEK_INTER_LINEAR;
  if (options.has("inter"))
    interpolate = parseName("inter", options.value("inter"), kInterpolations,
                            "nn, linear or cubic");
  if (options.has("smooth")) {
    if (direction == 1)
      throw ToolError(
          "--smooth blends the edges of the quadrangle that a forward warp "
          "draws; it has no effect with --direction inverse");
    interpolate |= VEK_EDGE_SMOOTH;
  }
  const bool hasSize = options.has("size");
  const Size size =
      hasSize ? parseSize("size", options.value("size")) : Size{0, 0};
  if (hasSize) checkExtents("size", size, 1);
  Operation operation;
  operation.outputShape = [hasSize, size](const Shape &in) {
    return hasSize ? Shape{size.width, size.height, in.channels} : in;
  };
  if (hasSize) operation.sizeSource = "--size " + options.value("size");
  operation.check = [geometry, direction, shapeOf = operation.outputShape](
                        const Shape &in, SampleType) {
    checkGeometry(geometry, direction, in, shapeOf(in));
  };
  // Going forward the quadrangle lies in the destination's coordinates and
  // a region of the destination only clips it, but its edges are blended
  // along the region's; going back it is laid on the destination's region.
  // Pieces are then channels.
  const bool clipsOnly = direction == 0 && (interpolate & VEK_EDGE_SMOOTH) == 0;
  operation.split = clipsOnly ? Split::Regions : Split::Channels;
  operation.run = [geometry, direction, interpolate](
                      VekImage *src, VekImage *dst, const Piece *piece) {
    VekROI srcRoi{}, dstRoi{};
    if (piece != nullptr) {
      vekSetROI(&dstRoi, piece->channel, piece->x, piece->y, piece->width,
                piece->height);
      dst->roi = &dstRoi;
      if (piece->channel != 0) {
        vekSetROI(&srcRoi, piece->channel, 0, 0, src->width, src->height);
        src->roi = &srcRoi;
      }
    }
    if (geometry.isMatrix) {
      double matrix[3][3];
      std::memcpy(matrix, geometry.numbers.data(), sizeof matrix);
      vekWarpPerspective(src, dst, matrix, direction, interpolate);
    } else {
      double quad[4][2];
      std::memcpy(quad, geometry.numbers.data(), sizeof quad);
      vekWarpPerspectiveQ(src, dst, quad, direction, interpolate);
    }
    src->roi = nullptr;
    dst->roi = nullptr;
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
      "vek warp --quad 40,20,600,60,560,440,20,400 --smooth in.png out.png";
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
  command.demoArgs = {"--matrix", kDemoMatrix};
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
  command.moreBenchArgs = {
      {"--matrix",
       "0.9848,-0.1736,108.4,0.1736,0.9848,-158.5,2e-5,-1.5e-5,0.9889",
       "--smooth"},
      {"--matrix",
       "0.9848,-0.1736,108.4,0.1736,0.9848,-158.5,2e-5,-1.5e-5,0.9889",
       "--direction", "inverse"}};
  return command;
}
