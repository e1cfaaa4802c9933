// SSE2 row kernels of the YUV to RGB conversion for 8- and 16-bit samples:
// the shared kernels compiled for 128-bit registers. The double-precision
// kernels keep the scalar level's, which 32-bit hosts compute on the x87
// unit.
#include "color/ownyuvrows.h"

void ownFillYuvRowsSse2(VekYuvRowTable *table) {
  table->rows[VEK_YUV_8U] = ownYuvRows<OwnYuv8u>;
  table->rows[VEK_YUV_16U] = ownYuvRows<OwnYuv16u>;
  table->rows[VEK_YUV_PLANAR_8U] = ownYuvRows<OwnYuvPlanar8u>;
}
