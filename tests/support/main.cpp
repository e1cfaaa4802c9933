// Test entry point: --vek-cpu-level=N runs the whole suite with the kernel
// tables of dispatch level N (0 scalar, 1 SSE2, 2 AVX2) or the best level
// below it that this processor has.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/owncpu.h"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  constexpr char kLevelFlag[] = "--vek-cpu-level=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kLevelFlag, sizeof kLevelFlag - 1) == 0) {
      ownLimitCpuLevel(std::atoi(argv[i] + sizeof kLevelFlag - 1));
    }
  }
  return RUN_ALL_TESTS();
}
