// Where the rows of a blur come from and where they go: the bordered source
// as a feed of rows (a fetched buffer, an untiled image read in place with
// only its borders made, or a tiled image fetched band by band into a ring,
// its rows below the image held from the start when it is blurred in place),
// and the destination as a sink (an untiled image written in place, or the
// tiles of one tile row held while its rows pass through a scratch block).
#ifndef VEK_OWNBLURIO_H
#define VEK_OWNBLURIO_H

#include <cstdint>

#include "access/owntiles.h"

// Why a blur stopped: memory that could not be had, a source that could not
// be read, or a destination tile that could not be had for writing.
enum class VekBlurFault { kNone, kNoMemory, kSourceUnread, kTileUnwritten };

// Columns begin .. end - 1 of a bordered source row that lie in one piece of
// memory: the first channel of column begin at first, planes planeStep
// bytes apart.
struct VekBlurRun {
  const char *first;
  intptr_t planeStep;
  int begin;
  int end;
};

constexpr int VEK_BLUR_MAX_RUNS = 3;

// A bordered source row as runs from column 0 to its end, left to right.
struct VekBlurRow {
  VekBlurRun runs[VEK_BLUR_MAX_RUNS];
  int count;
};

enum class VekBlurFeedKind {
  kBuffer,  // a bordered buffer made by the caller
  kImage,   // an untiled image: rows in place, their borders in a ring
  kBands    // bands of one tile row (or of an untiled image's rows)
            // fetched into a ring
};

// The bordered source of a blur: columns x rows pixels whose pixel (0, 0)
// is at image position (x, y), made row after row. The last `span` rows made
// stay readable.
struct VekBlurFeed {
  VekBlurFeedKind kind;
  const VekImage *image;  // the source, or the buffer's header
  int x;
  int y;
  int columns;
  int rows;
  int pixelBytes;  // of one plane; 0 for 1-bit rows
  char *store;     // the ring: rows (kImage) or bands (kBands) of rows
  int rowStep;
  intptr_t planeStep;  // within a ring row or band
  intptr_t slotStep;   // from one ring row or band to the next
  int slots;
  int tileRows;      // kBands: the tile height, each tile row cut into
  int bandsPerTile;  // bands of bandRows rows, the last one shorter
  int bandRows;
  int firstInTile;  // kBands: row 0's row in its tile and band in the tile
  int firstPart;
  int leftEnd;                // kImage: columns [0, leftEnd) lie left of
  int rightBegin;             // the image and [rightBegin, columns) right
  const char *constantSides;  // kImage: both side parts of rows inside the
                              // image where the side is constant, or null
  bool leftConstant;
  bool rightConstant;
  int tailFirst;           // kBands: rows [tailFirst, rows) lie below the
  char *tail;              // image; when held, they were fetched into tail
  intptr_t tailPlaneStep;  // at open, each plane of them in one piece
};

// A buffer of columns x rows pixels described by a header, read from its
// (0, 0).
void ownFeedBuffer(VekBlurFeed *feed, const VekImage *buffer, int columns,
                   int rows);
// The rectangle of columns x rows at image position (x, y) of an image, of
// which span consecutive rows are read at once; copied fetches the rows of
// an untiled image band by band too, as the rows of an image blurred in
// place must be. False when memory cannot be had.
bool ownOpenFeed(VekBlurFeed *feed, const VekImage *image, int x, int y,
                 int columns, int rows, int span, bool copied);
// Fetches the rows of a band feed that lie below the image now, before any
// of the image is written: in place, they map by the bottom border onto rows
// that the blur may have written by the time it reaches them. They are at
// most the box's height.
VekBlurFault ownHoldFeedTail(VekBlurFeed *feed);
void ownCloseFeed(VekBlurFeed *feed);
// Makes row r, the first row or the one after the last made; false when the
// source could not be read.
bool ownMakeFeedRow(VekBlurFeed *feed, int r);
// Row r, one of the last span rows made.
void ownFeedRow(const VekBlurFeed *feed, int r, VekBlurRow *row);
// How far ahead of the entering row the image's own rows are asked into
// the cache: on images far larger than the cache the hardware's own
// prefetch starts each row too late.
constexpr int VEK_BLUR_PREFETCH_ROWS = 4;
// Asks the cache for the image pixels of row r of an untiled feed, if it
// has such a row.
void ownPrefetchFeedRow(const VekBlurFeed *feed, int r);

// Where output rows go: output pixel i of channel c of row k of a block at
// start + k x rowStep + c x channelStep + i x pixelStep (1-bit: bit bit + i
// from start).
struct VekBlurSink {
  VekImage *image;
  bool tiled;
  char *start;  // untiled: output row 0; tiled: the scratch block
  intptr_t rowStep;
  intptr_t channelStep;
  int pixelStep;
  int bit;
  // A tiled destination: rows pass through the scratch block, which holds
  // what the tiles held first unless every sample of it is written.
  char *scratch;
  intptr_t scratchPlaneStep;
  int x;  // image position of output pixel (0, 0)
  int y;
  int width;
  int pixelBytes;  // of one plane; 0 for 1-bit
  int planes;
  int tileRowBytes;
  bool prefill;
  int bandEnd;  // the output row where the band held ends
  VekTileBand band;
  char **tiles;
};

// A sink for width output pixels per row, rowsAtOnce rows at a time, from
// the destination's COI on; everySample when the blur writes every sample
// of its output pixels. False when memory cannot be had.
bool ownOpenSink(VekBlurSink *sink, VekImage *image, int width, int rowsAtOnce,
                 bool everySample);
// Where output rows j .. j + *rows - 1 go, *rows cut at the end of a tile
// band; a new band's tiles are got for writing.
VekBlurFault ownSinkRows(VekBlurSink *sink, int j, int *rows, char **start);
// Rows j .. j + rows - 1 are written.
void ownSinkWritten(VekBlurSink *sink, int j, int rows);
void ownCloseSink(VekBlurSink *sink);

#endif
