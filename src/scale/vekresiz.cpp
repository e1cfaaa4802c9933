// Resize by rational factors: super-sampling goes to the decimation, every
// other interpolation to the zoom; a failure of either ends in a backtrace
// report here.
#include "frame/ownframe.h"
#include "scale/vekZoom.h"

namespace {
constexpr char kReportFile[] = "vekresiz";
constexpr char kFuncName[] = "vekResize";
}  // namespace

int vekResize(VekImage *srcImage, VekImage *dstImage, int xDst, int xSrc,
              int yDst, int ySrc, int interpolate) {
  if (interpolate == VEK_INTER_SUPER) {
    if (xDst > xSrc || yDst > ySrc) {
      return VEK_REPORT(VEK_STS_BAD_ARG, kFuncName,
                        "(xDst > xSrc || yDst > ySrc)");
    }
    // The decimation reports its own faults; the stored status tells.
    vekDecimate(srcImage, dstImage, xDst, xSrc, yDst, ySrc, VEK_INTER_SUPER);
  } else {
    vekZoom(srcImage, dstImage, xDst, xSrc, yDst, ySrc, interpolate);
  }
  const int status = ownGetStatus();
  if (status < 0) return VEK_REPORT(VEK_STS_BACKTRACE, kFuncName, "");
  return status;
}
