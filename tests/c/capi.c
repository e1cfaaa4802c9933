/* A C99 host program against the shared library: creates, fills and
 * releases an image, and sees a refused call through its own handler. */
#include <stdio.h>
#include <string.h>

#include "vek.h"

/* Installs recordError as the library's error handler, then drives an image from header to
   release. recordError copies each report into the last* variables, main compares them after a
   refused call, and expect counts failures and lets the run go on. The variables are not cleared
   between calls, so a check must follow the call it is about. */
static int lastStatus;
static char lastFunc[64];
static char lastContext[64];
static char lastFile[32];

static int recordError(int status, const char *funcName, const char *context,
                       const char *file, int line) {
  (void)line;
  lastStatus = status;
  /* The static arrays start zeroed and their last byte is left alone, so a longer text is cut but
     stays terminated. */
  strncpy(lastFunc, funcName, sizeof lastFunc - 1);
  strncpy(lastContext, context, sizeof lastContext - 1);
  strncpy(lastFile, file, sizeof lastFile - 1);
  return 0;
}

static int failures;

static void expect(int condition, const char *what) {
  if (!condition) {
    fprintf(stderr, "capi: failed: %s\n", what);
    ++failures;
  }
}

int main(void) {
  VekImage *image;
  VekImage *refused;
  VekErrorCallBack previous = vekRedirectError(recordError);

  expect(previous != NULL, "a default handler is installed");
  if (sizeof(void *) == 4) expect(sizeof(VekImage) == 112, "record size");

  image = vekCreateImageHeader(3, 0, VEK_DEPTH_8U, "RGB", "RGB",
                               VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL,
                               VEK_ALIGN_8BYTES, 7, 5, NULL, NULL, NULL, NULL);
  expect(image != NULL, "header created");
  if (image == NULL) return 1;
  expect(image->headerSize == 112, "headerSize");
  /* 7 pixels of 3 bytes make 21, rounded up to 24 by the 8-byte alignment; 5 such rows take 120. */
  expect(image->widthStep == 24 && image->dataSize == 120, "row and size");
  vekAllocateImage(image, 1, 300);
  expect(image->imageData != NULL, "pixels allocated");
  /* Byte 119 is the last of the 120 and lies in the last row's padding, so the fill must reach
     that too. */
  expect((unsigned char)image->imageData[119] == 44, "filled with 300 & 255");
  vekSetBorderMode(image, VEK_BORDER_REFLECT, VEK_SIDE_LEFT, 0);
  expect(image->borderMode[2] == VEK_BORDER_REFLECT, "border mode set");

  /* The image already holds pixels, which is what this call is refused for. */
  vekAllocateImage(image, 0, 0);
  expect(lastStatus == VEK_STS_BAD_ARG, "second allocation refused");
  expect(strcmp(lastFunc, "vekAllocateImage") == 0, "reported by name");
  expect(strcmp(lastContext, "( image->imageData != ((void *)0) )") == 0,
         "context text");
  expect(strcmp(lastFile, "vekalloc") == 0, "file name");

  refused = vekCreateImageHeader(0, 0, VEK_DEPTH_8U, "RGB", "RGB", 0, 0, 4, 0,
                                 1, NULL, NULL, NULL, NULL);
  expect(refused == NULL && lastStatus == VEK_BAD_IMAGE_SIZE,
         "zero width refused");

  vekDeallocate(image, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  expect(vekRedirectError(NULL) == recordError, "handler given back");
  if (failures == 0) printf("capi: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
