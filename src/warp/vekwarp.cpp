// Perspective warps. Not built yet: the call reports "Unsupported function" and
// does nothing.
#include "frame/ownframe.h"

namespace {
constexpr char kReportFile[] = "vekwarp";
}  // namespace

void vekWarpPerspective(VekImage *, VekImage *, double[3][3], int, int) {
  VEK_REPORT(VEK_STS_BAD_FUNC, "vekWarpPerspective", "");
}

void vekWarpPerspectiveQ(VekImage *, VekImage *, double[4][2], int, int) {
  VEK_REPORT(VEK_STS_BAD_FUNC, "vekWarpPerspectiveQ", "");
}
