// AVX2 runs of 8-bit linear and cubic warp samples: eight pixels at a time,
// their positions rounded as the scalar kernel rounds them and the
// neighbours gathered as words, with the scalar kernel's integer arithmetic
// lane by lane. Groups that the vector path cannot take (a clipped position,
// the last source row, a source too large for 32-bit offsets) and the run's
// tail go through the scalar kernel.
#include <immintrin.h>

#include <climits>

#include "warp/ownwarp.h"
#include "warp/ownwarpsample.h"

namespace {

constexpr int kGroup = 8;

// The 16.16 positions of eight pixels along one axis, kept to min..max x
// 65536 before rounding, split into the first sample and its weight.
void ownFixedGroup(const double *v, int min, int max, __m256i *index,
                   __m256i *weight) {
  const __m256d scale = _mm256_set1_pd(65536.0);
  const __m256d limit = _mm256_set1_pd(static_cast<double>(max) * 65536.0);
  const __m256d low = _mm256_set1_pd(static_cast<double>(min) * 65536.0);
  // max_pd returns its second operand for a NaN, as the scalar kernel
  // takes min for it.
  const __m256d lo = _mm256_min_pd(
      _mm256_max_pd(_mm256_mul_pd(_mm256_loadu_pd(v), scale), low), limit);
  const __m256d hi = _mm256_min_pd(
      _mm256_max_pd(_mm256_mul_pd(_mm256_loadu_pd(v + 4), scale), low), limit);
  const __m256i f =
      _mm256_set_m128i(_mm256_cvtpd_epi32(hi), _mm256_cvtpd_epi32(lo));
  const __m256i i =
      _mm256_min_epi32(_mm256_srai_epi32(f, 16), _mm256_set1_epi32(max - 1));
  *index = i;
  *weight = _mm256_sub_epi32(f, _mm256_slli_epi32(i, 16));
}

bool ownGroupInside(const double *clip, const double *xs, const double *ys) {
  const __m256d left = _mm256_set1_pd(clip[0]);
  const __m256d top = _mm256_set1_pd(clip[1]);
  const __m256d right = _mm256_set1_pd(clip[2]);
  const __m256d bottom = _mm256_set1_pd(clip[3]);
  for (int h = 0; h < kGroup; h += 4) {
    const __m256d x = _mm256_loadu_pd(xs + h);
    const __m256d y = _mm256_loadu_pd(ys + h);
    const __m256d in =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(left, x, _CMP_LE_OQ),
                                    _mm256_cmp_pd(x, right, _CMP_LE_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(top, y, _CMP_LE_OQ),
                                    _mm256_cmp_pd(y, bottom, _CMP_LE_OQ)));
    if (_mm256_movemask_pd(in) != 0xF) return false;
  }
  return true;
}

__m256i ownByte(__m256i words, int byte) {
  return _mm256_and_si256(_mm256_srl_epi32(words, _mm_cvtsi32_si128(8 * byte)),
                          _mm256_set1_epi32(0xFF));
}

// T = 64 a + ((64 (b - a) wx) >> 16), the scalar kernel's row blend.
__m256i ownBlendRow(__m256i a, __m256i b, __m256i wx) {
  const __m256i d = _mm256_slli_epi32(_mm256_sub_epi32(b, a), 6);
  return _mm256_add_epi32(_mm256_slli_epi32(a, 6),
                          _mm256_srai_epi32(_mm256_mullo_epi32(d, wx), 16));
}

__m256i ownBlend(__m256i a, __m256i b, __m256i c, __m256i d, __m256i wx,
                 __m256i wy) {
  const __m256i top = ownBlendRow(a, b, wx);
  const __m256i bottom = ownBlendRow(c, d, wx);
  const __m256i v = _mm256_srai_epi32(
      _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), wy), 16);
  return _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_add_epi32(top, _mm256_set1_epi32(32)), v), 6);
}

void ownStoreGroup(__m256i values, char *dst, intptr_t dstStep) {
  alignas(32) int lanes[kGroup];
  _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), values);
  for (int i = 0; i < kGroup; ++i)
    dst[i * dstStep] = static_cast<char>(lanes[i]);
}

__m256i ownGather(const char *base, __m256i offsets) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int *>(base), offsets,
                                1);
}

// Whether the vector path can take this source: word reads stay inside the
// rows below the one read, offsets fit 32 bits, the positions' fixed-point
// limits fit 32 bits, and a pixel's channels lie in one word.
bool ownVectorSource(const VekWarpSource &s, int channels) {
  if (s.maxX - s.minX < 1 || s.maxY - s.minY < 1 || s.minX < 0 || s.minY < 0 ||
      s.maxX >= 32768 || s.maxY >= 32768) {
    return false;
  }
  if (static_cast<int64_t>(s.maxY - s.minY + 2) * s.rowStep >= INT_MAX / 2) {
    return false;
  }
  if (s.pixelStride == 1) return true;
  return s.channelStep == 1 && s.pixelStride <= 4 && channels <= s.pixelStride;
}

void ownLinearRow8uAvx2(const VekWarpSource *source, const double *xs,
                        const double *ys, int n, char *dst, intptr_t dstStep,
                        intptr_t dstChannelStep, int channels,
                        const double *clip) {
  const VekWarpSource &s = *source;
  if (!ownVectorSource(s, channels)) {
    ownLinearRow8uScalar(source, xs, ys, n, dst, dstStep, dstChannelStep,
                         channels, clip);
    return;
  }
  const __m256i rowStep = _mm256_set1_epi32(s.rowStep);
  const __m256i pixelStride = _mm256_set1_epi32(s.pixelStride);
  const __m256i lastRow = _mm256_set1_epi32(s.maxY - 1);
  const __m256i minX = _mm256_set1_epi32(s.minX);
  const __m256i minY = _mm256_set1_epi32(s.minY);
  int k = 0;
  for (; k + kGroup <= n; k += kGroup) {
    char *out = dst + k * dstStep;
    if (clip != nullptr && !ownGroupInside(clip, xs + k, ys + k)) {
      ownLinearRow8uScalar(source, xs + k, ys + k, kGroup, out, dstStep,
                           dstChannelStep, channels, clip);
      continue;
    }
    __m256i ix, wx, iy, wy;
    ownFixedGroup(xs + k, s.minX, s.maxX, &ix, &wx);
    ownFixedGroup(ys + k, s.minY, s.maxY, &iy, &wy);
    // A pixel on the last pair of rows would read words past the image.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(iy, lastRow)) != 0) {
      ownLinearRow8uScalar(source, xs + k, ys + k, kGroup, out, dstStep,
                           dstChannelStep, channels, clip);
      continue;
    }
    const __m256i top = _mm256_add_epi32(
        _mm256_mullo_epi32(_mm256_sub_epi32(iy, minY), rowStep),
        _mm256_mullo_epi32(_mm256_sub_epi32(ix, minX), pixelStride));
    const __m256i bottom = _mm256_add_epi32(top, rowStep);
    if (s.pixelStride == 1) {
      for (int c = 0; c < channels; ++c) {
        const char *plane = s.base + static_cast<intptr_t>(c) * s.channelStep;
        const __m256i t = ownGather(plane, top);
        const __m256i b = ownGather(plane, bottom);
        ownStoreGroup(ownBlend(ownByte(t, 0), ownByte(t, 1), ownByte(b, 0),
                               ownByte(b, 1), wx, wy),
                      out + c * dstChannelStep, dstStep);
      }
      continue;
    }
    const __m256i t0 = ownGather(s.base, top);
    const __m256i t1 = ownGather(s.base, _mm256_add_epi32(top, pixelStride));
    const __m256i b0 = ownGather(s.base, bottom);
    const __m256i b1 = ownGather(s.base, _mm256_add_epi32(bottom, pixelStride));
    for (int c = 0; c < channels; ++c) {
      ownStoreGroup(ownBlend(ownByte(t0, c), ownByte(t1, c), ownByte(b0, c),
                             ownByte(b1, c), wx, wy),
                    out + c * dstChannelStep, dstStep);
    }
  }
  ownLinearRow8uScalar(source, xs + k, ys + k, n - k, dst + k * dstStep,
                       dstStep, dstChannelStep, channels, clip);
}

// The first sample of the cubic block of eight pixels along one axis, as
// the scalar kernel chooses it, and the Q14 weights of its four samples.
__m256i ownCubicGroup(const double *v, int min, int max, __m256i weights[4]) {
  const __m256d shift = _mm256_set1_pd(1e-7);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d lo = _mm256_loadu_pd(v);
  const __m256d hi = _mm256_loadu_pd(v + 4);
  const __m256i b = _mm256_set_m128i(
      _mm256_cvtpd_epi32(_mm256_sub_pd(_mm256_add_pd(hi, shift), half)),
      _mm256_cvtpd_epi32(_mm256_sub_pd(_mm256_add_pd(lo, shift), half)));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i high = _mm256_cmpgt_epi32(b, _mm256_set1_epi32(max - 2));
  const __m256i low = _mm256_cmpgt_epi32(_mm256_set1_epi32(min + 1), b);
  __m256i c = _mm256_sub_epi32(b, _mm256_set1_epi32(1));
  c = _mm256_blendv_epi8(c, _mm256_set1_epi32(min), low);
  c = _mm256_blendv_epi8(c, _mm256_set1_epi32(max - 3), high);
  const __m256d scale = _mm256_set1_pd(512.0);
  const __m256d clo = _mm256_cvtepi32_pd(_mm256_castsi256_si128(c));
  const __m256d chi = _mm256_cvtepi32_pd(_mm256_extracti128_si256(c, 1));
  __m256i i = _mm256_set_m128i(
      _mm256_cvtpd_epi32(_mm256_mul_pd(scale, _mm256_sub_pd(hi, chi))),
      _mm256_cvtpd_epi32(_mm256_mul_pd(scale, _mm256_sub_pd(lo, clo))));
  i = _mm256_min_epi32(_mm256_max_epi32(i, zero), _mm256_set1_epi32(1536));
  const int *table = reinterpret_cast<const int *>(ownCubicTable8u.data());
  const __m256i first = _mm256_i32gather_epi32(table, i, 4);
  const __m256i mirrored = _mm256_i32gather_epi32(
      table, _mm256_sub_epi32(_mm256_set1_epi32(1536), i), 4);
  weights[0] = _mm256_srai_epi32(_mm256_slli_epi32(first, 16), 16);
  weights[1] = _mm256_srai_epi32(first, 16);
  weights[2] = _mm256_srai_epi32(mirrored, 16);
  weights[3] = _mm256_srai_epi32(_mm256_slli_epi32(mirrored, 16), 16);
  return c;
}

// (w0 s0 + w1 s1 + w2 s2 + w3 s3) >> 8, one block row.
__m256i ownCubicRow(const __m256i w[4], const __m256i s[4]) {
  __m256i sum = _mm256_mullo_epi32(w[0], s[0]);
  for (int j = 1; j < 4; ++j) {
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[j], s[j]));
  }
  return _mm256_srai_epi32(sum, 8);
}

__m256i ownCubicResult(const __m256i wy[4], const __m256i h[4]) {
  __m256i v = _mm256_set1_epi32(524288);
  for (int r = 0; r < 4; ++r) {
    v = _mm256_add_epi32(v, _mm256_mullo_epi32(wy[r], h[r]));
  }
  v = _mm256_srai_epi32(v, 20);
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()),
                          _mm256_set1_epi32(255));
}

// Whether the vector cubic path can take this source: whole 4 x 4 blocks,
// 32-bit offsets, and samples one apart or three channels of three.
bool ownCubicVectorSource(const VekWarpSource &s, int channels) {
  if (s.maxX - s.minX < 3 || s.maxY - s.minY < 3) return false;
  if (static_cast<int64_t>(s.maxY - s.minY + 1) * s.rowStep >= INT_MAX / 2) {
    return false;
  }
  return s.pixelStride == 1 ||
         (s.pixelStride == 3 && channels == 3 && s.channelStep == 1);
}

void ownCubicRow8uAvx2(const VekWarpSource *source, const double *xs,
                       const double *ys, int n, char *dst, intptr_t dstStep,
                       intptr_t dstChannelStep, int channels,
                       const double *clip) {
  const VekWarpSource &s = *source;
  if (!ownCubicVectorSource(s, channels)) {
    ownCubicRow8uScalar(source, xs, ys, n, dst, dstStep, dstChannelStep,
                        channels, clip);
    return;
  }
  const __m256i rowStep = _mm256_set1_epi32(s.rowStep);
  const __m256i pixelStride = _mm256_set1_epi32(s.pixelStride);
  int k = 0;
  for (; k + kGroup <= n; k += kGroup) {
    char *out = dst + k * dstStep;
    if (clip != nullptr && !ownGroupInside(clip, xs + k, ys + k)) {
      ownCubicRow8uScalar(source, xs + k, ys + k, kGroup, out, dstStep,
                          dstChannelStep, channels, clip);
      continue;
    }
    __m256i wx[4], wy[4];
    const __m256i cx = ownCubicGroup(xs + k, s.minX, s.maxX, wx);
    const __m256i cy = ownCubicGroup(ys + k, s.minY, s.maxY, wy);
    const __m256i block = _mm256_add_epi32(
        _mm256_mullo_epi32(_mm256_sub_epi32(cy, _mm256_set1_epi32(s.minY)),
                           rowStep),
        _mm256_mullo_epi32(_mm256_sub_epi32(cx, _mm256_set1_epi32(s.minX)),
                           pixelStride));
    if (s.pixelStride == 1) {
      for (int c = 0; c < channels; ++c) {
        const char *plane = s.base + static_cast<intptr_t>(c) * s.channelStep;
        __m256i h[4];
        __m256i offset = block;
        for (int r = 0; r < 4;
             ++r, offset = _mm256_add_epi32(offset, rowStep)) {
          const __m256i words = ownGather(plane, offset);
          const __m256i samples[4] = {ownByte(words, 0), ownByte(words, 1),
                                      ownByte(words, 2), ownByte(words, 3)};
          h[r] = ownCubicRow(wx, samples);
        }
        ownStoreGroup(ownCubicResult(wy, h), out + c * dstChannelStep, dstStep);
      }
      continue;
    }
    // Three channels of three: the block row's 12 bytes in three words.
    __m256i h[3][4];
    __m256i offset = block;
    for (int r = 0; r < 4; ++r, offset = _mm256_add_epi32(offset, rowStep)) {
      const __m256i words[3] = {
          ownGather(s.base, offset),
          ownGather(s.base, _mm256_add_epi32(offset, _mm256_set1_epi32(4))),
          ownGather(s.base, _mm256_add_epi32(offset, _mm256_set1_epi32(8)))};
      for (int c = 0; c < 3; ++c) {
        __m256i samples[4];
        for (int j = 0; j < 4; ++j) {
          const int byte = 3 * j + c;
          samples[j] = ownByte(words[byte / 4], byte % 4);
        }
        h[c][r] = ownCubicRow(wx, samples);
      }
    }
    for (int c = 0; c < 3; ++c) {
      ownStoreGroup(ownCubicResult(wy, h[c]), out + c * dstChannelStep,
                    dstStep);
    }
  }
  ownCubicRow8uScalar(source, xs + k, ys + k, n - k, dst + k * dstStep, dstStep,
                      dstChannelStep, channels, clip);
}

}  // namespace

void ownFillWarpRowsAvx2(VekWarpRowTable *table) {
  table->linear8u = ownLinearRow8uAvx2;
  table->cubic8u = ownCubicRow8uAvx2;
}
