// Blur and decimate in one pass. Not built yet: the call reports
// "Unsupported function" and does nothing.
#include "frame/ownframe.h"

namespace {
constexpr char kReportFile[] = "vekdext";
}  // namespace

void vekDecimateBlur(VekImage *, VekImage *, int, int, int, int, int, int,
                     int) {
  VEK_REPORT(VEK_STS_BAD_FUNC, "vekDecimateBlur", "");
}
