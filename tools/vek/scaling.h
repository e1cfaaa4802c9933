// What decimate and resize share: factors given as fractions or through a
// target size, the interpolation, and the source region that is scaled.
#ifndef VEK_TOOL_SCALING_H
#define VEK_TOOL_SCALING_H

#include <string>

#include "command.h"

// The library's factors: xDst/xSrc across, yDst/ySrc down.
struct Factors {
  int xDst;
  int xSrc;
  int yDst;
  int ySrc;

  bool positive() const { return xDst > 0 && xSrc > 0 && yDst > 0 && ySrc > 0; }
  bool shrinking() const { return xDst <= xSrc && yDst <= ySrc; }
};

// --factor's value: "F" for both axes or "FX,FY", each "N" or "N/M" with
// numbers of at least 1. Throws ToolError for bad syntax or numbers.
Factors parseFactors(const std::string &text);

// A rectangle of the source in pixels.
struct Area {
  int x;
  int y;
  int width;
  int height;
};

struct ScaleRequest {
  bool bySize = false;
  Factors factors{1, 1, 1, 1};  // unless bySize
  Size size{0, 0};              // when bySize
  int interpolation = VEK_INTER_NN;
  bool hasRegion = false;
  Area region{0, 0, 0, 0};  // as given, when hasRegion
  std::string optionText;   // "--factor 1/2" or "--size 9x9", as typed
  std::string regionText;   // --roi's value, as typed
};

// --factor, --size, --inter and --roi; the interpolation defaults to
// defaultInterpolation. Throws ToolError for a bad value.
ScaleRequest readScaleRequest(const std::string &command,
                              const Options &options, int defaultInterpolation);

// Throws ToolError for a region that does not lie on the picture and, for a
// command that shrinks only (command names it), for factors or a size that
// enlarge.
void checkScaleRequest(const std::string &command, const ScaleRequest &request,
                       const Shape &picture, bool shrinkOnly);
// "--factor 3/2: decimate shrinks only (factors of at most 1)" for factors
// above 1.
void checkShrinking(const std::string &command, const std::string &optionText,
                    const Factors &factors);

// The region, checked by checkScaleRequest, cut to a width x height image
// (all of it without a region).
Area sourceArea(const ScaleRequest &request, int width, int height);

// The request's factors for that area: a target size gives W / width and
// H / height.
Factors factorsFor(const ScaleRequest &request, const Area &area);

// The size of the result that the library writes from an area: decimation
// scales by integer division, the zoom by its floor with a tolerance of
// 0.00001, at least one pixel.
Size decimatedSize(const Area &area, const Factors &factors);
Size zoomedSize(const Area &area, const Factors &factors);

// Points image at roi holding the area and the channel (1-based, 0 for
// all), when the request has a region or a channel is given.
void attachRegion(const ScaleRequest &request, const Area &area, int channel,
                  VekROI *roi, VekImage *image);
// Points image at roi holding all of it and the channel, when one is given.
void attachChannel(int channel, VekROI *roi, VekImage *image);

// Whether each output pixel of a shrink samples whole source pixels: given
// factors 1/N (N/M with M a multiple of N) on both axes, whose positions are
// whole numbers, so that a piece of the result is the shrink of a region.
bool takesWholePixels(const ScaleRequest &request);
// Points the two images at regions for the piece of the result and the
// source pixels it shrinks, for a request that takesWholePixels.
void attachPieceRegions(const Area &area, const Factors &factors,
                        const Piece &piece, VekROI *srcRoi, VekImage *src,
                        VekROI *dstRoi, VekImage *dst);

#endif
