/*
 * Chooses the reader or writer of a picture by the extension of its path. Reading and writing both
 * go through formatOfPath, so an unknown extension throws before any codec runs. Writing also asks
 * storedType what the format can hold and converts the raster when that differs.
 */
#include "imagefile.h"

#include <strings.h>

#include <cstring>

#include "pnm.h"
#include "report.h"

namespace {

bool hasExtension(const std::string &path, const char *ext) {
  const size_t n = std::strlen(ext);
  // The length test comes first to keep the pointer inside the string; being strict, it also
  // refuses a bare ".png" with no name before it.
  return path.size() > n &&
         strcasecmp(path.c_str() + path.size() - n, ext) == 0;
}

}  // namespace

FileFormat formatOfPath(const std::string &path) {
  if (hasExtension(path, ".png")) return FileFormat::Png;
  if (hasExtension(path, ".jpg") || hasExtension(path, ".jpeg"))
    return FileFormat::Jpeg;
  if (hasExtension(path, ".pfm")) return FileFormat::Pfm;
  if (hasExtension(path, ".pgm") || hasExtension(path, ".ppm") ||
      hasExtension(path, ".pnm"))
    return FileFormat::Pnm;
  throw ToolError(path +
                  ": unknown file type (use .png, .jpg, .jpeg, .pgm, .ppm, "
                  ".pnm or .pfm)");
}

SampleType storedType(FileFormat format, SampleType wanted) {
  switch (format) {
    case FileFormat::Jpeg:
      return SampleType::U8;
    case FileFormat::Pfm:
      return SampleType::F32;
    case FileFormat::Png:
    case FileFormat::Pnm:
      // Neither format holds floats here, so they become 16-bit samples; 8 and 16 bits stay as
      // they are.
      return wanted == SampleType::F32 ? SampleType::U16 : wanted;
  }
  return wanted;
}

Raster readImage(const std::string &path) {
  switch (formatOfPath(path)) {
    case FileFormat::Png:
      return readPng(path);
    case FileFormat::Jpeg:
      return readJpeg(path);
    case FileFormat::Pnm:
    case FileFormat::Pfm:
      return readPnm(path);
  }
  return Raster();
}

void writeImage(const std::string &path, const Raster &raster) {
  const FileFormat format = formatOfPath(path);
  const SampleType type = storedType(format, raster.type);
  // Recurses once at most, since storedType maps its own results to themselves: floats for a PNG
  // become U16, and U16 stays U16.
  if (type != raster.type) return writeImage(path, convertRaster(raster, type));
  switch (format) {
    case FileFormat::Png:
      return writePng(path, raster);
    case FileFormat::Jpeg:
      return writeJpeg(path, raster);
    case FileFormat::Pnm:
    case FileFormat::Pfm:
      return writePnm(path, raster);
  }
}
