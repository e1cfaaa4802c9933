// Border modes from the command line: SIDE=MODE[,...], applied to a source
// image before a call that reads beyond its edges.
#ifndef VEK_TOOL_BORDER_H
#define VEK_TOOL_BORDER_H

#include <string>
#include <vector>

#include "vek.h"

struct BorderSetting {
  int sides;  // VEK_SIDE_* bits
  int mode;
  int constant;
};

// SIDE one of top, bottom, left, right, all; MODE const[:V], replicate,
// reflect or wrap. Throws ToolError naming --border.
std::vector<BorderSetting> parseBorder(const std::string &text);
void applyBorder(VekImage *image, const std::vector<BorderSetting> &settings);

#endif
