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

// --factor's value: "F" for both axes or "FX,FY", each "N" or "N/M"; the
// numbers are the library's to judge. Throws ToolError for bad syntax.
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
};

// --factor, --size, --inter and --roi; the interpolation defaults to
// defaultInterpolation. Throws ToolError for a bad value.
ScaleRequest readScaleRequest(const std::string &command,
                              const Options &options, int defaultInterpolation);

// The region cut to a width x height image (all of it without a region). A
// region with a negative offset or an empty size is kept as given, for the
// library to refuse; one that starts beyond the image throws ToolError.
Area sourceArea(const ScaleRequest &request, int width, int height);
bool isRefusedArea(const Area &area);

// The request's factors for that area: a target size gives W / width and
// H / height.
Factors factorsFor(const ScaleRequest &request, const Area &area);

// The size of the result that the library writes from an area: decimation
// scales by integer division, the zoom by its floor with a tolerance of
// 0.00001, at least one pixel.
Size decimatedSize(const Area &area, const Factors &factors);
Size zoomedSize(const Area &area, const Factors &factors);

// Points image at roi holding the area, when the request has a region.
void attachRegion(const ScaleRequest &request, const Area &area, VekROI *roi,
                  VekImage *image);

#endif
