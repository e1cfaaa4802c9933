// The scalar row kernels of blur-and-decimate, the reference of the faster
// levels: the scalar table holds them, and the vector kernels finish their
// rows with them. Each instruction-set file compiles them with its own flags
// (internal linkage keeps the copies apart); their arithmetic is integer, so
// every copy gives the same bits. The ones that finish vector rows stay out
// of line: inlined, they cost the 8-bit vector rows about a tenth.
#ifndef VEK_OWNDEXTSCALAR_H
#define VEK_OWNDEXTSCALAR_H

#include <cstdint>

namespace {

template <typename Column>
[[gnu::noinline]] void ownPrefixRow(const void *sums, uint32_t *prefix,
                                    int total, int lanes) {
  const Column *c = static_cast<const Column *>(sums);
  for (int l = 0; l < lanes; ++l) prefix[l] = 0;
  for (int i = 0; i < total; ++i) {
    prefix[i + lanes] = prefix[i] + static_cast<uint32_t>(c[i]);
  }
}

template <int L, bool kLinear>
void ownTakeRow(const uint32_t *prefix, const int *offsets,
                const uint8_t *weights, int count, int box, int32_t *values) {
  for (int i = 0; i < count; ++i) {
    for (int l = 0; l < L; ++l) {
      const uint32_t *at = prefix + offsets[i] + l;
      const uint32_t left = at[box] - at[0];
      if constexpr (kLinear) {
        const uint32_t right = at[L + box] - at[L];
        values[i * L + l] =
            static_cast<int32_t>(256 * left + weights[i] * (right - left));
      } else {
        values[i * L + l] = static_cast<int32_t>(left);
      }
    }
  }
}

template <typename Column, int L, bool kLinear>
[[gnu::noinline]] void ownDirectRow(const void *sums, const int *offsets,
                                    const int32_t *weights, int count, int box,
                                    int32_t *values) {
  const Column *c = static_cast<const Column *>(sums);
  for (int i = 0; i < count; ++i) {
    for (int l = 0; l < L; ++l) {
      const Column *at = c + offsets[i] + l;
      uint32_t left = 0;
      for (int k = 0; k < box; ++k) left += static_cast<uint32_t>(at[k * L]);
      if constexpr (kLinear) {
        const uint32_t right = left + static_cast<uint32_t>(at[box * L]) -
                               static_cast<uint32_t>(at[0]);
        const auto weight = static_cast<uint32_t>(weights[4 * i]);
        values[i * L + l] =
            static_cast<int32_t>(256 * left + weight * (right - left));
      } else {
        values[i * L + l] = static_cast<int32_t>(left);
      }
    }
  }
}

// The first box summed, each later one moved by the columns between its
// offset and the one before.
template <typename Column, int L, bool kLinear>
void ownSlideRow(const void *sums, const int *offsets, const int32_t *weights,
                 int count, int box, int32_t *values) {
  const Column *c = static_cast<const Column *>(sums);
  uint32_t left[L] = {};
  for (int i = 0; i < count; ++i) {
    for (int l = 0; l < L; ++l) {
      const Column *at = c + offsets[i] + l;
      if (i == 0) {
        for (int k = 0; k < box; ++k)
          left[l] += static_cast<uint32_t>(at[k * L]);
      } else {
        for (const Column *x = c + offsets[i - 1] + l; x < at; x += L) {
          left[l] +=
              static_cast<uint32_t>(x[box * L]) - static_cast<uint32_t>(x[0]);
        }
      }
      if constexpr (kLinear) {
        const uint32_t right = left[l] + static_cast<uint32_t>(at[box * L]) -
                               static_cast<uint32_t>(at[0]);
        const auto weight = static_cast<uint32_t>(weights[4 * i]);
        values[i * L + l] =
            static_cast<int32_t>(256 * left[l] + weight * (right - left[l]));
      } else {
        values[i * L + l] = static_cast<int32_t>(left[l]);
      }
    }
  }
}

// Both rows of a pair, one after the other.
template <typename Column, int L, bool kSlide>
void ownPairRow(const void *upper, const void *lower, const int *offsets,
                const int32_t *weights, int count, int box,
                int32_t *upperValues, int32_t *lowerValues) {
  constexpr auto kRow =
      kSlide ? ownSlideRow<Column, L, true> : ownDirectRow<Column, L, true>;
  kRow(upper, offsets, weights, count, box, upperValues);
  kRow(lower, offsets, weights, count, box, lowerValues);
}

[[gnu::noinline]] void ownPutNearest8(const int32_t *upper, const int32_t *,
                                      int count, int, uint32_t m, int shift,
                                      uint8_t *out) {
  for (int k = 0; k < count; ++k) {
    out[k] =
        static_cast<uint8_t>((static_cast<uint32_t>(upper[k]) * m) >> shift);
  }
}

[[gnu::noinline]] void ownPutLinear8(const int32_t *upper, const int32_t *lower,
                                     int count, int wy, uint32_t m, int shift,
                                     uint8_t *out) {
  for (int k = 0; k < count; ++k) {
    const int32_t u = upper[k];
    const auto mixed =
        static_cast<uint32_t>((u >> 2) + ((wy * (lower[k] - u)) >> 10));
    out[k] = static_cast<uint8_t>((m * mixed) >> shift);
  }
}

}  // namespace

#endif
