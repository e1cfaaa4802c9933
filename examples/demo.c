/* A short host program: makes a picture, copies one channel out, blurs it
 * through a host callback that hands out tiles, prints a few samples, and
 * shows a refused call reported through the host's error handler. For files
 * and pictures to look at, see the vek tool (`vek demo`). */
#include <stdio.h>
#include <stdlib.h>

#include "vek.h"

#define WIDTH 64
#define HEIGHT 48
#define TILE 16

static int printError(int status, const char *funcName, const char *context,
                      const char *file, int line) {
  printf("  report: status %d from %s (%s:%d): \"%s\"\n", status, funcName,
         file, line, context);
  return 0;
}

static VekImage *newImage(int channels, int width, int height,
                          VekTileInfo *tiles) {
  VekImage *image = vekCreateImageHeader(
      channels, 0, VEK_DEPTH_8U, channels == 3 ? "RGB" : "GRAY",
      channels == 3 ? "BGR" : "G", VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL,
      VEK_ALIGN_8BYTES, width, height, NULL, NULL, NULL, tiles);
  if (image == NULL) exit(1);
  if (tiles == NULL) vekAllocateImage(image, 1, 0);
  return image;
}

/* The host's tiles: one buffer each, handed out on request. */
static unsigned char tileStore[(WIDTH / TILE) * (HEIGHT / TILE)][TILE * TILE];

static void serveTile(const VekImage *image, int xIndex, int yIndex, int mode) {
  if (mode == VEK_RELEASE_TILE) return;
  image->tileInfo->tileData =
      (char *)tileStore[yIndex * (WIDTH / TILE) + xIndex];
}

int main(void) {
  VekROI green = {2, 0, 0, WIDTH, HEIGHT};
  VekTileInfo tiles = {serveTile, NULL, NULL, TILE, TILE};
  VekImage *picture, *channel, *tiled, *wide;
  int x, y;

  vekRedirectError(printError); /* the default handler ends the process */
  picture = newImage(3, WIDTH, HEIGHT, NULL);
  for (y = 0; y < HEIGHT; ++y)
    for (x = 0; x < WIDTH; ++x) {
      char *p = picture->imageData + y * picture->widthStep + 3 * x;
      p[0] = (char)(x * 4);
      p[1] = (char)((x / 8 + y / 8) % 2 ? 200 : 40);
      p[2] = (char)(y * 5);
    }

  /* The green channel into a one-channel image, then blurred 5 x 5 into a
   * tiled image with the edge replicated. */
  channel = newImage(1, WIDTH, HEIGHT, NULL);
  picture->roi = &green;
  vekCopy(picture, channel);
  picture->roi = NULL;
  tiled = newImage(1, WIDTH, HEIGHT, &tiles);
  vekSetBorderMode(channel, VEK_BORDER_REPLICATE, 15, 0);
  vekBlur(channel, tiled, 5, 5, 2, 2);
  printf("green channel along row 20, before and after a 5 x 5 blur:\n ");
  for (x = 0; x < 24; x += 2)
    printf(" %3d",
           (unsigned char)channel->imageData[20 * channel->widthStep + x]);
  printf("\n ");
  for (x = 0; x < 24; x += 2)
    printf(" %3d",
           tileStore[1 * (WIDTH / TILE) + x / TILE][4 * TILE + x % TILE]);
  printf("\n");

  /* A refused call comes last: the stored status stays negative afterwards,
   * and operations that test it then return at once in this thread. */
  printf("copying 8-bit pixels into a 16-bit image:\n");
  wide = vekCreateImageHeader(3, 0, VEK_DEPTH_16U, "RGB", "BGR",
                              VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL,
                              VEK_ALIGN_8BYTES, 4, 4, NULL, NULL, NULL, NULL);
  vekAllocateImage(wide, 0, 0);
  vekCopy(picture, wide);

  vekDeallocate(wide, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocateHeader(tiled);
  vekDeallocate(channel, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  vekDeallocate(picture, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  return 0;
}
