// Border treatment: the mode and constant per side of an image.
#include "frame/ownframe.h"

void vekSetBorderMode(VekImage *image, int mode, int border, int constVal) {
  if (image == nullptr) return;
  const int value = ownClampToDepth(image->depth, constVal);
  for (int side = 0; side < 4; ++side) {
    if ((border & (1 << side)) == 0) continue;
    image->borderConst[side] = value;
    image->borderMode[side] = mode;
  }
}
