// The warp kernels compiled again with SSE2 arithmetic, for the SSE2 and
// AVX2 levels of builds whose baseline computes with x87 (32-bit x86): the
// same source, whose double arithmetic the x87 rounds to double during a
// warp, so the same bits. Only the kernel table is taken; the dispatch
// stays unused here.
#pragma GCC diagnostic ignored "-Wunused-function"
#define VEK_WARP_KERNELS_ONLY
#include "warp/ownwarpkernels.cpp"

void ownFillWarpKernelsSse2(VekWarpKernels *kernels) {
  *kernels = ownMakeWarpKernels();
}
