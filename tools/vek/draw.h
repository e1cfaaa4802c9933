// Drawing in 8-bit RGB rasters: the demo's test picture, text in a tiny
// built-in bitmap font, and placing one picture inside another.
#ifndef VEK_TOOL_DRAW_H
#define VEK_TOOL_DRAW_H

#include <string>

#include "raster.h"

struct Rgb {
  unsigned char r, g, b;
};

// Gradients, fine lines, a checkerboard, text strokes and a circle.
Raster testPicture(int width, int height);
// Writes text (letters of either case, digits and - . , : = / ( ) _ +;
// other characters are spaces) with its top-left corner at (x, y), each
// font pixel scale x scale pixels.
void drawText(Raster &canvas, int x, int y, const std::string &text, Rgb color,
              int scale = 1);
int textWidth(const std::string &text, int scale = 1);
constexpr int kGlyphHeight = 7;
// Places picture (8-bit, 1 or 3 channels; others are converted) at (x, y).
void placePicture(Raster &canvas, const Raster &picture, int x, int y);

#endif
