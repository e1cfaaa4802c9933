// PGM and PPM (binary, 8 and 16 bits) and PFM (float) files, with positioned
// reads and writes of pixel runs so that images larger than memory can be
// worked on a piece at a time.
#ifndef VEK_TOOL_PNM_H
#define VEK_TOOL_PNM_H

#include <cstdint>
#include <string>

#include "raster.h"

class InputFile;
class OutputFile;

struct PnmLayout {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 or 3
  SampleType type = SampleType::U8;
  bool floats = false;     // PFM
  int maxValue = 0;        // PGM/PPM
  bool swapBytes = false;  // samples stored in the other byte order
  uint64_t dataOffset = 0;

  uint64_t rowBytes() const;
};

// A PNM or PFM file opened for positioned access. Runs are given and taken
// as interleaved samples of the layout's type in the machine's byte order;
// row 0 is the top row (PFM files store rows bottom up).
class PnmFile {
 public:
  // Reads the header of input, which stays owned by the caller, and checks
  // it against the file's size.
  static PnmFile openRead(const InputFile &input);
  // Writes the header of an image of that shape to out, which stays owned by
  // the caller; 16-bit samples become PGM/PPM, floats PFM.
  static PnmFile create(OutputFile &out, int width, int height, int channels,
                        SampleType type);
  PnmFile(PnmFile &&other) noexcept;

  const PnmLayout &layout() const { return layout_; }
  void readRun(int x, int y, int pixels, void *samples) const;
  void writeRun(int x, int y, int pixels, const void *samples);

 private:
  PnmFile() = default;
  uint64_t offsetOf(int x, int y) const;

  std::string path_;
  int fd_ = -1;
  PnmLayout layout_;
};

Raster readPnm(const InputFile &input);
void writePnm(const std::string &path, const Raster &raster);

#endif
