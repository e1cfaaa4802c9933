/* vek demo: makes a test picture, copies a channel of interest out, copies
 * under a mask and into a tiled image served by a host callback, blurs with
 * a few boxes and border modes, and shows a refused call reported through a
 * host error handler. Results are written as PNG files into the folder given
 * as the first argument (default "demo"). */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vek.h"

#define WIDTH 256
#define HEIGHT 192
#define TILE 64

static int printError(int status, const char *funcName, const char *context,
                      const char *file, int line) {
  printf("  report: status %d from %s (%s:%d): \"%s\"\n", status, funcName,
         file, line, context);
  return 0;
}

static VekImage *newImage(int channels, int depth, int width, int height,
                          int fill) {
  VekImage *image = vekCreateImageHeader(
      channels, 0, depth, channels == 3 ? "RGB" : "GRAY",
      channels == 3 ? "BGR" : "G", VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL,
      VEK_ALIGN_8BYTES, width, height, NULL, NULL, NULL, NULL);
  if (image == NULL) exit(1);
  vekAllocateImage(image, 1, fill);
  if (image->imageData == NULL) exit(1);
  return image;
}

static void release(VekImage *image) {
  vekDeallocate(image, VEK_IMAGE_HEADER | VEK_IMAGE_DATA | VEK_IMAGE_ROI);
}

/* Writes an untiled 8-bit image of one or three channels. */
static void writePng(const char *folder, const char *name,
                     const VekImage *image) {
  char path[512];
  FILE *file;
  png_structp png;
  png_infop info;
  int y;
  snprintf(path, sizeof path, "%s/%s.png", folder, name);
  file = fopen(path, "wb");
  if (file == NULL) {
    fprintf(stderr, "demo: cannot write %s\n", path);
    exit(1);
  }
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  info = png_create_info_struct(png);
  if (png == NULL || info == NULL || setjmp(png_jmpbuf(png))) exit(1);
  png_init_io(png, file);
  png_set_IHDR(png, info, (png_uint_32)image->width, (png_uint_32)image->height,
               8,
               image->nChannels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (y = 0; y < image->height; ++y)
    png_write_row(png, (png_const_bytep)(image->imageData +
                                         (size_t)y * image->widthStep));
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  fclose(file);
  printf("  wrote %s\n", path);
}

/* A gradient with a bright square, a dark disc and thin lines. */
static void drawPicture(VekImage *image) {
  int x, y;
  for (y = 0; y < image->height; ++y) {
    unsigned char *row =
        (unsigned char *)image->imageData + (size_t)y * image->widthStep;
    for (x = 0; x < image->width; ++x) {
      unsigned char *p = row + 3 * x;
      int dx = x - 170, dy = y - 100;
      p[0] = (unsigned char)x;
      p[1] = (unsigned char)(y * 255 / image->height);
      p[2] = (unsigned char)(255 - x);
      if (x >= 30 && x < 100 && y >= 30 && y < 100) p[0] = p[1] = p[2] = 240;
      if (dx * dx + dy * dy < 45 * 45) p[0] = p[1] = p[2] = 20;
      if (x % 32 == 0 || y % 32 == 0) p[1] = 255;
    }
  }
}

/* 1-bit mask: a disc in the middle of the picture. */
static VekImage *newDiscMask(void) {
  int x, y;
  VekImage *mask = newImage(1, VEK_DEPTH_1U, WIDTH, HEIGHT, 0);
  for (y = 0; y < HEIGHT; ++y)
    for (x = 0; x < WIDTH; ++x) {
      int dx = x - WIDTH / 2, dy = y - HEIGHT / 2;
      if (dx * dx + dy * dy < 80 * 80)
        mask->imageData[y * mask->widthStep + x / 8] |= (char)(0x80 >> (x % 8));
    }
  return mask;
}

/* The host's tile store: one buffer per tile, handed out on request. */
struct TileStore {
  char *tiles[(WIDTH / TILE) * (HEIGHT / TILE)];
  int rowBytes;
};

static void serveTile(const VekImage *image, int xIndex, int yIndex, int mode) {
  struct TileStore *store = (struct TileStore *)image->tileInfo->id;
  if (mode == VEK_RELEASE_TILE) return;
  image->tileInfo->tileData = store->tiles[yIndex * (WIDTH / TILE) + xIndex];
}

static void demoCopies(const char *folder, VekImage *picture) {
  VekROI coi = {2, 0, 0, WIDTH, HEIGHT};
  VekImage *green = newImage(1, VEK_DEPTH_8U, WIDTH, HEIGHT, 0);
  VekImage *masked = newImage(3, VEK_DEPTH_8U, WIDTH, HEIGHT, 90);
  VekImage *back = newImage(3, VEK_DEPTH_8U, WIDTH, HEIGHT, 0);
  struct TileStore store;
  VekTileInfo tileInfo;
  VekImage *tiled;
  int i;

  printf("copies:\n");
  picture->roi = &coi;
  vekCopy(picture, green);
  picture->roi = NULL;
  writePng(folder, "copy-green-channel", green);

  masked->maskImage = newDiscMask();
  vekCopy(picture, masked);
  writePng(folder, "copy-masked", masked);
  vekDeallocate(masked->maskImage, VEK_IMAGE_HEADER | VEK_IMAGE_DATA);
  masked->maskImage = NULL;

  store.rowBytes = 3 * TILE;
  for (i = 0; i < (WIDTH / TILE) * (HEIGHT / TILE); ++i)
    store.tiles[i] = calloc((size_t)store.rowBytes, TILE);
  tileInfo.callBack = serveTile;
  tileInfo.id = &store;
  tileInfo.tileData = NULL;
  tileInfo.width = TILE;
  tileInfo.height = TILE;
  tiled = vekCreateImageHeader(
      3, 0, VEK_DEPTH_8U, "RGB", "BGR", VEK_DATA_ORDER_PIXEL, VEK_ORIGIN_TL,
      VEK_ALIGN_8BYTES, WIDTH, HEIGHT, NULL, NULL, NULL, &tileInfo);
  vekCopy(picture, tiled);
  vekCopy(tiled, back);
  writePng(folder, "copy-through-tiles", back);
  vekDeallocateHeader(tiled);
  for (i = 0; i < (WIDTH / TILE) * (HEIGHT / TILE); ++i) free(store.tiles[i]);

  release(green);
  release(masked);
  release(back);
}

static void demoBlurs(const char *folder, VekImage *picture) {
  static const struct {
    int box;
    int mode;
    const char *name;
  } blurs[] = {{3, VEK_BORDER_CONSTANT, "blur-3-constant"},
               {9, VEK_BORDER_REPLICATE, "blur-9-replicate"},
               {25, VEK_BORDER_REFLECT, "blur-25-reflect"},
               {25, VEK_BORDER_WRAP, "blur-25-wrap"}};
  VekImage *blurred = newImage(3, VEK_DEPTH_8U, WIDTH, HEIGHT, 0);
  size_t i;
  printf("blurs:\n");
  for (i = 0; i < sizeof blurs / sizeof blurs[0]; ++i) {
    vekSetBorderMode(picture, blurs[i].mode, 15, 0);
    vekBlur(picture, blurred, blurs[i].box, blurs[i].box, blurs[i].box / 2,
            blurs[i].box / 2);
    writePng(folder, blurs[i].name, blurred);
  }
  release(blurred);
}

/* Refused calls come last: the stored status stays negative afterwards, and
 * operations that test it then return at once in this thread. */
static void demoRefusals(VekImage *picture) {
  VekImage *wide = newImage(3, VEK_DEPTH_16U, 4, 4, 0);
  printf("allocating the picture's pixels a second time:\n");
  vekAllocateImage(picture, 0, 0);
  printf("copying 8-bit pixels into a 16-bit image:\n");
  vekCopy(picture, wide);
  release(wide);
}

int main(int argc, char **argv) {
  const char *folder = argc > 1 ? argv[1] : "demo";
  VekImage *picture;

  vekRedirectError(printError);
  picture = newImage(3, VEK_DEPTH_8U, WIDTH, HEIGHT, 0);
  drawPicture(picture);
  printf("picture: %d x %d, 3 channels, widthStep %d\n", picture->width,
         picture->height, picture->widthStep);
  writePng(folder, "picture", picture);

  demoCopies(folder, picture);
  demoBlurs(folder, picture);
  demoRefusals(picture);
  release(picture);
  return 0;
}
