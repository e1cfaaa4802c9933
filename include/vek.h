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

/* Receives every fault report; its result is handed back to the reporter.
 *
 * How the functions below report: each fault goes to the calling thread's
 * error handler as (status, funcName, context, file, line) and the status is
 * stored in the thread's context, where it stays: the library never clears
 * it, so after a fault that a host handler returned from, operations that
 * test the stored status return at once in that thread. An image argument
 * that fails the header checks is reported with the status the check found
 * (VEK_BAD_IMAGE_SIZE, VEK_BAD_DEPTH, VEK_BAD_COI, ...; a fault of the
 * attached mask as that status minus VEK_MASK_STATUS_SHIFT) and the context
 * "Incorrect Image". After a nested call fails, its caller adds a
 * VEK_STS_BACKTRACE report with the context "". A refused call leaves the
 * destination as it was. */
typedef int (*VekErrorCallBack)(int status, const char *funcName,
                                const char *context, const char *file,
                                int line);

/* Creates an image header: channel count, alpha channel (0 or nChannels),
 * depth code, colour model and channel sequence (four bytes each are kept),
 * data order, origin, row alignment (4, 8, 16 or 32), width and height, and
 * optional roi, 1-bit untiled maskImage, userData and tileInfo, which are
 * referred to, not copied. widthStep and dataSize are computed, the border is
 * constant 0 on all sides, no pixels are allocated. Reports a bad argument
 * under the context "Incorrect data-ins" with VEK_BAD_IMAGE_SIZE,
 * VEK_BAD_CHANNELS, VEK_BAD_1U_CHANNELS, VEK_BAD_COLOR_MODEL, VEK_BAD_DEPTH,
 * VEK_BAD_ALPHA, VEK_BAD_ORDER, VEK_BAD_ORIGIN, VEK_BAD_ALIGN, or a mask
 * fault (VEK_MASK_IS_TILED, a mask status minus 100). Returns the header, or
 * null after a fault or when memory is short (not reported). */
VEK_API VekImage *vekCreateImageHeader(int nChannels, int alphaChannel,
                                       int depth, const char *colorModel,
                                       const char *channelSeq, int dataOrder,
                                       int origin, int align, int width,
                                       int height, VekROI *roi,
                                       VekImage *maskImage, void *userData,
                                       VekTileInfo *tileInfo);
/* Allocates the pixels of an untiled integer image (dataSize bytes, imageData
 * aligned to dataAlign, the raw block in dataBlock) and, when doFill is not
 * 0, fills every sample with fillValue cut to the depth. Reports
 * VEK_STS_BAD_ARG for a null image, pixels already set, a tiled image or a
 * float depth; a header fault with its status ("Incorrect data-ins");
 * VEK_STS_NO_MEM when the pixels cannot be had (imageData stays null).
 * Returns nothing. */
VEK_API void vekAllocateImage(VekImage *image, int doFill, int fillValue);
/* Releases the parts of image named by flags, a sum of VEK_IMAGE_ROI,
 * VEK_IMAGE_MASK (the whole mask image), VEK_IMAGE_TILE, VEK_IMAGE_DATA
 * (only pixels the library allocated) and VEK_IMAGE_HEADER, in that order,
 * setting the released pointers to null. A null image is ignored. Reports
 * nothing, returns nothing. */
VEK_API void vekDeallocate(VekImage *image, int flags);
/* Releases the header only: vekDeallocate (image, VEK_IMAGE_HEADER). */
VEK_API void vekDeallocateHeader(VekImage *image);
/* Stores channel of interest (0 for all) and the region's offsets and size
 * in roi; a null roi is ignored. Checks nothing (operations judge the region
 * when they use it), reports nothing, returns nothing. */
VEK_API void vekSetROI(VekROI *roi, int coi, int xOffset, int yOffset,
                       int width, int height);
/* Sets how pixels beyond the image's edge are made up, for each side whose
 * bit is set in border (VEK_SIDE_TOP, _BOTTOM, _LEFT, _RIGHT; 15 for all):
 * mode VEK_BORDER_CONSTANT, _REPLICATE, _REFLECT or _WRAP, and the constant,
 * clamped to the range of the image's depth. A null image is ignored.
 * Reports nothing, returns nothing. */
VEK_API void vekSetBorderMode(VekImage *image, int mode, int border,
                              int constVal);

/* Installs handler as the calling thread's error handler (other threads keep
 * theirs); null installs the default handler, which ends the process with
 * exit code 1 at any report. Returns the handler that was in force. */
VEK_API VekErrorCallBack vekRedirectError(VekErrorCallBack handler);

/* Copies the source's region into the destination's region, over the
 * smallest common size, sample bits unchanged: every depth, pixel or planar
 * order, untiled or tiled, only where the mask in force (the destination's,
 * else the source's, both combined when they differ) is set, and only the
 * channel of interest (or all channels but an alpha channel). Reports the
 * header faults, VEK_STS_BAD_ARG when depths, origins, data orders or the
 * numbers of processed channels differ, VEK_STS_ERROR when a tile cannot be
 * had. Returns nothing. */
VEK_API void vekCopy(VekImage *srcImage, VekImage *dstImage);
/* Box blur: each destination pixel of the region becomes the mean of the
 * nCols x nRows source pixels whose box has column anchorX and row anchorY
 * on it (integers truncated), pixels beyond the source's edge taken from its
 * border modes; honours the masks of both images, tiles, planar order and a
 * channel of interest; a 1 x 1 box copies. Reports the header faults and
 * VEK_STS_BAD_ARG for differing depths, a negative box or anchor, or an
 * anchor outside the box (a box of size 0 included), VEK_BAD_ALPHA,
 * VEK_BAD_CHANNELS when the images process different numbers of channels,
 * VEK_STS_NO_MEM. Returns nothing. */
VEK_API void vekBlur(VekImage *srcImage, VekImage *dstImage, int nCols,
                     int nRows, int anchorX, int anchorY);
/* Shrinks the source's region by xDst/xSrc and yDst/ySrc (each at most 1)
 * into the destination's region, each sample the mean of an xMaskSize x
 * yMaskSize box (0: a box as large as the shrink ratio) at the position that
 * nearest-neighbour, linear or cubic interpolation picks; 1U, 8U, 16U and
 * 32F, untiled or tiled, pixel or planar. Reports the header faults and
 * VEK_STS_BAD_ARG for a bad interpolation, differing depths, data orders or
 * alpha channels, a signed depth, bad factors or box sizes, the same image
 * twice, and regions or channels of interest that disagree. Returns
 * nothing. */
VEK_API void vekDecimateBlur(VekImage *srcImage, VekImage *dstImage, int xDst,
                             int xSrc, int yDst, int ySrc, int interpolate,
                             int xMaskSize, int yMaskSize);
/* Shrinks the source's region by xDst/xSrc and yDst/ySrc (each at most 1)
 * into the destination's region with VEK_INTER_NN, _LINEAR, _CUBIC or
 * _SUPER (area average); 1U, 8U, 16U and 32F, untiled or tiled, pixel or
 * planar. Reports under the name "Decimate": the header faults,
 * VEK_BAD_DEPTH, VEK_BAD_ORIGIN, VEK_BAD_ORDER, VEK_BAD_COI or
 * VEK_BAD_CHANNELS when the images disagree, VEK_STS_BAD_ARG for the same
 * image twice, a bad interpolation or bad factors; VEK_STS_INTERNAL (as
 * "vekDecimate") when a tile cannot be had. Returns 1 when the destination
 * was written, 0 after a failed tile access, the thread's negative status
 * after a failed argument check. */
VEK_API int vekDecimate(VekImage *srcImage, VekImage *dstImage, int xDst,
                        int xSrc, int yDst, int ySrc, int interpolate);
/* Resamples the source's region by xDst/xSrc and yDst/ySrc into the
 * destination's region: VEK_INTER_SUPER (shrinking only) through
 * vekDecimate, nearest neighbour, linear and cubic, enlarging or shrinking
 * each axis, through the library's zoom. Reports VEK_STS_BAD_ARG for an
 * enlarging super-sampling, the faults of the path taken under its own name,
 * then a VEK_STS_BACKTRACE report of its own. Returns the thread's status (0
 * on success) or the result of that last report. */
VEK_API int vekResize(VekImage *srcImage, VekImage *dstImage, int xDst,
                      int xSrc, int yDst, int ySrc, int interpolate);
/* Warps by the 3 x 3 perspective matrix coeffs (row-major): with warpFlag 0
 * the source's region is carried onto the quadrangle the matrix makes of it
 * in the destination, with warpFlag 1 the matrix maps destination to source
 * coordinates; interpolate is VEK_INTER_NN, _LINEAR or _CUBIC, plus
 * VEK_EDGE_SMOOTH to blend the quadrangle's edges (warpFlag 0). Works
 * through vekWarpPerspectiveQ and reports as it does. Returns nothing. */
VEK_API void vekWarpPerspective(VekImage *srcImage, VekImage *dstImage,
                                double coeffs[3][3], int warpFlag,
                                int interpolate);
/* Warps between the source's region rectangle and the quadrangle quad (four
 * (x, y) vertices in the order left-top, right-top, right-bottom,
 * left-bottom): warpFlag 0 carries the source rectangle onto the quadrangle
 * in the destination, 1 a source quadrangle onto the destination's region.
 * Reports the header faults and VEK_STS_BAD_ARG for differing depths,
 * origins or data orders, a signed depth, a bad warpFlag, the same image
 * twice, a degenerate or unusable quadrangle, or a bad interpolation.
 * Returns nothing. */
VEK_API void vekWarpPerspectiveQ(VekImage *srcImage, VekImage *dstImage,
                                 double quad[4][2], int warpFlag,
                                 int interpolate);
/* Converts a three-channel YUV image (colour model and channel sequence
 * "YUV") into a three-channel RGB image of the same depth, pixel by pixel;
 * the destination's channel sequence places R, G and B. 8U, 16U, 32S and
 * 32F, untiled or tiled, no regions of interest. Reports the header faults
 * and VEK_STS_BAD_ARG for disagreeing images, colour models or regions.
 * Returns nothing. */
VEK_API void vekYUV2RGB(VekImage *srcImage, VekImage *dstImage);

#ifdef __cplusplus
}
#endif

#endif /* VEK_H */
