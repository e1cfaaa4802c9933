// Runs an operation once between images that the caller holds, over the
// pieces of the destination on settings.threads threads, or in one call;
// gives the number of pieces (0 for one call).
#ifndef VEK_TOOL_RUNNER_H
#define VEK_TOOL_RUNNER_H

#include "command.h"
#include "images.h"

int runOnImages(const Operation &operation, const Settings &settings,
                UntiledImage &src, UntiledImage &dst);
int runOnImages(const Operation &operation, const Settings &settings,
                TileHost &src, TileHost &dst);

#endif
