// Mask images read from picture files.
#ifndef VEK_TOOL_MASKFILE_H
#define VEK_TOOL_MASKFILE_H

#include <memory>
#include <string>

#include "vek.h"

// A 1-bit image of the picture's size, set wherever any channel of the
// picture is not 0; throws ToolError or LibraryRefusal.
std::shared_ptr<VekImage> loadMask(const std::string &path);

#endif
