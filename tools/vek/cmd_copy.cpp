// vek copy: vekCopy with a region, a channel and a mask.
#include <memory>

#include "command.h"
#include "maskfile.h"
#include "report.h"

namespace {

Operation prepareCopy(const Options &options) {
  Operation operation;
  auto roi = std::make_shared<VekROI>();
  bool hasRoi = false;
  int coi = 0;
  if (options.has("roi")) {
    const std::vector<int> v =
        parseInts("roi", options.value("roi"), 4, "x,y,w,h");
    vekSetROI(roi.get(), 0, v[0], v[1], v[2], v[3]);
    hasRoi = true;
  }
  if (options.has("coi")) coi = parseInt("coi", options.value("coi"));
  std::shared_ptr<VekImage> mask;
  if (options.has("mask")) mask = loadMask(options.value("mask"));
  // The functions below hold raw pointers to the region record and the mask. Keeping the shared
  // owners in the operation keeps those pointers valid for as long as it lives.
  operation.keep = {roi, mask};
  const VekROI region = *roi;
  // Works on a copy of the region, since a run may rewrite the shared record. For the region
  // 64,32,256,160 in a 300 x 200 image the width is cut to min(256, 236) = 236, and the height
  // stays min(160, 168) = 160.
  operation.outputShape = [hasRoi, coi, region](const Shape &in) {
    Shape out = in;
    // A region without pixels keeps the input's size: the library judges it.
    if (hasRoi && region.width > 0 && region.height > 0) {
      // The part of the region inside the image, when it starts inside.
      out.width = region.xOffset >= 0 && region.xOffset < in.width
                      ? std::min(region.width, in.width - region.xOffset)
                      : region.width;
      out.height = region.yOffset >= 0 && region.yOffset < in.height
                       ? std::min(region.height, in.height - region.yOffset)
                       : region.height;
    }
    if (coi != 0) out.channels = 1;
    return out;
  };
  VekROI *roiRecord = roi.get();
  VekImage *maskImage = mask.get();
  operation.run = [hasRoi, coi, roiRecord, maskImage](VekImage *src,
                                                      VekImage *dst) {
    if (hasRoi || coi != 0) {
      // A channel without a region means the whole image, whose size is known only now that the
      // source is at hand.
      if (!hasRoi) vekSetROI(roiRecord, coi, 0, 0, src->width, src->height);
      // A region from the command line was recorded with channel 0, so the chosen channel has to
      // be filled in before the call.
      roiRecord->coi = coi;
      src->roi = roiRecord;
    }
    dst->maskImage = maskImage;
    vekCopy(src, dst);
    // Both images outlive this call, so they are handed back without pointers into the operation's
    // own records.
    src->roi = nullptr;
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
       "copy only where FILE (same size) is not 0; other pixels are 0"},
  };
  command.prepare = prepareCopy;
  command.demoArgs = {"--roi", "64,32,256,160", "--coi", "1"};
  // Without options the benchmark times a plain copy of the full picture.
  command.benchArgs = {};
  return command;
}
