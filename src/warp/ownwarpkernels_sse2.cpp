// The scalar warp kernels compiled with SSE2 arithmetic, for the levels from
// SSE2 on of builds whose baseline computes with x87 (32-bit x86): the same
// operations in the same order, so the same bits.
#include "warp/ownwarprun.h"

void ownFillWarpTablesSse2(VekWarpTables *tables) {
  *tables = ownScalarTables();
}
