// vekXorS: an image XOR a constant value into another image (or in place).
#include "copy/owncopy.h"
#include "copy/ownlogic.h"

namespace {

constexpr char kReportFile[] = "vekxors";
constexpr char kFuncName[] = "vekXorS";

}  // namespace

void vekXorS(VekImage *srcImage, VekImage *dstImage, int value) {
  if (ownCheckImageHeader(srcImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  if (ownCheckImageHeader(dstImage) != VEK_STS_OK) {
    VEK_REPORT(ownGetStatus(), kFuncName, "Incorrect Image");
    return;
  }
  VekImage *const images[] = {srcImage, dstImage};
  const VekLogicFault fault = ownRunLogic(VekLogicOp::kXorS, images, value);
  if (fault.status != VEK_STS_OK) {
    VEK_REPORT(fault.status, kFuncName, fault.context);
  }
}
