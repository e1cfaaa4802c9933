/* vek: image-processing routines behind a plain C interface.
 * The image header record, the constants and the fifteen exported functions. */
#ifndef VEK_H
#define VEK_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VEK_BUILDING_LIBRARY) && defined(__GNUC__)
#define VEK_API __attribute__((visibility("default")))
#else
#define VEK_API
#endif

/* Depth codes: the low 31 bits give the bits per sample, the sign flag marks
 * signed integer samples. Code 32 without the flag is float. */
#define VEK_DEPTH_SIGN (-0x7FFFFFFF - 1)
#define VEK_DEPTH_1U 1
#define VEK_DEPTH_8U 8
#define VEK_DEPTH_16U 16
#define VEK_DEPTH_32F 32
#define VEK_DEPTH_8S (VEK_DEPTH_SIGN | 8)
#define VEK_DEPTH_16S (VEK_DEPTH_SIGN | 16)
#define VEK_DEPTH_32S (VEK_DEPTH_SIGN | 32)

#define VEK_DATA_ORDER_PIXEL 0
#define VEK_DATA_ORDER_PLANE 1

#define VEK_ORIGIN_TL 0
#define VEK_ORIGIN_BL 1

#define VEK_ALIGN_4BYTES 4
#define VEK_ALIGN_8BYTES 8
#define VEK_ALIGN_16BYTES 16
#define VEK_ALIGN_32BYTES 32

#define VEK_BORDER_CONSTANT 0
#define VEK_BORDER_REPLICATE 1
#define VEK_BORDER_REFLECT 2
#define VEK_BORDER_WRAP 3

#define VEK_SIDE_TOP 1
#define VEK_SIDE_BOTTOM 2
#define VEK_SIDE_LEFT 4
#define VEK_SIDE_RIGHT 8

#define VEK_INTER_NN 0
#define VEK_INTER_LINEAR 1
#define VEK_INTER_CUBIC 2
#define VEK_INTER_SUPER 3
#define VEK_EDGE_SMOOTH 16

#define VEK_IMAGE_HEADER 1
#define VEK_IMAGE_DATA 2
#define VEK_IMAGE_ROI 4
#define VEK_IMAGE_TILE 8
#define VEK_IMAGE_MASK 16

/* Modes of the host's tile callback. */
#define VEK_GET_TILE_TO_READ 1
#define VEK_GET_TILE_TO_WRITE 2
#define VEK_RELEASE_TILE 4

/* Status codes: 0 is success, negative values are faults. */
#define VEK_STS_OK 0
#define VEK_STS_BACKTRACE (-1)
#define VEK_STS_ERROR (-2)
#define VEK_STS_INTERNAL (-3)
#define VEK_STS_NO_MEM (-4)
#define VEK_STS_BAD_ARG (-5)
#define VEK_STS_BAD_FUNC (-6)
#define VEK_STS_NO_CONV (-7)
#define VEK_STS_AUTOTRACE (-8)
#define VEK_BAD_HEADER_NULL (-9)
#define VEK_BAD_IMAGE_SIZE (-10)
#define VEK_BAD_ROI_OFFSET (-11)
#define VEK_BAD_DATA_PTR (-12)
#define VEK_BAD_WIDTH_STEP (-13)
#define VEK_BAD_COLOR_MODEL (-14)
#define VEK_BAD_CHANNELS (-15)
#define VEK_BAD_1U_CHANNELS (-16)
#define VEK_BAD_DEPTH (-17)
#define VEK_BAD_ALPHA (-18)
#define VEK_BAD_ORDER (-19)
#define VEK_BAD_ORIGIN (-20)
#define VEK_BAD_ALIGN (-21)
#define VEK_BAD_CALLBACK (-22)
#define VEK_BAD_TILE_SIZE (-23)
#define VEK_BAD_COI (-24)
#define VEK_BAD_ROI_SIZE (-25)
#define VEK_MASK_IS_TILED (-26)
#define VEK_STS_NULL_PTR (-27)
#define VEK_STS_VEC_LENGTH (-28)
#define VEK_STS_FILTER_STRUCT (-29)
#define VEK_STS_KERNEL_STRUCT (-30)
#define VEK_STS_FILTER_OFFSET (-31)

/* A fault in an image's mask is reported as the mask's status minus this. */
#define VEK_MASK_STATUS_SHIFT 100

struct VekImage;

/* Region and channel of interest; coi 0 selects all channels. */
typedef struct VekROI {
  int coi;
  int xOffset;
  int yOffset;
  int width;
  int height;
} VekROI;

/* Host function handing out tiles: it stores the tile's pixels in
 * image->tileInfo->tileData for the get modes. */
typedef void (*VekTileCallBack)(const struct VekImage *image, int xIndex,
                                int yIndex, int mode);

typedef struct VekTileInfo {
  VekTileCallBack callBack;
  void *id;
  char *tileData;
  int width;
  int height;
} VekTileInfo;

typedef struct VekImage {
  int headerSize;
  int headerVersion;
  int nChannels;
  int alphaChannel;
  int depth;
  char colorModel[4];
  char channelSeq[4];
  int dataOrder;
  int origin;
  int dataAlign;
  int width;
  int height;
  struct VekROI *roi;
  struct VekImage *maskImage;
  void *userData;
  struct VekTileInfo *tileInfo;
  int dataSize;
  char *imageData;
  int widthStep;
  int borderMode[4];
  int borderConst[4];
  char *dataBlock;
} VekImage;

/* Receives every fault report; its result is handed back to the reporter. */
typedef int (*VekErrorCallBack)(int status, const char *funcName,
                                const char *context, const char *file,
                                int line);

VEK_API VekImage *vekCreateImageHeader(int nChannels, int alphaChannel,
                                       int depth, const char *colorModel,
                                       const char *channelSeq, int dataOrder,
                                       int origin, int align, int width,
                                       int height, VekROI *roi,
                                       VekImage *maskImage, void *userData,
                                       VekTileInfo *tileInfo);
VEK_API void vekAllocateImage(VekImage *image, int doFill, int fillValue);
VEK_API void vekDeallocate(VekImage *image, int flags);
VEK_API void vekDeallocateHeader(VekImage *image);
VEK_API void vekSetROI(VekROI *roi, int coi, int xOffset, int yOffset,
                       int width, int height);
VEK_API void vekSetBorderMode(VekImage *image, int mode, int border,
                              int constVal);

VEK_API VekErrorCallBack vekRedirectError(VekErrorCallBack handler);

VEK_API void vekCopy(VekImage *srcImage, VekImage *dstImage);
VEK_API void vekBlur(VekImage *srcImage, VekImage *dstImage, int nCols,
                     int nRows, int anchorX, int anchorY);
VEK_API void vekDecimateBlur(VekImage *srcImage, VekImage *dstImage, int xDst,
                             int xSrc, int yDst, int ySrc, int interpolate,
                             int xMaskSize, int yMaskSize);
VEK_API int vekDecimate(VekImage *srcImage, VekImage *dstImage, int xDst,
                        int xSrc, int yDst, int ySrc, int interpolate);
VEK_API int vekResize(VekImage *srcImage, VekImage *dstImage, int xDst,
                      int xSrc, int yDst, int ySrc, int interpolate);
VEK_API void vekWarpPerspective(VekImage *srcImage, VekImage *dstImage,
                                double coeffs[3][3], int warpFlag,
                                int interpolate);
VEK_API void vekWarpPerspectiveQ(VekImage *srcImage, VekImage *dstImage,
                                 double quad[4][2], int warpFlag,
                                 int interpolate);
VEK_API void vekYUV2RGB(VekImage *srcImage, VekImage *dstImage);

#ifdef __cplusplus
}
#endif

#endif /* VEK_H */
