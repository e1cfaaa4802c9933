// Pixels as the tool holds them between files and the library: rows of
// interleaved samples of one type, in the machine's byte order.
#ifndef VEK_TOOL_RASTER_H
#define VEK_TOOL_RASTER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SampleType { U8, U16, F32 };

struct Raster {
  int width = 0;
  int height = 0;
  int channels = 0;
  SampleType type = SampleType::U8;
  std::vector<unsigned char> data;  // height rows of rowBytes()

  size_t pixelBytes() const;
  size_t rowBytes() const;
  unsigned char *row(int y) { return data.data() + y * rowBytes(); }
  const unsigned char *row(int y) const { return data.data() + y * rowBytes(); }
};

size_t sampleBytes(SampleType type);
int vekDepthOf(SampleType type);
const char *sampleTypeName(SampleType type);  // "8u", "16u", "32f"
// Parses "8u", "16u" or "32f"; throws ToolError otherwise.
SampleType parseSampleType(const std::string &text);

// Gives raster its size and zero-filled pixels; throws ToolError when the
// size is empty or its byte count overflows.
void shapeRaster(Raster &raster, int width, int height, int channels,
                 SampleType type);

// Converts n samples between types, reading every srcStride-th and writing
// every dstStride-th sample. Integers widen by replicating their bits
// (8 to 16 bits times 257), narrow with rounding, and map to floats in 0..1;
// floats are clamped to 0..1 on the way back (NaN gives 0).
void convertSamples(const void *src, SampleType from, ptrdiff_t srcStride,
                    void *dst, SampleType to, ptrdiff_t dstStride, size_t n);

// The same for the chroma samples of a YUV picture, which have their 0 in
// the middle of the range (127 for 8 bits, 32767 for 16 bits, 0 for float):
// the offsets from it are scaled, so that the colour stays the same.
void convertChromaSamples(const void *src, SampleType from, ptrdiff_t srcStride,
                          void *dst, SampleType to, ptrdiff_t dstStride,
                          size_t n);

// A raster of the same pixels in another sample type.
Raster convertRaster(const Raster &raster, SampleType to);

// The whole picture of a file reader, read row by row: one whose layout()
// tells width, height, channels and type, and whose readRun(x, y, pixels,
// samples) reads pixels of a row.
template <class Reader>
Raster readWholeRaster(Reader &reader) {
  const auto &layout = reader.layout();
  Raster raster;
  shapeRaster(raster, layout.width, layout.height, layout.channels,
              layout.type);
  for (int y = 0; y < raster.height; ++y)
    reader.readRun(0, y, raster.width, raster.row(y));
  return raster;
}

#endif
