// Detection of the processor's vector instruction sets from CPUID, once per
// process; the library is compiled for the baseline and reaches the wider
// sets only through the kernel tables.
#include "frame/owncpu.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)

constexpr unsigned kSse2Bit = 1u << 26;  // leaf 1, edx
#ifdef VEK_HAVE_AVX2
constexpr unsigned kOsxsaveBit = 1u << 27;  // leaf 1, ecx
constexpr unsigned kAvxBit = 1u << 28;      // leaf 1, ecx
constexpr unsigned kAvx2Bit = 1u << 5;      // leaf 7, ebx
constexpr unsigned kXmmYmmState = 0x6;      // XCR0: SSE and AVX state
#endif

#ifdef VEK_HAVE_AVX2
// The register state the operating system saves on a context switch.
unsigned long long enabledXState() {
  unsigned low = 0;
  unsigned high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<unsigned long long>(high) << 32) | low;
}

bool hasAvx2(unsigned leaf1Ecx) {
  if ((leaf1Ecx & kOsxsaveBit) == 0 || (leaf1Ecx & kAvxBit) == 0) return false;
  if ((enabledXState() & kXmmYmmState) != kXmmYmmState) return false;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & kAvx2Bit) != 0;
}
#endif

int detectLevel() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (edx & kSse2Bit) == 0) {
    return VEK_CPU_SCALAR;
  }
#ifdef VEK_HAVE_AVX2
  if (hasAvx2(ecx)) return VEK_CPU_AVX2;
#endif
#ifdef VEK_HAVE_SSE2
  return VEK_CPU_SSE2;
#else
  return VEK_CPU_SCALAR;
#endif
}

#else

int detectLevel() { return VEK_CPU_SCALAR; }

#endif

// The tests' cap on the level; operations only read it.
std::atomic<int> levelLimit{VEK_CPU_LEVELS - 1};

}  // namespace

int ownDetectCpuLevel() {
  static const int detected = detectLevel();
  return detected;
}

int ownCpuLevel() {
  const int limit = levelLimit.load(std::memory_order_relaxed);
  const int detected = ownDetectCpuLevel();
  return limit < detected ? limit : detected;
}

void ownLimitCpuLevel(int level) {
  if (level < VEK_CPU_SCALAR) level = VEK_CPU_SCALAR;
  if (level >= VEK_CPU_LEVELS) level = VEK_CPU_LEVELS - 1;
  levelLimit.store(level, std::memory_order_relaxed);
}
