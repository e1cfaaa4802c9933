// Benchmark entry point: --vek-cpu-level=N measures with the kernel tables of
// dispatch level N (0 scalar, 1 SSE2, 2 AVX2) or the best level below it that
// this processor has; without it, the best level.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/owncpu.h"

int main(int argc, char **argv) {
  constexpr char kLevelFlag[] = "--vek-cpu-level=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kLevelFlag, sizeof kLevelFlag - 1) == 0) {
      ownLimitCpuLevel(std::atoi(argv[i] + sizeof kLevelFlag - 1));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("vek cpu level", std::to_string(ownCpuLevel()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
