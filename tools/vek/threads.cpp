/*
 * Hands piece numbers from one shared atomic counter to the caller's thread and its helpers, so
 * each thread takes the next piece as soon as it is free, and joins all helpers before a failure
 * is rethrown.
 */
#include "threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "report.h"

int availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

void runPieces(int threads, int count, const std::function<void(int)> &work) {
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto worker = [&] {
    installErrorHandler();
    while (!stop) {
      const int piece = next++;
      if (piece >= count) return;
      try {
        work(piece);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failureLock);
        // Several threads may throw at once; the lock lets exactly one exception be kept.
        if (!failure) failure = std::current_exception();
        stop = true;
      }
      if (libraryRefused()) stop = true;
    }
  };
  std::vector<std::thread> pool;
  // The caller works too: threads 4 and count 3 give 2 helpers, count 0 gives none.
  const int helpers = std::min(threads, count) - 1;
  // Where no more threads can be made (a bound on the address space or on
  // processes), the pieces go to those there are.
  for (int i = 0; i < helpers; ++i) {
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error &) {
      break;
    }
  }
  worker();
  for (std::thread &thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}
