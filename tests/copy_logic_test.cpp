// vekAnd, vekOr, vekXorS: the 1-bit kernels at every phase, the checks and
// their texts, masks, alpha channels, and random cases against the model,
// untiled and tiled, row padding included.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "copy/owncopy.h"
#include "copy/ownkernels.h"
#include "models/copy.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

// A kernel of the library's table and the model's rule for its samples.
struct BitOpCase {
  VekSampleOp op;
  model::SampleOp rule;
  // The job takes all 32 bits while the model is handed bit 0 alone, so ~0u and 0 mean a constant
  // bit of 1 and of 0 to both.
  uint32_t value;
  const char *name;
};

// Xor and fill appear once with each constant bit, since their result depends on it. The other
// rows carry 0 as a filler.
constexpr BitOpCase kBitOps[] = {
    {VekSampleOp::kAnd, model::SampleOp::kAnd, 0, "and"},
    {VekSampleOp::kOr, model::SampleOp::kOr, 0, "or"},
    {VekSampleOp::kXor, model::SampleOp::kXor, ~0u, "xor 1"},
    {VekSampleOp::kXor, model::SampleOp::kXor, 0, "xor 0"},
    {VekSampleOp::kCopy, model::SampleOp::kCopy, 0, "copy"},
    {VekSampleOp::kFill, model::SampleOp::kFill, ~0u, "fill 1"},
    {VekSampleOp::kFill, model::SampleOp::kFill, 0, "fill 0"}};

// Runs of 1 to 40 bits, and longer ones that reach the word loops of the
// bit-run kernel and the bytes after them.
std::vector<int> bitRunLengths() {
  std::vector<int> lengths;
  for (int length = 1; length <= 40; ++length) lengths.push_back(length);
  // Around 64 the end of the run changes character: at phase 0, 64 bits end on a byte boundary, 65
  // leave a single bit in a ninth byte, and 71 fill that byte but for one bit.
  for (const int length : {64, 65, 71, 127, 200, 263, 330}) {
    lengths.push_back(length);
  }
  return lengths;
}

// Every pair of source and destination phases with runs of those lengths.
// Each row buffer holds exactly the bytes of its run, so a read or write
// beyond them faults under the address sanitizer.
TEST(LogicBitKernels, EveryPhasePairAndLengthMatchesBitModel) {
  std::mt19937 rng(4711);
  for (const BitOpCase &c : kBitOps) {
    for (const bool masked : {false, true}) {
      for (int srcPhase = 0; srcPhase < 8; ++srcPhase) {
        for (int dstPhase = 0; dstPhase < 8; ++dstPhase) {
          for (const int length : bitRunLengths()) {
            // Two more phase loops would multiply the cases by 64, so these phases follow from the
            // counters. Each step in length moves both on by one, so the lengths 1 to 40 take each
            // of them through all eight values for every phase pair. Source phase 2, destination
            // phase 3 and length 4 give 17 % 8 = 1 here and 15 % 8 = 7 for the mask.
            const int otherPhase = (srcPhase * 5 + dstPhase + length) % 8;
            const int maskPhase = (srcPhase + 3 * dstPhase + length) % 8;
            auto bytes = [&](int phase) {
              // The index of the byte holding the run's last bit, plus one. Phase 7 with 1 bit
              // needs 7 / 8 + 1 = 1 byte, and with 2 bits 8 / 8 + 1 = 2 bytes.
              std::vector<unsigned char> row((phase + length - 1) / 8 + 1);
              for (unsigned char &b : row)
                b = static_cast<unsigned char>(rng());
              return row;
            };
            std::vector<unsigned char> a = bytes(srcPhase);
            std::vector<unsigned char> b = bytes(otherPhase);
            std::vector<unsigned char> m = bytes(maskPhase);
            std::vector<unsigned char> d = bytes(dstPhase);
            // The kernel overwrites d, so this copy supplies the expected value of each bit that
            // lies outside the run or is masked off.
            const std::vector<unsigned char> before = d;
            VekKernelJob job{};
            // A row step of 0 will do because the job has a single row. The last member is the
            // phase, the position of the run's first bit within the first byte.
            job.srcA = {reinterpret_cast<char *>(a.data()), 0, 0, 1, srcPhase};
            job.srcB = {reinterpret_cast<char *>(b.data()), 0, 0, 1,
                        otherPhase};
            job.mask = {reinterpret_cast<char *>(m.data()), 0, 0, 1, maskPhase};
            job.dst = {reinterpret_cast<char *>(d.data()), 0, 0, 1, dstPhase};
            job.width = length;
            job.height = 1;
            job.planes = 1;
            job.group = 1;
            job.value = c.value;
            // The kernel is called without any image header, so the job above has to be filled in
            // completely by hand.
            ownSampleKernel(kSampleBits, masked, c.op)(job);
            // The loop covers every bit of the destination buffer, not just the run, so stray
            // writes into the shared first and last bytes show up as well.
            for (int pos = 0; pos < static_cast<int>(d.size()) * 8; ++pos) {
              // Position within the run, negative ahead of it. With phase 3 and length 4, bits 0
              // to 2 give -3 to -1, bits 3 to 6 give 0 to 3, and bit 7 gives 4, which is past the
              // end.
              const int i = pos - dstPhase;
              unsigned expected = bitAt(before.data(), pos);
              // The range test has to come first: outside the run, maskPhase + i may point beyond
              // the mask's buffer.
              if (i >= 0 && i < length &&
                  (!masked || bitAt(m.data(), maskPhase + i))) {
                expected = model::combine(c.rule, bitAt(a.data(), srcPhase + i),
                                          bitAt(b.data(), otherPhase + i),
                                          c.value & 1u);
              }
              // A plain comparison keeps this innermost loop cheap, as the message is only put
              // together on a mismatch. FAIL then leaves the test at the first wrong bit.
              if (bitAt(d.data(), pos) != expected) {
                FAIL() << c.name << (masked ? " masked" : "")
                       << " source phase " << srcPhase << " other phase "
                       << otherPhase << " destination phase " << dstPhase
                       << " length " << length << ": bit " << pos;
              }
            }
          }
        }
      }
    }
  }
}

Format gray8(int width, int height) {
  return {VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, width, height};
}

using LogicValues = ReportsTest;

TEST_F(LogicValues, CombineSamplesOfEveryWidth) {
  struct Case {
    int depth;
    uint32_t a;
    uint32_t b;
    // Several constants have bits above the sample's width, which must be dropped. For 8 bits
    // 0x1FF acts as 0xFF and turns 0xF0 into 0x0F, for 16 bits 0x10001 acts as 1 and turns 0xFF00
    // into 0xFF01, and for 1 bit 3 acts as 1 and turns 1 into 0.
    int value;
    // Results are raw sample bits without sign extension, also for the signed depths: 0xFF00 |
    // 0x0FF0 is expected as 0xFFF0.
    uint32_t andResult;
    uint32_t orResult;
    uint32_t xorResult;
  };
  const Case cases[] = {
      {VEK_DEPTH_8U, 0xF0, 0x3C, 0x1FF, 0x30, 0xFC, 0x0F},
      {VEK_DEPTH_8S, 0x0F, 0x3C, 0x1FF, 0x0C, 0x3F, 0xF0},
      {VEK_DEPTH_16U, 1, 0x8003, 3, 1, 0x8003, 2},
      {VEK_DEPTH_16S, 0xFF00, 0x0FF0, 0x10001, 0x0F00, 0xFFF0, 0xFF01},
      {VEK_DEPTH_32S, 0xF0F0F0F0, 0xFF00FF00, -1, 0xF000F000, 0xFFF0FFF0,
       0x0F0F0F0F},
      {VEK_DEPTH_1U, 1, 0, 3, 0, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.depth);
    const Format f{c.depth, 1, VEK_DATA_ORDER_PIXEL, 7, 3};
    OwnedImage a(f), b(f), d(f);
    fillSamples(a.get(), c.a);
    fillSamples(b.get(), c.b);
    vekAnd(a.get(), b.get(), d.get());
    // The images are uniform, so one pixel stands for all. The three checks read the last pixel,
    // one in the middle and the first, and d is reused because each operation overwrites the whole
    // image.
    EXPECT_EQ(sampleBits(d.get(), 6, 2, 0), c.andResult);
    vekOr(a.get(), b.get(), d.get());
    EXPECT_EQ(sampleBits(d.get(), 3, 1, 0), c.orResult);
    vekXorS(a.get(), d.get(), c.value);
    EXPECT_EQ(sampleBits(d.get(), 0, 0, 0), c.xorResult);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(LogicValues, XorTwiceRestoresAMaskInPlace) {
  std::mt19937 rng(7);
  OwnedImage mask({VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 37, 5, 8});
  fillRandom(mask.get(), rng);
  // The region covers columns 3 to 32 and starts at row 1. Its height of 9 reaches past the 5 rows
  // of the image, so it is cut to rows 1 to 4.
  mask.setRoi(0, 3, 1, 30, 9);
  // The bytes include row padding and unused end bits, which the samples leave out. The samples
  // serve to show that the first call changed something.
  const std::vector<unsigned char> bytes = mask.bytes();
  const std::vector<uint32_t> before = samplesOf(mask.get());
  vekXorS(mask.get(), mask.get(), 1);
  EXPECT_NE(samplesOf(mask.get()), before);
  // Pixel (2, 1) lies just left of the region in its first row and shares a byte with it. With one
  // channel its sample has index 1 * 37 + 2 = 39.
  EXPECT_EQ(sampleBits(mask.get(), 2, 1, 0), before[1 * 37 + 2]);
  vekXorS(mask.get(), mask.get(), 1);
  EXPECT_EQ(mask.bytes(), bytes);
  EXPECT_TRUE(reports().empty());
}

// Images of one format, so that the whole buffers line up, with random
// bytes everywhere: the destination's row padding and the unused bits at a
// row's end keep their values whatever the sources hold there, and buffers
// without padding are still combined right.
TEST_F(LogicValues, LikeImagesLeaveTheDestinationsPaddingAlone) {
  // The trailing 8 is the row alignment: 40 bits take 5 bytes and leave 3 of padding, and three
  // 32-bit samples take 12 bytes of 16. Rows of 11 bits end within a byte, while 64 bits or 8
  // one-byte samples fill 8 bytes with no padding.
  const Format formats[] = {
      {VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 11, 1},
      {VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 40, 3, 8},
      {VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 64, 2},
      {VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 5, 3},
      {VEK_DEPTH_8S, 2, VEK_DATA_ORDER_PLANE, 7, 2},
      {VEK_DEPTH_16S, 1, VEK_DATA_ORDER_PIXEL, 3, 4},
      {VEK_DEPTH_32S, 1, VEK_DATA_ORDER_PIXEL, 3, 2, 8},
      {VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 8, 3},
  };
  std::mt19937 rng(20261224);
  for (const Format &f : formats) {
    for (int op = 0; op < 3; ++op) {
      SCOPED_TRACE("depth " + std::to_string(f.depth) + " width " +
                   std::to_string(f.width) + " op " + std::to_string(op));
      OwnedImage a(f), b(f), d(f);
      fillRandom(a.get(), rng);
      fillRandom(b.get(), rng);
      fillRandom(d.get(), rng);
      // Copied after the random fill and before the operation, so that expected starts with the
      // same padding as d and the buffers can be compared whole.
      OwnedImage expected = OwnedImage::copyOf(d.get());
      if (op == 0) {
        model::andImages(a.get(), b.get(), expected.get());
        vekAnd(a.get(), b.get(), d.get());
      } else if (op == 1) {
        model::orImages(a.get(), b.get(), expected.get());
        vekOr(a.get(), b.get(), d.get());
      } else {
        // The constant repeats in each byte, so 8, 16 and 32-bit samples all meet the same
        // pattern. Its lowest bit is 0, so for 1-bit images the result is a plain copy of the
        // source.
        model::xorValue(a.get(), expected.get(), 0x5A5A5A5A);
        vekXorS(a.get(), d.get(), 0x5A5A5A5A);
      }
      EXPECT_EQ(firstDifference(expected.bytes(), d.bytes()), "");
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(LogicValues, AlphaSamplesOfTheDestinationKeepTheirValues) {
  const Format f{VEK_DEPTH_8U, 4, VEK_DATA_ORDER_PIXEL, 5, 2, 4, 4};
  OwnedImage a(f), b(f), d(f);
  fillSamples(a.get(), 0xFF);
  fillSamples(b.get(), 0x0F);
  fillSamples(d.get(), 0x77);
  vekAnd(a.get(), b.get(), d.get());
  // The colour samples become 0xFF & 0x0F = 0x0F. Combining the alpha samples would give 0x0F too,
  // so the 0x77 found below shows that they were not written.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(sampleBits(d.get(), 4, 1, c), 0x0Fu);
  EXPECT_EQ(sampleBits(d.get(), 4, 1, 3), 0x77u);
  EXPECT_TRUE(reports().empty());
}

TEST_F(LogicValues, BitRegionsAtDifferentPhasesWriteOnlyTheRun) {
  const Format f{VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 40, 2};
  // d gets no fill: the zeros expected outside the run rely on a new image being cleared.
  OwnedImage a(f), b(f), d(f);
  fillSamples(a.get(), 1);
  fillSamples(b.get(), 1);
  a.setRoi(0, 3, 0, 20, 2);
  b.setRoi(0, 5, 0, 20, 2);
  d.setRoi(0, 6, 0, 20, 2);
  vekAnd(a.get(), b.get(), d.get());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Bit i of the run is read from column 3 + i of a and 5 + i of b and lands in column 6 + i.
      // With 20 bits, columns 6 to 25 are set.
      EXPECT_EQ(sampleBits(d.get(), x, y, 0), x >= 6 && x <= 25 ? 1u : 0u) << x;
    }
  }
}

TEST_F(LogicValues, OnlyPixelsSetInEveryMaskChange) {
  const Format bits{VEK_DEPTH_1U, 1, VEK_DATA_ORDER_PLANE, 8, 1};
  OwnedImage maskA(bits), maskD(bits);
  maskA.get()->imageData[0] = static_cast<char>(0xCC);  // 11001100
  maskD.get()->imageData[0] = static_cast<char>(0xAA);  // 10101010
  OwnedImage a(gray8(8, 1)), b(gray8(8, 1)), d(gray8(8, 1));
  fillSamples(a.get(), 0xFF);
  fillSamples(b.get(), 0x3C);
  a.get()->maskImage = maskA.get();
  d.get()->maskImage = maskD.get();
  vekOr(a.get(), b.get(), d.get());
  for (int x = 0; x < 8; ++x) {
    // The leftmost pixel is the highest bit of the mask byte, and 0xCC & 0xAA = 0x88 = 10001000
    // leaves pixels 0 and 4. There 0xFF | 0x3C gives 0xFF. b has no mask and so restricts nothing.
    EXPECT_EQ(sampleBits(d.get(), x, 0, 0), x == 0 || x == 4 ? 0xFFu : 0u) << x;
  }
  // Masks without a common region: nothing is written, nothing reported.
  maskD.setRoi(0, 8, 0, 4, 1);
  // The region now starts at column 8 of a mask 8 pixels wide, so no part of it lies inside. The
  // new fill differs from both 0xFF and 0, the values left by the first call.
  fillSamples(d.get(), 0x11);
  vekOr(a.get(), b.get(), d.get());
  EXPECT_EQ(sampleBits(d.get(), 0, 0, 0), 0x11u);
  EXPECT_TRUE(reports().empty());
}

// Each check: its status, context and file, the call ending at once and the
// destination left as it was.
TEST_F(LogicValues, EachCheckReportsItsTextAndLeavesTheDestination) {
  using Setup = std::function<void(VekImage **)>;
  struct Case {
    const char *op;
    // Spoils one aspect of otherwise valid arguments, given as source A, source B and destination.
    // vekXorS is passed entries 0 and 2 only, so its cases must not rely on entry 1.
    Setup setup;
    int status;
    const char *context;
  };
  const Setup none = [](VekImage **) {};
  // Each case breaks a single rule so that the other checks pass. Setting alphaChannel on a
  // 3-channel image leaves 2 processed channels against 3, which is what the channel count
  // comparisons catch.
  const Case cases[] = {
      {"vekAnd", [](VekImage **i) { i[0] = nullptr; }, VEK_BAD_HEADER_NULL,
       "Incorrect Image"},
      {"vekAnd", [](VekImage **i) { i[1]->nChannels = 0; }, VEK_BAD_CHANNELS,
       "Incorrect Image"},
      {"vekOr", [](VekImage **i) { i[2]->dataAlign = 3; }, VEK_BAD_ALIGN,
       "Incorrect Image"},
      {"vekAnd", [](VekImage **i) { i[0]->depth = VEK_DEPTH_8S; },
       VEK_STS_BAD_ARG, "(srcImageA->depth != dstImage->depth)"},
      {"vekOr", [](VekImage **i) { i[1]->depth = VEK_DEPTH_16U; },
       VEK_STS_BAD_ARG, "(srcImageB->depth != dstImage->depth)"},
      {"vekAnd", [](VekImage **i) { i[0]->dataOrder = 1; }, VEK_STS_BAD_ARG,
       "(srcImageA->dataOrder != dstImage->dataOrder)"},
      {"vekOr", [](VekImage **i) { i[1]->dataOrder = 1; }, VEK_STS_BAD_ARG,
       "(srcImageB->dataOrder != dstImage->dataOrder)"},
      {"vekAnd", [](VekImage **i) { i[0]->alphaChannel = 3; }, VEK_STS_BAD_ARG,
       "(nChSrcA != nChDst)"},
      {"vekOr", [](VekImage **i) { i[1]->alphaChannel = 3; }, VEK_STS_BAD_ARG,
       "(nChSrcB != nChDst)"},
      {"vekAnd",
       [](VekImage **i) {
         // All three depths change together, as a single one would trip the comparison of depths
         // instead.
         for (int k = 0; k < 3; ++k) i[k]->depth = VEK_DEPTH_32F;
       },
       VEK_STS_BAD_ARG, "This function does not support depth 32F"},
      {"vekXorS", [](VekImage **i) { i[0]->widthStep = 0; }, VEK_BAD_WIDTH_STEP,
       "Incorrect Image"},
      {"vekXorS", [](VekImage **i) { i[2]->depth = 12; }, VEK_BAD_DEPTH,
       "Incorrect Image"},
      {"vekXorS", [](VekImage **i) { i[0]->depth = VEK_DEPTH_8S; },
       VEK_STS_BAD_ARG, "(srcImage->depth != dstImage->depth)"},
      {"vekXorS", [](VekImage **i) { i[0]->dataOrder = 1; }, VEK_STS_BAD_ARG,
       "(srcImage->dataOrder != dstImage->dataOrder)"},
      {"vekXorS", [](VekImage **i) { i[2]->alphaChannel = 3; }, VEK_STS_BAD_ARG,
       "(nChSrc != nChDst)"},
  };
  std::mt19937 rng(99);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.context);
    reset();
    // New images for every case, because the setup damages their headers.
    const Format f{VEK_DEPTH_8U, 3, VEK_DATA_ORDER_PIXEL, 6, 4};
    OwnedImage a(f), b(f), d(f);
    fillRandom(a.get(), rng);
    fillRandom(b.get(), rng);
    fillRandom(d.get(), rng);
    // Taken before the setup touches the headers, while the destination is still in order.
    const std::vector<unsigned char> before = d.bytes();
    VekImage *images[] = {a.get(), b.get(), d.get()};
    c.setup(images);
    const std::string op = c.op;
    if (op == "vekAnd") vekAnd(images[0], images[1], images[2]);
    if (op == "vekOr") vekOr(images[0], images[1], images[2]);
    if (op == "vekXorS") vekXorS(images[0], images[2], 5);
    // Fatal on purpose: the lines below index the first report, which must exist.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].status, c.status);
    EXPECT_EQ(reports()[0].funcName, op);
    EXPECT_EQ(reports()[0].context, c.context);
    const std::string file = op == "vekAnd"  ? "vekand"
                             : op == "vekOr" ? "vekor"
                                             : "vekxors";
    EXPECT_EQ(reports()[0].file, file);
    EXPECT_EQ(d.bytes(), before);
  }
}

// Each image argument has its own reporting site, so that a report tells
// which header was at fault.
TEST_F(LogicValues, EachImageArgumentReportsFromItsOwnLine) {
  const Format f{VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 6, 4};
  OwnedImage a(f), b(f), d(f);
  const auto callWithout = [&](const std::string &op, int missing) {
    VekImage *images[] = {a.get(), b.get(), d.get()};
    images[missing] = nullptr;
    if (op == "vekAnd") vekAnd(images[0], images[1], images[2]);
    if (op == "vekOr") vekOr(images[0], images[1], images[2]);
    if (op == "vekXorS") vekXorS(images[0], images[2], 5);
  };
  for (const std::string op : {"vekAnd", "vekOr", "vekXorS"}) {
    SCOPED_TRACE(op);
    reset();
    // Entry 1 is not passed to vekXorS, so clearing it would produce no report.
    const std::vector<int> arguments =
        op == "vekXorS" ? std::vector<int>{0, 2} : std::vector<int>{0, 1, 2};
    // The reports of all calls pile up without a reset in between, since the loops below compare
    // their lines pairwise.
    for (int missing : arguments) callWithout(op, missing);
    ASSERT_EQ(reports().size(), arguments.size());
    for (size_t i = 0; i < reports().size(); ++i) {
      EXPECT_EQ(reports()[i].context, "Incorrect Image");
      for (size_t j = 0; j < i; ++j) {
        EXPECT_NE(reports()[i].line, reports()[j].line) << i << " " << j;
      }
    }
  }
}

TEST_F(LogicValues, NoMemoryForTheCombinedMaskIsReported) {
  // The buffer and both mask headers are declared ahead of the images that point to them, so they
  // outlive those images.
  char pixels[4] = {};
  VekImage maskA = hugeHeader(VEK_DEPTH_1U, pixels);
  VekImage maskD = hugeHeader(VEK_DEPTH_1U, pixels);
  const Format f{VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 4, 4};
  OwnedImage a(f), b(f), d(f);
  // Masks on two images have to be combined into a new one, and it is the allocation for that,
  // sized by the headers' claim, that fails.
  a.get()->maskImage = &maskA;
  d.get()->maskImage = &maskD;
  vekAnd(a.get(), b.get(), d.get());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].status, VEK_STS_NO_MEM);
  EXPECT_EQ(reports()[0].context, "Out of memory");
}

using LogicTiles = ReportsTest;

TEST_F(LogicTiles, ANullTileIsReportedAndEveryTileHeldIsReleased) {
  std::mt19937 rng(3);
  const Format f{VEK_DEPTH_8U, 1, VEK_DATA_ORDER_PIXEL, 40, 20};
  for (int failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    reset();
    Subject a(f, rng), b(f, rng), d(f, rng);
    // The tile grids differ, yet each has a tile (1, 1) to fail. In a it covers columns 16 to 31
    // of rows 8 to 15, in b columns 8 to 15 of rows 16 to 19, and in d columns 16 to 31 of rows 16
    // to 19.
    a.tile(16, 8);
    b.tile(8, 16);
    d.tile(16, 16);
    Subject *subjects[] = {&a, &b, &d};
    subjects[failing]->host()->failTile(1, 1);
    vekAnd(a.header(), b.header(), d.header());
    const char *contexts[] = {"(srcImageA->tileInfo->tileData == 0)",
                              "(srcImageB->tileInfo->tileData == 0)",
                              "(dstImage->tileInfo->tileData == 0)"};
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].status, VEK_STS_BAD_ARG);
    EXPECT_EQ(reports()[0].context, contexts[failing]);
    // Checked for all three images: the two whose tiles did not fail must have given theirs back
    // as well.
    for (Subject *s : subjects) EXPECT_EQ(s->protocolFaults(), "");
  }
}

TEST_F(LogicTiles, ASourceThatIsTheDestinationIsFetchedOnceForWriting) {
  std::mt19937 rng(5);
  const Format f{VEK_DEPTH_16U, 2, VEK_DATA_ORDER_PLANE, 24, 16, 8};
  Subject d(f, rng);
  Subject b(f, rng);
  d.tile(8, 8);
  vekOr(d.header(), b.header(), d.header());
  for (const TileHost::Call &call : d.host()->calls()) {
    EXPECT_NE(call.mode, VEK_GET_TILE_TO_READ);
  }
  // 24 by 16 pixels in tiles of 8 by 8 make 3 columns and 2 rows. Each tile costs two calls, its
  // fetch and its release, 12 in all. Fetching the source separately, or each plane by itself,
  // would raise the count.
  EXPECT_EQ(d.host()->calls().size(), 2u * 3 * 2);
  EXPECT_EQ(d.protocolFaults(), "");
}

using LogicProperty = ReportsTest;

// Images of one depth with random regions, channels of interest, alpha
// channels, masks, in-place use, one image as both sources, and tiling: the
// destination equals the model byte for byte, row padding included, and
// every other image is left as it was.
TEST_F(LogicProperty, RandomCasesMatchThePerPixelModel) {
  const unsigned seed = 20261222;
  // One generator runs through all cases, so a failing case can only be replayed by drawing those
  // before it too.
  std::mt19937 rng(seed);
  for (int n = 0; n < 400; ++n) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(n));
    const int op = pick(rng, 0, 2);
    const int depth =
        kIntegerDepths[pick(rng, 0, std::size(kIntegerDepths) - 1)];
    const int order = pick(rng, 0, 1);
    // All three images get this number of processed channels, as well as the same depth and order,
    // so the argument checks pass. 1-bit images have a single channel.
    const int processed = depth == VEK_DEPTH_1U ? 1 : pick(rng, 1, 4);
    const int sources = op == 2 ? 1 : 2;
    const bool inPlace = pick(rng, 0, 3) == 0;
    // This can coincide with inPlace, and then a single image serves as both sources and the
    // destination.
    const bool sameSources = sources == 2 && pick(rng, 0, 5) == 0;

    std::vector<std::unique_ptr<Subject>> owned;
    // A subject keeps a pointer to its mask's header while this vector may still grow, so moving
    // an OwnedImage must leave the header where it is.
    std::vector<OwnedImage> masks;
    for (int i = 0; i < 3; ++i) {
      // Set when the format has more channels than are to be processed and the region must pick
      // one. Without that channel of interest the counts of the images would differ.
      bool needsCoi = false;
      owned.push_back(std::make_unique<Subject>(
          randomFormat(rng, depth, order, processed, &needsCoi), rng));
      randomRegion(rng, &owned.back()->picture(), needsCoi);
      if (pick(rng, 0, 3) == 0) {
        masks.push_back(randomMask(rng));
        owned.back()->setMask(masks.back().get());
      }
    }
    Subject *a = owned[0].get();
    Subject *b = sameSources ? a : owned[1].get();
    // Images replaced by an alias stay in owned. They take no part in the operation and are
    // checked as bystanders at the end.
    Subject *d = inPlace ? a : owned[2].get();
    const int value = static_cast<int>(rng());

    std::vector<std::vector<unsigned char>> before;
    for (auto &s : owned) before.push_back(s->picture().bytes());
    // The model writes to a separate copy, so it reads unmodified sources even when the operation
    // itself runs in place.
    OwnedImage expected = OwnedImage::copyOf(d->picture().get());
    if (op == 0) {
      model::andImages(a->picture().get(), b->picture().get(), expected.get());
    } else if (op == 1) {
      model::orImages(a->picture().get(), b->picture().get(), expected.get());
    } else {
      model::xorValue(a->picture().get(), expected.get(), value);
    }

    // Tile some of the images, then run.
    for (auto &s : owned) {
      // Tiling waits until the model has run and the regions and masks are set. Each tile side is
      // 8 or 16, drawn separately, so the images of a case can have different grids or none.
      if (pick(rng, 0, 2) == 0)
        s->tile(8 << pick(rng, 0, 1), 8 << pick(rng, 0, 1));
    }
    if (op == 0) vekAnd(a->header(), b->header(), d->header());
    if (op == 1) vekOr(a->header(), b->header(), d->header());
    if (op == 2) vekXorS(a->header(), d->header(), value);
    for (auto &s : owned) {
      // A tiled image's result is with its host until gathered, so this has to precede the
      // comparisons of picture bytes.
      s->gather();
      EXPECT_EQ(s->protocolFaults(), "");
    }
    ASSERT_EQ(firstDifference(expected.bytes(), d->picture().bytes()), "")
        << "op " << op << " depth " << depth << " order " << order << " masks "
        << masks.size() << " in place " << inPlace;
    for (size_t i = 0; i < owned.size(); ++i) {
      // The pointer is compared rather than the index, because in place the destination is
      // owned[0] and owned[2] must stay unchanged.
      if (owned[i].get() != d) {
        EXPECT_EQ(firstDifference(before[i], owned[i]->picture().bytes()), "")
            << "image " << i;
      }
    }
    ASSERT_TRUE(reports().empty()) << reports()[0].context;
  }
}

}  // namespace
