/* vek demo: creates, fills and releases images, and shows a refused call
 * reported through a host error handler. */
#include <stdio.h>

#include "vek.h"

static int printError(int status, const char *funcName, const char *context,
                      const char *file, int line) {
  printf("  report: status %d from %s (%s:%d): \"%s\"\n", status, funcName,
         file, line, context);
  return 0;
}

static void showImage(const char *name, const VekImage *image) {
  printf("%s: %d x %d, %d channel(s), depth %d, widthStep %d, dataSize %d\n",
         name, image->width, image->height, image->nChannels,
         image->depth & 0x7FFFFFFF, image->widthStep, image->dataSize);
}

int main(void) {
  VekImage *rgb;
  VekImage *bits;

  vekRedirectError(printError);

  rgb = vekCreateImageHeader(3, 0, VEK_DEPTH_8U, "RGB", "BGR",
                             VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL,
                             VEK_ALIGN_32BYTES, 640, 480, NULL, NULL, NULL,
                             NULL);
  bits = vekCreateImageHeader(1, 0, VEK_DEPTH_1U, "GRAY", "G",
                              VEK_DATA_ORDER_PLANE, VEK_ORIGIN_TL,
                              VEK_ALIGN_4BYTES, 100, 10, NULL, NULL, NULL,
                              NULL);
  if (rgb == NULL || bits == NULL) return 1;
  vekAllocateImage(rgb, 1, 128);
  vekAllocateImage(bits, 1, 1);
  showImage("rgb", rgb);
  showImage("bits", bits);
  printf("rgb first sample %d, bits first byte 0x%02X\n",
         (unsigned char)rgb->imageData[0], (unsigned char)bits->imageData[0]);

  printf("allocating rgb's pixels a second time:\n");
  vekAllocateImage(rgb, 0, 0);
  printf("creating a 3-channel 1-bit header:\n");
  vekCreateImageHeader(3, 0, VEK_DEPTH_1U, "RGB", "RGB", 0, 0, 4, 8, 8, NULL,
                       NULL, NULL, NULL);

  vekDeallocate(rgb, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(bits, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  printf("released\n");
  return 0;
}
