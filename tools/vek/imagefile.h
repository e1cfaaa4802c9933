// Picture files: PNG, JPEG, TIFF, PGM/PPM/PNM and PFM. An input's format
// comes from its first bytes, an output's from --format or its extension;
// "-" stands for standard input or output.
#ifndef VEK_TOOL_IMAGEFILE_H
#define VEK_TOOL_IMAGEFILE_H

#include <cstdint>
#include <memory>
#include <string>

#include "raster.h"
#include "store.h"

// Pgm is a PNM output that holds gray pictures only.
enum class FileFormat { Png, Jpeg, Tiff, Pnm, Pgm, Pfm };

// An input file open for positioned reads. An input that is not a regular
// file (standard input "-", a pipe) is first copied into an unlinked
// temporary file, so every reader can seek and nothing is left behind.
class InputFile {
 public:
  explicit InputFile(const std::string &path);  // throws ToolError
  ~InputFile();
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  int fd() const { return fd_; }
  const std::string &name() const { return name_; }  // for messages
  uint64_t size() const { return size_; }
  // The format its first bytes show, or else its extension's; throws
  // ToolError when neither names one.
  FileFormat format() const { return format_; }
  // A stdio stream over a duplicate of the descriptor, at the start.
  FILE *openStream() const;

 private:
  std::string name_;
  int fd_ = -1;
  uint64_t size_ = 0;
  FileFormat format_ = FileFormat::Png;
};

// What is written besides the pixels: the format (from the extension when
// unset), the JPEG quality and whether the result is made gray.
struct WriteOptions {
  bool hasFormat = false;
  FileFormat format = FileFormat::Png;
  bool hasQuality = false;
  int quality = 95;
  bool gray = false;
};

// The format named by the path's extension; throws ToolError for others.
FileFormat formatOfPath(const std::string &path);
// The format named by a --format value (png, jpeg, tiff, pgm, ppm, pnm,
// pfm); throws ToolError for others.
FileFormat parseFormatName(const std::string &name);
const char *formatName(FileFormat format);
// The sample type a file of that format stores for pixels of type wanted:
// the same where the format holds it, else the nearest it does.
SampleType storedType(FileFormat format, SampleType wanted);

// How a result of some shape goes into an output file.
struct OutputPlan {
  FileFormat format;
  int channels;  // what the file holds
  SampleType type;
  bool dropsAlpha;
  bool makesGray;
};
// Checks that the output can hold the result and says how; throws ToolError
// for a result the format cannot take (an RGB result into PGM without
// --gray) and for options that do not apply. The note about a dropped alpha
// channel is printed on stderr.
OutputPlan planOutput(const std::string &path, const WriteOptions &options,
                      int channels, SampleType type);

// A store of the plan's channels seen as one of the result's channels:
// alpha is left out and RGB made gray on the way in.
std::unique_ptr<PixelStore> mapChannels(PixelStore &file, int channels,
                                        const OutputPlan &plan);

// A store reading the input in place, tile by tile (PNM, PFM and TIFF), or
// null for formats read whole. tileHeight is the height of the library's
// tiles, for the store's cache.
std::unique_ptr<PixelStore> openStore(const InputFile &input, int tileHeight);
// True for formats written in place through a store.
bool writesInPlace(FileFormat format);
// The store of an output file of that plan and size (writesInPlace formats
// only); tiles are the library's tile size.
std::unique_ptr<PixelStore> createStore(class OutputFile &out,
                                        const OutputPlan &plan, int width,
                                        int height, int tileWidth,
                                        int tileHeight);

Raster readImage(const InputFile &input);
Raster readImage(const std::string &path);
// Writes raster, converting its samples to storedType first. The raster's
// channels must be ones the format holds.
void writeImage(const std::string &path, const Raster &raster,
                const WriteOptions &options = WriteOptions());

Raster readPng(const InputFile &input);
void writePng(const std::string &path, const Raster &raster);
Raster readJpeg(const InputFile &input);
void writeJpeg(const std::string &path, const Raster &raster, int quality);
Raster readTiff(const InputFile &input);
void writeTiff(const std::string &path, const Raster &raster);

// The most decoded bytes that a file of fileBytes can hold when it expands
// by at most ratio, with slack bytes besides; for checking a declared size
// before allocating for it.
uint64_t decodedBound(uint64_t fileBytes, uint64_t ratio, uint64_t slack);
// Throws ToolError when a picture declared as width x height with bytes of
// decoded data is more than its file can hold.
void checkDeclaredSize(const InputFile &input, uint64_t width, uint64_t height,
                       uint64_t bytes, uint64_t bound);

#endif
