// How the destination of a run is cut into pieces for its threads.
#ifndef VEK_TOOL_PIECES_H
#define VEK_TOOL_PIECES_H

#include <cstddef>
#include <vector>

#include "command.h"

// The destination's layout as the pieces see it.
struct PieceGrid {
  Shape shape;
  size_t sampleBytes;
  bool planar;
  int tileWidth;  // 0 for an untiled destination
  int tileHeight;
};

// The pieces for a run on threads threads; none for one whole call (an
// operation that cannot be split, a split that the images do not allow, a
// small picture on one thread). Rectangles are bands of whole rows untiled
// and runs of whole tiles tiled, several for each thread, and small enough
// that the calls running at once hold a bounded amount of the library's
// scratch memory whatever the number of threads; channels are worth it on
// several threads only.
std::vector<Piece> planPieces(Split split, const PieceGrid &grid, int threads);

// The threads that run pieces at once, at most 64: pieces of at least 256
// kB on all of them keep within the bound of scratch memory.
int threadsAtOnce(int threads);

#endif
