// ownYUV2RGB and ownYUV2RGBPlanar8u: the layout of both stores as channel
// pointers, row by row through the row kernel chosen for the call; and the
// row kernel tables of every dispatch level.
#include "color/ownyuv.h"

#include <array>

#include "color/owncolor.h"
#include "color/ownyuvrows.h"
#include "frame/owncpu.h"

namespace {

constexpr char kReportFile[] = "ownyuv";

constexpr VekYuvRowTable kScalarRows = {{
    {ownYuvRows<OwnYuv8u>, ownYuvRows<OwnYuvPlanar8u>},
    {ownYuvRows<OwnYuv16u>, nullptr},
    {ownYuvRows<OwnYuvDouble<int32_t>>, nullptr},
    {ownYuvRows<OwnYuvDouble<float>>, nullptr},
}};

const std::array<VekYuvRowTable, VEK_CPU_LEVELS> &ownYuvRowTables() {
  static const std::array<VekYuvRowTable, VEK_CPU_LEVELS> tables =
      ownBuildLevelTables(kScalarRows,
                          {nullptr, VEK_SSE2_FILL(ownFillYuvRowsSse2),
                           VEK_AVX2_FILL(ownFillYuvRowsAvx2)});
  return tables;
}

// The class of a source depth; -1 for a depth without kernels.
int ownYuvDepthClass(int depth) {
  switch (depth) {
    case VEK_DEPTH_32F:
      return VEK_YUV_32F;
    case VEK_DEPTH_32S:
      return VEK_YUV_32S;
    case VEK_DEPTH_16U:
      return VEK_YUV_16U;
    case VEK_DEPTH_8U:
      return VEK_YUV_8U;
    default:
      return -1;
  }
}

// A strided store of an image's format: rows rowStep bytes apart, planes
// planeRows rows apart.
struct Layout {
  const VekImage *image;
  intptr_t rowStep;
  intptr_t planeRows;
};

// Where channel (or plane) c of the first row starts, in bytes, and the
// samples from one pixel to the next.
intptr_t channelOffset(const Layout &s, int c, intptr_t *step) {
  if (s.image->dataOrder == VEK_DATA_ORDER_PLANE) {
    *step = 1;
    return c * s.rowStep * s.planeRows;
  }
  *step = s.image->nChannels;
  return c * ownBytesPerSample(s.image->depth);
}

// Y, U and V are channels 0, 1 and 2 of the source.
void placeSource(const Layout &s, const char *pixels, VekYuvRow *row) {
  row->y = pixels + channelOffset(s, 0, &row->srcStep);
  row->u = pixels + channelOffset(s, 1, &row->srcStep);
  row->v = pixels + channelOffset(s, 2, &row->srcStep);
}

// R, G and B: samples 0, 1, 2 of a pixel when the channel sequence begins
// with R, else 2, 1, 0; in planar order the planes of their letters. false
// when a colour has no plane.
bool placeDestination(const Layout &d, char *pixels, VekYuvRow *row) {
  int channel[3] = {0, 1, 2};
  if (d.image->dataOrder == VEK_DATA_ORDER_PLANE) {
    if (!ownFindRgbPlanes(d.image, channel)) return false;
  } else if (d.image->channelSeq[0] != 'R') {
    channel[0] = 2;
    channel[2] = 0;
  }
  row->r = pixels + channelOffset(d, channel[0], &row->dstStep);
  row->g = pixels + channelOffset(d, channel[1], &row->dstStep);
  row->b = pixels + channelOffset(d, channel[2], &row->dstStep);
  return true;
}

void runRows(VekYuvRowKernel kernel, VekYuvRow row, intptr_t srcRowStep,
             intptr_t dstRowStep, int rows) {
  for (int r = 0; r < rows; ++r) {
    kernel(row);
    row.y += srcRowStep;
    row.u += srcRowStep;
    row.v += srcRowStep;
    row.r += dstRowStep;
    row.g += dstRowStep;
    row.b += dstRowStep;
  }
}

}  // namespace

VekYuvRowKernel ownYuvRowKernel(int depth, VekYuvLayout layout) {
  const int depthClass = ownYuvDepthClass(depth);
  if (depthClass < 0) return nullptr;
  return ownTableForLevel(ownYuvRowTables()).rows[depthClass][layout];
}

VekYuvRowKernel ownYuvRowKernelAt(int level, VekYuvDepth depthClass,
                                  VekYuvLayout layout) {
  return ownYuvRowTables()[level].rows[depthClass][layout];
}

void ownYUV2RGB(VekYuvRowKernel kernel, const VekImage *src,
                const VekImage *dst, const char *srcPixels, char *dstPixels,
                int srcRowStep, int rows, int width, int dstRowStep,
                int srcPlaneRows, int dstPlaneRows) {
  if (kernel == nullptr) {
    VEK_REPORT(VEK_STS_BAD_ARG, "ownYUV2RGB",
               "Error input depth. 32F, 32S ,16U,8U are valid now");
    return;
  }
  VekYuvRow row{};
  row.width = width;
  placeSource({src, srcRowStep, srcPlaneRows}, srcPixels, &row);
  if (!placeDestination({dst, dstRowStep, dstPlaneRows}, dstPixels, &row)) {
    return;
  }
  runRows(kernel, row, srcRowStep, dstRowStep, rows);
}

void ownYUV2RGBPlanar8u(VekYuvRowKernel kernel, const VekImage *dst,
                        const char *srcPixels, char *dstPixels, int srcRowStep,
                        int rows, int width, int dstRowStep, int srcPlaneRows) {
  VekYuvRow row{};
  row.width = width;
  const intptr_t planeBytes = intptr_t{srcRowStep} * srcPlaneRows;
  row.y = srcPixels;
  row.u = srcPixels + planeBytes;
  row.v = srcPixels + 2 * planeBytes;
  row.srcStep = 1;
  if (!placeDestination({dst, dstRowStep, 0}, dstPixels, &row)) return;
  runRows(kernel, row, srcRowStep, dstRowStep, rows);
}
