// The sample kernels at every dispatch level against the scalar kernels: each
// operation, sample width, channel layout and mask phase, rows of 1 to 67
// pixels ending at an inaccessible page. Only the processed samples may
// change: row padding, the other channels and the bytes past a row's end
// keep their values.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "copy/ownkernels.h"
#include "frame/owncpu.h"
#include "support/guarded.h"

namespace {

constexpr int kRows = 2;
constexpr int kMaxWidth = 67;

// Guarded memory for one image of a job, the image placed at its end.
class GuardedImage {
 public:
  GuardedImage() : memory_(1 << 16) {}

  // rows of extent bytes, step bytes apart, after lead bytes: the last row
  // ends at the guard page. Every byte gets a random value.
  char *place(int lead, int extent, int step, std::mt19937 &rng) {
    size_ = lead + guardedRowsSize(kRows, extent, step);
    char *base = memory_.data() + memory_.size() - size_;
    for (size_t i = 0; i < size_; ++i) base[i] = static_cast<char>(rng());
    return base + lead;
  }
  std::vector<char> bytes() const {
    const char *base = memory_.data() + memory_.size() - size_;
    return {base, base + size_};
  }
  void restore(const std::vector<char> &bytes) {
    std::memcpy(memory_.data() + memory_.size() - size_, bytes.data(),
                bytes.size());
  }

 private:
  GuardedBytes memory_;
  size_t size_ = 0;
};

int depthOfSize(int sampleBytes) {
  switch (sampleBytes) {
    case 1:
      return VEK_DEPTH_8U;
    case 2:
      return VEK_DEPTH_16U;
    default:
      return VEK_DEPTH_32S;
  }
}

// Pixel steps in samples of the two sources and the destination, and the
// samples processed per pixel.
struct Layout {
  int stepA;
  int stepB;
  int stepD;
  int group;
};

constexpr Layout kLayouts[] = {
    // Runs, one sample or several per pixel.
    {1, 1, 1, 1},
    {3, 3, 3, 3},
    // Channel subsets of like images.
    {2, 2, 2, 1},
    {3, 3, 3, 1},
    {3, 3, 3, 2},
    {4, 4, 4, 1},
    {4, 4, 4, 2},
    {4, 4, 4, 3},
    {6, 6, 6, 4},
    {6, 6, 6, 5},
    // Channels out of pixels into pixels of just those channels, and back.
    {2, 2, 1, 1},
    {3, 3, 1, 1},
    {4, 4, 1, 1},
    {3, 3, 2, 2},
    {4, 4, 2, 2},
    {4, 4, 3, 3},
    {1, 1, 2, 1},
    {1, 1, 3, 1},
    {1, 1, 4, 1},
    {2, 2, 3, 2},
    {2, 2, 4, 2},
    {3, 3, 4, 3},
    // Neither side holds just the group; sources that differ in layout.
    {3, 3, 4, 1},
    {4, 4, 2, 1},
    {2, 2, 4, 1},
    {4, 4, 3, 2},
    {1, 3, 3, 1},
};

struct OpCase {
  VekSampleOp op;
  const char *name;
};

constexpr OpCase kOps[] = {{VekSampleOp::kAnd, "and"},
                           {VekSampleOp::kOr, "or"},
                           {VekSampleOp::kXor, "xor"},
                           {VekSampleOp::kCopy, "copy"},
                           {VekSampleOp::kFill, "fill"}};

class CopyLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    suiteLevel_ = ownCpuLevel();
    if (suiteLevel_ == VEK_CPU_SCALAR) {
      GTEST_SKIP() << "the scalar kernels are the reference";
    }
  }
  void TearDown() override { ownLimitCpuLevel(suiteLevel_); }

  // Runs the job at the scalar level and at every vector level up to the
  // suite's on the same input; the destination must come out alike.
  void expectLevelsAgree(VekSampleOp op, int depth, bool masked, int channels,
                         VekKernelJob job, const std::vector<char> &dstBefore) {
    ownLimitCpuLevel(VEK_CPU_SCALAR);
    VekKernelJob scalarJob = job;
    ownRunSampleKernel(op, depth, masked, false, channels, &scalarJob);
    const std::vector<char> expected = dst_.bytes();
    for (int level = VEK_CPU_SSE2; level <= suiteLevel_; ++level) {
      dst_.restore(dstBefore);
      ownLimitCpuLevel(level);
      VekKernelJob levelJob = job;
      ownRunSampleKernel(op, depth, masked, false, channels, &levelJob);
      ASSERT_EQ(dst_.bytes(), expected) << "level " << level;
    }
  }

  GuardedImage a_;
  GuardedImage b_;
  GuardedImage dst_;
  GuardedImage mask_;
  int suiteLevel_ = 0;
};

// The bytes of the destination the job may write: the group's samples of
// each of its pixels.
std::vector<bool> writable(const Layout &layout, int sampleBytes, int lead,
                           int step, int width, size_t size) {
  std::vector<bool> mayChange(size, false);
  for (int r = 0; r < kRows; ++r) {
    for (int i = 0; i < width; ++i) {
      const int at = lead + r * step + i * layout.stepD * sampleBytes;
      for (int k = 0; k < layout.group * sampleBytes; ++k) {
        mayChange[at + k] = true;
      }
    }
  }
  return mayChange;
}

TEST_F(CopyLevels, SampleRowsMatchTheScalarKernels) {
  std::mt19937 rng(2024);
  for (const OpCase &op : kOps) {
    for (const int sampleBytes : {1, 2, 4}) {
      const int depth = depthOfSize(sampleBytes);
      for (const Layout &layout : kLayouts) {
        for (const bool masked : {false, true}) {
          for (int width = 1; width <= kMaxWidth; ++width) {
            SCOPED_TRACE(testing::Message()
                         << op.name << " " << sampleBytes << "-byte steps "
                         << layout.stepA << "," << layout.stepB << ","
                         << layout.stepD << " group " << layout.group
                         << (width % 3 == 0 ? " (in place if alike)" : "")
                         << (masked ? " masked" : "") << " width " << width);
            auto extentOf = [&](int step) {
              return ((width - 1) * step + layout.group) * sampleBytes;
            };
            auto lead = [&](int step) {
              return (step - layout.group) * sampleBytes *
                     std::uniform_int_distribution<int>(0, 1)(rng);
            };
            auto rowStep = [&](int extent) {
              return extent + std::uniform_int_distribution<int>(0, 9)(rng);
            };
            VekKernelJob job{};
            const int extentA = extentOf(layout.stepA);
            const int extentB = extentOf(layout.stepB);
            const int extentD = extentOf(layout.stepD);
            const int stepA = rowStep(extentA);
            const int stepB = rowStep(extentB);
            const int stepD = rowStep(extentD);
            const int leadD = lead(layout.stepD);
            job.srcA = {a_.place(lead(layout.stepA), extentA, stepA, rng),
                        stepA, 0, layout.stepA, 0};
            job.srcB = {b_.place(lead(layout.stepB), extentB, stepB, rng),
                        stepB, 0, layout.stepB, 0};
            job.dst = {dst_.place(leadD, extentD, stepD, rng), stepD, 0,
                       layout.stepD, 0};
            // Every third width works in place where the layouts allow.
            if (layout.stepA == layout.stepD && width % 3 == 0) {
              job.srcA = job.dst;
            }
            if (masked) {
              const int bit = std::uniform_int_distribution<int>(0, 7)(rng);
              const int maskBytes = (bit + width + 7) / 8;
              job.mask = {mask_.place(0, maskBytes, maskBytes + 1, rng),
                          maskBytes + 1, 0, 1, bit};
              // Every other mask sets a run of bits, then clears one.
              if (width % 2 == 0) {
                std::memset(job.mask.start, 0xFF, 2 * maskBytes + 1);
                ownClearBit(job.mask.start, bit + width - 1);
              }
            }
            job.width = width;
            job.height = kRows;
            job.value = ownWidenPattern(depth, static_cast<int>(rng()));
            const std::vector<char> before = dst_.bytes();
            expectLevelsAgree(op.op, depth, masked, layout.group, job, before);
            const std::vector<char> after = dst_.bytes();
            const std::vector<bool> mayChange = writable(
                layout, sampleBytes, leadD, stepD, width, before.size());
            for (size_t i = 0; i < before.size(); ++i) {
              if (!mayChange[i]) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
              }
            }
          }
        }
      }
    }
  }
}

// Bit runs at every destination phase with random source and mask phases:
// rows of 1 to 67 bits, and rows long enough for the vector loops and the
// bytes after them.
TEST_F(CopyLevels, BitRowsMatchTheScalarKernels) {
  std::mt19937 rng(99);
  std::vector<int> widths;
  for (int width = 1; width <= kMaxWidth; ++width) widths.push_back(width);
  for (const int width : {127, 200, 263, 300, 330, 515, 600}) {
    widths.push_back(width);
  }
  auto phase = [&rng] { return std::uniform_int_distribution<int>(0, 7)(rng); };
  for (const OpCase &op : kOps) {
    for (const bool masked : {false, true}) {
      for (const int width : widths) {
        for (int dstPhase = 0; dstPhase < 8; ++dstPhase) {
          const int phaseA = phase();
          const int phaseB = phase();
          SCOPED_TRACE(testing::Message()
                       << op.name << (masked ? " masked" : "") << " width "
                       << width << " phases " << phaseA << "," << phaseB << ","
                       << dstPhase << (width % 3 == 0 ? " in place" : ""));
          auto span = [&](GuardedImage *image, int bit) {
            const int bytes = (bit + width + 7) / 8;
            const int step =
                bytes + std::uniform_int_distribution<int>(0, 3)(rng);
            return VekSpan{image->place(0, bytes, step, rng), step, 0, 1, bit};
          };
          VekKernelJob job{};
          job.srcA = span(&a_, phaseA);
          job.srcB = span(&b_, phaseB);
          job.dst = span(&dst_, dstPhase);
          if (width % 3 == 0) job.srcA = job.dst;  // in place
          if (masked) job.mask = span(&mask_, phase());
          job.width = width;
          job.height = kRows;
          job.value = (rng() & 1u) != 0 ? ~0u : 0u;
          const std::vector<char> before = dst_.bytes();
          expectLevelsAgree(op.op, VEK_DEPTH_1U, masked, 1, job, before);
          const std::vector<char> after = dst_.bytes();
          for (size_t i = 0; i < before.size() * 8; ++i) {
            const int row = static_cast<int>(i / 8) / job.dst.rowStep;
            const int bit = static_cast<int>(i) - row * job.dst.rowStep * 8;
            if (bit >= dstPhase && bit < dstPhase + width) continue;
            ASSERT_EQ(ownTestBit(after.data(), static_cast<int>(i)),
                      ownTestBit(before.data(), static_cast<int>(i)))
                << "bit " << i;
          }
        }
      }
    }
  }
}

}  // namespace
