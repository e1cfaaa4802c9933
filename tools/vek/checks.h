// Checks of option values against the picture, made before the library is
// called and worded in the options' terms. Each throws ToolError.
#ifndef VEK_TOOL_CHECKS_H
#define VEK_TOOL_CHECKS_H

#include <string>
#include <vector>

#include "border.h"
#include "command.h"

// "1024x768".
std::string sizeText(int width, int height);

// Both extents at least least ("--box: width and height must be at least 1").
void checkExtents(const std::string &option, const Size &size, int least);

// A region x,y,w,h (as typed in text) with offsets of at least 0 and a size
// of at least 1 that starts inside the picture.
void checkRegion(const std::string &text, int x, int y, int width, int height,
                 const Shape &picture);

// A mask of width x height pixels over an image named what ("the picture").
void checkMaskSize(const std::string &option, int maskWidth, int maskHeight,
                   const Shape &image, const char *what);

// Border constants within the range of the working depth.
void checkBorderConstants(const std::vector<BorderSetting> &settings,
                          SampleType type);

// The bytes the library's header of an image of that shape and depth holds
// fit its size field; option names what sets the size ("--size 9x9").
void checkImageBytes(const std::string &option, const Shape &shape,
                     SampleType type);

#endif
