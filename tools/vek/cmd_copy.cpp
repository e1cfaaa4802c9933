// vek copy: vekCopy with a region, a channel and a mask.
#include <algorithm>
#include <memory>

#include "checks.h"
#include "command.h"
#include "maskfile.h"
#include "report.h"

namespace {

Operation prepareCopy(const Options &options) {
  Operation operation;
  // Stays zero without --roi; the closures below consult hasRoi before they use it.
  VekROI region{};
  const bool hasRoi = options.has("roi");
  const std::string roiText = hasRoi ? options.value("roi") : "";
  if (hasRoi) {
    const std::vector<int> v = parseInts("roi", roiText, 4, "x,y,w,h");
    // The channel is left at 0 here, since --coi is kept separately and joined to the region at
    // run time.
    vekSetROI(&region, 0, v[0], v[1], v[2], v[3]);
  }
  int coi = 0;
  if (options.has("coi")) {
    coi = parseInt("coi", options.value("coi"));
    // Within this function 0 means that no channel was chosen, so a typed 0 has to be refused.
    if (coi < 1)
      throw ToolError("--coi: channels are numbered from 1, got '" +
                      options.value("coi") + "'");
  }
  std::shared_ptr<VekImage> mask;
  if (options.has("mask")) mask = loadMask(options.value("mask"));
  // The operation shares ownership of the mask, which keeps the raw pointer captured by run valid
  // for as long as the operation holds it.
  operation.keep = {mask};
  // The part of the region inside the picture, one channel with a COI.
  operation.outputShape = [hasRoi, coi, region](const Shape &in) {
    Shape out = in;
    // In a picture 640 wide, --roi 600,0,100,50 gives min(100, 640 - 600) = 40 columns. An offset
    // beyond the picture would make this negative, which is why check tests the region first.
    if (hasRoi) {
      out.width = std::min(region.width, in.width - region.xOffset);
      out.height = std::min(region.height, in.height - region.yOffset);
    }
    if (coi != 0) out.channels = 1;
    return out;
  };
  // A width of 0 stands for no mask, so check needs only these two numbers.
  const int maskWidth = mask ? mask->width : 0;
  const int maskHeight = mask ? mask->height : 0;
  operation.check = [=, shapeOf = operation.outputShape](const Shape &in,
                                                         SampleType) {
    if (hasRoi)
      checkRegion(roiText, region.xOffset, region.yOffset, region.width,
                  region.height, in);
    if (coi > in.channels)
      throw ToolError("--coi " + std::to_string(coi) +
                      ", but the picture has " + std::to_string(in.channels) +
                      (in.channels == 1 ? " channel" : " channels"));
    // The mask is measured against the cut result, not the region as typed: in the example of 40
    // remaining columns it must be 40 wide.
    if (maskWidth != 0)
      checkMaskSize("mask", maskWidth, maskHeight, shapeOf(in),
                    hasRoi ? "the region" : "the picture");
  };
  VekImage *maskImage = mask.get();
  operation.split = Split::Regions;
  operation.run = [hasRoi, coi, region, maskImage](VekImage *src, VekImage *dst,
                                                   const Piece *piece) {
    VekROI srcRoi{}, dstRoi{}, maskRoi{};
    VekImage pieceMask{};
    // Pieces are given in destination coordinates; these offsets move them into the source. With
    // --roi 64,32,256,160 a piece at (16, 8) reads from (80, 40).
    const int left = hasRoi ? region.xOffset : 0;
    const int top = hasRoi ? region.yOffset : 0;
    if (piece != nullptr) {
      // The piece of the destination, the matching part of the source and
      // of the mask.
      vekSetROI(&srcRoi, coi, left + piece->x, top + piece->y, piece->width,
                piece->height);
      // The destination takes channel 0 even with --coi, because its shape then has just one
      // channel.
      vekSetROI(&dstRoi, 0, piece->x, piece->y, piece->width, piece->height);
      src->roi = &srcRoi;
      dst->roi = &dstRoi;
      if (maskImage != nullptr) {
        // Only the header is copied, so the piece's region is set on a private header and the
        // shared mask stays unchanged for other pieces.
        pieceMask = *maskImage;
        // The mask has the size of the result, so the destination's region fits it without any
        // offset.
        maskRoi = dstRoi;
        pieceMask.roi = &maskRoi;
        dst->maskImage = &pieceMask;
      }
    } else {
      // A whole copy of all channels goes without a source region.
      if (hasRoi || coi != 0) {
        vekSetROI(&srcRoi, coi, left, top, hasRoi ? region.width : src->width,
                  hasRoi ? region.height : src->height);
        src->roi = &srcRoi;
      }
      dst->maskImage = maskImage;
    }
    vekCopy(src, dst);
    // The regions and the piece's mask header are locals of this call, so no pointer to them may
    // remain in the images.
    src->roi = nullptr;
    dst->roi = nullptr;
    dst->maskImage = nullptr;
  };
  return operation;
}

}  // namespace

Command copyCommand() {
  Command command;
  command.name = "copy";
  command.summary =
      "Copy a region, one channel, or the pixels under a mask (vekCopy).";
  command.example = "vek copy --roi 10,10,200,100 --coi 2 in.png green.png";
  command.options = {
      {"roi", "x,y,w,h", "copy the region of w x h pixels at (x, y)"},
      {"coi", "N", "copy only channel N (1-based) into a one-channel image"},
      {"mask", "FILE",
       "copy only where FILE (the size of the result) is not 0; other pixels "
       "are 0"},
  };
  command.prepare = prepareCopy;
  command.demoArgs = {"--roi", "64,32,256,160", "--coi", "1"};
  command.benchArgs = {};
  return command;
}
