// Runs an operation once between images that the caller holds, over the
// pieces of the destination on settings.threads threads, or in one call.
#ifndef VEK_TOOL_RUNNER_H
#define VEK_TOOL_RUNNER_H

#include "command.h"
#include "images.h"

void runOnImages(const Operation &operation, const Settings &settings,
                 UntiledImage &src, UntiledImage &dst);
void runOnImages(const Operation &operation, const Settings &settings,
                 TileHost &src, TileHost &dst);

#endif
