// Sample kernels shared by the copy, the fill and the logical operations:
// one family over the sample width, the operation fixed at compile time.
#ifndef VEK_OWNKERNELS_H
#define VEK_OWNKERNELS_H

#include <cstdint>

#include "frame/ownframe.h"

// What a kernel writes for each sample: a and b are the source samples, v the
// value widened to the sample (XOR value, fill value).
enum class VekSampleOp { kAnd, kOr, kXor, kCopy, kFill };
constexpr int kSampleOps = 5;  // the values of VekSampleOp

// One image as a kernel walks it.
struct VekSpan {
  char *start;         // first processed sample of row 0 (1-bit: its byte)
  int rowStep;         // bytes between rows
  intptr_t planeStep;  // bytes between processed planes
  int pixelStep;       // samples between pixels of a row
  int bitOffset;       // 1-bit: bit of the first pixel in start's byte, 0..7
};

// Work of one kernel call: height rows of width pixels; each pixel has
// `group` samples in each of `planes` planes.
struct VekKernelJob {
  VekSpan dst;
  VekSpan srcA;
  VekSpan srcB;
  VekSpan mask;  // read by the masked kernels only
  int width;
  int height;
  int planes;
  int group;
  uint32_t value;  // widened by ownWidenPattern
};

using VekKernel = void (*)(const VekKernelJob &job);

// Sample widths the kernels come in, the index of the kernel tables.
enum VekSampleClass {
  kSampleBits,
  kSampleBytes,
  kSampleShorts,
  kSampleWords,
  kSampleClasses
};

// The kernel of a sample class, plain or under a mask, and an operation:
// the table is indexed in this order. A kernel serves every pixel layout
// through the job's steps.
VekKernel ownSampleKernel(VekSampleClass sampleClass, bool masked,
                          VekSampleOp op);

VekSampleClass ownSampleClass(int depth);

// The span of an image's region cut to the image; planar spans step from
// plane to plane, pixel-order spans from pixel to pixel. False when the
// region lies outside the image.
bool ownGetSpan(const VekImage *image, bool planar, VekSpan *span,
                int *channels);
bool ownGetMaskSpan(const VekImage *mask, VekSpan *span);

// Sets the shape of the job for the processed channels and runs the kernel
// of the operation for the depth; nothing happens when no channel is
// processed.
void ownRunSampleKernel(VekSampleOp op, int depth, bool masked, bool planar,
                        int channels, VekKernelJob *job);

#endif
