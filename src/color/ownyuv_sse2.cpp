// SSE2 row kernels of the YUV to RGB conversion. The 8-bit kernels run 32
// pixels at a time: SSE2 has no byte shuffle, so three-channel pixels are
// split into Y, U and V by five rounds of byte interleaving (each round
// takes the byte at place i of the 96 to place 2 i mod 95, five rounds to
// 32 i mod 95, which is 32 c + p for byte c of pixel p) and joined again by
// five rounds of the inverse. The 16-bit kernel does the same on 48 samples
// in four rounds. The colours are computed in 16- and 32-bit lanes as the
// AVX2 kernels do. The double-precision kernels are the scalar ones
// compiled here, so that 32-bit hosts compute them with SSE2 arithmetic
// rather than on the x87 unit.
#include <emmintrin.h>

#include <cstdint>

#include "color/ownyuvrows.h"

namespace {

__m128i loadBytes(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

void storeBytes(char *p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

// One round: the 96 bytes become the first 48 interleaved with the last 48.
void interleaveRound(__m128i c[6]) {
  const __m128i out[6] = {
      _mm_unpacklo_epi8(c[0], c[3]), _mm_unpackhi_epi8(c[0], c[3]),
      _mm_unpacklo_epi8(c[1], c[4]), _mm_unpackhi_epi8(c[1], c[4]),
      _mm_unpacklo_epi8(c[2], c[5]), _mm_unpackhi_epi8(c[2], c[5])};
  for (int j = 0; j < 6; ++j) c[j] = out[j];
}

// The inverse round: the even bytes, then the odd ones.
void deinterleaveRound(__m128i c[6]) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  __m128i out[6];
  for (int j = 0; j < 3; ++j) {
    out[j] = _mm_packus_epi16(_mm_and_si128(c[2 * j], low),
                              _mm_and_si128(c[2 * j + 1], low));
    out[3 + j] = _mm_packus_epi16(_mm_srli_epi16(c[2 * j], 8),
                                  _mm_srli_epi16(c[2 * j + 1], 8));
  }
  for (int j = 0; j < 6; ++j) c[j] = out[j];
}

// 32 three-channel pixels into chunks 0-1 of channel 0, 2-3 of channel 1
// and 4-5 of channel 2.
void splitPixels(const char *p, __m128i c[6]) {
  for (int j = 0; j < 6; ++j) c[j] = loadBytes(p + 16 * j);
  for (int round = 0; round < 5; ++round) interleaveRound(c);
}

void joinPixels(__m128i c[6], char *p) {
  for (int round = 0; round < 5; ++round) deinterleaveRound(c);
  for (int j = 0; j < 6; ++j) storeBytes(p + 16 * j, c[j]);
}

// Two 16-bit coefficients for _mm_madd_epi16 on (first, second) pairs.
__m128i pairOf(int first, int second) {
  return _mm_set1_epi32(static_cast<int32_t>(
      (static_cast<uint32_t>(static_cast<uint16_t>(second)) << 16) |
      static_cast<uint16_t>(first)));
}

// floor((a x v + b x u) / 2^shift) for 8 pixels of 16-bit v and u.
template <int kShift>
__m128i scaledSum(__m128i v, __m128i u, __m128i coefficients) {
  const __m128i lo = _mm_srai_epi32(
      _mm_madd_epi16(_mm_unpacklo_epi16(v, u), coefficients), kShift);
  const __m128i hi = _mm_srai_epi32(
      _mm_madd_epi16(_mm_unpackhi_epi16(v, u), coefficients), kShift);
  return _mm_packs_epi32(lo, hi);
}

// The general kernel adds v and 2 u for the whole multiples of the scale in
// R's and B's coefficients, which leave the shift exact.
struct General8u {
  static constexpr int kMiddle = 127;
  static void colours(__m128i y, __m128i u, __m128i v, __m128i out[3]) {
    out[0] =
        _mm_add_epi16(_mm_add_epi16(y, v),
                      scaledSum<kYuvShift>(v, u, pairOf(kYuvRvRest, kYuvRu)));
    out[1] =
        _mm_add_epi16(y, scaledSum<kYuvShift>(v, u, pairOf(kYuvGv, kYuvGu)));
    out[2] =
        _mm_add_epi16(_mm_add_epi16(y, _mm_add_epi16(u, u)),
                      scaledSum<kYuvShift>(v, u, pairOf(kYuvBv, kYuvBuRest)));
  }
};

// The planar fast path: v, -v and 2 u for the whole multiples of its scale;
// a single product's floor is its high half.
struct Planar8u {
  static constexpr int kMiddle = 128;
  static void colours(__m128i y, __m128i u, __m128i v, __m128i out[3]) {
    out[0] =
        _mm_add_epi16(_mm_add_epi16(y, v),
                      _mm_mulhi_epi16(v, _mm_set1_epi16(kYuvPlanarRvRest)));
    out[1] = _mm_add_epi16(_mm_sub_epi16(y, v),
                           scaledSum<kYuvPlanarShift>(
                               v, u, pairOf(kYuvPlanarGvRest, kYuvPlanarGu)));
    out[2] =
        _mm_add_epi16(_mm_add_epi16(y, _mm_add_epi16(u, u)),
                      _mm_mulhi_epi16(u, _mm_set1_epi16(kYuvPlanarBuRest)));
  }
};

// R, G and B bytes of 16 pixels, clamped by the packs' unsigned saturation.
template <class K>
void convert16(__m128i y, __m128i u, __m128i v, __m128i rgb[3]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i middle = _mm_set1_epi16(K::kMiddle);
  __m128i lo[3];
  __m128i hi[3];
  K::colours(_mm_unpacklo_epi8(y, zero),
             _mm_sub_epi16(_mm_unpacklo_epi8(u, zero), middle),
             _mm_sub_epi16(_mm_unpacklo_epi8(v, zero), middle), lo);
  K::colours(_mm_unpackhi_epi8(y, zero),
             _mm_sub_epi16(_mm_unpackhi_epi8(u, zero), middle),
             _mm_sub_epi16(_mm_unpackhi_epi8(v, zero), middle), hi);
  for (int c = 0; c < 3; ++c) rgb[c] = _mm_packus_epi16(lo[c], hi[c]);
}

// 32 pixels' colours, chunk h of each holding pixels 16 h .. 16 h + 15,
// stored as three-channel pixels in RGB or BGR order.
void storeColours(const __m128i rgb[2][3], char *d, bool rgbOrder) {
  const int first = rgbOrder ? 0 : 2;
  __m128i c[6] = {rgb[0][first], rgb[1][first],     rgb[0][1],
                  rgb[1][1],     rgb[0][2 - first], rgb[1][2 - first]};
  joinPixels(c, d);
}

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

template <class K>
[[gnu::flatten]] int pixelsIntoPixels(const VekYuvRow &row) {
  const bool rgbOrder = row.r < row.b;
  char *d = rgbOrder ? row.r : row.b;
  int x = 0;
  for (; x + 32 <= row.width; x += 32) {
    __m128i c[6];
    splitPixels(row.y + 3 * x, c);
    __m128i rgb[2][3];
    convert16<K>(c[0], c[2], c[4], rgb[0]);
    convert16<K>(c[1], c[3], c[5], rgb[1]);
    storeColours(rgb, d + 3 * x, rgbOrder);
  }
  return x;
}

template <class K>
[[gnu::flatten]] int planesIntoPixels(const VekYuvRow &row) {
  const bool rgbOrder = row.r < row.b;
  char *d = rgbOrder ? row.r : row.b;
  int x = 0;
  for (; x + 32 <= row.width; x += 32) {
    __m128i rgb[2][3];
    for (int h = 0; h < 2; ++h) {
      const int at = x + 16 * h;
      convert16<K>(loadBytes(row.y + at), loadBytes(row.u + at),
                   loadBytes(row.v + at), rgb[h]);
    }
    storeColours(rgb, d + 3 * x, rgbOrder);
  }
  return x;
}

template <class K>
[[gnu::flatten]] int planesIntoPlanes(const VekYuvRow &row) {
  int x = 0;
  for (; x + 16 <= row.width; x += 16) {
    __m128i rgb[3];
    convert16<K>(loadBytes(row.y + x), loadBytes(row.u + x),
                 loadBytes(row.v + x), rgb);
    storeBytes(row.r + x, rgb[0]);
    storeBytes(row.g + x, rgb[1]);
    storeBytes(row.b + x, rgb[2]);
  }
  return x;
}

// 16-bit samples, 16 pixels: the same rounds on 48 samples take sample i
// to 2 i mod 47, four of them 3 p + c to 16 c + p.
void interleaveRound16(__m128i c[6]) {
  const __m128i out[6] = {
      _mm_unpacklo_epi16(c[0], c[3]), _mm_unpackhi_epi16(c[0], c[3]),
      _mm_unpacklo_epi16(c[1], c[4]), _mm_unpackhi_epi16(c[1], c[4]),
      _mm_unpacklo_epi16(c[2], c[5]), _mm_unpackhi_epi16(c[2], c[5])};
  for (int j = 0; j < 6; ++j) c[j] = out[j];
}

// The even samples, then the odd ones, each sign-extended to 32 bits (the
// even ones by a multiply-add with 1 and 0) so that the signed pack gives
// them back unchanged.
void deinterleaveRound16(__m128i c[6]) {
  const __m128i even = pairOf(1, 0);
  __m128i out[6];
  for (int j = 0; j < 3; ++j) {
    const __m128i a = c[2 * j];
    const __m128i b = c[2 * j + 1];
    out[j] = _mm_packs_epi32(_mm_madd_epi16(a, even), _mm_madd_epi16(b, even));
    out[3 + j] = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
  }
  for (int j = 0; j < 6; ++j) c[j] = out[j];
}

// 32-bit lanes clamped to 0..65535 and packed to 16 bits: moved down by
// 32768, the signed saturation of the pack is the clamp.
__m128i packClamped16(__m128i lo, __m128i hi) {
  const __m128i middle = _mm_set1_epi32(32768);
  return _mm_xor_si128(
      _mm_packs_epi32(_mm_sub_epi32(lo, middle), _mm_sub_epi32(hi, middle)),
      _mm_set1_epi16(-32768));
}

// The 16-bit kernel on 8 pixels, as the AVX2 kernel computes it: one
// multiply-add on (v', u') pairs per sum of products, v' and 2 u' for the
// whole multiples of the scale, constants for u = u' + 1 and v = v' + 1.
void colours16u(__m128i ys, __m128i us, __m128i vs, __m128i rgb[3]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sign = _mm_set1_epi16(-32768);
  const __m128i u = _mm_xor_si128(us, sign);
  const __m128i v = _mm_xor_si128(vs, sign);
  __m128i half[2][3];
  for (int h = 0; h < 2; ++h) {
    const __m128i pairs =
        h == 0 ? _mm_unpacklo_epi16(v, u) : _mm_unpackhi_epi16(v, u);
    const __m128i y =
        h == 0 ? _mm_unpacklo_epi16(ys, zero) : _mm_unpackhi_epi16(ys, zero);
    auto term = [&](int a, int b, int constant) {
      return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, pairOf(a, b)),
                                          _mm_set1_epi32(constant)),
                            kYuvShift);
    };
    const __m128i v32 = _mm_madd_epi16(pairs, pairOf(1, 0));
    const __m128i u2 = _mm_madd_epi16(pairs, pairOf(0, 2));
    half[h][0] = _mm_add_epi32(
        _mm_add_epi32(y, v32),
        term(kYuvRvRest, kYuvRu, kYuvRvRest + kYuvRu + kYuvScale));
    half[h][1] = _mm_add_epi32(y, term(kYuvGv, kYuvGu, kYuvGv + kYuvGu));
    half[h][2] = _mm_add_epi32(
        _mm_add_epi32(y, u2),
        term(kYuvBv, kYuvBuRest, kYuvBv + kYuvBuRest + 2 * kYuvScale));
  }
  for (int c = 0; c < 3; ++c) rgb[c] = packClamped16(half[0][c], half[1][c]);
}

[[gnu::flatten]] void rows16u(const VekYuvRow &row) {
  int x = 0;
  if (row.srcStep == 3 && row.dstStep == 3) {
    const bool rgbOrder = row.r < row.b;
    char *d = rgbOrder ? row.r : row.b;
    for (; x + 16 <= row.width; x += 16) {
      __m128i c[6];
      for (int j = 0; j < 6; ++j) c[j] = loadBytes(row.y + 6 * x + 16 * j);
      for (int round = 0; round < 4; ++round) interleaveRound16(c);
      __m128i rgb[2][3];
      colours16u(c[0], c[2], c[4], rgb[0]);
      colours16u(c[1], c[3], c[5], rgb[1]);
      const int first = rgbOrder ? 0 : 2;
      __m128i out[6] = {rgb[0][first], rgb[1][first],     rgb[0][1],
                        rgb[1][1],     rgb[0][2 - first], rgb[1][2 - first]};
      for (int round = 0; round < 4; ++round) deinterleaveRound16(out);
      for (int j = 0; j < 6; ++j) storeBytes(d + 6 * x + 16 * j, out[j]);
    }
  } else if (row.srcStep == 1 && row.dstStep == 1) {
    for (; x + 8 <= row.width; x += 8) {
      __m128i rgb[3];
      colours16u(loadBytes(row.y + 2 * x), loadBytes(row.u + 2 * x),
                 loadBytes(row.v + 2 * x), rgb);
      storeBytes(row.r + 2 * x, rgb[0]);
      storeBytes(row.g + 2 * x, rgb[1]);
      storeBytes(row.b + 2 * x, rgb[2]);
    }
  }
  finishRow<OwnYuv16u>(row, x);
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

void ownFillYuvRowsSse2(VekYuvRowTable *table) {
  table->rows[VEK_YUV_8U][VEK_YUV_STRIDED] = rows8u<General8u, OwnYuv8u>;
  table->rows[VEK_YUV_16U][VEK_YUV_STRIDED] = rows16u;
  table->rows[VEK_YUV_32S][VEK_YUV_STRIDED] = ownYuvRows<OwnYuvDouble<int32_t>>;
  table->rows[VEK_YUV_32F][VEK_YUV_STRIDED] = ownYuvRows<OwnYuvDouble<float>>;
  table->rows[VEK_YUV_8U][VEK_YUV_PLANES_TO_PIXELS] =
      rows8u<Planar8u, OwnYuvPlanar8u>;
}
