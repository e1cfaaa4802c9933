// vek decimate-blur: vekDecimateBlur, each output pixel the mean of a box of
// source pixels at the position the interpolation picks.
#include <algorithm>
#include <climits>
#include <cmath>

#include "border.h"
#include "checks.h"
#include "command.h"
#include "report.h"
#include "scaling.h"

namespace {

struct Name {
  const char *text;
  int value;
};
// Super-sampling is left out, so naming it is refused like an unknown word.
constexpr Name kInterpolations[] = {{"nn", VEK_INTER_NN},
                                    {"linear", VEK_INTER_LINEAR},
                                    {"cubic", VEK_INTER_CUBIC}};

// The match is exact and case matters: "NN" ends in the error.
int parseInterpolation(const std::string &text) {
  for (const Name &name : kInterpolations)
    if (text == name.text) return name.value;
  throw ToolError("--inter: expected nn, linear or cubic, got '" + text + "'");
}

// The extent the library writes along one axis: the source's over the
// ratio, rounded with its tolerance, at least 1.
int shrunkExtent(int extent, int dst, int src) {
  // The ratio is source over destination, so a factor of 1/3 gives 3.0. An extent of 100 becomes
  // 33.33 and then 33, and 101 at 1/2 becomes 50.5 and then 50: the two halves cancel, so
  // fractions are cut off. The 0.00001 lifts a quotient that falls just short of a whole number
  // through floating-point error.
  const double ratio = static_cast<double>(src) / dst;
  const double rounded = std::floor((extent / ratio + 0.00001 - 0.5) + 0.5);
  // One pixel at 1/3 comes to 0 and is raised to 1. Clamping before the cast also keeps the value
  // within int.
  return static_cast<int>(std::clamp(rounded, 1.0, double(INT_MAX)));
}

Operation prepareDecimateBlur(const Options &options) {
  // The factor is mandatory, as this command has no --size to derive one from.
  if (!options.has("factor"))
    throw ToolError(
        "decimate-blur: give --factor (see vek decimate-blur --help)");
  const Factors f = parseFactors(options.value("factor"));
  checkShrinking("decimate-blur", "--factor " + options.value("factor"), f);
  const int interpolate = options.has("inter")
                              ? parseInterpolation(options.value("inter"))
                              : VEK_INTER_NN;
  // A box of 0 x 0 asks the library for its default.
  const Size box =
      options.has("box") ? parseSize("box", options.value("box")) : Size{0, 0};
  // The least extent is 0 here, unlike for blur, so that the 0x0 default passes and negative
  // extents are refused.
  checkExtents("box", box, 0);
  std::vector<BorderSetting> border;
  if (options.has("border")) border = parseBorder(options.value("border"));
  Operation operation;
  operation.check = [border](const Shape &, SampleType type) {
    checkBorderConstants(border, type);
  };
  // Without tiles the library counts pixels beyond the edge as 0.
  operation.needsTiles = !border.empty();
  // There is no region option, so the whole picture is scaled: 1024x768 by 1/3,1/2 gives 341x384.
  // The extents must equal what the library writes, since the destination is shaped from them.
  operation.outputShape = [f](const Shape &in) {
    return Shape{shrunkExtent(in.width, f.xDst, f.xSrc),
                 shrunkExtent(in.height, f.yDst, f.ySrc), in.channels};
  };
  // Positions are sampled from the region's origin: pieces are channels.
  operation.split = Split::Channels;
  operation.run = [f, interpolate, box, border](VekImage *src, VekImage *dst,
                                                const Piece *piece) {
    // With no --border the list is empty and holds no setting to apply.
    applyBorder(src, border);
    VekROI srcRoi{}, dstRoi{};
    // Without a piece, channel 0 stands for all channels in one call.
    const int channel = piece != nullptr ? piece->channel : 0;
    // Source and destination get the same channel number, so each piece fills the channel it was
    // computed from.
    attachChannel(channel, &srcRoi, src);
    attachChannel(channel, &dstRoi, dst);
    // The across pair comes before the down pair, each as destination then source, so 1/3,1/2 is
    // passed as 1, 3, 1, 2.
    vekDecimateBlur(src, dst, f.xDst, f.xSrc, f.yDst, f.ySrc, interpolate,
                    box.width, box.height);
    // The regions are locals, so the pointers are cleared before they go out of scope.
    src->roi = nullptr;
    dst->roi = nullptr;
  };
  return operation;
}

}  // namespace

Command decimateBlurCommand() {
  Command command;
  command.name = "decimate-blur";
  command.summary =
      "Shrink by rational factors of at most 1, each output pixel the mean of "
      "a box of source pixels around the position it maps to "
      "(vekDecimateBlur).";
  command.example =
      "vek decimate-blur --factor 1/3,1/2 --inter linear --box 5x3 in.png "
      "out.png";
  command.options = {
      {"factor", "N/M[,N/M]",
       "shrink by N/M (at most 1) on both axes, or across and down"},
      {"inter", "nn|linear|cubic",
       "how the box means are placed: nearest neighbour (the default), "
       "linear or cubic"},
      {"box", "WxH",
       "average boxes of W columns and H rows (default, or 0x0: the shrink "
       "ratio, rounded, such as 2x2 at 1/2)"},
      {"border", "SIDE=MODE[,...]",
       "as for blur; the run then goes through tiles (256x256 unless --tile "
       "says otherwise), since without tiles pixels beyond the edge count as "
       "0"},
  };
  command.prepare = prepareDecimateBlur;
  command.demoArgs = {"--factor", "1/2"};
  // The 9x3 box is larger than the 3x2 shrink ratio, so neighbouring boxes overlap in this demo.
  command.moreDemoArgs = {
      {"--factor", "1/3,1/2", "--inter", "cubic", "--box", "9x3"},
  };
  command.benchArgs = {"--factor", "1/2"};
  return command;
}
