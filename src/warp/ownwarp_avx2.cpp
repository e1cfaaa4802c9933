// AVX2 warp kernels: position rows four groups of four pixels at a time,
// with the scalar row's operations in its order (the file is built without
// contraction into fused multiply-adds), and runs of 8-bit nearest, linear
// and cubic samples eight pixels at a time, their positions rounded as the
// scalar kernels round them, the neighbours gathered as words and the
// scalar kernels' integer arithmetic lane by lane (linear in 16-bit lanes).
// Groups that the vector path cannot take (a clipped position, the last
// source row for linear, a source too large for 32-bit offsets) and the
// run's tail go through the scalar kernels.
#include <immintrin.h>

#include <algorithm>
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

// The clip rectangle (left, top, right, bottom), each edge in four lanes.
struct VekClip {
  explicit VekClip(const double *clip)
      : left(_mm256_set1_pd(clip[0])),
        top(_mm256_set1_pd(clip[1])),
        right(_mm256_set1_pd(clip[2])),
        bottom(_mm256_set1_pd(clip[3])) {}
  __m256d left;
  __m256d top;
  __m256d right;
  __m256d bottom;
};

// Which of eight positions lie inside the clip rectangle, bit i for
// position i.
int ownInsideMask(const VekClip &clip, const double *xs, const double *ys) {
  int mask = 0;
  for (int h = 0; h < kGroup; h += 4) {
    const __m256d x = _mm256_loadu_pd(xs + h);
    const __m256d y = _mm256_loadu_pd(ys + h);
    const __m256d in =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(clip.left, x, _CMP_LE_OQ),
                                    _mm256_cmp_pd(x, clip.right, _CMP_LE_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(clip.top, y, _CMP_LE_OQ),
                                    _mm256_cmp_pd(y, clip.bottom, _CMP_LE_OQ)));
    mask |= _mm256_movemask_pd(in) << h;
  }
  return mask;
}

__m256i ownByte(__m256i words, int byte) {
  return _mm256_and_si256(_mm256_srl_epi32(words, _mm_cvtsi32_si128(8 * byte)),
                          _mm256_set1_epi32(0xFF));
}

void ownStoreGroup(__m256i values, char *dst, intptr_t dstStep) {
  alignas(32) int lanes[kGroup];
  _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), values);
  for (int i = 0; i < kGroup; ++i)
    dst[i * dstStep] = static_cast<char>(lanes[i]);
}

// The low bytes of eight lanes as eight contiguous bytes.
void ownStoreBytes(__m256i values, char *dst) {
  const __m256i low = _mm256_shuffle_epi8(
      values, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                               -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, -1, -1,
                               -1, -1, -1, -1, -1, -1));
  const __m256i packed = _mm256_permutevar8x32_epi32(
      low, _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i *>(dst),
                   _mm256_castsi256_si128(packed));
}

// Eight pixels of three channels, channel c in byte c of each lane, as 24
// contiguous bytes.
void ownStoreTriples(__m256i pixels, char *dst) {
  const __m256i triples = _mm256_shuffle_epi8(
      pixels,
      _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                       0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  const __m256i packed = _mm256_permutevar8x32_epi32(
      triples, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst),
                   _mm256_castsi256_si128(packed));
  _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + 16),
                   _mm256_extracti128_si256(packed, 1));
}

// Where a run's pixels go: step bytes apart, their channels channelStep
// bytes apart.
struct VekGroupDst {
  intptr_t step;
  intptr_t channelStep;
  int channels;
};

// Eight pixels, channel c in byte c of each lane: contiguous pixels of one,
// three or four channels in one go, other layouts channel by channel.
[[gnu::always_inline]] inline void ownStorePixels(__m256i pixels, char *dst,
                                                  const VekGroupDst &d) {
  if (d.channels == 1 && d.step == 1) {
    ownStoreBytes(pixels, dst);
    return;
  }
  if (d.channelStep == 1 && d.step == d.channels) {
    if (d.channels == 3) {
      ownStoreTriples(pixels, dst);
      return;
    }
    if (d.channels == 4) {
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), pixels);
      return;
    }
  }
  for (int c = 0; c < d.channels; ++c) {
    ownStoreGroup(ownByte(pixels, c), dst + c * d.channelStep, d.step);
  }
}

// One channel's eight values of 0..255 in lanes of 32 bits.
[[gnu::always_inline]] inline void ownStoreChannel(__m256i values, char *dst,
                                                   intptr_t dstStep) {
  if (dstStep == 1) {
    ownStoreBytes(values, dst);
  } else {
    ownStoreGroup(values, dst, dstStep);
  }
}

__m256i ownGather(const char *base, __m256i offsets) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int *>(base), offsets,
                                1);
}

// Sources of one sample per pixel: each channel's plane through channelOf,
// which gives its eight values of 0..255 in 32-bit lanes, stored.
template <typename F>
[[gnu::always_inline]] inline void ownStorePlanes(const VekWarpSource &s,
                                                  const VekGroupDst &d,
                                                  char *out, F channelOf) {
  for (int c = 0; c < d.channels; ++c) {
    const char *plane = s.base + static_cast<intptr_t>(c) * s.channelStep;
    ownStoreChannel(channelOf(plane), out + c * d.channelStep, d.step);
  }
}

// Whether offsets from the base to rowsBelow rows under the last one fit 32
// bits, with room for the reads within a row.
bool ownOffsetsFit(const VekWarpSource &s, int rowsBelow) {
  return static_cast<int64_t>(s.maxY - s.minY + rowsBelow) * s.rowStep <
         INT_MAX / 2;
}

// Whether a word read at a pixel's first sample holds all its channels, or
// the source has one sample per pixel.
bool ownPixelInWord(const VekWarpSource &s, int channels) {
  return s.pixelStride == 1 || (s.channelStep == 1 && s.pixelStride <= 4 &&
                                channels <= s.pixelStride);
}

// The byte offsets from the source's base of eight pixels (x, y), taken
// modulo 2^32 as the lanes wrap: the offsets themselves fit.
struct VekOffsets {
  explicit VekOffsets(const VekWarpSource &s)
      : rowStep(_mm256_set1_epi32(s.rowStep)),
        pixelStride(_mm256_set1_epi32(s.pixelStride)),
        start(_mm256_set1_epi32(static_cast<int>(
            0u -
            static_cast<unsigned>(s.minY) * static_cast<unsigned>(s.rowStep) -
            static_cast<unsigned>(s.minX) *
                static_cast<unsigned>(s.pixelStride)))) {}
  __m256i operator()(__m256i x, __m256i y) const {
    return _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(y, rowStep),
                         _mm256_mullo_epi32(x, pixelStride)),
        start);
  }
  __m256i rowStep;
  __m256i pixelStride;
  __m256i start;  // minus the offset of (minX, minY)
};

// (d w) >> 16 for words d and weights w of 0..65536 held as their low 16
// bits: a weight of 32768 or more reads as w - 65536 in the signed product,
// so d is added back where high is set.
__m256i ownScaleWords(__m256i d, __m256i w, __m256i high) {
  return _mm256_add_epi16(_mm256_mulhi_epi16(d, w), _mm256_and_si256(d, high));
}

// T = 64 a + ((64 (b - a) wx) >> 16), the scalar kernel's row blend, which
// stays within 16 bits.
__m256i ownBlendWords(__m256i a, __m256i b, __m256i w, __m256i high) {
  const __m256i d = _mm256_slli_epi16(_mm256_sub_epi16(b, a), 6);
  return _mm256_add_epi16(_mm256_slli_epi16(a, 6), ownScaleWords(d, w, high));
}

// (top + 32 + (((bottom - top) wy) >> 16)) >> 6, the column blend.
__m256i ownFinishWords(__m256i top, __m256i bottom, __m256i w, __m256i high) {
  const __m256i v = ownScaleWords(_mm256_sub_epi16(bottom, top), w, high);
  return _mm256_srai_epi16(
      _mm256_add_epi16(_mm256_add_epi16(top, _mm256_set1_epi16(32)), v), 6);
}

// Weights of 0..65536 in 32-bit lanes: the lanes of 32768 and more.
__m256i ownHighWeights(__m256i w) {
  return _mm256_cmpgt_epi32(w, _mm256_set1_epi32(32767));
}

// Byte shuffles taking, from a pair of neighbouring pixels of pixelStride
// samples read as 8 bytes (two pairs per 128-bit lane), the samples of the
// first (second) pixel into 16-bit lanes, four per pixel.
__m256i ownPairSpread(int pixelStride, int second) {
  alignas(32) int8_t bytes[32];
  for (int i = 0; i < 32; i += 2) {
    const int pair = i / 8 % 2, sample = i / 2 % 4;
    bytes[i] =
        sample < pixelStride
            ? static_cast<int8_t>(8 * pair + second * pixelStride + sample)
            : -1;
    bytes[i + 1] = -1;
  }
  return _mm256_load_si256(reinterpret_cast<const __m256i *>(bytes));
}

// Eight pixels of up to four channels blended from their pairs of top and
// bottom neighbours, read 8 bytes at a time (four pixels a gather), the
// result with channel c in byte c of each pixel's lane. firsts and seconds
// are ownPairSpread's shuffles.
__m256i ownBlendPairs(const char *base, __m256i top, __m256i bottom, __m256i wx,
                      __m256i wy, __m256i firsts, __m256i seconds) {
  const __m256i hx = ownHighWeights(wx);
  const __m256i hy = ownHighWeights(wy);
  const __m256i spread =
      _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0,
                       1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  const auto *words = reinterpret_cast<const long long *>(base);
  __m256i halves[2];
  for (int h = 0; h < 2; ++h) {
    // Pixels 4 h .. 4 h + 3, two per 128-bit lane.
    const __m256i pick = h == 0 ? _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3)
                                : _mm256_setr_epi32(4, 5, 4, 5, 6, 7, 6, 7);
    const auto weights = [&](__m256i w) {
      return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(w, pick), spread);
    };
    const __m128i t =
        h == 0 ? _mm256_castsi256_si128(top) : _mm256_extracti128_si256(top, 1);
    const __m128i b = h == 0 ? _mm256_castsi256_si128(bottom)
                             : _mm256_extracti128_si256(bottom, 1);
    const __m256i tp = _mm256_i32gather_epi64(words, t, 1);
    const __m256i bp = _mm256_i32gather_epi64(words, b, 1);
    const __m256i x = weights(wx);
    const __m256i xHigh = weights(hx);
    const __m256i rowTop =
        ownBlendWords(_mm256_shuffle_epi8(tp, firsts),
                      _mm256_shuffle_epi8(tp, seconds), x, xHigh);
    const __m256i rowBottom =
        ownBlendWords(_mm256_shuffle_epi8(bp, firsts),
                      _mm256_shuffle_epi8(bp, seconds), x, xHigh);
    halves[h] = ownFinishWords(rowTop, rowBottom, weights(wy), weights(hy));
  }
  // packus leaves pixels 0 1 4 5 | 2 3 6 7.
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(halves[0], halves[1]),
                                  0xD8);
}

// Eight pixels of one channel blended from the pairs of samples in the low
// bytes of their top and bottom words; the results in 32-bit lanes. Each
// 128-bit lane blends its four pixels' top and bottom rows together.
__m256i ownBlendSingles(__m256i top, __m256i bottom, __m256i wx, __m256i wy) {
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  const __m256i pairs = _mm256_packus_epi32(_mm256_and_si256(top, low),
                                            _mm256_and_si256(bottom, low));
  const __m256i spread =
      _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 0, 1, 4, 5, 8, 9, 12, 13, 0, 1,
                       4, 5, 8, 9, 12, 13, 0, 1, 4, 5, 8, 9, 12, 13);
  const __m256i rows = ownBlendWords(
      _mm256_and_si256(pairs, _mm256_set1_epi16(0xFF)),
      _mm256_srli_epi16(pairs, 8), _mm256_shuffle_epi8(wx, spread),
      _mm256_shuffle_epi8(ownHighWeights(wx), spread));
  const __m256i v = ownFinishWords(
      rows, _mm256_shuffle_epi32(rows, 0x4E), _mm256_shuffle_epi8(wy, spread),
      _mm256_shuffle_epi8(ownHighWeights(wy), spread));
  return _mm256_unpacklo_epi16(v, _mm256_setzero_si256());
}

// Linear groups: the source needs two samples along each axis, reads of 4
// (one sample a pixel) or 8 bytes (a pair of pixels) from a row above the
// last stay inside the rows below it, and the positions' fixed-point limits
// fit 32 bits. A group with a pixel on the last pair of rows, whose words
// would reach past the image, goes to the scalar kernel.
struct VekLinearGroups {
  static constexpr VekWarpRow8u kScalar = ownLinearRow8uScalar;
  static bool takes(const VekWarpSource &s, int channels) {
    return s.maxX - s.minX >= 1 && s.maxY - s.minY >= 1 && s.minX >= 0 &&
           s.minY >= 0 && s.maxX < 32768 && s.maxY < 32768 &&
           ownOffsetsFit(s, 2) && ownPixelInWord(s, channels);
  }
  VekLinearGroups(const VekWarpSource &source, const VekGroupDst &dst)
      : s(source),
        d(dst),
        offsets(source),
        lastRow(_mm256_set1_epi32(source.maxY - 1)),
        firsts(ownPairSpread(source.pixelStride, 0)),
        seconds(ownPairSpread(source.pixelStride, 1)) {}
  [[gnu::always_inline]] bool operator()(const double *xs, const double *ys,
                                         char *out) const {
    __m256i ix, wx, iy, wy;
    ownFixedGroup(xs, s.minX, s.maxX, &ix, &wx);
    ownFixedGroup(ys, s.minY, s.maxY, &iy, &wy);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(iy, lastRow)) != 0) {
      return false;
    }
    const __m256i top = offsets(ix, iy);
    const __m256i bottom = _mm256_add_epi32(top, offsets.rowStep);
    if (s.pixelStride == 1) {
      ownStorePlanes(s, d, out, [&](const char *plane) {
        return ownBlendSingles(ownGather(plane, top), ownGather(plane, bottom),
                               wx, wy);
      });
    } else {
      ownStorePixels(
          ownBlendPairs(s.base, top, bottom, wx, wy, firsts, seconds), out, d);
    }
    return true;
  }
  const VekWarpSource &s;
  VekGroupDst d;
  VekOffsets offsets;
  __m256i lastRow;
  __m256i firsts;
  __m256i seconds;
};

// The source pixels of eight positions along one axis, rounded and kept to
// min..max as the scalar kernel rounds and keeps them.
__m256i ownNearestGroup(const double *v, int min, int max) {
  const __m256i i = _mm256_set_m128i(_mm256_cvtpd_epi32(_mm256_loadu_pd(v + 4)),
                                     _mm256_cvtpd_epi32(_mm256_loadu_pd(v)));
  return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_set1_epi32(min)),
                          _mm256_set1_epi32(max));
}

// Nearest groups: the source has at least two rows of at least four bytes,
// as a word read on the last row ends at the pixel's last sample instead of
// starting at its first.
struct VekNearestGroups {
  static constexpr VekWarpRow8u kScalar = ownNearestRow8uScalar;
  static bool takes(const VekWarpSource &s, int channels) {
    return s.maxY > s.minY && s.rowStep >= 4 && ownOffsetsFit(s, 1) &&
           ownPixelInWord(s, channels);
  }
  VekNearestGroups(const VekWarpSource &source, const VekGroupDst &dst)
      : s(source),
        d(dst),
        offsets(source),
        lastRow(_mm256_set1_epi32(source.maxY)),
        back(_mm256_set1_epi32(4 -
                               (source.pixelStride == 1 ? 1 : dst.channels))) {}
  [[gnu::always_inline]] bool operator()(const double *xs, const double *ys,
                                         char *out) const {
    const __m256i ix = ownNearestGroup(xs, s.minX, s.maxX);
    const __m256i iy = ownNearestGroup(ys, s.minY, s.maxY);
    // On the last row the word ends with the pixel's samples.
    const __m256i shift =
        _mm256_and_si256(_mm256_cmpeq_epi32(iy, lastRow), back);
    const __m256i offset = _mm256_sub_epi32(offsets(ix, iy), shift);
    const __m256i bits = _mm256_slli_epi32(shift, 3);
    if (s.pixelStride == 1) {
      ownStorePlanes(s, d, out, [&](const char *plane) {
        return _mm256_and_si256(
            _mm256_srlv_epi32(ownGather(plane, offset), bits),
            _mm256_set1_epi32(0xFF));
      });
    } else {
      ownStorePixels(_mm256_srlv_epi32(ownGather(s.base, offset), bits), out,
                     d);
    }
    return true;
  }
  const VekWarpSource &s;
  VekGroupDst d;
  VekOffsets offsets;
  __m256i lastRow;
  __m256i back;
};

// Four groups of four pixels from column g, a multiple of four: lane j of
// each vector for the group from g + 4 j, the scalar row's operations lane
// by lane. False, nothing stored, when a group's product of denominators
// leaves the normal range and its reciprocals take one division each.
bool ownPerspectiveGroups(double *xs, double *ys, const double m[9], int g,
                          double rx, double ry, double rY) {
  const __m256d col = _mm256_cvtepi32_pd(
      _mm_add_epi32(_mm_set1_epi32(g), _mm_setr_epi32(0, 4, 8, 12)));
  const __m256d m0 = _mm256_set1_pd(m[0]);
  const __m256d m3 = _mm256_set1_pd(m[3]);
  const __m256d m6 = _mm256_set1_pd(m[6]);
  const __m256d d0 = _mm256_add_pd(_mm256_mul_pd(m6, col), _mm256_set1_pd(ry));
  const __m256d d1 = _mm256_add_pd(d0, m6);
  const __m256d d2 = _mm256_add_pd(d1, m6);
  const __m256d d3 = _mm256_add_pd(d2, m6);
  const __m256d p01 = _mm256_mul_pd(d0, d1);
  const __m256d p23 = _mm256_mul_pd(d2, d3);
  const __m256d product = _mm256_mul_pd(p01, p23);
  const __m256d size = _mm256_andnot_pd(_mm256_set1_pd(-0.0), product);
  const __m256d normal =
      _mm256_and_pd(_mm256_cmp_pd(size, _mm256_set1_pd(0x1p-1022), _CMP_GE_OQ),
                    _mm256_cmp_pd(size, _mm256_set1_pd(0x1p1022), _CMP_LE_OQ));
  if (_mm256_movemask_pd(normal) != 0xF) return false;
  const __m256d q = _mm256_div_pd(_mm256_set1_pd(1.0), product);
  const __m256d r[4] = {_mm256_mul_pd(_mm256_mul_pd(d1, p23), q),
                        _mm256_mul_pd(_mm256_mul_pd(d0, p23), q),
                        _mm256_mul_pd(_mm256_mul_pd(d3, p01), q),
                        _mm256_mul_pd(_mm256_mul_pd(d2, p01), q)};
  __m256d xn = _mm256_add_pd(_mm256_mul_pd(m0, col), _mm256_set1_pd(rx));
  __m256d yn = _mm256_add_pd(_mm256_mul_pd(m3, col), _mm256_set1_pd(rY));
  __m256d x[4], y[4];
  for (int i = 0; i < 4; ++i) {
    x[i] = _mm256_mul_pd(xn, r[i]);
    y[i] = _mm256_mul_pd(yn, r[i]);
    xn = _mm256_add_pd(xn, m0);
    yn = _mm256_add_pd(yn, m3);
  }
  // Lane j of x[i] is pixel 4 j + i: a 4 x 4 transpose puts them in order.
  for (int axis = 0; axis < 2; ++axis) {
    const __m256d *v = axis == 0 ? x : y;
    double *out = axis == 0 ? xs : ys;
    const __m256d t0 = _mm256_unpacklo_pd(v[0], v[1]);
    const __m256d t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const __m256d t2 = _mm256_unpacklo_pd(v[2], v[3]);
    const __m256d t3 = _mm256_unpackhi_pd(v[2], v[3]);
    _mm256_storeu_pd(out, _mm256_permute2f128_pd(t0, t2, 0x20));
    _mm256_storeu_pd(out + 4, _mm256_permute2f128_pd(t1, t3, 0x20));
    _mm256_storeu_pd(out + 8, _mm256_permute2f128_pd(t0, t2, 0x31));
    _mm256_storeu_pd(out + 12, _mm256_permute2f128_pd(t1, t3, 0x31));
  }
  return true;
}

void ownPerspectiveRowAvx2(double *buffer, int n, const double m[9], int x0,
                           int y) {
  double *xs = buffer;
  double *ys = buffer + n;
  // The pixels before the first multiple of four, and any group the vector
  // path cannot take, go through the scalar row.
  int k = std::min(n, (4 - (x0 & 3)) & 3);
  ownPerspectivePositions(xs, ys, k, m, x0, y);
  const double ry = m[7] * y + m[8];
  const double rx = m[1] * y + m[2];
  const double rY = m[4] * y + m[5];
  for (; k + 16 <= n; k += 16) {
    if (!ownPerspectiveGroups(xs + k, ys + k, m, x0 + k, rx, ry, rY)) {
      ownPerspectivePositions(xs + k, ys + k, 16, m, x0 + k, y);
    }
  }
  ownPerspectivePositions(xs + k, ys + k, n - k, m, x0 + k, y);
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

// Two 16-bit values in each 32-bit lane: a in the low half, b in the high.
__m256i ownPairWords(__m256i a, __m256i b) {
  return _mm256_or_si256(_mm256_and_si256(a, _mm256_set1_epi32(0xFFFF)),
                         _mm256_slli_epi32(b, 16));
}

// ownCubicRow for the four samples of a word, the weights paired (w0, w2)
// and (w1, w3): exact sums of 16-bit products (Q14 weights and samples both
// fit 16 bits).
__m256i ownCubicRowOfWord(__m256i words, __m256i evenWeights,
                          __m256i oddWeights) {
  const __m256i mask = _mm256_set1_epi32(0x00FF00FF);
  const __m256i even = _mm256_and_si256(words, mask);
  const __m256i odd = _mm256_and_si256(_mm256_srli_epi32(words, 8), mask);
  return _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(even, evenWeights),
                       _mm256_madd_epi16(odd, oddWeights)),
      8);
}

// (524288 + wy0 h0 + wy1 h1 + wy2 h2 + wy3 h3) >> 20 kept to 0..255, with
// the weights paired (wy0, wy1) and (wy2, wy3). The block rows' sums h lie
// in -5150..21469 for the table's weights, so they fit 16 bits too.
__m256i ownCubicResult(const __m256i wyPairs[2], const __m256i h[4]) {
  __m256i v =
      _mm256_add_epi32(_mm256_madd_epi16(ownPairWords(h[0], h[1]), wyPairs[0]),
                       _mm256_madd_epi16(ownPairWords(h[2], h[3]), wyPairs[1]));
  v = _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(524288)), 20);
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()),
                          _mm256_set1_epi32(255));
}

// Cubic groups: the source holds whole 4 x 4 blocks, and has samples one
// apart or three channels of three.
struct VekCubicGroups {
  static constexpr VekWarpRow8u kScalar = ownCubicRow8uScalar;
  static bool takes(const VekWarpSource &s, int channels) {
    return s.maxX - s.minX >= 3 && s.maxY - s.minY >= 3 &&
           ownOffsetsFit(s, 1) &&
           (s.pixelStride == 1 ||
            (s.pixelStride == 3 && channels == 3 && s.channelStep == 1));
  }
  VekCubicGroups(const VekWarpSource &source, const VekGroupDst &dst)
      : s(source), d(dst), offsets(source) {}
  [[gnu::always_inline]] bool operator()(const double *xs, const double *ys,
                                         char *out) const {
    __m256i wx[4], wy[4];
    const __m256i cx = ownCubicGroup(xs, s.minX, s.maxX, wx);
    const __m256i cy = ownCubicGroup(ys, s.minY, s.maxY, wy);
    const __m256i block = offsets(cx, cy);
    const __m256i wyPairs[2] = {ownPairWords(wy[0], wy[1]),
                                ownPairWords(wy[2], wy[3])};
    if (s.pixelStride == 1) {
      const __m256i evenWeights = ownPairWords(wx[0], wx[2]);
      const __m256i oddWeights = ownPairWords(wx[1], wx[3]);
      ownStorePlanes(s, d, out, [&](const char *plane) {
        __m256i h[4];
        __m256i offset = block;
        for (int r = 0; r < 4;
             ++r, offset = _mm256_add_epi32(offset, offsets.rowStep)) {
          h[r] = ownCubicRowOfWord(ownGather(plane, offset), evenWeights,
                                   oddWeights);
        }
        return ownCubicResult(wyPairs, h);
      });
      return true;
    }
    // Three channels of three: the block row's 12 bytes in three words.
    __m256i h[3][4];
    __m256i offset = block;
    for (int r = 0; r < 4;
         ++r, offset = _mm256_add_epi32(offset, offsets.rowStep)) {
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
    const __m256i pixels = _mm256_or_si256(
        _mm256_or_si256(ownCubicResult(wyPairs, h[0]),
                        _mm256_slli_epi32(ownCubicResult(wyPairs, h[1]), 8)),
        _mm256_slli_epi32(ownCubicResult(wyPairs, h[2]), 16));
    ownStorePixels(pixels, out, d);
    return true;
  }
  const VekWarpSource &s;
  VekGroupDst d;
  VekOffsets offsets;
};

// A run of 8-bit samples through the groups of G, eight pixels at a time.
// A source that G cannot take, groups partly outside the clip or declined
// by G, and the run's tail go through G's scalar kernel; a group wholly
// outside the clip writes nothing.
template <typename G>
void ownRow8uAvx2(const VekWarpSource *source, const double *xs,
                  const double *ys, int n, char *dst, intptr_t dstStep,
                  intptr_t dstChannelStep, int channels, const double *clip) {
  if (!G::takes(*source, channels)) {
    G::kScalar(source, xs, ys, n, dst, dstStep, dstChannelStep, channels, clip);
    return;
  }
  const G group(*source, {dstStep, dstChannelStep, channels});
  const double kNoClip[4] = {};
  const VekClip box(clip != nullptr ? clip : kNoClip);
  int k = 0;
  for (; k + kGroup <= n; k += kGroup) {
    char *out = dst + k * dstStep;
    const int inside =
        clip != nullptr ? ownInsideMask(box, xs + k, ys + k) : 0xFF;
    if (inside == 0 || (inside == 0xFF && group(xs + k, ys + k, out))) {
      continue;
    }
    G::kScalar(source, xs + k, ys + k, kGroup, out, dstStep, dstChannelStep,
               channels, clip);
  }
  G::kScalar(source, xs + k, ys + k, n - k, dst + k * dstStep, dstStep,
             dstChannelStep, channels, clip);
}

}  // namespace

void ownFillWarpRowsAvx2(VekWarpRowTable *table) {
  table->nearest8u = ownRow8uAvx2<VekNearestGroups>;
  table->linear8u = ownRow8uAvx2<VekLinearGroups>;
  table->cubic8u = ownRow8uAvx2<VekCubicGroups>;
  table->perspective = ownPerspectiveRowAvx2;
}
