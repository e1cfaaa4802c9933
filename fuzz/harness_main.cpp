// A harness: the operation of kOperations named VEK_FUZZ_OPERATION, given
// one input at a time by the fuzzer or by the replay program.
#include <cstddef>
#include <cstdint>

#include "support/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  runInput(VEK_FUZZ_OPERATION, data, size);
  return 0;
}
