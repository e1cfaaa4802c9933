/*
 * Compares option values with fixed limits or with a picture's shape and throws a ToolError that
 * quotes the offending values. The functions keep no state and simply return when the values fit.
 * Those that need only the option, such as the extents check, can run while an operation is being
 * prepared; those that need a shape or depth wait until the picture is known.
 */
#include "checks.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "report.h"

std::string sizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

void checkExtents(const std::string &option, const Size &size, int least) {
  if (size.width < least || size.height < least)
    throw ToolError("--" + option + ": width and height must be at least " +
                    std::to_string(least));
}

void checkRegion(const std::string &text, int x, int y, int width, int height,
                 const Shape &picture) {
  if (x < 0 || y < 0)
    throw ToolError("--roi " + text + ": offsets must be at least 0");
  if (width < 1 || height < 1)
    throw ToolError("--roi " + text + ": width and height must be at least 1");
  // Only the start must lie inside. In a picture 1024 wide, a region at x = 1000 with width 100
  // passes, and callers have to cut it to the 24 columns that exist.
  if (x >= picture.width || y >= picture.height)
    throw ToolError("--roi " + text + " lies outside the " +
                    sizeText(picture.width, picture.height) + " picture");
}

void checkMaskSize(const std::string &option, int maskWidth, int maskHeight,
                   const Shape &image, const char *what) {
  if (maskWidth != image.width || maskHeight != image.height)
    throw ToolError("--" + option + ": " + sizeText(maskWidth, maskHeight) +
                    ", but " + what + " is " +
                    sizeText(image.width, image.height));
}

namespace {

// The constants a border of an integer depth holds, as the samples run.
struct ConstantRange {
  int least;
  int most;
  const char *samples;
};

// Whatever is not U8 gets the 16-bit range, so float must be ruled out before the call.
ConstantRange constantRange(SampleType type) {
  if (type == SampleType::U8) return {0, 255, "8-bit samples"};
  return {0, 65535, "16-bit samples"};
}

}  // namespace

void checkBorderConstants(const std::vector<BorderSetting> &settings,
                          SampleType type) {
  // Float images take the constant as it is.
  if (type == SampleType::F32) return;
  const ConstantRange range = constantRange(type);
  // The constant is looked at only in constant mode; in the other modes its value does not matter.
  for (const BorderSetting &setting : settings)
    if (setting.mode == VEK_BORDER_CONSTANT &&
        (setting.constant < range.least || setting.constant > range.most))
      throw ToolError("--border: const:" + std::to_string(setting.constant) +
                      " lies outside " + std::to_string(range.least) + ".." +
                      std::to_string(range.most) + ", the range of " +
                      range.samples);
}

void checkImageBytes(const std::string &option, const Shape &shape,
                     SampleType type) {
  // Rows aligned to 8 bytes, as the tool's headers have them.
  const uint64_t row =
      (uint64_t(shape.width) * shape.channels * sampleBytes(type) + 7) / 8 * 8;
  // An RGB row of 1001 8-bit pixels has 3003 bytes and is padded to 3008. The width is widened to
  // 64 bits before multiplying, so large shapes do not overflow int.
  const uint64_t bytes = row * uint64_t(shape.height);
  // A 30000x30000 8-bit RGB image needs 2,700,000,000 bytes, which exceeds INT_MAX and is reported
  // as 2.5 GiB.
  if (bytes <= uint64_t(INT_MAX)) return;
  char gib[32];
  std::snprintf(gib, sizeof gib, "%.1f", double(bytes) / (1u << 30));
  throw ToolError(option + ": the result would take " + gib +
                  " GiB, more than the 2 GiB that one image holds");
}
