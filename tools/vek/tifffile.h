// TIFF files through libtiff: gray and RGB with or without alpha, 8 and
// 16-bit unsigned and 32-bit float samples, in strips or tiles, classic or
// BigTIFF. Stores read a TIFF in place a strip or tile at a time and write
// one tile by tile, so pictures larger than memory run through the tiles.
#ifndef VEK_TOOL_TIFFFILE_H
#define VEK_TOOL_TIFFFILE_H

#include <cstdint>
#include <memory>

#include "raster.h"
#include "store.h"

class InputFile;
class OutputFile;

// Reads input in place; tileHeight (the library's) sizes the cache of
// decoded strips or tiles to a band of them across the picture.
std::unique_ptr<PixelStore> openTiffStore(const InputFile &input,
                                          int tileHeight);
// Writes an uncompressed tiled TIFF into out, its tiles the library's tile
// size rounded up to a multiple of 16; finish() completes it.
std::unique_ptr<PixelStore> createTiffStore(OutputFile &out, int width,
                                            int height, int channels,
                                            SampleType type, int tileWidth,
                                            int tileHeight);

// Whether a TIFF holding that many bytes of pixel data may pass the 4 GB
// that classic TIFF's 32-bit offsets reach, and is written as BigTIFF.
bool needsBigTiff(uint64_t pixelBytes);

#endif
