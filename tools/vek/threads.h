// The run's threads: how many the process may use, and one pool that works
// through the pieces of an operation.
#ifndef VEK_TOOL_THREADS_H
#define VEK_TOOL_THREADS_H

#include <functional>

// The cores the process may run on (its CPU affinity), at least 1.
int availableCores();

// Calls work (piece) for every piece in 0 .. count - 1 on up to threads
// threads, the caller's among them; every thread has the tool's error
// handler. Once the library has refused a call in any thread, or work threw,
// no further piece starts: the library's status in that thread stays set,
// so the thread must not call it again. The first exception is rethrown.
void runPieces(int threads, int count, const std::function<void(int)> &work);

#endif
