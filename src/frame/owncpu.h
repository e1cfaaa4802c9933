// CPU dispatch: the instruction-set level detected once per process, and
// kernel tables built for every level, each level overriding only the
// kernels it speeds up.
#ifndef VEK_OWNCPU_H
#define VEK_OWNCPU_H

#include <array>
#include <cfloat>

// Dispatch levels. A vector level builds on a level below it of its own
// processor family (ownLevelBase): AVX2 on SSE2 on scalar for x86. A level of
// another family goes after these and builds on the scalar level; levels of
// other families stay at the scalar tables in a build.
enum VekCpuLevel : int {
  VEK_CPU_SCALAR = 0,
  VEK_CPU_SSE2 = 1,
  VEK_CPU_AVX2 = 2,
  VEK_CPU_LEVELS = 3
};

// The level whose tables a level starts from before its own fill.
constexpr int ownLevelBase(int level) {
  return level == VEK_CPU_AVX2 ? VEK_CPU_SSE2 : VEK_CPU_SCALAR;
}

// The best level that both the processor and this build support.
int ownDetectCpuLevel();

// The level the kernel tables are taken from: the detected one, lowered by
// ownLimitCpuLevel.
int ownCpuLevel();

// Caps the level used from now on (the tests run at each level through it);
// a level above the detected one leaves the detected one in force.
void ownLimitCpuLevel(int level);

// x87 arithmetic keeps 64-bit mantissas and rounds again when a double is
// stored, which now and then gives another last bit than SSE2's one rounding,
// and hands unrounded values to its integer conversions. While one of these
// lives, the x87 rounds every result to double's 53 bits, so that double
// arithmetic gives the bits it gives elsewhere (float steps still round
// through ownRoundToType). Nothing on other processors.
class OwnDoubleRounding {
 public:
  OwnDoubleRounding() {
#if defined(__i386__) && FLT_EVAL_METHOD == 2
    __asm__ volatile("fnstcw %0" : "=m"(saved_) : : "memory");
    const unsigned short doubleMantissa =
        static_cast<unsigned short>((saved_ & ~0x0300u) | 0x0200u);
    __asm__ volatile("fldcw %0" : : "m"(doubleMantissa) : "memory");
#endif
  }
  ~OwnDoubleRounding() {
#if defined(__i386__) && FLT_EVAL_METHOD == 2
    __asm__ volatile("fldcw %0" : : "m"(saved_) : "memory");
#endif
  }
  OwnDoubleRounding(const OwnDoubleRounding &) = delete;
  OwnDoubleRounding &operator=(const OwnDoubleRounding &) = delete;

 private:
  [[maybe_unused]] unsigned short saved_ = 0;
};

// Overrides the entries of a table that one level speeds up.
template <class Table>
using VekTableFill = void (*)(Table *table);

// A level's fill function where this build has the level, else null; the
// level files exist only in builds for their processor family.
#ifdef VEK_HAVE_SSE2
#define VEK_SSE2_FILL(fill) (fill)
#else
#define VEK_SSE2_FILL(fill) nullptr
#endif
// The SSE2 level's own build of scalar kernels, where the baseline computes
// with x87 (32-bit x86); elsewhere the SSE2 level keeps the scalar ones.
#ifdef VEK_HAVE_SSE2_SCALAR
#define VEK_SSE2_SCALAR_FILL(fill) (fill)
#else
#define VEK_SSE2_SCALAR_FILL(fill) nullptr
#endif
#ifdef VEK_HAVE_AVX2
#define VEK_AVX2_FILL(fill) (fill)
#else
#define VEK_AVX2_FILL(fill) nullptr
#endif

// The table of every level: the scalar table, then each level's copy of its
// base level with its fill applied (levels not built have a null fill).
template <class Table>
std::array<Table, VEK_CPU_LEVELS> ownBuildLevelTables(
    const Table &scalar,
    const std::array<VekTableFill<Table>, VEK_CPU_LEVELS> &fills) {
  std::array<Table, VEK_CPU_LEVELS> tables{};
  tables[0] = scalar;
  for (int level = 1; level < VEK_CPU_LEVELS; ++level) {
    tables[level] = tables[ownLevelBase(level)];
    if (fills[level] != nullptr) fills[level](&tables[level]);
  }
  return tables;
}

// The table in force for a family whose tables ownBuildLevelTables made.
template <class Table>
const Table &ownTableForLevel(const std::array<Table, VEK_CPU_LEVELS> &tables) {
  return tables[ownCpuLevel()];
}

#endif
