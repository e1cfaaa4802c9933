// Test memory that ends where an inaccessible page begins, so that a kernel
// reading or writing one byte past its rows faults at once.
#ifndef VEK_TESTS_GUARDED_H
#define VEK_TESTS_GUARDED_H

#include <cstddef>

class GuardedBytes {
 public:
  // size bytes (at least 1), the last one just before the guard page.
  explicit GuardedBytes(size_t size);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;

  char *data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char *mapping_;
  size_t mappingBytes_;
  char *data_;
  size_t size_;
};

// Rows of rowBytes bytes, step bytes apart, the last row ending at the guard
// page: the bytes between rows are the padding a kernel must leave alone.
inline size_t guardedRowsSize(int rows, int rowBytes, int step) {
  return static_cast<size_t>(rows - 1) * step + rowBytes;
}

#endif
