// The warp's row kernels compiled for SSE2: the scalar kernels themselves,
// so that builds whose baseline lacks SSE2 (32-bit x86) run them with SSE2
// arithmetic wherever the processor has it, to the same bits.
#include "warp/ownwarp.h"
#include "warp/ownwarpsample.h"

void ownFillWarpRowsSse2(VekWarpRowTable *table) {
  table->nearest8u = ownNearestRow8uScalar;
  table->linear8u = ownLinearRow8uScalar;
  table->cubic8u = ownCubicRow8uScalar;
  table->perspective = ownPerspectiveRowScalar;
}
