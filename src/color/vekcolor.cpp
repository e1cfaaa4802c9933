// YUV to RGB conversion. Not built yet: the call reports "Unsupported function"
// and does nothing.
#include "frame/ownframe.h"

namespace {
constexpr char kReportFile[] = "vekcolor";
}  // namespace

void vekYUV2RGB(VekImage *, VekImage *) {
  VEK_REPORT(VEK_STS_BAD_FUNC, "vekYUV2RGB", "");
}
