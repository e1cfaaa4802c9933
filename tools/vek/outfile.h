// An output file written under a temporary name beside its final one and
// renamed into place only when complete, so that a failed or interrupted run
// leaves nothing. Standard output ("-") is written into an unlinked temporary
// file first and copied out when complete.
#ifndef VEK_TOOL_OUTFILE_H
#define VEK_TOOL_OUTFILE_H

#include <string>

// An unlinked file in the temporary folder (TMPDIR, else /tmp), open for
// reading and writing; -1 with errno set on failure.
int anonymousFile();

class OutputFile {
 public:
  explicit OutputFile(const std::string &path);  // throws ToolError
  ~OutputFile();                                 // removes an uncommitted file
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  int fd() const { return fd_; }
  const std::string &path() const { return path_; }  // for messages
  // Closes the descriptor (unless already closed by the caller through
  // releaseFd) and renames the file to its final name.
  void commit();
  // Hands the descriptor over (to a stdio stream that will close it).
  int releaseFd();

 private:
  void copyToStandardOutput();

  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  int spoolFd_ = -1;  // standard output's temporary file
  bool committed_ = false;
  int interruptSlot_ = -1;  // removes the file on an interrupt
};

#endif
