/*
 * Turns the scaling options into a ScaleRequest, checks it against a picture and works out the
 * sizes and regions for the library calls. readScaleRequest runs before the picture matters, so it
 * only parses; checkScaleRequest then judges region and direction. From there sourceArea gives the
 * pixels to scale, factorsFor the fractions for them, and decimatedSize or zoomedSize the extent
 * of the result. The attach functions store pointers to the caller's VekROI, which must outlive
 * the image's use of it.
 */
#include "scaling.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "checks.h"
#include "report.h"

namespace {

struct Fraction {
  int numerator;
  int denominator;
};

// Marked noreturn so that factorNumber can end in its catch block without a return value.
[[noreturn]] void badFactor(const std::string &text) {
  throw ToolError(
      "--factor: expected N/M (both axes) or N/M,N/M (across, down), got '" +
      text + "'");
}

int factorNumber(const std::string &text, const std::string &whole) {
  try {
    return parseInt("factor", text);
  } catch (const ToolError &) {
    // Replaces the number parser's message with one that quotes the whole option value instead of
    // the fragment that failed.
    badFactor(whole);
  }
}

// "N" or "N/M"; the numbers are the library's to judge.
Fraction readFraction(const std::string &text, const std::string &whole) {
  const size_t slash = text.find('/');
  // A bare number is a fraction over 1, so "2" means 2/1.
  if (slash == std::string::npos) return {factorNumber(text, whole), 1};
  return {factorNumber(text.substr(0, slash), whole),
          factorNumber(text.substr(slash + 1), whole)};
}

struct Interpolation {
  const char *name;
  int code;
};
constexpr Interpolation kInterpolations[] = {{"nn", VEK_INTER_NN},
                                             {"linear", VEK_INTER_LINEAR},
                                             {"cubic", VEK_INTER_CUBIC},
                                             {"super", VEK_INTER_SUPER}};

int parseInterpolation(const std::string &text) {
  for (const Interpolation &i : kInterpolations)
    if (text == i.name) return i.code;
  throw ToolError("--inter: expected nn, linear, cubic or super, got '" + text +
                  "'");
}

// The library's floor with its tolerance, saturated to the int range.
int floorWithTolerance(double value) {
  // The tolerance lifts quotients that division left just under a whole number: 14.999999 counts
  // as 15.
  const double f = std::floor(value + 0.00001);
  // Saturates before the cast, since converting a double outside the int range is undefined.
  return f >= double(INT_MAX)   ? INT_MAX
         : f <= double(INT_MIN) ? INT_MIN
                                : int(f);
}

int zoomedExtent(int count, int dst, int src) {
  const double scale = double(src) / dst;
  // 10 pixels at 3/2 give 15; 1 pixel at 1/2 gives 0.5, which floors to 0 and is raised to 1.
  return std::max(1, floorWithTolerance(count / scale));
}

int decimatedExtent(int count, int dst, int src) {
  // The 64-bit product of two ints cannot overflow. Division drops the remainder, so 7 pixels at
  // 1/2 give 3, and 1 pixel at 1/2 gives 0, with no minimum of 1 as in zoomedExtent.
  const int64_t extent = int64_t{count} * dst / src;
  return int(std::clamp<int64_t>(extent, INT_MIN, INT_MAX));
}

}  // namespace

Factors parseFactors(const std::string &text) {
  const size_t comma = text.find(',');
  // Without a comma the position is npos and substr takes the whole text.
  const Fraction x = readFraction(text.substr(0, comma), text);
  const Fraction y = comma == std::string::npos
                         ? x
                         : readFraction(text.substr(comma + 1), text);
  // "1/2,1/3" becomes xDst 1, xSrc 2, yDst 1, ySrc 3. Both parts of each fraction must be positive
  // because later code divides by them.
  const Factors factors{x.numerator, x.denominator, y.numerator, y.denominator};
  if (!factors.positive())
    throw ToolError("--factor " + text + ": numbers must be at least 1");
  return factors;
}

ScaleRequest readScaleRequest(const std::string &command,
                              const Options &options,
                              int defaultInterpolation) {
  ScaleRequest request;
  // Equal answers mean that both options were given or neither was.
  if (options.has("factor") == options.has("size"))
    throw ToolError(command + ": give either --factor or --size");
  if (options.has("factor")) {
    request.factors = parseFactors(options.value("factor"));
    request.optionText = "--factor " + options.value("factor");
  } else {
    request.bySize = true;
    request.size = parseSize("size", options.value("size"));
    checkExtents("size", request.size, 1);
    request.optionText = "--size " + options.value("size");
  }
  request.interpolation = options.has("inter")
                              ? parseInterpolation(options.value("inter"))
                              : defaultInterpolation;
  if (options.has("roi")) {
    const std::vector<int> v =
        parseInts("roi", options.value("roi"), 4, "x,y,w,h");
    request.hasRegion = true;
    // Kept as typed, because the picture's size is not known here; checkScaleRequest holds it
    // against the picture.
    request.region = {v[0], v[1], v[2], v[3]};
    request.regionText = options.value("roi");
  }
  return request;
}

void checkShrinking(const std::string &command, const std::string &optionText,
                    const Factors &factors) {
  // Each axis must pass by itself: 1/2,1 is accepted, while 2,1/2 is refused although its area
  // does not grow.
  if (!factors.shrinking())
    throw ToolError(optionText + ": " + command +
                    " shrinks only (factors of at most 1)");
}

void checkScaleRequest(const std::string &command, const ScaleRequest &request,
                       const Shape &picture, bool shrinkOnly) {
  const Area &r = request.region;
  if (request.hasRegion)
    checkRegion(request.regionText, r.x, r.y, r.width, r.height, picture);
  if (!shrinkOnly) return;
  // Comes after checkRegion because sourceArea cuts only the far edges and relies on an origin
  // inside the picture.
  const Area area = sourceArea(request, picture.width, picture.height);
  if (request.bySize &&
      (request.size.width > area.width || request.size.height > area.height))
    throw ToolError(request.optionText + ": " + command +
                    " shrinks only, and the " +
                    (request.hasRegion ? "region" : "picture") + " is " +
                    sizeText(area.width, area.height));
  // For a size request the factors are still the default 1/1 and pass; the comparison above has
  // already judged it.
  checkShrinking(command, request.optionText, request.factors);
}

Area sourceArea(const ScaleRequest &request, int width, int height) {
  if (!request.hasRegion) return {0, 0, width, height};
  const Area &r = request.region;
  // A region at x 90 and 20 wide is cut to 10 in an image 100 wide.
  return {r.x, r.y, std::min(r.width, width - r.x),
          std::min(r.height, height - r.y)};
}

Factors factorsFor(const ScaleRequest &request, const Area &area) {
  if (!request.bySize) return request.factors;
  // A size of 9x9 for an area of 100x50 gives 9/100 across and 9/50 down. The area must not be
  // empty, as its sides become divisors.
  return {request.size.width, area.width, request.size.height, area.height};
}

Size decimatedSize(const Area &area, const Factors &factors) {
  return {decimatedExtent(area.width, factors.xDst, factors.xSrc),
          decimatedExtent(area.height, factors.yDst, factors.ySrc)};
}

Size zoomedSize(const Area &area, const Factors &factors) {
  return {zoomedExtent(area.width, factors.xDst, factors.xSrc),
          zoomedExtent(area.height, factors.yDst, factors.ySrc)};
}

void attachRegion(const ScaleRequest &request, const Area &area, int channel,
                  VekROI *roi, VekImage *image) {
  // A channel alone still needs a region, since the channel is carried by the ROI; area is then
  // the whole image.
  if (!request.hasRegion && channel == 0) return;
  vekSetROI(roi, channel, area.x, area.y, area.width, area.height);
  image->roi = roi;
}

void attachChannel(int channel, VekROI *roi, VekImage *image) {
  if (channel == 0) return;
  vekSetROI(roi, channel, 0, 0, image->width, image->height);
  image->roi = roi;
}

bool takesWholePixels(const ScaleRequest &request) {
  const Factors &f = request.factors;
  // 2/4 qualifies with a step of 2, 2/3 does not. Size requests are ruled out first, because their
  // factors field holds the default 1/1, which would pass.
  return !request.bySize && f.xSrc % f.xDst == 0 && f.ySrc % f.yDst == 0;
}

void attachPieceRegions(const Area &area, const Factors &factors,
                        const Piece &piece, VekROI *srcRoi, VekImage *src,
                        VekROI *dstRoi, VekImage *dst) {
  // Exact only when takesWholePixels holds; otherwise the division would drop a remainder and
  // shift the pieces.
  const int xStep = factors.xSrc / factors.xDst;
  const int yStep = factors.ySrc / factors.yDst;
  // With factors 1/2 and an area starting at x 10, a piece at x 4 and 8 wide reads from x 18, 16
  // wide. The destination region has no such offset, as the result starts at 0.
  vekSetROI(srcRoi, 0, area.x + piece.x * xStep, area.y + piece.y * yStep,
            piece.width * xStep, piece.height * yStep);
  vekSetROI(dstRoi, 0, piece.x, piece.y, piece.width, piece.height);
  // Overwrites the images' regions, so pieces worked on at the same time need headers and ROIs of
  // their own.
  src->roi = srcRoi;
  dst->roi = dstRoi;
}
