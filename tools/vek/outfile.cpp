/*
 * Keeps output out of sight until it is whole. For a path, the constructor makes a temporary file
 * beside it and commit closes and renames that file; for "-", the data gather in a spool file that
 * commit copies out. Callers write through fd(), or take the descriptor with releaseFd and close
 * it themselves before commit.
 */
#include "outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interrupt.h"
#include "report.h"

int anonymousFile() {
  const char *dir = std::getenv("TMPDIR");
  const std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  // O_TMPFILE is not supported by every file system; mkstemp followed by unlink gives the same
  // nameless file.
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/vek-XXXXXX";
  fd = mkstemp(name.data());
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

OutputFile::OutputFile(const std::string &path)
    : path_(path), tempPath_(path + ".vek-XXXXXX") {
  if (path == "-") {
    path_ = "standard output";
    spoolFd_ = anonymousFile();
    // The duplicate can be closed by commit or by a stdio stream while spoolFd_ stays open for the
    // copy.
    fd_ = spoolFd_ < 0 ? -1 : dup(spoolFd_);
    if (fd_ < 0)
      throw ToolError("cannot keep standard output: " +
                      std::string(std::strerror(errno)));
    return;
  }
  std::vector<char> name(tempPath_.begin(), tempPath_.end());
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ < 0)
    throw ToolError("cannot create " + path + ": " + std::strerror(errno));
  tempPath_ = name.data();
  interruptSlot_ = rememberTemporary(tempPath_);
  // mkstemp makes the file private; give it the usual permissions.
  const mode_t mask = umask(0);
  // The mask can only be read by replacing it, so it is put back at once.
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (spoolFd_ >= 0) {
    close(spoolFd_);
    return;
  }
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
  if (spoolFd_ >= 0) return copyToStandardOutput();
  const InterruptsHeld held;
  if (std::rename(tempPath_.c_str(), path_.c_str()) != 0)
    throw ToolError("cannot write " + path_ + ": " + std::strerror(errno));
  committed_ = true;
  forgetTemporary(interruptSlot_);
  interruptSlot_ = -1;
}

void OutputFile::copyToStandardOutput() {
  std::vector<char> buffer(size_t(1) << 20);
  off_t offset = 0;
  for (;;) {
    // Both descriptors share one file position, left wherever writing ended; pread takes its own
    // offset and starts at 0.
    const ssize_t got = pread(spoolFd_, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      throw ToolError("cannot write " + path_ + ": " + std::strerror(errno));
    if (got == 0) break;
    offset += got;
    // write may accept only part of the buffer, so the rest is offered again.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put =
          write(STDOUT_FILENO, buffer.data() + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0)
        throw ToolError("cannot write " + path_ + ": " + std::strerror(errno));
      done += put;
    }
  }
  committed_ = true;
}
