// Where an image's pixels live outside the library: a raster in memory or a
// PNM/PFM file read and written in place. Runs of pixels go in and out as
// interleaved samples of the store's type.
#ifndef VEK_TOOL_STORE_H
#define VEK_TOOL_STORE_H

#include "pnm.h"
#include "raster.h"

class PixelStore {
 public:
  virtual ~PixelStore() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual int channels() const = 0;
  virtual SampleType type() const = 0;
  virtual void readRun(int x, int y, int pixels, void *samples) = 0;
  virtual void writeRun(int x, int y, int pixels, const void *samples) = 0;
  // Completes an output's file once every run is written (a TIFF writes
  // its remaining tiles and its directory).
  virtual void finish() {}
  // Whether runs of different pixels may be read and written from several
  // threads at once.
  virtual bool concurrent() const { return false; }
  // Bytes the store holds itself at most, beside the caller's runs.
  virtual size_t heldBytes() const { return 0; }
};

class RasterStore : public PixelStore {
 public:
  explicit RasterStore(Raster &raster) : raster_(raster) {}
  int width() const override { return raster_.width; }
  int height() const override { return raster_.height; }
  int channels() const override { return raster_.channels; }
  SampleType type() const override { return raster_.type; }
  void readRun(int x, int y, int pixels, void *samples) override;
  void writeRun(int x, int y, int pixels, const void *samples) override;
  bool concurrent() const override { return true; }

 private:
  Raster &raster_;
};

class FileStore : public PixelStore {
 public:
  explicit FileStore(PnmFile file) : file_(std::move(file)) {}
  int width() const override { return file_.layout().width; }
  int height() const override { return file_.layout().height; }
  int channels() const override { return file_.layout().channels; }
  SampleType type() const override { return file_.layout().type; }
  void readRun(int x, int y, int pixels, void *samples) override {
    file_.readRun(x, y, pixels, samples);
  }
  void writeRun(int x, int y, int pixels, const void *samples) override {
    file_.writeRun(x, y, pixels, samples);
  }
  // Runs are read and written at their offsets (pread, pwrite).
  bool concurrent() const override { return true; }

 private:
  PnmFile file_;
};

// How the library sees an image: sample type, channel order and size.
struct VekLayout {
  int width = 0;
  int height = 0;
  int channels = 0;
  SampleType type = SampleType::U8;
  bool planar = false;
  // Channels 1 and 2 hold chroma (U and V), converted by
  // convertChromaSamples.
  bool chroma = false;

  // Bytes of one row (of one plane in planar order) of a width-pixel
  // stretch, rows aligned to 8 bytes.
  size_t rowBytes(int pixels) const;
};

// Converts a run of store samples into one row of a library image (planes
// planeStep bytes apart in planar order), and back.
void runToLayout(const void *run, SampleType runType, int pixels,
                 const VekLayout &layout, unsigned char *row, size_t planeStep);
void layoutToRun(const unsigned char *row, size_t planeStep,
                 const VekLayout &layout, int pixels, void *run,
                 SampleType runType);

#endif
