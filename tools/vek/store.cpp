/*
 * Moves runs of pixels between a raster in memory and the rows of a library image. A run is
 * interleaved in the store's own sample type; runToLayout changes it to the type and channel order
 * of the layout, and layoutToRun is its mirror image, so the two must change together.
 */
#include "store.h"

#include <cstring>

void RasterStore::readRun(int x, int y, int pixels, void *samples) {
  std::memcpy(samples, raster_.row(y) + x * raster_.pixelBytes(),
              pixels * raster_.pixelBytes());
}

void RasterStore::writeRun(int x, int y, int pixels, const void *samples) {
  std::memcpy(raster_.row(y) + x * raster_.pixelBytes(), samples,
              pixels * raster_.pixelBytes());
}

size_t VekLayout::rowBytes(int pixels) const {
  const size_t bytes =
      size_t(pixels) * sampleBytes(type) * (planar ? 1 : channels);
  // Rounds up to a multiple of 8: five 3-channel pixels of U8 take 15 bytes and get 16.
  return (bytes + 7) & ~size_t(7);
}

void runToLayout(const void *run, SampleType runType, int pixels,
                 const VekLayout &layout, unsigned char *row,
                 size_t planeStep) {
  if (!layout.planar) {
    convertSamples(run, runType, 1, row, layout.type, 1,
                   size_t(pixels) * layout.channels);
    return;
  }
  const size_t bytes = sampleBytes(runType);
  // Channel c starts c samples into the run and recurs every layout.channels samples, while its
  // plane is packed with step 1.
  for (int c = 0; c < layout.channels; ++c)
    convertSamples(static_cast<const unsigned char *>(run) + c * bytes, runType,
                   layout.channels, row + c * planeStep, layout.type, 1,
                   pixels);
}

void layoutToRun(const unsigned char *row, size_t planeStep,
                 const VekLayout &layout, int pixels, void *run,
                 SampleType runType) {
  if (!layout.planar) {
    convertSamples(row, layout.type, 1, run, runType, 1,
                   size_t(pixels) * layout.channels);
    return;
  }
  const size_t bytes = sampleBytes(runType);
  for (int c = 0; c < layout.channels; ++c)
    convertSamples(row + c * planeStep, layout.type, 1,
                   static_cast<unsigned char *>(run) + c * bytes, runType,
                   layout.channels, pixels);
}
