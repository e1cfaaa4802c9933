// The structure that vekAnd, vekOr and vekXorS share: argument checks, the
// combined mask, the whole-buffer path and the tile walk. Each operation
// reports the fault it gets back under its own name.
#ifndef VEK_OWNLOGIC_H
#define VEK_OWNLOGIC_H

#include "copy/ownkernels.h"

enum class VekLogicOp { kAnd, kOr, kXorS };

// A fault to report; status 0 when there is none.
struct VekLogicFault {
  int status;
  const char *context;
};

// Runs the operation on images whose headers the caller has checked, each
// at its own reporting site: images holds the sources (A and B, or the one
// XOR source), then the destination. value is the XOR value.
VekLogicFault ownRunLogic(VekLogicOp op, VekImage *const *images, int value);

#endif
