// The operations the harnesses drive. A new operation joins with its run
// function (its argument decoding and, for an image operation, an ImageCall)
// and one entry in kOperations; its harness is named after the entry.
#ifndef VEK_FUZZ_OPERATIONS_H
#define VEK_FUZZ_OPERATIONS_H

#include <cstddef>

#include "support/harness.h"

void fuzzHeader(ByteReader &in);
void fuzzCopy(ByteReader &in);
void fuzzBlur(ByteReader &in);
void fuzzResize(ByteReader &in);
void fuzzWarp(ByteReader &in);
void fuzzWarpQ(ByteReader &in);
void fuzzYuv2Rgb(ByteReader &in);
void fuzzDecimate(ByteReader &in);
void fuzzDecimateBlur(ByteReader &in);

// One entry a line: the build reads the harness names from these lines.
// clang-format off
inline constexpr Operation kOperations[] = {
    {"header", fuzzHeader},
    {"copy", fuzzCopy},
    {"blur", fuzzBlur},
    {"resize", fuzzResize},
    {"warp", fuzzWarp},
    {"warpq", fuzzWarpQ},
    {"yuv2rgb", fuzzYuv2Rgb},
    {"decimate", fuzzDecimate},
    {"decimate_blur", fuzzDecimateBlur},
};
// clang-format on
inline constexpr size_t kOperationCount =
    sizeof kOperations / sizeof kOperations[0];

#endif
