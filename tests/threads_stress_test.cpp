// Many threads at once, each with its own handler and its own images, running
// copies, blurs and logical operations, plus one refused call each: every
// thread's pixels, reports and stored statuses equal those of the same work
// run on one thread.
#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "copy/owncopy.h"
#include "frame/ownframe.h"
#include "models/blur.h"
#include "support/images.h"
#include "support/random.h"
#include "support/reports.h"
#include "support/subject.h"

namespace {

constexpr int kThreads = 12;
constexpr int kRounds = 3;

// Reports received by the handler of each thread; slot n is written only by
// the handler that thread n installed.
std::vector<Report> handlerReports[kThreads];

template <int N>
int recordInSlot(int status, const char *funcName, const char *context,
                 const char *file, int line) {
  handlerReports[N].push_back({status, funcName, context, file, line});
  return 0;
}

template <int... N>
constexpr std::array<VekErrorCallBack, sizeof...(N)> slotHandlers(
    std::integer_sequence<int, N...>) {
  return {recordInSlot<N>...};
}

// A handler of its own for every thread, so that a report reaching the
// wrong thread's handler lands in the wrong slot.
constexpr auto kHandlers =
    slotHandlers(std::make_integer_sequence<int, kThreads>());

// What one thread's work left behind.
struct Outcome {
  std::vector<std::vector<unsigned char>> pixels;  // after every operation
  std::vector<int> statuses;  // the stored status after every operation
  std::string protocolFaults;
  std::vector<Report> reports;
};

// The work of one thread, fed by its own random stream.
class Work {
 public:
  Work(int thread, Outcome *outcome)
      : rng_(9000 + thread), thread_(thread), out_(outcome) {}

  void round() {
    copy(false, false, false);
    copy(false, true, false);
    copy(true, false, false);
    copy(pick(rng_, 0, 1) == 1, pick(rng_, 0, 1) == 1, true);
    blur(false);
    refuse();
    blur(true);
    blurInPlace(false);
    blurInPlace(true);
    logic(false);
    logic(true);
  }

 private:
  void record(const Subject &result) {
    result.gather();
    out_->pixels.push_back(result.picture().bytes());
    out_->statuses.push_back(ownGetStatus());
    out_->protocolFaults += result.protocolFaults();
  }

  int anyDepth() { return kAllDepths[pick(rng_, 0, 6)]; }

  void copy(bool coi, bool masked, bool tiled) {
    const int depth = coi ? VEK_DEPTH_16S : anyDepth();
    const int channels = depth == VEK_DEPTH_1U ? 1 : pick(rng_, 1, 3);
    const Format f{depth,
                   channels,
                   pick(rng_, 0, 1),
                   pick(rng_, 1, 40),
                   pick(rng_, 1, 24),
                   4 << pick(rng_, 0, 2)};
    Subject src(coi ? Format{depth, 3, f.order, f.width, f.height} : f, rng_);
    Subject dst(coi ? Format{depth, 1, f.order, f.width, f.height} : f, rng_);
    if (coi) src.picture().setRoi(pick(rng_, 1, 3), 0, 0, f.width, f.height);
    OwnedImage mask = randomMask(rng_);
    if (masked) dst.setMask(mask.get());
    if (tiled) {
      src.tile(8 << pick(rng_, 0, 1), 8 << pick(rng_, 0, 1));
      dst.tile(8 << pick(rng_, 0, 1), 8 << pick(rng_, 0, 1));
    }
    vekCopy(src.header(), dst.header());
    record(dst);
  }

  Format blurFormat() {
    const int depth = anyDepth();
    const int channels = depth == VEK_DEPTH_1U ? 1 : pick(rng_, 1, 4);
    return {
        depth, channels, pick(rng_, 0, 1), pick(rng_, 1, 34), pick(rng_, 1, 26),
        8};
  }

  Subject blurImage(const Format &f) {
    Subject s(f, rng_);
    fillRandomBounded(s.picture().get(), rng_, model::kBlurSampleLimit);
    for (int side = 0; side < 4; ++side) {
      vekSetBorderMode(s.picture().get(), pick(rng_, 0, 3), 1 << side,
                       pick(rng_, -70000, 70000));
    }
    return s;
  }

  void blurBox(VekImage *src, VekImage *dst) {
    const int nCols = pick(rng_, 2, 9);
    const int nRows = pick(rng_, 1, 9);
    vekBlur(src, dst, nCols, nRows, pick(rng_, 0, nCols - 1),
            pick(rng_, 0, nRows - 1));
  }

  void blur(bool tiled) {
    const Format f = blurFormat();
    Subject src = blurImage(f);
    Subject dst = blurImage(f);
    if (tiled) {
      src.tile(8, 16);
      dst.tile(16, 8);
    }
    blurBox(src.header(), dst.header());
    record(dst);
  }

  void blurInPlace(bool tiled) {
    Subject image = blurImage(blurFormat());
    if (tiled) image.tile(8 << pick(rng_, 0, 1), 8 << pick(rng_, 0, 1));
    blurBox(image.header(), image.header());
    record(image);
  }

  void logic(bool tiled) {
    const int depth = kIntegerDepths[pick(rng_, 0, 5)];
    const int channels = depth == VEK_DEPTH_1U ? 1 : pick(rng_, 1, 4);
    const Format f{depth, channels, pick(rng_, 0, 1), pick(rng_, 1, 40),
                   pick(rng_, 1, 24)};
    Subject a(f, rng_);
    Subject b(f, rng_);
    Subject d(f, rng_);
    if (tiled) {
      for (Subject *s : {&a, &b, &d}) s->tile(8, 8 << pick(rng_, 0, 1));
    }
    vekAnd(a.header(), b.header(), d.header());
    record(d);
    vekOr(d.header(), b.header(), d.header());
    record(d);
    vekXorS(d.header(), a.header(), static_cast<int>(rng_()));
    record(a);
  }

  // A call refused with a status that differs from thread to thread; the
  // status is cleared afterwards so that the next operations work.
  void refuse() {
    Subject src(Format{VEK_DEPTH_8U, 3, 0, 12, 10}, rng_);
    Subject dst(Format{VEK_DEPTH_8U, 3, 0, 12, 10}, rng_);
    OwnedImage gray({VEK_DEPTH_8U, 1, 0, 12, 10});
    OwnedImage grayAlpha({VEK_DEPTH_8U, 1, 0, 12, 10, 4, 1});
    VekImage *s = src.header();
    VekImage *d = dst.header();
    switch (thread_ % 8) {
      case 0:
        vekAnd(nullptr, s, d);
        break;
      case 1:
        d->dataAlign = 5;
        vekXorS(s, d, 1);
        d->dataAlign = 4;
        break;
      case 2:
        vekBlur(s, d, 3, 3, -1, 1);
        break;
      case 3:
        vekBlur(s, gray.get(), 3, 3, 1, 1);
        break;
      case 4:
        vekBlur(gray.get(), grayAlpha.get(), 3, 3, 1, 1);
        break;
      case 5: {
        const int widthStep = s->widthStep;
        s->widthStep = 0;
        vekXorS(s, d, 1);
        s->widthStep = widthStep;
        break;
      }
      case 6:
        d->depth = 12;
        vekCopy(s, d);
        d->depth = VEK_DEPTH_8U;
        break;
      default:
        s->depth = VEK_DEPTH_16U;
        vekCopy(s, d);
        s->depth = VEK_DEPTH_8U;
    }
    record(dst);
    ownSetStatus(VEK_STS_OK);
  }

  std::mt19937 rng_;
  int thread_;
  Outcome *out_;
};

// Runs thread n's work under its own handler; betweenRounds lets the threads
// start each round together.
Outcome runWork(int n, const std::function<void()> &betweenRounds) {
  const VekErrorCallBack previous = vekRedirectError(kHandlers[n]);
  Outcome outcome;
  Work work(n, &outcome);
  for (int r = 0; r < kRounds; ++r) {
    betweenRounds();
    work.round();
  }
  outcome.reports = handlerReports[n];
  vekRedirectError(previous);
  return outcome;
}

void expectSameOutcome(const Outcome &expected, const Outcome &actual) {
  ASSERT_EQ(expected.pixels.size(), actual.pixels.size());
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    EXPECT_EQ(firstDifference(expected.pixels[i], actual.pixels[i]), "")
        << "operation " << i;
  }
  EXPECT_EQ(expected.statuses, actual.statuses);
  EXPECT_EQ(actual.protocolFaults, "");
  ASSERT_EQ(expected.reports.size(), actual.reports.size());
  for (size_t i = 0; i < expected.reports.size(); ++i) {
    EXPECT_EQ(expected.reports[i].status, actual.reports[i].status);
    EXPECT_EQ(expected.reports[i].funcName, actual.reports[i].funcName);
    EXPECT_EQ(expected.reports[i].context, actual.reports[i].context);
    EXPECT_EQ(expected.reports[i].file, actual.reports[i].file);
  }
}

TEST(ThreadsStress, EachThreadGetsWhatItGetsAlone) {
  std::vector<Outcome> alone;
  for (int n = 0; n < kThreads; ++n) {
    handlerReports[n].clear();
    alone.push_back(runWork(n, [] {}));
    handlerReports[n].clear();
  }
  ownSetStatus(VEK_STS_OK);
  // The refused call is the only report of each thread, once a round, and
  // only it leaves a status behind.
  for (int n = 0; n < kThreads; ++n) {
    ASSERT_EQ(alone[n].reports.size(), static_cast<size_t>(kRounds));
    EXPECT_EQ(alone[n].protocolFaults, "");
    int refused = 0;
    for (const int status : alone[n].statuses) refused += status != 0;
    EXPECT_EQ(refused, kRounds) << "thread " << n;
  }

  std::vector<Outcome> together(kThreads);
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int n = 0; n < kThreads; ++n) {
    threads.emplace_back(
        [&, n] { together[n] = runWork(n, [&] { start.arrive_and_wait(); }); });
  }
  for (std::thread &t : threads) t.join();
  for (int n = 0; n < kThreads; ++n) {
    SCOPED_TRACE("thread " + std::to_string(n));
    expectSameOutcome(alone[n], together[n]);
  }
}

}  // namespace
