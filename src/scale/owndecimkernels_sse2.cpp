// The decimation kernels compiled again with SSE2 arithmetic, for the SSE2
// and AVX2 levels of builds whose baseline computes with x87 (32-bit x86):
// the same source with every float step rounded to float, so the same bits.
// Only the kernels are taken; the dispatch around them stays unused here.
#pragma GCC diagnostic ignored "-Wunused-function"
#define VEK_DECIM_KERNELS_ONLY
#include "scale/owndecim.cpp"

void ownFillDecimKernelsSse2(VekDecimKernels *kernels) {
  *kernels = kDecimKernels;
}
