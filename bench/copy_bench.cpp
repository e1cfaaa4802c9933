// vekCopy and vekAnd on 1920 x 1080 images, each beside a memcpy of the
// bytes it moves.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "cases.h"
#include "copy/owncopy.h"

namespace {

using benchcases::kHeight;
using benchcases::kWidth;
using benchcases::runMemcpy;

// Measures image copies and a bitwise AND against plain memcpy runs that report throughput in the
// same unit. Each image benchmark builds its operands with makeImage, repeats one library call,
// sets the byte count and then frees everything through release. Regions and masks are only lent
// to an image through its pointers, so they are detached before that image is released.
// Registration follows at the end of the file, outside the unnamed namespace.
VekImage *makeImage(int depth, int channels, int width, int height) {
  VekImage *image = vekCreateImageHeader(
      channels, 0, depth, "RGB", "RGB", VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL,
      VEK_ALIGN_32BYTES, width, height, nullptr, nullptr, nullptr, nullptr);
  vekAllocateImage(image, 0, 0);
  // A fixed seed on every call makes runs repeatable, and also gives images of equal format and
  // size the same bytes.
  std::mt19937 rng(17);
  // dataSize covers the whole buffer, so any row padding is filled too.
  for (int i = 0; i < image->dataSize; ++i) {
    image->imageData[i] = static_cast<char>(rng());
  }
  return image;
}

void release(VekImage *image) {
  // The flags name only the header and the pixel data; callers clear roi and maskImage first.
  vekDeallocate(image, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
}

void BM_CopyWhole8u3(benchmark::State &state) {
  VekImage *src = makeImage(VEK_DEPTH_8U, 3, kWidth, kHeight);
  VekImage *dst = makeImage(VEK_DEPTH_8U, 3, kWidth, kHeight);
  for (auto _ : state) {
    vekCopy(src, dst);
    benchmark::ClobberMemory();
  }
  // Starting the product with int64_t keeps it in 64 bits. One iteration counts 1920 * 3 * 1080 =
  // 6220800 bytes, the same as BM_MemcpyRgb.
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * 3 * kHeight);
  release(src);
  release(dst);
}

void BM_CopyCoi2Into1Channel8u(benchmark::State &state) {
  VekImage *src = makeImage(VEK_DEPTH_8U, 3, kWidth, kHeight);
  VekImage *dst = makeImage(VEK_DEPTH_8U, 1, kWidth, kHeight);
  // The leading 2 selects the second channel, counting from 1, and the rest spans the full frame.
  // Only the source needs it, since the destination has one channel.
  VekROI roi = {2, 0, 0, kWidth, kHeight};
  src->roi = &roi;
  for (auto _ : state) {
    vekCopy(src, dst);
    benchmark::ClobberMemory();
  }
  // Counts the bytes written, one per pixel, although the source holds three per pixel.
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  src->roi = nullptr;
  release(src);
  release(dst);
}

void BM_CopyMasked8u3(benchmark::State &state) {
  VekImage *src = makeImage(VEK_DEPTH_8U, 3, kWidth, kHeight);
  VekImage *dst = makeImage(VEK_DEPTH_8U, 3, kWidth, kHeight);
  // Random bits, about half of them set: an all-clear mask would skip every
  // pixel and measure nothing but the mask scan.
  VekImage *mask = makeImage(VEK_DEPTH_1U, 1, kWidth, kHeight);
  // The mask is attached to the destination, not to the source.
  dst->maskImage = mask;
  for (auto _ : state) {
    vekCopy(src, dst);
    benchmark::ClobberMemory();
  }
  // Counts the full frame, although only about half of the pixels pass the mask.
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * 3 * kHeight);
  dst->maskImage = nullptr;
  release(src);
  release(dst);
  release(mask);
}

// AND of two images into a third: whole like buffers, or regions whose
// starts differ in phase (byte phase for 8-bit, bit phase for 1-bit).
void BM_And(benchmark::State &state) {
  const int depth = static_cast<int>(state.range(0));
  const bool oddPhase = state.range(1) != 0;
  VekImage *a = makeImage(depth, 1, kWidth, kHeight);
  VekImage *b = makeImage(depth, 1, kWidth, kHeight);
  VekImage *d = makeImage(depth, 1, kWidth, kHeight);
  // All three regions are 1912 x 1078, and the furthest right ends at 6 + 1912 = 1918, inside the
  // frame. The x offsets 3, 5 and 6 differ modulo 8, so 1-bit rows start at three different bit
  // positions.
  VekROI roiA = {0, 3, 1, kWidth - 8, kHeight - 2};
  VekROI roiB = {0, 5, 0, kWidth - 8, kHeight - 2};
  VekROI roiD = {0, 6, 1, kWidth - 8, kHeight - 2};
  if (oddPhase) {
    a->roi = &roiA;
    b->roi = &roiB;
    d->roi = &roiD;
  }
  for (auto _ : state) {
    vekAnd(a, b, d);
    benchmark::ClobberMemory();
  }
  // Counts the bytes of one operand: 1920 / 8 = 240 per row at 1 bit, 1920 at 8 bits.
  const int64_t rowBytes = depth == VEK_DEPTH_1U ? kWidth / 8 : kWidth;
  state.SetBytesProcessed(state.iterations() * rowBytes * kHeight);
  for (VekImage *image : {a, b, d}) {
    // The regions live on this function's stack, so the pointers are cleared before the release;
    // this is harmless when none was set.
    image->roi = nullptr;
    release(image);
  }
}

void BM_MemcpyRgb(benchmark::State &state) {
  runMemcpy(state, int64_t{kWidth} * 3 * kHeight);
}

void BM_MemcpyGray(benchmark::State &state) {
  runMemcpy(state, int64_t{kWidth} * kHeight);
}

void BM_MemcpyBits(benchmark::State &state) {
  runMemcpy(state, int64_t{kWidth} / 8 * kHeight);
}

}  // namespace

BENCHMARK(BM_CopyWhole8u3);
BENCHMARK(BM_CopyCoi2Into1Channel8u);
BENCHMARK(BM_CopyMasked8u3);
BENCHMARK(BM_MemcpyRgb);
BENCHMARK(BM_And)
    ->ArgNames({"depth", "oddPhase"})
    ->Args({VEK_DEPTH_8U, 0})
    ->Args({VEK_DEPTH_8U, 1})
    ->Args({VEK_DEPTH_1U, 0})
    ->Args({VEK_DEPTH_1U, 1});
BENCHMARK(BM_MemcpyGray);
BENCHMARK(BM_MemcpyBits);
