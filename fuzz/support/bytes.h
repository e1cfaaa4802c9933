// The fuzz input read as a stream of choices: every value an input decodes
// to comes from here, and an exhausted input reads as zeros.
#ifndef VEK_FUZZ_BYTES_H
#define VEK_FUZZ_BYTES_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteReader {
 public:
  ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

  uint32_t word() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | byte();
    return value;
  }

  // A value in [0, n), n at most 256 for an even spread.
  int below(int n) { return n <= 1 ? 0 : byte() % n; }

  int between(int low, int high) { return low + below(high - low + 1); }

  // True for about one byte value in n.
  bool oneIn(int n) { return below(n) == 0; }

  template <class T, size_t N>
  T pick(const T (&options)[N]) {
    return options[below(static_cast<int>(N))];
  }

  // Sizes, offsets and values at the edges of the int range.
  int extreme() {
    static constexpr int kExtremes[] = {
        0,       -1,         1,       INT_MAX, INT_MIN,    INT_MAX - 1,
        1 << 30, -(1 << 30), 1 << 16, 65535,   0x7FFFFFF8, 255};
    return pick(kExtremes);
  }

  // Mostly a small value in [low, high], now and then an extreme one.
  int small(int low, int high) {
    return oneIn(24) ? extreme() : between(low, high);
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

#endif
