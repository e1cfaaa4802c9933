// Replays inputs through a harness without the fuzzer: each argument is a
// file or a directory of files, run in name order, once at each dispatch
// level that the processor has (whatever level an input chooses). Built for
// the MemorySanitizer leg, where all code that touches memory must be
// instrumented, so it keeps to the C library.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame/owncpu.h"
#include "support/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool isDirectory(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool replayFile(const char *path) {
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::vector<uint8_t> data;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    data.insert(data.end(), buffer, buffer + n);
  std::fclose(file);
  LLVMFuzzerTestOneInput(data.data(), data.size());
  return true;
}

int notHidden(const dirent *entry) { return entry->d_name[0] != '.'; }

// The number of inputs replayed, or -1 when one cannot be read.
int replayDirectory(const char *directory) {
  dirent **entries = nullptr;
  const int n = scandir(directory, &entries, notHidden, alphasort);
  if (n < 0) return -1;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s", directory, entries[i]->d_name);
    if (count >= 0 && !isDirectory(path))
      count = replayFile(path) ? count + 1 : -1;
    std::free(entries[i]);
  }
  std::free(entries);
  return count;
}

// The number of inputs that the arguments name, replayed; -1 when one cannot
// be read.
int replayArguments(int argc, char **argv) {
  int total = 0;
  for (int i = 1; i < argc; ++i) {
    const int count = isDirectory(argv[i]) ? replayDirectory(argv[i])
                                           : (replayFile(argv[i]) ? 1 : -1);
    if (count < 0) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return -1;
    }
    total += count;
  }
  return total;
}

}  // namespace

int main(int argc, char **argv) {
  const int levels = ownDetectCpuLevel() + 1;
  int total = 0;
  for (int level = 0; level < levels; ++level) {
    forceCpuLevel(level);
    const int count = replayArguments(argc, argv);
    if (count <= 0) return 1;
    std::printf("replayed %d inputs at dispatch level %d\n", count, level);
    total += count;
  }
  return total > 0 ? 0 : 1;
}
