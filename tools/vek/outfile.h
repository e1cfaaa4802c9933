// An output file written under a temporary name beside its final one and
// renamed into place only when complete, so that a failed or interrupted run
// leaves nothing.
#ifndef VEK_TOOL_OUTFILE_H
#define VEK_TOOL_OUTFILE_H

#include <string>

class OutputFile {
 public:
  explicit OutputFile(const std::string &path);  // throws ToolError
  ~OutputFile();                                 // removes an uncommitted file
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  int fd() const { return fd_; }
  const std::string &path() const { return path_; }
  // Closes the descriptor (unless already closed by the caller through
  // releaseFd) and renames the file to its final name.
  void commit();
  // Hands the descriptor over (to a stdio stream that will close it).
  int releaseFd();

 private:
  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  bool committed_ = false;
  int interruptSlot_ = -1;  // removes the file on an interrupt
};

#endif
