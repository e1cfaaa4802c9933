// AVX2 row kernels of the YUV to RGB conversion. The 8-bit kernels run 32
// pixels at a time and the 16-bit kernel 16: three-byte pixels are split
// into Y, U and V and joined again with in-lane byte shuffles (each 128-bit
// lane holds 48 bytes' pixels), three-sample 16-bit pixels with blends and
// one turn per channel; the colours are computed in 16- or 32-bit lanes
// with products wide enough to be exact. The float kernel runs 8 pixels in
// double precision, step by step as the scalar kernel (64-bit hosts only,
// whose scalar level computes doubles in SSE2 registers too, so the results
// agree to the bit). Other layouts, and 32-bit integers, take the shared
// kernels compiled for 256-bit registers.
#include <immintrin.h>

#include <cstdint>

#include "color/ownyuvrows.h"

namespace {

// Shuffle control that gathers, for pixel i of a lane, byte 3 i + channel
// of the lane's 48 bytes from their 16-byte chunk `chunk` (zero where the
// byte lies in another chunk).
__m256i splitMask(int channel, int chunk) {
  alignas(16) int8_t m[16];
  for (int q = 0; q < 16; ++q) {
    const int byte = 3 * q + channel;
    m[q] = static_cast<int8_t>(byte / 16 == chunk ? byte % 16 : -128);
  }
  return _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i *>(m)));
}

// The reverse: byte q of output chunk `chunk` is channel (16 chunk + q) % 3
// of pixel (16 chunk + q) / 3; this mask takes the bytes of one channel.
__m256i joinMask(int channel, int chunk) {
  alignas(16) int8_t m[16];
  for (int q = 0; q < 16; ++q) {
    const int byte = 16 * chunk + q;
    m[q] = static_cast<int8_t>(byte % 3 == channel ? byte / 3 : -128);
  }
  return _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i *>(m)));
}

struct Masks {
  __m256i split[3][3];  // [channel][chunk]
  __m256i join[3][3];
};

Masks makeMasks() {
  Masks k;
  for (int c = 0; c < 3; ++c) {
    for (int j = 0; j < 3; ++j) {
      k.split[c][j] = splitMask(c, j);
      k.join[c][j] = joinMask(c, j);
    }
  }
  return k;
}

// The masks of three-byte pixels.
const Masks &byteMasks() {
  static const Masks k = makeMasks();
  return k;
}

// 96 bytes of three-channel pixels: the first 48 bytes in the low lanes,
// the next 48 in the high lanes.
void loadPixels(const char *p, __m256i chunk[3]) {
  for (int j = 0; j < 3; ++j) {
    const __m128i lo =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * j));
    const __m128i hi =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48 + 16 * j));
    chunk[j] = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
  }
}

void storePixels(char *p, const __m256i chunk[3]) {
  for (int j = 0; j < 3; ++j) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 16 * j),
                     _mm256_castsi256_si128(chunk[j]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 48 + 16 * j),
                     _mm256_extracti128_si256(chunk[j], 1));
  }
}

__m256i splitChannel(const Masks &k, const __m256i chunk[3], int c) {
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_shuffle_epi8(chunk[0], k.split[c][0]),
                      _mm256_shuffle_epi8(chunk[1], k.split[c][1])),
      _mm256_shuffle_epi8(chunk[2], k.split[c][2]));
}

// Channels in memory order (the first colour stored first).
void joinChannels(const Masks &k, const __m256i channel[3], __m256i chunk[3]) {
  for (int j = 0; j < 3; ++j) {
    chunk[j] = _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(channel[0], k.join[0][j]),
                        _mm256_shuffle_epi8(channel[1], k.join[1][j])),
        _mm256_shuffle_epi8(channel[2], k.join[2][j]));
  }
}

__m256i loadBytes(const char *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

void storeBytes(char *p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

// Two 16-bit coefficients for _mm256_madd_epi16 on (first, second) pairs.
__m256i pairOf(int first, int second) {
  return _mm256_set1_epi32(static_cast<int32_t>(
      (static_cast<uint32_t>(static_cast<uint16_t>(second)) << 16) |
      static_cast<uint16_t>(first)));
}

// floor((a x v + b x u) / 2^shift) for 16 pixels of 16-bit v and u, a and b
// 16-bit coefficients, as 16-bit lanes.
template <int kShift>
__m256i scaledSum(__m256i v, __m256i u, __m256i coefficients) {
  const __m256i lo = _mm256_srai_epi32(
      _mm256_madd_epi16(_mm256_unpacklo_epi16(v, u), coefficients), kShift);
  const __m256i hi = _mm256_srai_epi32(
      _mm256_madd_epi16(_mm256_unpackhi_epi16(v, u), coefficients), kShift);
  return _mm256_packs_epi32(lo, hi);
}

// The colours of 16 pixels per lane half (y, u, v widened to 16 bits, u and
// v already offset), before clamping. The general kernel adds v and 2 u for
// the whole multiples of the scale in R's and B's coefficients.
struct General8u {
  static constexpr int kMiddle = 127;
  static void colours(__m256i y, __m256i u, __m256i v, __m256i out[3]) {
    out[0] = _mm256_add_epi16(
        _mm256_add_epi16(y, v),
        scaledSum<kYuvShift>(v, u, pairOf(kYuvRvRest, kYuvRu)));
    out[1] =
        _mm256_add_epi16(y, scaledSum<kYuvShift>(v, u, pairOf(kYuvGv, kYuvGu)));
    out[2] = _mm256_add_epi16(
        _mm256_add_epi16(y, _mm256_add_epi16(u, u)),
        scaledSum<kYuvShift>(v, u, pairOf(kYuvBv, kYuvBuRest)));
  }
};

// The planar fast path: v, -v and 2 u for the whole multiples of its scale;
// a single product's floor is its high half.
struct Planar8u {
  static constexpr int kMiddle = 128;
  static void colours(__m256i y, __m256i u, __m256i v, __m256i out[3]) {
    out[0] = _mm256_add_epi16(
        _mm256_add_epi16(y, v),
        _mm256_mulhi_epi16(v, _mm256_set1_epi16(kYuvPlanarRvRest)));
    out[1] =
        _mm256_add_epi16(_mm256_sub_epi16(y, v),
                         scaledSum<kYuvPlanarShift>(
                             v, u, pairOf(kYuvPlanarGvRest, kYuvPlanarGu)));
    out[2] = _mm256_add_epi16(
        _mm256_add_epi16(y, _mm256_add_epi16(u, u)),
        _mm256_mulhi_epi16(u, _mm256_set1_epi16(kYuvPlanarBuRest)));
  }
};

// R, G and B bytes of 32 pixels from their Y, U and V bytes, clamped to
// 0..255 by the unsigned saturation of the packs.
template <class K>
void convert32(__m256i y, __m256i u, __m256i v, __m256i rgb[3]) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i middle = _mm256_set1_epi16(K::kMiddle);
  __m256i lo[3];
  __m256i hi[3];
  K::colours(_mm256_unpacklo_epi8(y, zero),
             _mm256_sub_epi16(_mm256_unpacklo_epi8(u, zero), middle),
             _mm256_sub_epi16(_mm256_unpacklo_epi8(v, zero), middle), lo);
  K::colours(_mm256_unpackhi_epi8(y, zero),
             _mm256_sub_epi16(_mm256_unpackhi_epi8(u, zero), middle),
             _mm256_sub_epi16(_mm256_unpackhi_epi8(v, zero), middle), hi);
  for (int c = 0; c < 3; ++c) rgb[c] = _mm256_packus_epi16(lo[c], hi[c]);
}

// Stores R, G, B as three-channel pixels, in RGB or BGR order.
void storeColours(const Masks &k, char *d, const __m256i rgb[3],
                  bool rgbOrder) {
  const __m256i ordered[3] = {rgbOrder ? rgb[0] : rgb[2], rgb[1],
                              rgbOrder ? rgb[2] : rgb[0]};
  __m256i chunk[3];
  joinChannels(k, ordered, chunk);
  storePixels(d, chunk);
}

// The pixels the vector loop leaves go through the shared kernel.
template <class Scalar>
void finishRow(VekYuvRow row, int done) {
  const intptr_t bytes = sizeof(typename Scalar::Sample);
  row.y += done * row.srcStep * bytes;
  row.u += done * row.srcStep * bytes;
  row.v += done * row.srcStep * bytes;
  row.r += done * row.dstStep * bytes;
  row.g += done * row.dstStep * bytes;
  row.b += done * row.dstStep * bytes;
  row.width -= done;
  ownYuvRows<Scalar>(row);
}

// Three-channel pixels into three-channel pixels.
template <class K>
[[gnu::flatten]] int pixelsIntoPixels(const VekYuvRow &row) {
  const Masks &k = byteMasks();
  const bool rgbOrder = row.r < row.b;
  char *d = rgbOrder ? row.r : row.b;
  int x = 0;
  for (; x + 32 <= row.width; x += 32) {
    __m256i chunk[3];
    loadPixels(row.y + 3 * x, chunk);
    __m256i rgb[3];
    convert32<K>(splitChannel(k, chunk, 0), splitChannel(k, chunk, 1),
                 splitChannel(k, chunk, 2), rgb);
    storeColours(k, d + 3 * x, rgb, rgbOrder);
  }
  return x;
}

// Planes into three-channel pixels.
template <class K>
[[gnu::flatten]] int planesIntoPixels(const VekYuvRow &row) {
  const Masks &k = byteMasks();
  const bool rgbOrder = row.r < row.b;
  char *d = rgbOrder ? row.r : row.b;
  int x = 0;
  for (; x + 32 <= row.width; x += 32) {
    __m256i rgb[3];
    convert32<K>(loadBytes(row.y + x), loadBytes(row.u + x),
                 loadBytes(row.v + x), rgb);
    // A plane's 32 samples lie 0..15 in the low lanes and 16..31 in the
    // high ones, as storePixels takes them.
    storeColours(k, d + 3 * x, rgb, rgbOrder);
  }
  return x;
}

// Planes into planes.
template <class K>
[[gnu::flatten]] int planesIntoPlanes(const VekYuvRow &row) {
  int x = 0;
  for (; x + 32 <= row.width; x += 32) {
    __m256i rgb[3];
    convert32<K>(loadBytes(row.y + x), loadBytes(row.u + x),
                 loadBytes(row.v + x), rgb);
    storeBytes(row.r + x, rgb[0]);
    storeBytes(row.g + x, rgb[1]);
    storeBytes(row.b + x, rgb[2]);
  }
  return x;
}

// Eight three-sample pixels in three registers of eight lanes (eight 16-bit
// lanes per 128-bit half, or eight floats): sample s at lane s % 8 of
// register s / 8. Lanes {0, 3, 6} of the first register, {1, 4, 7} of the
// second and {2, 5} of the third hold each Y sample once, in the pixel order
// 0, 3, 6, 1, 4, 7, 2, 5; U and V take the same places one and two
// registers on, in that order turned by one and two lanes. The colours are
// computed lane by lane in the order of Y, so Y is two blends away, U and V
// two blends and a turn, and back the same way.
constexpr int kPlaces0 = 0x49;  // positions 0, 3, 6
constexpr int kPlaces1 = 0x92;  // positions 1, 4, 7
constexpr int kPlaces2 = 0x24;  // positions 2, 5

// Channel c of the pixels in Y's order: places 0, 1, 2 of registers c,
// c + 1 and c + 2, turned left by c lanes.
template <class Lanes, int kChannel>
typename Lanes::Vector splitInYOrder(const typename Lanes::Vector in[3]) {
  constexpr int kPlaces[3] = {kPlaces0, kPlaces1, kPlaces2};
  const auto blended = Lanes::template blend<kPlaces[kChannel]>(
      Lanes::template blend<kPlaces[(kChannel + 1) % 3]>(in[2], in[1]), in[0]);
  return Lanes::template turnLeft<kChannel>(blended);
}

// Channels in memory order, each in Y's order, into three registers.
template <class Lanes>
void joinFromYOrder(const typename Lanes::Vector channel[3],
                    typename Lanes::Vector out[3]) {
  const auto x = channel[0];
  const auto y = Lanes::template turnLeft<7>(channel[1]);
  const auto z = Lanes::template turnLeft<6>(channel[2]);
  out[0] =
      Lanes::template blend<kPlaces0>(Lanes::template blend<kPlaces1>(z, y), x);
  out[1] =
      Lanes::template blend<kPlaces1>(Lanes::template blend<kPlaces2>(z, y), x);
  out[2] =
      Lanes::template blend<kPlaces2>(Lanes::template blend<kPlaces0>(z, y), x);
}

// Lanes of floats: blend<m>(a, b) takes b's lanes where m has a bit.
struct FloatLanes {
  using Vector = __m256;
  template <int kMask>
  static __m256 blend(__m256 a, __m256 b) {
    return _mm256_blend_ps(a, b, kMask);
  }
  template <int kBy>
  static __m256 turnLeft(__m256 x) {
    if constexpr (kBy == 0) {
      return x;
    } else {
      return _mm256_permutevar8x32_ps(
          x, _mm256_setr_epi32(kBy % 8, (kBy + 1) % 8, (kBy + 2) % 8,
                               (kBy + 3) % 8, (kBy + 4) % 8, (kBy + 5) % 8,
                               (kBy + 6) % 8, (kBy + 7) % 8));
    }
  }
};

// 16-bit lanes, eight in each 128-bit half.
struct WordLanes {
  using Vector = __m256i;
  template <int kMask>
  static __m256i blend(__m256i a, __m256i b) {
    return _mm256_blend_epi16(a, b, kMask);
  }
  template <int kBy>
  static __m256i turnLeft(__m256i x) {
    if constexpr (kBy == 0) {
      return x;
    } else {
      return _mm256_alignr_epi8(x, x, 2 * kBy);
    }
  }
};

// The 16-bit kernel on 16 pixels of Y, U and V samples: u' = U - 32768 and
// v' = V - 32768 fit 16 bits, so one multiply-add on (v', u') pairs forms
// each sum of products, and u = u' + 1, v = v' + 1 move it by a constant.
// The whole multiples of the scale in R's and B's coefficients add v' and
// 2 u' (two more multiply-adds) and move the shifted sum by 1 and 2. Every
// sum stays within 32768 x 31923 + 2^16 of zero, far inside 31 bits; the
// packs clamp to 0..65535.
void colours16u(__m256i ys, __m256i us, __m256i vs, __m256i rgb[3]) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i sign = _mm256_set1_epi16(-32768);
  const __m256i u = _mm256_xor_si256(us, sign);
  const __m256i v = _mm256_xor_si256(vs, sign);
  __m256i half[2][3];
  for (int h = 0; h < 2; ++h) {
    const __m256i pairs =
        h == 0 ? _mm256_unpacklo_epi16(v, u) : _mm256_unpackhi_epi16(v, u);
    const __m256i y = h == 0 ? _mm256_unpacklo_epi16(ys, zero)
                             : _mm256_unpackhi_epi16(ys, zero);
    auto term = [&](int a, int b, int constant) {
      return _mm256_srai_epi32(
          _mm256_add_epi32(_mm256_madd_epi16(pairs, pairOf(a, b)),
                           _mm256_set1_epi32(constant)),
          kYuvShift);
    };
    const __m256i v32 = _mm256_madd_epi16(pairs, pairOf(1, 0));
    const __m256i u2 = _mm256_madd_epi16(pairs, pairOf(0, 2));
    half[h][0] = _mm256_add_epi32(
        _mm256_add_epi32(y, v32),
        term(kYuvRvRest, kYuvRu, kYuvRvRest + kYuvRu + kYuvScale));
    half[h][1] = _mm256_add_epi32(y, term(kYuvGv, kYuvGu, kYuvGv + kYuvGu));
    half[h][2] = _mm256_add_epi32(
        _mm256_add_epi32(y, u2),
        term(kYuvBv, kYuvBuRest, kYuvBv + kYuvBuRest + 2 * kYuvScale));
  }
  for (int c = 0; c < 3; ++c) {
    rgb[c] = _mm256_packus_epi32(half[0][c], half[1][c]);
  }
}

[[gnu::flatten]] void rows16u(const VekYuvRow &row) {
  int x = 0;
  if (row.srcStep == 3 && row.dstStep == 3) {
    const bool rgbOrder = row.r < row.b;
    char *d = rgbOrder ? row.r : row.b;
    for (; x + 16 <= row.width; x += 16) {
      __m256i chunk[3];
      loadPixels(row.y + 6 * x, chunk);
      __m256i rgb[3];
      colours16u(splitInYOrder<WordLanes, 0>(chunk),
                 splitInYOrder<WordLanes, 1>(chunk),
                 splitInYOrder<WordLanes, 2>(chunk), rgb);
      const __m256i ordered[3] = {rgbOrder ? rgb[0] : rgb[2], rgb[1],
                                  rgbOrder ? rgb[2] : rgb[0]};
      joinFromYOrder<WordLanes>(ordered, chunk);
      storePixels(d + 6 * x, chunk);
    }
  } else if (row.srcStep == 1 && row.dstStep == 1) {
    for (; x + 16 <= row.width; x += 16) {
      __m256i rgb[3];
      colours16u(loadBytes(row.y + 2 * x), loadBytes(row.u + 2 * x),
                 loadBytes(row.v + 2 * x), rgb);
      storeBytes(row.r + 2 * x, rgb[0]);
      storeBytes(row.g + 2 * x, rgb[1]);
      storeBytes(row.b + 2 * x, rgb[2]);
    }
  }
  finishRow<OwnYuv16u>(row, x);
}

void splitFloats(const float *p, __m256 yuv[3]) {
  const __m256 in[3] = {_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8),
                        _mm256_loadu_ps(p + 16)};
  yuv[0] = splitInYOrder<FloatLanes, 0>(in);
  yuv[1] = splitInYOrder<FloatLanes, 1>(in);
  yuv[2] = splitInYOrder<FloatLanes, 2>(in);
}

void joinFloats(const __m256 channel[3], float *p) {
  __m256 out[3];
  joinFromYOrder<FloatLanes>(channel, out);
  for (int j = 0; j < 3; ++j) _mm256_storeu_ps(p + 8 * j, out[j]);
}

// The double-precision kernel on 4 pixels, each step as the scalar kernel
// takes it.
void colours4(__m256d y, __m256d u, __m256d v, __m128 out[3]) {
  out[0] = _mm256_cvtpd_ps(
      _mm256_add_pd(y, _mm256_mul_pd(_mm256_set1_pd(kYuvRealRv), v)));
  out[1] = _mm256_cvtpd_ps(_mm256_sub_pd(
      _mm256_sub_pd(y, _mm256_mul_pd(_mm256_set1_pd(kYuvRealGu), u)),
      _mm256_mul_pd(_mm256_set1_pd(kYuvRealGv), v)));
  out[2] = _mm256_cvtpd_ps(
      _mm256_add_pd(y, _mm256_mul_pd(_mm256_set1_pd(kYuvRealBu), u)));
}

void colours32f(const __m256 yuv[3], __m256 rgb[3]) {
  __m128 half[2][3];
  for (int h = 0; h < 2; ++h) {
    __m256d wide[3];
    for (int c = 0; c < 3; ++c) {
      wide[c] = _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(yuv[c])
                                       : _mm256_extractf128_ps(yuv[c], 1));
    }
    colours4(wide[0], wide[1], wide[2], half[h]);
  }
  for (int c = 0; c < 3; ++c) {
    rgb[c] =
        _mm256_insertf128_ps(_mm256_castps128_ps256(half[0][c]), half[1][c], 1);
  }
}

[[gnu::flatten]] void rows32f(const VekYuvRow &row) {
  int x = 0;
  if (row.srcStep == 3 && row.dstStep == 3) {
    const bool rgbOrder = row.r < row.b;
    float *d = reinterpret_cast<float *>(rgbOrder ? row.r : row.b);
    const float *s = reinterpret_cast<const float *>(row.y);
    for (; x + 8 <= row.width; x += 8) {
      __m256 yuv[3];
      splitFloats(s + 3 * x, yuv);
      __m256 rgb[3];
      colours32f(yuv, rgb);
      const __m256 ordered[3] = {rgbOrder ? rgb[0] : rgb[2], rgb[1],
                                 rgbOrder ? rgb[2] : rgb[0]};
      joinFloats(ordered, d + 3 * x);
    }
  } else if (row.srcStep == 1 && row.dstStep == 1) {
    auto at = [](const char *p, int x) {
      return reinterpret_cast<const float *>(p) + x;
    };
    for (; x + 8 <= row.width; x += 8) {
      const __m256 yuv[3] = {_mm256_loadu_ps(at(row.y, x)),
                             _mm256_loadu_ps(at(row.u, x)),
                             _mm256_loadu_ps(at(row.v, x))};
      __m256 rgb[3];
      colours32f(yuv, rgb);
      _mm256_storeu_ps(reinterpret_cast<float *>(row.r) + x, rgb[0]);
      _mm256_storeu_ps(reinterpret_cast<float *>(row.g) + x, rgb[1]);
      _mm256_storeu_ps(reinterpret_cast<float *>(row.b) + x, rgb[2]);
    }
  }
  finishRow<OwnYuvDouble<float>>(row, x);
}

template <class K, class Scalar>
void rows8u(const VekYuvRow &row) {
  int done = 0;
  if (row.srcStep == 3 && row.dstStep == 3) {
    done = pixelsIntoPixels<K>(row);
  } else if (row.srcStep == 1 && row.dstStep == 3) {
    done = planesIntoPixels<K>(row);
  } else if (row.srcStep == 1 && row.dstStep == 1) {
    done = planesIntoPlanes<K>(row);
  }
  finishRow<Scalar>(row, done);
}

}  // namespace

void ownFillYuvRowsAvx2(VekYuvRowTable *table) {
  table->rows[VEK_YUV_8U][VEK_YUV_STRIDED] = rows8u<General8u, OwnYuv8u>;
  table->rows[VEK_YUV_16U][VEK_YUV_STRIDED] = rows16u;
  table->rows[VEK_YUV_32S][VEK_YUV_STRIDED] = ownYuvRows<OwnYuvDouble<int32_t>>;
  table->rows[VEK_YUV_32F][VEK_YUV_STRIDED] = rows32f;
  table->rows[VEK_YUV_8U][VEK_YUV_PLANES_TO_PIXELS] =
      rows8u<Planar8u, OwnYuvPlanar8u>;
}
