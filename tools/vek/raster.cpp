/*
 * Sizes the tool's pixel buffers and converts samples between 8-bit, 16-bit and float.
 * convertSamples settles both types once per run: it switches on the source type, convertFrom on
 * the destination, and convertRun then loops over convertOne for that fixed pair. Chroma samples
 * that change type take another path, one by one through double, because their zero lies
 * mid-range. Nothing here keeps state between calls.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "report.h"
#include "vek.h"

size_t sampleBytes(SampleType type) {
  switch (type) {
    case SampleType::U8:
      return 1;
    case SampleType::U16:
      return 2;
    case SampleType::F32:
      return 4;
  }
  return 1;
}

int vekDepthOf(SampleType type) {
  switch (type) {
    case SampleType::U8:
      return VEK_DEPTH_8U;
    case SampleType::U16:
      return VEK_DEPTH_16U;
    case SampleType::F32:
      return VEK_DEPTH_32F;
  }
  return VEK_DEPTH_8U;
}

const char *sampleTypeName(SampleType type) {
  switch (type) {
    case SampleType::U8:
      return "8u";
    case SampleType::U16:
      return "16u";
    case SampleType::F32:
      return "32f";
  }
  return "8u";
}

// The match is exact and case-sensitive, so "8U" is refused; the accepted texts are those
// sampleTypeName gives.
SampleType parseSampleType(const std::string &text) {
  if (text == "8u") return SampleType::U8;
  if (text == "16u") return SampleType::U16;
  if (text == "32f") return SampleType::F32;
  throw ToolError("unknown depth '" + text + "' (use 8u, 16u or 32f)");
}

size_t Raster::pixelBytes() const { return channels * sampleBytes(type); }

// Rows are packed without padding, unlike those of VekLayout::rowBytes, so row y starts exactly y
// * rowBytes() into data.
size_t Raster::rowBytes() const { return width * pixelBytes(); }

void shapeRaster(Raster &raster, int width, int height, int channels,
                 SampleType type) {
  if (width <= 0 || height <= 0)
    throw ToolError("image of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels holds nothing");
  // The library addresses rows with ints, so a row and the whole buffer must
  // fit one.
  const uint64_t row = uint64_t(width) * channels * sampleBytes(type);
  // The product can wrap for an enormous row, but the first test below refuses such a row. A row
  // that passes is under 2^30 bytes, which keeps the total under 2^61.
  const uint64_t total = row * uint64_t(height);
  // A row may take at most 1073741823 bytes, which is 89478485 pixels of three floats.
  if (row > uint64_t(std::numeric_limits<int>::max()) / 2 ||
      total > uint64_t(std::numeric_limits<ptrdiff_t>::max()) / 2)
    throw ToolError("image of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels is too large");
  // The fields change only after the checks, so a refused size leaves raster as it was.
  raster.width = width;
  raster.height = height;
  raster.channels = channels;
  raster.type = type;
  raster.data.assign(total, 0);
}

namespace {

// Full scale of the integer types. Float has no specialization, so a conversion that asked for its
// kMax would not compile.
template <class T>
struct Sample;

template <>
struct Sample<uint8_t> {
  static constexpr float kMax = 255.0f;
};
template <>
struct Sample<uint16_t> {
  static constexpr float kMax = 65535.0f;
};

template <class From, class To>
To convertOne(From v) {
  if constexpr (std::is_same_v<From, To>) {
    // Floats copied to floats are not clamped: values outside 0..1 and NaN pass through.
    return v;
  } else if constexpr (std::is_same_v<From, uint8_t> &&
                       std::is_same_v<To, uint16_t>) {
    // 257 is 0x101, so 0x12 becomes 0x1212 and 255 becomes exactly 65535.
    return To(v * 257);
  } else if constexpr (std::is_same_v<From, uint16_t> &&
                       std::is_same_v<To, uint8_t>) {
    // Adding half the divisor rounds to nearest: 128 gives 0 and 129 gives 1. A widened value k *
    // 257 comes back as exactly k, and the largest sum, 16744192, fits an unsigned int.
    return To((v * 255u + 32767u) / 65535u);
  } else if constexpr (std::is_same_v<To, float>) {
    return float(v) / Sample<From>::kMax;
  } else {
    // float to integer: clamp to 0..1, scale and round.
    if (!(v > 0.0f)) return 0;
    // Handled before scaling, so that infinity and large values never reach lround and the
    // narrowing cast.
    if (v >= 1.0f) return To(Sample<To>::kMax);
    // Halves round away from zero: 0.5 to 8 bits is 127.5 and gives 128.
    return To(std::lround(v * Sample<To>::kMax));
  }
}

template <class From, class To>
void convertRun(const void *src, ptrdiff_t srcStride, void *dst,
                ptrdiff_t dstStride, size_t n) {
  // Strides count samples, not bytes, because they index typed pointers.
  const From *in = static_cast<const From *>(src);
  To *out = static_cast<To *>(dst);
  for (size_t i = 0; i < n; ++i)
    out[i * dstStride] = convertOne<From, To>(in[i * srcStride]);
}

template <class From>
void convertFrom(const void *src, ptrdiff_t srcStride, void *dst, SampleType to,
                 ptrdiff_t dstStride, size_t n) {
  switch (to) {
    case SampleType::U8:
      return convertRun<From, uint8_t>(src, srcStride, dst, dstStride, n);
    case SampleType::U16:
      return convertRun<From, uint16_t>(src, srcStride, dst, dstStride, n);
    case SampleType::F32:
      return convertRun<From, float>(src, srcStride, dst, dstStride, n);
  }
}

}  // namespace

void convertSamples(const void *src, SampleType from, ptrdiff_t srcStride,
                    void *dst, SampleType to, ptrdiff_t dstStride, size_t n) {
  // Only packed runs can be copied as one block; equal types with a stride go through the loop,
  // where convertOne returns the sample unchanged.
  if (from == to && srcStride == 1 && dstStride == 1) {
    std::memcpy(dst, src, n * sampleBytes(from));
    return;
  }
  switch (from) {
    case SampleType::U8:
      return convertFrom<uint8_t>(src, srcStride, dst, to, dstStride, n);
    case SampleType::U16:
      return convertFrom<uint16_t>(src, srcStride, dst, to, dstStride, n);
    case SampleType::F32:
      return convertFrom<float>(src, srcStride, dst, to, dstStride, n);
  }
}

namespace {

// Where chroma samples of a type have their 0 and their full range.
struct ChromaScale {
  double centre;
  double range;
};

ChromaScale chromaScale(SampleType type) {
  switch (type) {
    case SampleType::U8:
      return {127, 255};
    case SampleType::U16:
      return {32767, 65535};
    case SampleType::F32:
      break;
  }
  return {0, 1};
}

double loadSample(const void *samples, SampleType type, size_t i) {
  switch (type) {
    case SampleType::U8:
      return static_cast<const uint8_t *>(samples)[i];
    case SampleType::U16:
      return static_cast<const uint16_t *>(samples)[i];
    case SampleType::F32:
      break;
  }
  return static_cast<const float *>(samples)[i];
}

// Integers are clamped before rounding so that the cast cannot wrap; floats are stored without a
// clamp.
void storeSample(double v, void *samples, SampleType type, size_t i) {
  switch (type) {
    case SampleType::U8:
      static_cast<uint8_t *>(samples)[i] =
          uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
      return;
    case SampleType::U16:
      static_cast<uint16_t *>(samples)[i] =
          uint16_t(std::lround(std::clamp(v, 0.0, 65535.0)));
      return;
    case SampleType::F32:
      break;
  }
  static_cast<float *>(samples)[i] = float(v);
}

}  // namespace

void convertChromaSamples(const void *src, SampleType from, ptrdiff_t srcStride,
                          void *dst, SampleType to, ptrdiff_t dstStride,
                          size_t n) {
  // With equal types there is no centre to move, and a plain copy avoids the rounding of the way
  // through double.
  if (from == to)
    return convertSamples(src, from, srcStride, dst, to, dstStride, n);
  const ChromaScale a = chromaScale(from), b = chromaScale(to);
  for (size_t i = 0; i < n; ++i) {
    const double v = loadSample(src, from, i * srcStride);
    // NaN stays out of the integers, as in convertSamples.
    const double offset = v == v ? (v - a.centre) / a.range : 0.0;
    // From 8 to 16 bits, 127 lands on 32767 and 0 on 128, but 255 works out at 128 * 257 + 32767 =
    // 65663, which storeSample clamps to 65535. A NaN has offset 0 and becomes the centre.
    storeSample(offset * b.range + b.centre, dst, to, i * dstStride);
  }
}

Raster convertRaster(const Raster &raster, SampleType to) {
  Raster result;
  shapeRaster(result, raster.width, raster.height, raster.channels, to);
  // Both rasters have packed rows, so the whole picture converts as a single run with strides of
  // 1.
  convertSamples(raster.data.data(), raster.type, 1, result.data.data(), to, 1,
                 size_t(raster.width) * raster.height * raster.channels);
  return result;
}
