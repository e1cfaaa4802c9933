// The public header compiles as C++ without warnings.
#include "vek.h"

static_assert(sizeof(VekROI) == 5 * sizeof(int), "VekROI is five ints");
