// vek decimate: vekDecimate by factors of at most 1, or to a target size.
#include <memory>

#include "checks.h"
#include "command.h"
#include "report.h"
#include "scaling.h"

namespace {

Operation prepareDecimate(const Options &options) {
  // Parsed once and captured by value in each closure, so the size that is announced and the run
  // that follows rest on the same request.
  const ScaleRequest request =
      readScaleRequest("decimate", options, VEK_INTER_SUPER);
  Operation operation;
  operation.check = [request](const Shape &in, SampleType) {
    checkScaleRequest("decimate", request, in, true);
  };
  operation.sizeSource = request.optionText;
  // The factors are worked out here rather than during preparation because they depend on the
  // source area, which is known only once the picture is.
  operation.outputShape = [request](const Shape &in) {
    const Area area = sourceArea(request, in.width, in.height);
    const Factors factors = factorsFor(request, area);
    const Size size = decimatedSize(area, factors);
    // Shrinking a small area strongly can leave no pixel along an axis; the error then quotes the
    // option that set the size.
    if (size.width <= 0 || size.height <= 0)
      throw ToolError(request.optionText + ": the result would be " +
                      sizeText(size.width, size.height) + " pixels");
    return Shape{size.width, size.height, in.channels};
  };
  // Positions are sampled from the region's origin: pieces are rectangles
  // when each output pixel takes whole source pixels (factors 1/N, whose
  // positions are whole numbers), else channels.
  operation.split =
      takesWholePixels(request) ? Split::Regions : Split::Channels;
  // Area and factors are derived again from the full source header, not from the piece, so each
  // piece works with the same scale.
  operation.run = [request](VekImage *src, VekImage *dst, const Piece *piece) {
    const Area area = sourceArea(request, src->width, src->height);
    const Factors f = factorsFor(request, area);
    const int channel = piece != nullptr ? piece->channel : 0;
    VekROI srcRoi{}, dstRoi{};
    // A piece with channel 0 is a rectangle. A piece with a channel number takes the whole area in
    // that one channel, and no piece at all takes the whole area in all channels.
    if (piece != nullptr && channel == 0) {
      attachPieceRegions(area, f, *piece, &srcRoi, src, &dstRoi, dst);
    } else {
      attachRegion(request, area, channel, &srcRoi, src);
      attachChannel(channel, &dstRoi, dst);
    }
    // Each axis passes its destination part before its source part: a factor of 2/3 arrives as 2,
    // 3.
    vekDecimate(src, dst, f.xDst, f.xSrc, f.yDst, f.ySrc,
                request.interpolation);
    // Both regions live only in this call, so the headers must let go of them.
    src->roi = nullptr;
    dst->roi = nullptr;
  };
  return operation;
}

}  // namespace

Command decimateCommand() {
  Command command;
  command.name = "decimate";
  command.summary =
      "Shrink by rational factors of at most 1, or to a size (vekDecimate).";
  command.example =
      "vek decimate --factor 2/3,1/2 --inter cubic in.png out.png";
  command.options = {
      {"factor", "N/M[,N/M]",
       "shrink by N/M (at most 1) on both axes, or across and down"},
      {"size", "WxH", "shrink to W x H pixels (instead of --factor)"},
      {"inter", "nn|linear|cubic|super",
       "interpolation; super is the mean of the area each pixel covers (the "
       "default)"},
      {"roi", "x,y,w,h", "shrink the region of w x h pixels at (x, y)"},
  };
  command.prepare = prepareDecimate;
  command.demoPanels = {
      {"decimate",
       {{"--factor", "1/2", "--inter", "nn"},
        {"--factor", "1/2", "--inter", "super"}}},
  };
  command.benchArgs = {"--factor", "1/2", "--inter", "super"};
  // The factor 2/3 does not take whole source pixels and so splits by channels, while 1/2 above
  // splits into rectangles. Together the two cases time both ways of splitting.
  command.moreBenchArgs = {{"--factor", "2/3", "--inter", "linear"}};
  return command;
}
