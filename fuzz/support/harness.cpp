/*
 * Runs a fuzz input on a thread of its own and checks the library's behaviour from the reports,
 * headers, tiles and pixels a call leaves. runInput looks up the operation and starts the thread,
 * where the recording handler goes in before the operation decodes its input. Image operations
 * pass through runImageCall: decode, snapshot, call, compare headers, settle tiles, then the
 * failure or success checks, and last a second run on untiled copies. The handler and the checks
 * share one thread-local record of reports, which must be empty when the call begins.
 */
#include "support/harness.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/owncpu.h"
#include "frame/ownframe.h"
#include "support/image.h"
#include "support/operations.h"

namespace {

// One record per thread, so a fresh input thread starts from zeros, and reports() on another
// thread does not see what this one recorded.
thread_local Reports tlsReports;
// The level every input runs at, or -1 for the one it chooses.
int forcedCpuLevel = -1;

// Trace reports follow a fault and leave the stored status as it is.
int recordReport(int status, const char *funcName, const char *context,
                 const char *file, int line) {
  if (std::getenv("VEK_FUZZ_VERBOSE") != nullptr) {
    std::fprintf(stderr, "report %d %s \"%s\" %s:%d\n", status, funcName,
                 context, file, line);
  }
  // The count runs on past the kept statuses: 70 reports leave count 70 and 64 statuses, so
  // readers of the array bound their loops by both numbers.
  if (tlsReports.count < kKeptReports)
    tlsReports.statuses[tlsReports.count] = status;
  ++tlsReports.count;
  if (status != VEK_STS_BACKTRACE && status != VEK_STS_AUTOTRACE)
    tlsReports.lastStatus = status;
  return 0;
}

// Carries runInput's arguments through the single pointer a pthread takes. It borrows the bytes
// and lives on runInput's stack, which the join keeps in place until the thread has ended.
struct Input {
  const Operation *operation;
  const uint8_t *data;
  size_t size;
};

void *runOnThread(void *arg) {
  const Input &input = *static_cast<const Input *>(arg);
  // Comes before the operation so that reports made while decoding are recorded too; runImageCall
  // checks that there were none.
  startThread();
  ByteReader in(input.data, input.size);
  input.operation->run(in);
  return nullptr;
}

// Runs on the caller's thread, before the input's thread exists. No return follows the loop
// because fuzzFail does not come back.
const Operation *findOperation(const char *name) {
  for (size_t i = 0; i < kOperationCount; ++i) {
    if (std::strcmp(kOperations[i].name, name) == 0) return &kOperations[i];
  }
  fuzzFail("no such operation", name);
}

}  // namespace

// The abort skips destructors, so images still held by the failing input are not released.
void fuzzFail(const char *what, const std::string &detail) {
  std::fprintf(stderr, "vek fuzz check failed: %s %s\n", what, detail.c_str());
  std::abort();
}

const Reports &reports() { return tlsReports; }
int reportCount() { return tlsReports.count; }
int lastReportedStatus() { return tlsReports.lastStatus; }
// Empties only this record. The library's stored status is separate, which is why checkUntiled
// resets both.
void clearReports() { tlsReports = Reports{}; }
// A plain global shared by the threads, read in decodeCase: set it between inputs, before runInput
// creates the next thread.
void forceCpuLevel(int level) { forcedCpuLevel = level; }
VekErrorCallBack recordingHandler() { return recordReport; }

// Call it once per thread, before other library use: it demands a zero status and the default
// handler, and a second call would find recordReport installed.
void startThread() {
  fuzzCheck(ownGetStatus() == VEK_STS_OK, "a new thread's status is not 0");
  const VekErrorCallBack previous = vekRedirectError(recordReport);
  fuzzCheck(previous == ownDefaultErrorHandler,
            "a new thread does not start with the default handler");
  clearReports();
}

void runInput(const char *operation, const uint8_t *data, size_t size) {
  Input input{findOperation(operation), data, size};
  pthread_t thread;
  if (pthread_create(&thread, nullptr, runOnThread, &input) != 0) std::abort();
  pthread_join(thread, nullptr);
}

namespace {

// A null dst is what marks an in-place call. Code that wants the output uses destination(); code
// that must handle each image once tests dst, since destination() would give the source again.
struct Images {
  std::unique_ptr<FuzzImage> src;
  std::unique_ptr<FuzzImage> dst;  // null in place
  FuzzImage *destination() const {
    return dst != nullptr ? dst.get() : src.get();
  }
};

void checkTiles(const FuzzImage &image, const char *role) {
  if (!image.tilesFault()) return;
  fuzzFail(role, "tiles: " + image.tileFaults());
}

void checkUnchanged(const FuzzImage &image, const char *what) {
  const std::string change = image.pixelChanges();
  if (!change.empty()) fuzzFail(what, change);
}

void checkHeaders(const FuzzImage &image, const char *role) {
  const char *change = image.headerChanges();
  if (change != nullptr)
    fuzzFail(role, std::string("header changed: ") + change);
}

// The model works on copies of the images as the call got them. In place it gets one copy for both
// roles, so it meets the same overlap as the call did.
void checkModel(const Images &images, const ImageCall &call, const Args &args) {
  FuzzImage::Copy src(*images.src);
  if (images.dst == nullptr) {
    if (!call.model(src.get(), src.get(), args)) return;
    const std::string d = images.src->differsFrom(src.bytes());
    if (!d.empty()) fuzzFail("in place: the result differs from the model", d);
    return;
  }
  // Starts from the destination's earlier pixels, so those the model leaves alone are compared as
  // well and must have survived the call.
  FuzzImage::Copy dst(*images.dst);
  if (!call.model(src.get(), dst.get(), args)) return;
  const std::string d = images.dst->differsFrom(dst.bytes());
  if (!d.empty()) fuzzFail("the result differs from the model", d);
}

void checkCompare(const Images &images, const ImageCall &call,
                  const Args &args) {
  const FuzzImage &dst = *images.destination();
  // Taken from the real headers, because the copies handed to compare are untiled and no longer
  // tell which images had tiles.
  const CallTiles tiles{images.src->header()->tileInfo, dst.header()->tileInfo};
  FuzzImage::Copy src(*images.src);
  FuzzImage::Copy before(dst);
  FuzzImage::Copy after(dst, true);
  // In place the source is what the destination was.
  const VekImage *was = images.dst != nullptr ? before.get() : src.get();
  const std::string d = call.compare(src.get(), was, after.get(), args, tiles);
  if (!d.empty()) fuzzFail("the result differs from the model", d);
}

bool verbose() { return std::getenv("VEK_FUZZ_VERBOSE") != nullptr; }

// Source, destination (none in place, or sharing the source's mask) and
// arguments; false when the input decodes to nothing worth running.
bool decodeCase(ByteReader &in, const ImageCall &call, Images *images,
                Args *args) {
  // The choice is read even when a level is forced, so the same input decodes to the same images
  // and arguments at whatever level it runs.
  const int level = in.below(VEK_CPU_LEVELS);
  ownLimitCpuLevel(forcedCpuLevel >= 0 ? forcedCpuLevel : level);
  const ImageChoices choices{call.boundedSamples, true, 2};
  images->src = FuzzImage::decode(in, nullptr, choices);
  if (images->src == nullptr) return false;
  // In place for byte values divisible by 5: 10 gives 10 % 5 = 0 and no destination, 12 gives 2
  // and a separate one. Input that has run out reads as 0 and so means in place.
  if (!in.oneIn(5)) {
    const ImageFields like = images->src->fields();
    images->dst = FuzzImage::decode(in, &like, choices);
    if (images->dst == nullptr) return false;
    // One mask for both images, as a host may pass.
    if (images->src->mask() != nullptr && images->dst->mask() == nullptr &&
        in.oneIn(3))
      images->dst->shareMask(images->src->mask());
  }
  // The order of these reads is part of the input format: moving one changes what existing inputs
  // decode to.
  if (call.decodeArgs != nullptr) call.decodeArgs(in, args);
  images->src->placeTiles(in);
  if (images->dst != nullptr) images->dst->placeTiles(in);
  return call.quick == nullptr ||
         call.quick(images->src->header(), images->destination()->header(),
                    *args);
}

// Printed before the call, so the case is on record even if the call crashes. Seventeen digits are
// enough to give back each double exactly.
void describeCase(const Images &images, const Args &args) {
  images.src->describe(images.dst != nullptr ? "src" : "src = dst");
  if (images.dst != nullptr) images.dst->describe("dst");
  std::fprintf(stderr, "args %d %d %d %d\n", args.ints[0], args.ints[1],
               args.ints[2], args.ints[3]);
  std::fprintf(stderr, "more args %d %d %d %d reals", args.ints[4],
               args.ints[5], args.ints[6], args.ints[7]);
  for (double r : args.reals) std::fprintf(stderr, " %.17g", r);
  std::fprintf(stderr, "\n");
}

// Puts the spoiled fields back, checks the tiles and gathers them; the
// number of tile requests that came back null.
int settleTiles(const Images &images) {
  images.src->restoreSpoiled();
  if (images.dst != nullptr) images.dst->restoreSpoiled();
  checkTiles(*images.src, "source");
  checkTiles(*images.destination(), "destination");
  images.src->gather();
  if (images.dst != nullptr) images.dst->gather();
  // In place there is one image, so its null requests are counted once.
  return images.src->nullGets() +
         (images.dst != nullptr ? images.dst->nullGets() : 0);
}

// A refusal with no null tile must leave the destination as it was. With a null tile or
// VEK_STS_NO_MEM, part of the result may be there already, and just the mask is held to its old
// content. A separate source must be unchanged in both cases.
void checkFailure(const Images &images, int status, int nullGets) {
  const FuzzImage &dst = *images.destination();
  // Only a call that fails part way may keep what it has written.
  if (nullGets == 0 && status != VEK_STS_NO_MEM)
    checkUnchanged(dst, "a refused call changed its destination:");
  else if (dst.mask() != nullptr)
    checkUnchanged(*dst.mask(), "a call changed its destination's mask:");
  if (images.dst != nullptr)
    checkUnchanged(*images.src, "a refused call changed its source:");
}

// In place the source is the output, so it is exempt from the unchanged check. An operation with
// neither model nor compare gets the unchanged checks alone.
void checkSuccess(const Images &images, const ImageCall &call,
                  const Args &args) {
  const FuzzImage &dst = *images.destination();
  if (images.dst != nullptr)
    checkUnchanged(*images.src, "a call changed its source:");
  if (dst.mask() != nullptr)
    checkUnchanged(*dst.mask(), "a call changed its destination's mask:");
  if (call.model != nullptr) checkModel(images, call, args);
  if (call.compare != nullptr) checkCompare(images, call, args);
}

std::string statusList(const Reports &r) {
  std::string text;
  for (int i = 0; i < r.count && i < kKeptReports; ++i)
    text += " " + std::to_string(r.statuses[i]);
  return r.count > kKeptReports ? text + " ..." : text;
}

// Tiled paths call the library on their pieces and add a backtrace after
// each one that failed: only the other statuses are compared.
bool sameStatuses(const Reports &a, const Reports &b) {
  // Order and repeats count: a fault, a backtrace and the same fault again equal that fault twice,
  // but not once.
  auto faults = [](const Reports &r) {
    std::vector<int> statuses;
    for (int i = 0; i < r.count && i < kKeptReports; ++i) {
      if (r.statuses[i] != VEK_STS_BACKTRACE &&
          r.statuses[i] != VEK_STS_AUTOTRACE)
        statuses.push_back(r.statuses[i]);
    }
    return statuses;
  };
  return faults(a) == faults(b);
}

bool tiledCall(const Images &images) {
  return images.src->tiled() || (images.dst != nullptr && images.dst->tiled());
}

// Both images must qualify here, whereas one tiled image is enough for tiledCall.
bool untiledAlike(const Images &images) {
  return images.src->untiledAlike() &&
         (images.dst == nullptr || images.dst->untiledAlike());
}

// Runs the call again on untiled copies of the images as the tiled call got
// them (reports is what that call reported) and holds the tiled call to the
// same reports and the same destination bytes, but where rule lets it differ.
void checkUntiled(const Images &images, const ImageCall &call, const Args &args,
                  const Reports tiled) {
  FuzzImage::Copy src(*images.src);
  std::unique_ptr<FuzzImage::Copy> dst;
  if (images.dst != nullptr)
    dst = std::make_unique<FuzzImage::Copy>(*images.dst);
  VekImage *out = dst != nullptr ? dst->get() : src.get();
  const CallTiles tiles{images.src->header()->tileInfo,
                        images.destination()->header()->tileInfo};
  // Asked before the second call, while out still holds what the tiled call was given. Without a
  // rule, both bytes and reports must match.
  const TiledRule rule = call.tiledRule != nullptr
                             ? call.tiledRule(src.get(), out, args, tiles)
                             : TiledRule{true, true};
  // Nothing would be compared, so the second call is spared. For the YUV rule, an 8S source 8 wide
  // with a destination 10 wide ends here.
  if (!rule.sameBytes && !rule.sameReports) return;
  ownSetStatus(VEK_STS_OK);
  // The tiled call's reports were passed by value because reports() refers to the very record
  // emptied here.
  clearReports();
  call.call(src.get(), out, args);
  if (verbose())
    std::fprintf(stderr, "untiled: status %d after %d reports\n",
                 lastReportedStatus(), reportCount());
  if (rule.sameReports && !sameStatuses(tiled, reports()))
    fuzzFail("a tiled call reports otherwise than the untiled one:",
             "tiled" + statusList(tiled) + ", untiled" + statusList(reports()));
  if (!rule.sameBytes) return;
  const std::string d = images.destination()->differsFrom(
      dst != nullptr ? dst->bytes() : src.bytes());
  if (!d.empty())
    fuzzFail("a tiled call's result differs from the untiled one's:", d);
}

}  // namespace

void runImageCall(ByteReader &in, const ImageCall &call) {
  Images images;
  // Zeroed, so an operation without decodeArgs, or one that fills only some entries, runs with
  // defined values in the rest.
  Args args{};
  if (!decodeCase(in, call, &images, &args)) return;
  FuzzImage *dst = images.destination();
  images.src->snapshot();
  if (images.dst != nullptr) images.dst->snapshot();
  // The checks below take each report for the call's own, so the record has to be empty at this
  // point.
  fuzzCheck(reportCount() == 0, "decoding made a report");
  if (verbose()) describeCase(images, args);

  call.call(images.src->header(), dst->header(), args);

  const int status = lastReportedStatus();
  if (verbose())
    std::fprintf(stderr, "status %d after %d reports\n", status, reportCount());
  // Holds for a clean call too: with no report the last status is 0, and the stored one must be 0
  // as well.
  fuzzCheck(ownGetStatus() == status,
            "the stored status is not the last one reported");
  // Headers are compared before the spoiled fields are put back.
  checkHeaders(*images.src, "source");
  checkHeaders(*dst, "destination");
  const int nullGets = settleTiles(images);
  const CallTiles tiles{images.src->header()->tileInfo,
                        dst->header()->tileInfo};
  if (nullGets > 0 &&
      (call.quietTileFaults == nullptr || !call.quietTileFaults(args, tiles)))
    fuzzCheck(status < 0,
              "a tile did not come, yet the stored status is not negative");
  // Backtraces keep the stored status: any report is a failure.
  if (reportCount() > 0 || nullGets > 0) {
    checkFailure(images, status, nullGets);
  } else {
    checkSuccess(images, call, args);
  }
  // A call that missed a tile has no untiled counterpart, so it is not repeated. A refused call
  // with its tiles all delivered is, and must be refused alike unless the rule lets reports
  // differ.
  if (nullGets == 0 && tiledCall(images) && untiledAlike(images))
    checkUntiled(images, call, args, reports());
}
