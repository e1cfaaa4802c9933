/*
 * Keeps a fixed table of file paths that a signal handler can walk without allocating or locking.
 * Ordinary code fills and frees the slots with the four signals blocked in its own thread; the
 * handler unlinks each path whose flag is set, then exits.
 */
#include "interrupt.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSlots = 8;

// Read by the handler: a slot is in use while its flag is set, and its path
// is complete before the flag is.
char slotPaths[kSlots][PATH_MAX + 32];
volatile sig_atomic_t slotUsed[kSlots];

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  return set;
}

// Calls only unlink and _exit, both allowed in a signal handler; _exit runs no destructors and
// flushes no streams. SIGINT, signal 2, gives status 130.
void onInterrupt(int signal) {
  for (int i = 0; i < kSlots; ++i)
    if (slotUsed[i]) unlink(slotPaths[i]);
  _exit(128 + signal);
}

}  // namespace

void installInterruptHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onInterrupt;
  action.sa_mask = interruptSet();
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

int rememberTemporary(const std::string &path) {
  if (path.size() >= sizeof slotPaths[0]) return -1;
  const InterruptsHeld held;
  for (int i = 0; i < kSlots; ++i)
    if (!slotUsed[i]) {
      std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
      slotUsed[i] = 1;
      return i;
    }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot < 0) return;
  const InterruptsHeld held;
  slotUsed[slot] = 0;
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = interruptSet();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

InterruptsHeld::~InterruptsHeld() {
  // Restoring the saved mask, rather than unblocking, lets holds nest.
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}
