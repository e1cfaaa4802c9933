// AVX2 row kernels of the YUV to RGB conversion: the shared kernels compiled
// for 256-bit registers (64-bit hosts only, whose scalar level computes
// doubles in SSE2 registers too, so the double kernels agree to the bit).
#include "color/ownyuvrows.h"

void ownFillYuvRowsAvx2(VekYuvRowTable *table) {
  table->rows[VEK_YUV_8U] = ownYuvRows<OwnYuv8u>;
  table->rows[VEK_YUV_16U] = ownYuvRows<OwnYuv16u>;
  table->rows[VEK_YUV_32S] = ownYuvRows<OwnYuvDouble<int32_t>>;
  table->rows[VEK_YUV_32F] = ownYuvRows<OwnYuvDouble<float>>;
  table->rows[VEK_YUV_PLANAR_8U] = ownYuvRows<OwnYuvPlanar8u>;
}
