// The warps' checks and reports, the adjustment of the interpolation to
// small sources, the degenerate regions and the cases known by hand.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "models/warp.h"
#include "support/images.h"
#include "support/reports.h"

namespace {

// Reports gather in reports() until reset(), so a test that makes several calls must reset between
// them before it counts reports or reads one by index.
class WarpFront : public ReportsTest {};

// The arguments of one vekWarpPerspectiveQ call, kept together so that a case can change one or
// more of them before the call is made.
struct Call {
  VekImage *src;
  VekImage *dst;
  double quad[4][2];
  int warpFlag;
  int interpolate;
};

// One faulty call: spoil turns a call that is valid in every argument into the faulty one, and
// status and context are those expected of the first report. Later reports of the same call are
// not compared.
struct ArgumentCase {
  const char *name;
  std::function<void(Call &)> spoil;
  int status;
  const char *context;
};

// Takes x and y of each vertex in turn, so xy must hold at least eight numbers; a shorter list
// would be read past its end.
void setQuad(Call &c, std::initializer_list<double> xy) {
  auto v = xy.begin();
  for (auto &vertex : c.quad) {
    vertex[0] = *v++;
    vertex[1] = *v++;
  }
}

// Each fault is reported once under vekWarpPerspectiveQ from vekwarp and
// leaves the destination alone; the first in the order of the checks wins.
TEST_F(WarpFront, ReportsFaultsInOrder) {
  // The images share one size and channel count, so that a case that swaps one in changes depth,
  // data order or header validity and nothing else.
  OwnedImage src({VEK_DEPTH_8U, 3, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 3, 0, 12, 10});
  OwnedImage wide({VEK_DEPTH_16U, 3, 0, 12, 10});
  OwnedImage planar({VEK_DEPTH_8U, 3, 1, 12, 10});
  OwnedImage sign({VEK_DEPTH_8S, 3, 0, 12, 10});
  OwnedImage signDst({VEK_DEPTH_8S, 3, 0, 12, 10});
  OwnedImage bad({VEK_DEPTH_8U, 3, 0, 12, 10});
  bad->dataAlign = 5;
  // A known fill, against which any written pixel would show in the byte comparison below.
  fillSamples(dst.get(), 77);
  // Several cases carry two faults at once; the expected context is that of the check that must
  // come first. A new check in the warp has to keep this order or these cases fail.
  const ArgumentCase cases[] = {
      {"null source", [](Call &c) { c.src = nullptr; }, VEK_BAD_HEADER_NULL,
       "Incorrect Image"},
      {"bad destination, depths differ",
       [&](Call &c) {
         // The depths differ too, 8U against 16U, so expecting VEK_BAD_ALIGN proves that the
         // headers are checked before they are compared.
         c.dst = bad.get();
         c.src = wide.get();
       },
       VEK_BAD_ALIGN, "Incorrect Image"},
      {"depths differ, flag bad",
       [&](Call &c) {
         c.src = wide.get();
         c.warpFlag = 5;
       },
       VEK_STS_BAD_ARG, "srcImage->depth != dstImage->depth"},
      {"origins differ", [&](Call &c) { c.src->origin = VEK_ORIGIN_BL; },
       VEK_STS_BAD_ARG, "srcImage->origin != dstImage->origin"},
      {"data orders differ", [&](Call &c) { c.src = planar.get(); },
       VEK_STS_BAD_ARG, "srcImage->dataOrder != dstImage->dataOrder"},
      {"signed depth",
       [&](Call &c) {
         // Both images are signed; with only one of them signed, the depth comparison would report
         // first and hide this check.
         c.src = sign.get();
         c.dst = signDst.get();
       },
       VEK_STS_BAD_ARG, "srcImage->depth & VEK_DEPTH_SIGN"},
      {"bad warp flag", [](Call &c) { c.warpFlag = 2; }, VEK_STS_BAD_ARG,
       "warpFlag != 0 && warpFlag != 1"},
      {"in place, quadrangle concave",
       [](Call &c) {
         // The quadrangle here is also the crossed one used further down, so this case puts the
         // in-place check ahead of the shape check.
         c.dst = c.src;
         setQuad(c, {0, 0, 10, 0, 0, 5, 10, 5});
       },
       VEK_STS_BAD_ARG, "This function is not in-place function"},
      {"degenerate, bad interpolation",
       [](Call &c) {
         // The first three vertices (0,0), (5,0) and (10,0) lie on one line, so there is no turn
         // at the second. Interpolation 3 is refused as well, but only after the shape.
         setQuad(c, {0, 0, 5, 0, 10, 0, 0, 5});
         c.interpolate = 3;
       },
       VEK_STS_BAD_ARG,
       "Quadrangle is degenerate to triangle or length or point"},
      {"too far out to turn",
       [](Call &c) {
         // A true square, but the product of two sides is 1e320, beyond the largest double of
         // about 1.8e308. The turn at a corner can't be computed as a finite number, and the call
         // is refused as degenerate.
         setQuad(c, {0, 0, 1e160, 0, 1e160, 1e160, 0, 1e160});
       },
       VEK_STS_BAD_ARG,
       "Quadrangle is degenerate to triangle or length or point"},
      {"crossed",
       [](Call &c) {
         // The sides from (10,0) to (0,5) and from (10,5) to (0,0) cross at (5, 2.5). No three
         // vertices lie on a line, so the degenerate check passes and the concave one reports.
         setQuad(c, {0, 0, 10, 0, 0, 5, 10, 5});
       },
       VEK_STS_BAD_ARG, "Quadrangle is concave"},
      {"interpolation 3", [](Call &c) { c.interpolate = 3; }, VEK_STS_BAD_ARG,
       "interpolate != VEK_INTER_NN && interpolate != VEK_INTER_LINEAR && "
       "interpolate != VEK_INTER_CUBIC"},
  };
  const std::vector<unsigned char> before = dst.bytes();
  for (const ArgumentCase &k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    // Built anew for each case from a convex quadrangle, flag 0 and linear interpolation, so
    // pointers and numbers changed by one case don't reach the next.
    Call call = {src.get(), dst.get(), {{1, 1}, {9, 2}, {8, 8}, {2, 7}}, 0, 1};
    k.spoil(call);
    vekWarpPerspectiveQ(call.src, call.dst, call.quad, call.warpFlag,
                        call.interpolate);
    // The origin case writes through c.src into the shared image, which a new Call doesn't undo;
    // without this line the later cases would report differing origins first.
    src->origin = VEK_ORIGIN_TL;
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports()[0].status, k.status);
    EXPECT_EQ(reports()[0].funcName, "vekWarpPerspectiveQ");
    EXPECT_EQ(reports()[0].context, k.context);
    EXPECT_EQ(reports()[0].file, "vekwarp");
    EXPECT_EQ(dst.bytes(), before);
  }
}

// The argument checks report and go on; the gate then ends the call.
// A bad source and a bad destination are reported from sites of their own.
TEST_F(WarpFront, EachImageReportsFromItsOwnLine) {
  OwnedImage image({VEK_DEPTH_8U, 1, 0, 12, 10});
  double quad[4][2] = {{1, 1}, {9, 2}, {8, 8}, {2, 7}};
  vekWarpPerspectiveQ(nullptr, image.get(), quad, 0, 1);
  vekWarpPerspectiveQ(image.get(), nullptr, quad, 0, 1);
  // Both contexts read the same, so only the line number tells which of the two images was bad.
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].context, "Incorrect Image");
  EXPECT_EQ(reports()[1].context, "Incorrect Image");
  EXPECT_NE(reports()[0].line, reports()[1].line);
}

// Three independent faults in one call give three reports in check order, where
// ReportsFaultsInOrder looks at the first alone. The destination must still be untouched.
TEST_F(WarpFront, ChecksGoOnThenGate) {
  OwnedImage src({VEK_DEPTH_16U, 1, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 12, 10});
  src->origin = VEK_ORIGIN_BL;
  fillSamples(dst.get(), 5);
  const std::vector<unsigned char> before = dst.bytes();
  double quad[4][2] = {{1, 1}, {9, 2}, {8, 8}, {2, 7}};
  vekWarpPerspectiveQ(src.get(), dst.get(), quad, 7, 1);
  ASSERT_EQ(reports().size(), 3u);
  EXPECT_EQ(reports()[0].context, "srcImage->depth != dstImage->depth");
  EXPECT_EQ(reports()[1].context, "srcImage->origin != dstImage->origin");
  EXPECT_EQ(reports()[2].context, "warpFlag != 0 && warpFlag != 1");
  EXPECT_EQ(dst.bytes(), before);

  // 1-bit images of different data orders pass the order check.
  reset();
  OwnedImage bits({VEK_DEPTH_1U, 1, 0, 12, 10});
  OwnedImage bitsPlanar({VEK_DEPTH_1U, 1, 1, 12, 10});
  vekWarpPerspectiveQ(bits.get(), bitsPlanar.get(), quad, 0, 0);
  EXPECT_TRUE(reports().empty());
}

// warpFlag 2 takes the quadrangle from the destination's region, then the
// quadrangle warp refuses the flag and the matrix warp adds its backtrace.
TEST_F(WarpFront, MatrixWarpBacktraces) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 12, 10});
  double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  vekWarpPerspective(src.get(), dst.get(), identity, 2, 0);
  // The inner function reports first and the caller's backtrace follows, so the reports read from
  // the cause outwards.
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].context, "warpFlag != 0 && warpFlag != 1");
  EXPECT_EQ(reports()[1].status, VEK_STS_BACKTRACE);
  EXPECT_EQ(reports()[1].funcName, "vekWarpPerspective");
  EXPECT_EQ(reports()[1].context, "");

  reset();
  // The region starts at column 20 of an image 12 wide. The quadrangle can't be formed, so the
  // report comes from vekGetPerspectiveQuad and the quadrangle warp adds none of its own.
  dst.setRoi(0, 20, 0, 3, 3);
  vekWarpPerspective(src.get(), dst.get(), identity, 1, 0);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].funcName, "vekGetPerspectiveQuad");
  EXPECT_EQ(reports()[0].context, "Bad rect ROI");
  EXPECT_EQ(reports()[1].funcName, "vekWarpPerspective");
}

TEST_F(WarpFront, DegenerateRegionsAndChannels) {
  OwnedImage src({VEK_DEPTH_8U, 3, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 3, 0, 12, 10});
  double quad[4][2] = {{1, 1}, {9, 2}, {8, 8}, {2, 7}};
  // With flag 0 the source region is the rectangle mapped onto the quadrangle, so a width of 1
  // leaves it without area.
  src.setRoi(0, 2, 2, 1, 6);
  vekWarpPerspectiveQ(src.get(), dst.get(), quad, 0, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].context,
            "srcImage Rectangle ROI is degenerate to length or point");
  // The other direction takes a source region one pixel wide.
  reset();
  vekWarpPerspectiveQ(src.get(), dst.get(), quad, 1, 1);
  EXPECT_TRUE(reports().empty());

  // With flag 1 the destination region is the rectangle, and now its height of 1 is refused. The
  // source is still one pixel wide and again draws no report.
  dst.setRoi(0, 0, 0, 8, 1);
  vekWarpPerspectiveQ(src.get(), dst.get(), quad, 1, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].context,
            "dstImage Rectangle ROI is degenerate to length or point");

  reset();
  src.setRoi(0, 0, 0, 12, 10);
  // Selecting channel 2 leaves one processed channel here against three in the source.
  dst.setRoi(2, 0, 0, 12, 10);
  vekWarpPerspectiveQ(src.get(), dst.get(), quad, 0, 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].context,
            "Number of processed channels of srcImage != Number of processed "
            "channels of dstImage");

  // An alpha channel is left out: three channels processed on each side.
  reset();
  OwnedImage withAlpha({VEK_DEPTH_8U, 4, 0, 12, 10, 4, 4});
  // Drops the channel selection made above, so that the destination processes all three channels
  // again.
  dst->roi = nullptr;
  vekWarpPerspectiveQ(withAlpha.get(), dst.get(), quad, 0, 1);
  EXPECT_TRUE(reports().empty());
}

// A quadrangle that covers no destination pixel writes nothing and reports
// nothing.
TEST_F(WarpFront, QuadrangleOutsideWritesNothing) {
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 12, 10});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 12, 10});
  fillSamples(src.get(), 200);
  fillSamples(dst.get(), 3);
  const std::vector<unsigned char> before = dst.bytes();
  // All x lie between 20 and 29, beyond the last column, 11.
  double outside[4][2] = {{20, 1}, {29, 2}, {28, 8}, {22, 7}};
  vekWarpPerspectiveQ(src.get(), dst.get(), outside, 0, 2);
  // This one lies over the image's columns, but between y 3.2 and 3.8 there is no whole row, so no
  // pixel falls inside.
  double betweenRows[4][2] = {{1, 3.2}, {9, 3.2}, {9, 3.8}, {1, 3.8}};
  vekWarpPerspectiveQ(src.get(), dst.get(), betweenRows, 0, 2);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(dst.bytes(), before);
}

// A region wholly outside its image ends the call before any pixel, with no
// report, in both directions; the model agrees.
TEST_F(WarpFront, RegionOutsideItsImageWritesNothing) {
  struct Case {
    int xOffset, yOffset, width, height;
    bool onSource;
  };
  // Offsets 32 and 10 are the first column and row past the image; INT_MAX plus a width would
  // overflow an int if the region's end were computed in one. The first region is one pixel high,
  // so with flag 0 the silent exit must also win over the degenerate report.
  const Case cases[] = {{3, 11, 6, 1, true},
                        {32, 0, 4, 4, true},
                        {INT_MAX, 2, 6, 4, true},
                        {0, 10, 8, 8, false},
                        {INT_MAX, INT_MAX, 8, 8, false}};
  // Overlaps the top left of the images, so it is the region and not the quadrangle that keeps
  // pixels from being written.
  double quad[4][2] = {{-4, -4}, {8, -4}, {8, 8}, {-4, 8}};
  for (const Case &c : cases) {
    for (int warpFlag : {0, 1}) {
      SCOPED_TRACE(testing::Message()
                   << c.xOffset << ", " << c.yOffset << " flag " << warpFlag);
      OwnedImage src({VEK_DEPTH_8U, 4, VEK_DATA_ORDER_PLANE, 32, 10});
      OwnedImage dst({VEK_DEPTH_8U, 4, VEK_DATA_ORDER_PLANE, 32, 10});
      fillSamples(src.get(), 155);
      fillSamples(dst.get(), 113);
      (c.onSource ? src : dst)
          .setRoi(1, c.xOffset, c.yOffset, c.width, c.height);
      // The other image gets its full area with the same channel selected; without that the
      // processed channel counts would differ and be reported.
      if (c.onSource)
        dst.setRoi(1, 0, 0, 32, 10);
      else
        src.setRoi(1, 0, 0, 32, 10);
      // Taken before the call, since it serves both as the expected bytes and as the destination
      // the model starts from.
      const OwnedImage before = OwnedImage::copyOf(dst.get());
      vekWarpPerspectiveQ(src.get(), dst.get(), quad, warpFlag, 1);
      EXPECT_TRUE(reports().empty());
      EXPECT_EQ(dst.bytes(), before.bytes());
      long compared = 0;
      EXPECT_EQ(model::compareWarp(
                    before.get(), dst.get(),
                    model::warp(src.get(), before.get(), quad, warpFlag, 1),
                    model::regionOf(before.get()).channels, &compared),
                "");
      reset();
    }
  }
}

// The identity copies the source region to the same place for every
// interpolation; float agrees within rounding.
TEST_F(WarpFront, IdentityCopiesTheRegion) {
  std::mt19937 rng(9);
  for (int depth : {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32F}) {
    for (int inter :
         {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC,
          VEK_INTER_NN | VEK_EDGE_SMOOTH, VEK_INTER_LINEAR | VEK_EDGE_SMOOTH,
          VEK_INTER_CUBIC | VEK_EDGE_SMOOTH}) {
      SCOPED_TRACE(std::to_string(depth) + " " + std::to_string(inter));
      OwnedImage src({depth, 3, 0, 23, 17});
      OwnedImage dst({depth, 3, 0, 23, 17});
      // The bound keeps float rounding small: near 5000 neighbouring floats are about 0.0005
      // apart, so the tolerance of 1e-3 below allows about two steps.
      fillRandomBounded(src.get(), rng, 5000);
      src.setRoi(0, 3, 2, 15, 11);
      double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      vekWarpPerspective(src.get(), dst.get(), identity, 0, inter);
      ASSERT_TRUE(reports().empty());
      for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 23; ++x) {
          // The region of 15 x 11 at (3, 2) covers columns 3 to 17 and rows 2 to 12. Outside it
          // the new destination must still hold its zeros, and inside, even edge pixels under
          // blending must equal the source.
          const bool in = x >= 3 && x < 18 && y >= 2 && y < 13;
          for (int c = 0; c < 3; ++c) {
            const double want = in ? sampleValue(src.get(), x, y, c) : 0.0;
            ASSERT_NEAR(sampleValue(dst.get(), x, y, c), want,
                        depth == VEK_DEPTH_32F ? 1e-3 : 0.0)
                << x << "," << y;
          }
        }
      }
    }
  }
}

// Small sources lower the interpolation, edge blending kept: cubic with
// blending on a source 3 wide is linear with blending; 16 is nearest with
// blending.
TEST_F(WarpFront, SmallSourcesLowerTheInterpolation) {
  std::mt19937 rng(4);
  // Only the width is small; a height of 100 must not keep cubic from being lowered.
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 3, 100});
  fillRandom(src.get(), rng);
  // Fractional vertices put samples between source pixels and edges between destination pixels; on
  // whole positions the modes could give equal bytes and the comparisons would prove little.
  double quad[4][2] = {{2.3, 1.1}, {30.6, 4.2}, {28.1, 25.7}, {1.4, 22.9}};
  auto run = [&](int inter) {
    OwnedImage dst({VEK_DEPTH_8U, 1, 0, 40, 30});
    vekWarpPerspectiveQ(src.get(), dst.get(), quad, 0, inter);
    return dst.bytes();
  };
  EXPECT_EQ(run(18), run(17));
  EXPECT_EQ(run(2), run(1));
  // These two show that blending changes the result, so the equality of 18 and 17 can't come from
  // the blending bit being dropped.
  EXPECT_NE(run(17), run(1));
  EXPECT_NE(run(16), run(0));
  EXPECT_TRUE(reports().empty());
}

// 8-bit linear positions in 16.16 fixed point are computed wide: a source
// wider than 32767 pixels reads its last columns right.
TEST_F(WarpFront, WideSourcesSampleTheirLastColumns) {
  // Column 39999 in 16.16 is 39999 * 65536 = 2621374464, above the 32-bit signed limit of
  // 2147483647.
  OwnedImage src({VEK_DEPTH_8U, 1, 0, 40000, 2});
  OwnedImage dst({VEK_DEPTH_8U, 1, 0, 2, 2});
  for (int y = 0; y < 2; ++y) {
    setSampleBits(src.get(), 39998, y, 0, 10);
    setSampleBits(src.get(), 39999, y, 0, 20);
  }
  // With flag 1 the destination's corners take these source positions in order. Its column 0
  // samples x = 39998.5, halfway between 10 and 20, giving 15; column 1 samples 39999 exactly,
  // giving 20.
  double quad[4][2] = {{39998.5, 0}, {39999, 0}, {39999, 1}, {39998.5, 1}};
  vekWarpPerspectiveQ(src.get(), dst.get(), quad, 1, VEK_INTER_LINEAR);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(sampleBits(dst.get(), 0, 0, 0), 15u);
  EXPECT_EQ(sampleBits(dst.get(), 1, 0, 0), 20u);
  EXPECT_EQ(sampleBits(dst.get(), 0, 1, 0), 15u);
}

}  // namespace
