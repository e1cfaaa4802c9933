/*
 * Moves pixel runs between a store's interleaved samples and the rows of a library image.
 * RasterStore copies bytes without converting; runToLayout and layoutToRun change type and order,
 * and mirror each other. Each converts a whole run in one go where the order allows it, and
 * otherwise goes channel by channel through convertChannel.
 */
#include "store.h"

#include <cstring>

void RasterStore::readRun(int x, int y, int pixels, void *samples) {
  // The run must lie within row y; x is scaled to bytes here.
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
  // Rounds up to a multiple of 8: three 8-bit RGB pixels take 9 bytes and give 16, or 8 per plane.
  return (bytes + 7) & ~size_t(7);
}

namespace {

// Converts one channel of a run; chroma channels of a chroma layout keep
// their colour.
void convertChannel(const VekLayout &layout, int channel, const void *src,
                    SampleType from, ptrdiff_t srcStride, void *dst,
                    SampleType to, ptrdiff_t dstStride, size_t n) {
  if (layout.chroma && (channel == 1 || channel == 2))
    convertChromaSamples(src, from, srcStride, dst, to, dstStride, n);
  else
    convertSamples(src, from, srcStride, dst, to, dstStride, n);
}

}  // namespace

void runToLayout(const void *run, SampleType runType, int pixels,
                 const VekLayout &layout, unsigned char *row,
                 size_t planeStep) {
  // Chroma samples can share this path when the type stays the same, since nothing is rescaled
  // then.
  if (!layout.planar && (!layout.chroma || runType == layout.type)) {
    convertSamples(run, runType, 1, row, layout.type, 1,
                   size_t(pixels) * layout.channels);
    return;
  }
  const size_t bytes = sampleBytes(runType);
  // Pixel order: channel c starts c samples into the row, planes apart.
  const size_t step = layout.planar ? planeStep : sampleBytes(layout.type);
  // Strides count samples while step counts bytes. For planar RGB, channel 1 reads run samples 1,
  // 4, 7 and writes them side by side, planeStep bytes into row.
  const ptrdiff_t stride = layout.planar ? 1 : layout.channels;
  for (int c = 0; c < layout.channels; ++c)
    convertChannel(
        layout, c, static_cast<const unsigned char *>(run) + c * bytes, runType,
        layout.channels, row + c * step, layout.type, stride, pixels);
}

void layoutToRun(const unsigned char *row, size_t planeStep,
                 const VekLayout &layout, int pixels, void *run,
                 SampleType runType) {
  if (!layout.planar && (!layout.chroma || runType == layout.type)) {
    convertSamples(row, layout.type, 1, run, runType, 1,
                   size_t(pixels) * layout.channels);
    return;
  }
  const size_t bytes = sampleBytes(runType);
  // Offsets into the row use the layout's sample size, those into the run the run's own.
  const size_t step = layout.planar ? planeStep : sampleBytes(layout.type);
  const ptrdiff_t stride = layout.planar ? 1 : layout.channels;
  for (int c = 0; c < layout.channels; ++c)
    convertChannel(layout, c, row + c * step, layout.type, stride,
                   static_cast<unsigned char *>(run) + c * bytes, runType,
                   layout.channels, pixels);
}
