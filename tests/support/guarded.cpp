/*
 * Maps enough whole pages for the data plus one more that allows no access, and aborts if either
 * step fails.
 */
#include "support/guarded.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

GuardedBytes::GuardedBytes(size_t size) : size_(size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t dataPages = (size + page - 1) / page;
  mappingBytes_ = (dataPages + 1) * page;
  void *mapping = mmap(nullptr, mappingBytes_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) std::abort();
  mapping_ = static_cast<char *>(mapping);
  char *guard = mapping_ + dataPages * page;
  if (mprotect(guard, page, PROT_NONE) != 0) std::abort();
  // With 4096-byte pages, 5000 bytes take 2 data pages and start at offset 3192.
  data_ = guard - size;
}

GuardedBytes::~GuardedBytes() { munmap(mapping_, mappingBytes_); }
