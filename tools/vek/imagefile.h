// Picture files by their extension: PNG, JPEG, PGM/PPM/PNM and PFM.
#ifndef VEK_TOOL_IMAGEFILE_H
#define VEK_TOOL_IMAGEFILE_H

#include <string>

#include "raster.h"

enum class FileFormat { Png, Jpeg, Pnm, Pfm };

// The format named by the path's extension; throws ToolError for others.
FileFormat formatOfPath(const std::string &path);
// The sample type a file of that format stores for pixels of type wanted:
// the same where the format holds it, else the nearest it does.
SampleType storedType(FileFormat format, SampleType wanted);

Raster readImage(const std::string &path);
// Writes raster, converting its samples to storedType first.
void writeImage(const std::string &path, const Raster &raster);

Raster readPng(const std::string &path);
void writePng(const std::string &path, const Raster &raster);
Raster readJpeg(const std::string &path);
void writeJpeg(const std::string &path, const Raster &raster);

#endif
