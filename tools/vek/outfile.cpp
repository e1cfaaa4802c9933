#include "outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "interrupt.h"
#include "report.h"

OutputFile::OutputFile(const std::string &path)
    : path_(path), tempPath_(path + ".vek-XXXXXX") {
  std::vector<char> name(tempPath_.begin(), tempPath_.end());
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ < 0)
    throw ToolError("cannot create " + path + ": " + std::strerror(errno));
  tempPath_ = name.data();
  interruptSlot_ = rememberTemporary(tempPath_);
  // mkstemp makes the file private; give it the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_) unlink(tempPath_.c_str());
  forgetTemporary(interruptSlot_);
}

int OutputFile::releaseFd() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void OutputFile::commit() {
  if (fd_ >= 0) {
    const int result = close(fd_);
    fd_ = -1;
    if (result != 0)
      throw ToolError("cannot write " + path_ + ": " + std::strerror(errno));
  }
  const InterruptsHeld held;
  if (std::rename(tempPath_.c_str(), path_.c_str()) != 0)
    throw ToolError("cannot write " + path_ + ": " + std::strerror(errno));
  committed_ = true;
  forgetTemporary(interruptSlot_);
  interruptSlot_ = -1;
}
