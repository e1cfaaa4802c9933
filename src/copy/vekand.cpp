// vekAnd: the bitwise AND of two images into a third.
#include "copy/owncopy.h"
#include "copy/ownlogic.h"

namespace {

constexpr char kReportFile[] = "vekand";
constexpr char kFuncName[] = "vekAnd";

}  // namespace

// Headers are checked in argument order, and the first bad one ends the call before any pixel is
// touched, because ownRunLogic reads them unchecked.
void vekAnd(VekImage *srcImageA, VekImage *srcImageB, VekImage *dstImage) {
  if (ownCheckImageHeader(srcImageA) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  if (ownCheckImageHeader(srcImageB) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  if (ownCheckImageHeader(dstImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  // The destination must come last; it may also be a source, as when vekSet clears bits in place.
  VekImage *const images[] = {srcImageA, srcImageB, dstImage};
  const VekLogicFault fault = ownRunLogic(VekLogicOp::kAnd, images, 0);
  // Masks without a common region also give status 0, leaving dstImage unchanged.
  if (fault.status != VEK_STS_OK) {
    VEK_REPORT(fault.status, kFuncName, fault.context);
  }
}
