// AVX-512BW row kernel: 32 pixels a block. Compiled for AVX-512 by attribute
// only, so the rest of the program stays baseline x86-64; called only when
// the CPU has it.
#include "anim/video/YuvConvertKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 headers start results from _mm512_undefined_*, which it
// then reports as uninitialised once inlined here.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#define KW_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace kw::graphics::yuv_kernels {

namespace {

// One table term for 32 signed offsets, as 32-bit values in the order that
// the 16-bit unpacks give (packs_epi32(lo, hi) restores pixel order).
template <const Factor& kF>
KW_AVX512 inline void Term(__m512i k, __m512i& lo, __m512i& hi) {
    const __m512i m = _mm512_abs_epi16(k);
    __m512i frac = _mm512_mulhi_epu16(_mm512_slli_epi16(m, kF.preShift), _mm512_set1_epi16(kF.fraction));
    frac = _mm512_mask_sub_epi16(frac, _mm512_movepi16_mask(k), _mm512_setzero_si512(), frac);
    const __m512i factor = _mm512_set1_epi32(kF.whole | (1 << 16));
    lo = _mm512_madd_epi16(_mm512_unpacklo_epi16(k, frac), factor);
    hi = _mm512_madd_epi16(_mm512_unpackhi_epi16(k, frac), factor);
}

KW_AVX512 inline __m512i Channel(__m512i lo, __m512i hi) {
    return _mm512_packs_epi32(_mm512_srai_epi32(lo, 13), _mm512_srai_epi32(hi, 13));
}

// Sixteen chroma samples, each doubled, as 32 offsets from 128.
KW_AVX512 inline __m512i Chroma(const uint8_t* p) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m256i doubled = _mm256_set_m128i(_mm_unpackhi_epi8(c, c), _mm_unpacklo_epi8(c, c));
    return _mm512_sub_epi16(_mm512_cvtepu8_epi16(doubled), _mm512_set1_epi16(128));
}

}  // namespace

KW_AVX512 int RowAvx512(uint8_t* out, int width, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                        const uint8_t* a) {
    const __m512i interleave = _mm512_broadcast_i32x4(
        _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
    // 64-bit words of the low and high halves in pixel order.
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    const __mmask64 colourBytes = 0x7777777777777777ull;
    int x = 0;
    for (; x + 32 <= width; x += 32, out += 128) {
        const __m512i yk = _mm512_sub_epi16(
            _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x))), _mm512_set1_epi16(16));
        const __m512i uk = Chroma(u + x / 2), vk = Chroma(v + x / 2);
        __m512i yl, yh, rvl, rvh, gul, guh, gvl, gvh, bul, buh;
        Term<kLuma>(yk, yl, yh);
        Term<kRedV>(vk, rvl, rvh);
        Term<kGreenU>(uk, gul, guh);
        Term<kGreenV>(vk, gvl, gvh);
        Term<kBlueU>(uk, bul, buh);
        const __m512i b = Channel(_mm512_add_epi32(yl, bul), _mm512_add_epi32(yh, buh));
        const __m512i g = Channel(_mm512_sub_epi32(yl, _mm512_add_epi32(gul, gvl)),
                                  _mm512_sub_epi32(yh, _mm512_add_epi32(guh, gvh)));
        const __m512i r = Channel(_mm512_add_epi32(yl, rvl), _mm512_add_epi32(yh, rvh));
        __m512i alpha = _mm512_setzero_si512();
        if (a) {
            const __m256i d =
                _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)), _mm256_set1_epi8(16));
            const __m512i scaled = _mm512_mullo_epi16(_mm512_cvtepu8_epi16(d), _mm512_set1_epi16(255));
            alpha = _mm512_srli_epi16(_mm512_mulhi_epu16(scaled, _mm512_set1_epi16(int16_t(kAlphaMultiplier))),
                                      kAlphaShift);
        }
        // Per 128-bit lane: B0..7 G0..7 and R0..7 A0..7, then pixel pairs of bytes.
        const __m512i bg = _mm512_shuffle_epi8(_mm512_packus_epi16(b, g), interleave);
        const __m512i ra = _mm512_shuffle_epi8(_mm512_packus_epi16(r, alpha), interleave);
        const __m512i p0 = _mm512_unpacklo_epi16(bg, ra), p1 = _mm512_unpackhi_epi16(bg, ra);
        const __m512i o0 = _mm512_permutex2var_epi64(p0, first, p1), o1 = _mm512_permutex2var_epi64(p0, second, p1);
        if (a) {
            _mm512_storeu_si512(out, o0);
            _mm512_storeu_si512(out + 64, o1);
        } else {
            // The A bytes from the old pixels; whole stores beat masked ones.
            _mm512_storeu_si512(out, _mm512_mask_blend_epi8(colourBytes, _mm512_loadu_si512(out), o0));
            _mm512_storeu_si512(out + 64, _mm512_mask_blend_epi8(colourBytes, _mm512_loadu_si512(out + 64), o1));
        }
    }
    return x;
}

}  // namespace kw::graphics::yuv_kernels

#else

namespace kw::graphics::yuv_kernels {
int RowAvx512(uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*) { return 0; }
}  // namespace kw::graphics::yuv_kernels

#endif
