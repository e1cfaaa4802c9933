// vek resize: vekResize by any rational factors or to a target size, under
// masks on the source and the destination.
#include <memory>

#include "checks.h"
#include "command.h"
#include "maskfile.h"
#include "report.h"
#include "scaling.h"

namespace {

Operation prepareResize(const Options &options) {
  const ScaleRequest request =
      readScaleRequest("resize", options, VEK_INTER_LINEAR);
  // This one choice decides whether masks are allowed, which function sizes the result and whether
  // the shrinking check applies.
  const bool super = request.interpolation == VEK_INTER_SUPER;
  if (super && (options.has("mask") || options.has("dst-mask")))
    throw ToolError(
        "resize: --mask and --dst-mask do not apply to super-sampling");
  // Either pointer stays null when its option is absent, and later steps test for that.
  std::shared_ptr<VekImage> mask, dstMask;
  if (options.has("mask")) mask = loadMask(options.value("mask"));
  if (options.has("dst-mask")) dstMask = loadMask(options.value("dst-mask"));
  Operation operation;
  // The closures below capture raw pointers, so the operation has to hold the masks for as long as
  // they may be called.
  operation.keep = {mask, dstMask};
  VekImage *maskImage = mask.get();
  VekImage *dstMaskImage = dstMask.get();
  // Super-sampling and the other interpolations use different size functions, and the one matching
  // the later call must be asked. With --roi the source area is the region, not the picture.
  operation.outputShape = [=](const Shape &in) {
    const Area area = sourceArea(request, in.width, in.height);
    const Factors factors = factorsFor(request, area);
    const Size size =
        super ? decimatedSize(area, factors) : zoomedSize(area, factors);
    if (size.width <= 0 || size.height <= 0)
      throw ToolError(request.optionText + ": the result would be " +
                      sizeText(size.width, size.height) + " pixels");
    return Shape{size.width, size.height, in.channels};
  };
  operation.sizeSource = request.optionText;
  // The closure keeps its own copy of the shape function, as the local operation is gone when it
  // runs. The scale request is checked before that function is used.
  operation.check = [=, shapeOf = operation.outputShape](const Shape &in,
                                                         SampleType) {
    checkScaleRequest("--inter super", request, in, super);
    // The source mask must match the whole picture even with --roi, because run cuts it to the
    // region itself. For a 640x480 picture with a 48x32 region enlarged by 4, --mask needs 640x480
    // pixels but --dst-mask 192x128.
    if (maskImage != nullptr)
      checkMaskSize("mask", maskImage->width, maskImage->height, in,
                    "the picture");
    if (dstMaskImage != nullptr) {
      const Shape out = shapeOf(in);
      checkMaskSize("dst-mask", dstMaskImage->width, dstMaskImage->height, out,
                    "the result");
    }
  };
  // Positions are sampled from the region's origin: pieces are channels,
  // or rectangles for super-sampling and nearest neighbour by factors 1/N
  // without masks, which take whole source pixels (a mask would be brought
  // to the size of each piece).
  const bool byPixels =
      super || (request.interpolation == VEK_INTER_NN && !mask && !dstMask);
  // Both conditions must hold. Super at 1/2 splits into rectangles, super at 2/3 into channels,
  // and linear into channels even at 1/2.
  operation.split =
      byPixels && takesWholePixels(request) ? Split::Regions : Split::Channels;
  operation.run = [=](VekImage *src, VekImage *dst, const Piece *piece) {
    const Area area = sourceArea(request, src->width, src->height);
    const Factors f = factorsFor(request, area);
    const int channel = piece != nullptr ? piece->channel : 0;
    VekROI srcRoi{}, dstRoi{}, maskRoi{};
    // Rectangles occur only without masks: super-sampling refuses them and nearest neighbour with
    // a mask splits by channels. The mask steps below can therefore assume that a call covers the
    // whole result.
    if (piece != nullptr && channel == 0) {
      attachPieceRegions(area, f, *piece, &srcRoi, src, &dstRoi, dst);
    } else {
      attachRegion(request, area, channel, &srcRoi, src);
      attachChannel(channel, &dstRoi, dst);
    }
    // The source mask covers the source's region; each call has a header
    // of its own for it.
    VekImage srcMask{};
    // The header is copied so that setting the region leaves the loaded mask as it was. Channel 0
    // is used whatever the piece's channel, since the one mask applies to each channel alike.
    if (maskImage != nullptr) {
      srcMask = *maskImage;
      attachRegion(request, area, 0, &maskRoi, &srcMask);
      src->maskImage = &srcMask;
    }
    // No region is needed here, as the destination mask has exactly the result's size. A null
    // pointer means no mask.
    dst->maskImage = dstMaskImage;
    vekResize(src, dst, f.xDst, f.xSrc, f.yDst, f.ySrc, request.interpolation);
    // The regions and the source mask's header end with this call, so the pointers are cleared;
    // the destination mask is detached too, leaving the images as they came.
    src->roi = nullptr;
    dst->roi = nullptr;
    src->maskImage = nullptr;
    dst->maskImage = nullptr;
  };
  return operation;
}

}  // namespace

Command resizeCommand() {
  Command command;
  command.name = "resize";
  command.summary =
      "Enlarge or shrink by rational factors, or to a size, optionally under "
      "masks (vekResize).";
  command.example = "vek resize --factor 3/2,2 --inter cubic in.png out.png";
  command.options = {
      {"factor", "N/M[,N/M]",
       "scale by N/M on both axes, or across and down (N alone is N/1)"},
      {"size", "WxH", "scale to W x H pixels (instead of --factor)"},
      {"inter", "nn|linear|cubic|super",
       "interpolation (default linear); super, the mean of the area each pixel "
       "covers, shrinks only"},
      {"roi", "x,y,w,h", "scale the region of w x h pixels at (x, y)"},
      {"mask", "FILE",
       "write only where FILE (the input's size, brought to the result's) is "
       "not 0; other pixels are 0"},
      {"dst-mask", "FILE",
       "write only where FILE (the result's size) is not 0; other pixels are "
       "0"},
  };
  command.prepare = prepareResize;
  DemoPanel down{"resize-down", {}};
  for (const char *interpolation : {"nn", "linear", "cubic", "super"})
    down.runs.push_back({"--factor", "1/2", "--inter", interpolation});
  // A small region is enlarged, 48x32 pixels to 192x128, so that the differences between
  // interpolations show. Super is missing because it can only shrink.
  DemoPanel up{"resize-up", {}};
  for (const char *interpolation : {"nn", "linear", "cubic"})
    up.runs.push_back(
        {"--roi", "40,96,48,32", "--factor", "4", "--inter", interpolation});
  command.demoPanels = {down, up};
  command.benchArgs = {"--factor", "1/2", "--inter", "linear"};
  // With benchArgs these cover linear and cubic, each at half and at double size. The time per
  // pixel is counted on the result, so the doubled cases divide by 16 times as many pixels as the
  // halved ones.
  command.moreBenchArgs = {{"--factor", "1/2", "--inter", "cubic"},
                           {"--factor", "2", "--inter", "linear"},
                           {"--factor", "2", "--inter", "cubic"}};
  return command;
}
