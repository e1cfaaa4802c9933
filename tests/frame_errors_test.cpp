// Status texts, the report protocol, per-thread contexts and the default
// handler.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <thread>

#include "frame/ownframe.h"
#include "support/reports.h"

namespace {

// Follows an error from its code to its end: a lookup turns the code into text, a report stores
// the code in the calling thread's context and passes it to the handler installed there, and the
// handler's result goes back to the caller. The report tests share a fixture whose handler records
// the calls, so tests that redirect put that handler back. The context tests start threads of
// their own to get untouched state, and the death tests run in child processes because the default
// handler exits.
TEST(FrameStatusText, EveryCodeHasItsText) {
  struct Case {
    int status;
    const char *text;
  };
  // Texts are compared character for character, so a change of wording in the library has to be
  // made here too.
  const Case cases[] = {
      {0, "No Error"},
      {-1, "Backtrace"},
      {-3, "Internal error (bad state)"},
      {-4, "Insufficient memory"},
      {-5, "Bad argument"},
      {-6, "Unsupported function"},
      {-7, "Iteration convergence failed"},
      {-8, "Autotrace call"},
      {-9, "Null pointer to an image header"},
      {-10, "Incorrect image size"},
      {-11, "Incorrect offset of ROI of the image"},
      {-12, "Image must be tiled or must have nonzero data pointer"},
      {-13, "Incorrect widthStep of the image"},
      {-14, "Incorrect Color model or channel sequence of the image"},
      {-15, "Incorrect number of channels in the image"},
      {-16, "Number of channels for 1U depth image must be one"},
      {-17, "Incorrect depth value in the image header"},
      {-18, "Incorrect alpha channel number in the image header"},
      {-19, "Incorrect data order value in the image header"},
      {-20, "Incorrect data origin value in the image header"},
      {-21, "Incorrect data alignment value in the image header"},
      {-22, "Null pointer to callback function"},
      {-23, "Incorrect size of the tile"},
      {-24, "Incorrect COI of the image"},
      {-25, "Incorrect size of ROI in the image header"},
      {-26, "Mask image is taled"},
      {-27, "Null pointer"},
      {-28, "Incorrect vector length"},
      {-29, "Incorrect filter structure content"},
      {-30, "Incorrect transform kernel content"},
      {-31, "Incorrect filter ofset value"},
      {-110, "Mask. Incorrect image size"},
      {-111, "Mask. Incorrect offset of ROI of the image"},
      {-112, "Mask. Image must be tiled or must have nonzero data pointer"},
      {-113, "Mask. Incorrect widthStep of the image"},
      {-114, "Mask. Incorrect Color model or channel sequence of the image"},
      {-115, "Mask. Incorrect number of channels in the image"},
      {-117, "Mask. Incorrect depth value in the image header"},
      {-118, "Mask. Incorrect alpha channel number in the image header"},
      {-119, "Mask. Incorrect data order value in the image header"},
      {-120, "Mask. Incorrect data origin value in the image header"},
      {-121, "Mask. Incorrect data alignment value in the image header"},
      {-124, "Mask. Incorrect COI of the image"},
      {-125, "Mask. Incorrect size of ROI in the image header"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(ownStatusText(c.status), c.text) << c.status;
}

TEST(FrameStatusText, OtherCodesAreUnknown) {
  // Probes the gaps and the edges of the known codes: -2 lies between -1 and -3, -32 just past
  // -31, -109 just before -110 and -126 just past -125. Positive values and the int limits would
  // expose a table lookup without a range check.
  for (int status : {-2, -32, -50, -100, -108, -109, -116, -122, -123, -126,
                     -131, -200, 1, 5, INT_MAX, INT_MIN})
    EXPECT_STREQ(ownStatusText(status), "Unknown error or status code")
        << status;
}

using FrameReport = ReportsTest;

TEST_F(FrameReport, StoresStatusAndPassesAllValues) {
  EXPECT_EQ(ownReportError(-17, "vekTest", "ctx", "vekfile", 42), 0);
  EXPECT_EQ(ownGetStatus(), -17);
  ASSERT_EQ(reports().size(), 1u);
  const Report &r = reports()[0];
  EXPECT_EQ(r.status, -17);
  EXPECT_EQ(r.funcName, "vekTest");
  EXPECT_EQ(r.context, "ctx");
  EXPECT_EQ(r.file, "vekfile");
  EXPECT_EQ(r.line, 42);
}

TEST_F(FrameReport, TraceReportsKeepTheStoredStatus) {
  ownSetStatus(-5);
  // Both trace codes reach the handler, hence the two reports below, but neither replaces the
  // stored -5, so the original error survives the traces that follow it.
  for (int trace : {VEK_STS_BACKTRACE, VEK_STS_AUTOTRACE}) {
    ownReportError(trace, "f", "", "file", 1);
    EXPECT_EQ(ownGetStatus(), -5);
  }
  EXPECT_EQ(reports().size(), 2u);
}

TEST_F(FrameReport, StatusZeroIsStoredWithoutTheHandler) {
  ownSetStatus(-5);
  // Unlike a trace, status 0 overwrites the -5, yet no handler is called for it.
  EXPECT_EQ(ownReportError(VEK_STS_OK, "f", "", "file", 1), 0);
  EXPECT_EQ(ownGetStatus(), 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(FrameReport, HandlerResultIsReturned) {
  auto seven = [](int, const char *, const char *, const char *, int) {
    return 7;
  };
  const VekErrorCallBack recorder = vekRedirectError(seven);
  EXPECT_EQ(ownReportError(-17, "f", "", "file", 1), 7);
  EXPECT_EQ(ownGetStatus(), -17);
  // This call puts the recorder back and at the same time shows that seven was installed. The plus
  // turns the captureless lambda into a function pointer that can be compared.
  EXPECT_EQ(vekRedirectError(recorder), +seven);
}

TEST_F(FrameReport, RedirectReturnsThePreviousHandlerAndNullRestores) {
  auto other = [](int, const char *, const char *, const char *, int) {
    return 1;
  };
  const VekErrorCallBack recorder = vekRedirectError(other);
  EXPECT_EQ(vekRedirectError(nullptr), +other);
  // Null is replaced by the default handler when it is installed, so the next redirect returns
  // that handler's address and not null.
  EXPECT_EQ(vekRedirectError(recorder), &ownDefaultErrorHandler);
}

TEST(FrameContext, FreshThreadStartsZeroedWithTheDefaultHandler) {
  // A new thread is needed because earlier tests may have changed the context of the main one.
  std::thread([] {
    const VekErrorContext *context = ownGetContext();
    EXPECT_EQ(context->status, 0);
    EXPECT_EQ(context->errMode, 0);
    EXPECT_EQ(context->handler, &ownDefaultErrorHandler);
    EXPECT_EQ(vekRedirectError(nullptr), &ownDefaultErrorHandler);
    EXPECT_EQ(ownGetContext()->handler, &ownDefaultErrorHandler);
  }).join();
}

TEST(FrameContext, ThreadsKeepTheirOwnStatusAndHandler) {
  auto quiet = [](int, const char *, const char *, const char *, int) {
    return 0;
  };
  std::thread first([&] {
    // Has to come before the report: a fresh thread still has the default handler, which would end
    // the whole test process.
    vekRedirectError(quiet);
    ownReportError(-5, "f", "", "file", 1);
    // Runs while the first thread is alive with status -5 and its own handler, so shared state
    // would show up here; the join then lets the first check that its values are unchanged.
    std::thread second([] {
      EXPECT_EQ(ownGetStatus(), 0);
      EXPECT_EQ(ownGetContext()->handler, &ownDefaultErrorHandler);
    });
    second.join();
    EXPECT_EQ(ownGetStatus(), -5);
    EXPECT_EQ(ownGetContext()->handler, +quiet);
  });
  first.join();
}

TEST(FrameContextDeathTest, DefaultHandlerEndsTheProcessSilently) {
  // The pattern matches only empty error output, so the child must exit with code 1 without
  // printing anything, and a handler that returned would fail the test.
  EXPECT_EXIT(
      {
        vekRedirectError(nullptr);
        ownReportError(-5, "f", "ctx", "file", 1);
        std::fputs("survived", stderr);
      },
      ::testing::ExitedWithCode(1), "^$");
}

// A backtrace leaves the stored status alone but is still fatal under the default handler.
TEST(FrameContextDeathTest, DefaultHandlerEndsTheProcessOnBacktraces) {
  EXPECT_EXIT(
      {
        vekRedirectError(nullptr);
        ownReportError(VEK_STS_BACKTRACE, "f", "", "file", 1);
      },
      ::testing::ExitedWithCode(1), "^$");
}

TEST(FrameContextDeathTest, FatalExitShowsItsMessage) {
  // The pattern is a regular expression searched for in the error output, so the final dot is
  // escaped to match literally.
  EXPECT_DEATH(ownFatalExit("Problem to allocate memory for TLS VEK context."),
               "Problem to allocate memory for TLS VEK context\\.");
}

}  // namespace
