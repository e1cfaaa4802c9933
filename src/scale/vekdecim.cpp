// Decimation by rational factors. Not built yet: the call reports "Unsupported
// function" and does nothing.
#include "frame/ownframe.h"

namespace {
constexpr char kReportFile[] = "vekdecim";
}  // namespace

int vekDecimate(VekImage *, VekImage *, int, int, int, int, int) {
  VEK_REPORT(VEK_STS_BAD_FUNC, "vekDecimate", "");
  return VEK_STS_BAD_FUNC;
}
