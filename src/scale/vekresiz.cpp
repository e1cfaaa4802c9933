// Resize by rational factors. Not built yet: the call reports "Unsupported
// function" and does nothing.
#include "frame/ownframe.h"

namespace {
constexpr char kReportFile[] = "vekresiz";
}  // namespace

int vekResize(VekImage *, VekImage *, int, int, int, int, int) {
  VEK_REPORT(VEK_STS_BAD_FUNC, "vekResize", "");
  return VEK_STS_BAD_FUNC;
}
