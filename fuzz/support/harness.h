// The frame every harness runs in: each input on a fresh thread with a
// handler that records reports and returns, checks that fail loudly, and
// the table of operations that harnesses are built from.
#ifndef VEK_FUZZ_HARNESS_H
#define VEK_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/bytes.h"
#include "vek.h"

// Prints what failed and aborts, which the fuzzer records as a crash.
[[noreturn]] void fuzzFail(const char *what, const std::string &detail);

inline void fuzzCheck(bool ok, const char *what, const char *detail = "") {
  if (!ok) fuzzFail(what, detail);
}

// The reports of the calling thread since the last clearReports: their
// number, the last status that was not a backtrace, and the statuses of the
// first kKeptReports in order.
constexpr int kKeptReports = 64;
struct Reports {
  int count = 0;
  int lastStatus = 0;
  int statuses[kKeptReports] = {};
};
const Reports &reports();
int reportCount();
int lastReportedStatus();
void clearReports();
// The handler that records them.
VekErrorCallBack recordingHandler();
// Installs the recording handler and checks that its previous handler and
// the stored status are the ones a new thread starts with.
void startThread();

// One entry per operation: its name picks it in a harness build.
struct Operation {
  const char *name;
  void (*run)(ByteReader &in);
};

// From now on every input runs at this dispatch level (capped at the
// processor's), instead of the one its first byte chooses; -1 goes back.
void forceCpuLevel(int level);

// Runs the input through the named operation on a fresh thread.
void runInput(const char *operation, const uint8_t *data, size_t size);

// The arguments of an operation beside its images.
struct Args {
  int ints[8];
  double reals[9];
};

// The tile records of the images a call got, null for untiled ones.
struct CallTiles {
  const VekTileInfo *src;
  const VekTileInfo *dst;
  bool any() const { return src != nullptr || dst != nullptr; }
};

// What a tiled call must share with the same call between untiled images.
struct TiledRule {
  bool sameBytes;
  bool sameReports;
};

// An operation from a source to a destination image, which may be the same.
struct ImageCall {
  void (*decodeArgs)(ByteReader &in, Args *args);
  void (*call)(VekImage *src, VekImage *dst, const Args &args);
  // Writes into dst what a successful call leaves there, computed from src
  // (both plain untiled images, possibly the same); false when no model
  // covers these arguments.
  bool (*model)(const VekImage *src, VekImage *dst, const Args &args);
  // 32-bit samples small integers, so that float sums stay exact.
  bool boundedSamples;
  // False for legal arguments whose work grows far beyond the images (the
  // far-end tests cover those); such inputs are skipped to keep runs fast.
  // Null when every input is run.
  bool (*quick)(const VekImage *src, const VekImage *dst, const Args &args);
  // For models that hold only within a tolerance, in place of model: the
  // first difference of after (dst as the call left it) from what the model
  // makes of src and before (dst as the call got it; src itself in place),
  // or empty; all plain untiled images, tiles those the call saw. Null
  // otherwise.
  std::string (*compare)(const VekImage *src, const VekImage *before,
                         const VekImage *after, const Args &args,
                         const CallTiles &tiles) = nullptr;
  // Where the library lets a tiled call differ from the untiled one, given
  // the untiled images as the call got them (the same in place) and the
  // tiles it saw; null when it must give the same bytes and reports always.
  TiledRule (*tiledRule)(const VekImage *src, const VekImage *dst,
                         const Args &args, const CallTiles &tiles) = nullptr;
  // True where the call may go on without a report past a tile that did not
  // come (a pass that treats a missing tile as blank); null for never.
  bool (*quietTileFaults)(const Args &args, const CallTiles &tiles) = nullptr;
};

// Decodes the images, the choice of in place and the arguments, calls the
// operation and checks it: tiles all back, a tile that did not come leaves a
// negative status, a refused call changes nothing, only the destination
// changes otherwise, and as the model says; a call on tiled images gives
// what the same call on untiled copies gives.
void runImageCall(ByteReader &in, const ImageCall &call);

#endif
