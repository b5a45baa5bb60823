// AVX2 row kernels, one row or two that share chroma: 32 pixels a block (then one of 16). Compiled for AVX2 by attribute only, so
// the rest of the program stays baseline x86-64; called only when the CPU has it.
#include "anim/video/YuvConvertKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define KW_AVX2 __attribute__((target("avx2")))

namespace kw::graphics::yuv_kernels {

namespace {

// One table term for 16 signed offsets, as 32-bit values in the order that
// the 16-bit unpacks give (packs_epi32(lo, hi) restores pixel order).
template <const Factor& kF>
KW_AVX2 inline void Term(__m256i k, __m256i& lo, __m256i& hi) {
    const __m256i m = _mm256_abs_epi16(k);
    const __m256i frac =
        _mm256_sign_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(m, kF.preShift), _mm256_set1_epi16(kF.fraction)), k);
    const __m256i factor = _mm256_set1_epi32(kF.whole | (1 << 16));
    lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(k, frac), factor);
    hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(k, frac), factor);
}

KW_AVX2 inline __m256i Channel(__m256i lo, __m256i hi) {
    return _mm256_packs_epi32(_mm256_srai_epi32(lo, 13), _mm256_srai_epi32(hi, 13));
}

// Eight chroma samples, each doubled, as 16 offsets from 128.
KW_AVX2 inline __m256i Chroma(const uint8_t* p) {
    __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    c = _mm_unpacklo_epi8(c, c);
    return _mm256_sub_epi16(_mm256_cvtepu8_epi16(c), _mm256_set1_epi16(128));
}

// Sixteen chroma samples as offsets from 128, their quads ordered 0, 2, 1, 3:
// the unpacked terms then hold samples 0..7 (lo) and 8..15 (hi) in order.
KW_AVX2 inline __m256i Chroma16(const uint8_t* p) {
    const __m256i c = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                       _mm256_set1_epi16(128));
    return _mm256_permute4x64_epi64(c, _MM_SHUFFLE(3, 1, 2, 0));
}

// The luma term of 16 pixels from y.
KW_AVX2 inline void Luma(const uint8_t* y, __m256i& lo, __m256i& hi) {
    const __m256i yk = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y))),
                                        _mm256_set1_epi16(16));
    Term<kLuma>(yk, lo, hi);
}

// Sixteen pixels from the luma terms and the chroma terms lined up with
// them (blue, green as the sum of both terms, red).
KW_AVX2 inline void Store16(uint8_t* out, const uint8_t* a, __m256i yl, __m256i yh, __m256i bl, __m256i bh,
                            __m256i gl, __m256i gh, __m256i rl, __m256i rh) {
    const __m256i interleave =
        _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5,
                         13, 6, 14, 7, 15);
    const __m256i b = Channel(_mm256_add_epi32(yl, bl), _mm256_add_epi32(yh, bh));
    const __m256i g = Channel(_mm256_sub_epi32(yl, gl), _mm256_sub_epi32(yh, gh));
    const __m256i r = Channel(_mm256_add_epi32(yl, rl), _mm256_add_epi32(yh, rh));
    __m256i alpha = _mm256_setzero_si256();
    if (a) {
        const __m128i d = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)), _mm_set1_epi8(16));
        const __m256i scaled = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(d), _mm256_set1_epi16(255));
        alpha = _mm256_srli_epi16(_mm256_mulhi_epu16(scaled, _mm256_set1_epi16(int16_t(kAlphaMultiplier))),
                                  kAlphaShift);
    }
    // Per 128-bit lane: B0..7 G0..7 and R0..7 A0..7, then pixel pairs of bytes.
    const __m256i bg = _mm256_shuffle_epi8(_mm256_packus_epi16(b, g), interleave);
    const __m256i ra = _mm256_shuffle_epi8(_mm256_packus_epi16(r, alpha), interleave);
    const __m256i p0 = _mm256_unpacklo_epi16(bg, ra), p1 = _mm256_unpackhi_epi16(bg, ra);
    __m256i o0 = _mm256_permute2x128_si256(p0, p1, 0x20), o1 = _mm256_permute2x128_si256(p0, p1, 0x31);
    auto* dst = reinterpret_cast<__m256i*>(out);
    if (!a) {
        // The alpha bytes stay as they are.
        const __m256i alphaBytes = _mm256_set1_epi32(int(0xFF000000u));
        o0 = _mm256_blendv_epi8(o0, _mm256_loadu_si256(dst), alphaBytes);
        o1 = _mm256_blendv_epi8(o1, _mm256_loadu_si256(dst + 1), alphaBytes);
    }
    _mm256_storeu_si256(dst, o0);
    _mm256_storeu_si256(dst + 1, o1);
}

// The chroma terms of one block, each doubled for its two pixels and lined
// up with the luma terms of 16 pixels: [0], [1] for pixels 0..15, [2], [3]
// for pixels 16..31 (the 16-pixel block uses [0], [1] only).
struct ChromaTerms {
    __m256i b[4], g[4], r[4];
};

KW_AVX2 inline void Chroma32Terms(const uint8_t* u, const uint8_t* v, ChromaTerms& c) {
    const __m256i uk = Chroma16(u), vk = Chroma16(v);
    __m256i rv0, rv1, gu0, gu1, gv0, gv1, bu0, bu1;
    Term<kRedV>(vk, rv0, rv1);
    Term<kGreenU>(uk, gu0, gu1);
    Term<kGreenV>(vk, gv0, gv1);
    Term<kBlueU>(uk, bu0, bu1);
    const __m256i g0 = _mm256_add_epi32(gu0, gv0), g1 = _mm256_add_epi32(gu1, gv1);
    c.b[0] = _mm256_unpacklo_epi32(bu0, bu0);
    c.b[1] = _mm256_unpackhi_epi32(bu0, bu0);
    c.b[2] = _mm256_unpacklo_epi32(bu1, bu1);
    c.b[3] = _mm256_unpackhi_epi32(bu1, bu1);
    c.g[0] = _mm256_unpacklo_epi32(g0, g0);
    c.g[1] = _mm256_unpackhi_epi32(g0, g0);
    c.g[2] = _mm256_unpacklo_epi32(g1, g1);
    c.g[3] = _mm256_unpackhi_epi32(g1, g1);
    c.r[0] = _mm256_unpacklo_epi32(rv0, rv0);
    c.r[1] = _mm256_unpackhi_epi32(rv0, rv0);
    c.r[2] = _mm256_unpacklo_epi32(rv1, rv1);
    c.r[3] = _mm256_unpackhi_epi32(rv1, rv1);
}

KW_AVX2 inline void Chroma16Terms(const uint8_t* u, const uint8_t* v, ChromaTerms& c) {
    const __m256i uk = Chroma(u), vk = Chroma(v);
    __m256i gul, guh, gvl, gvh;
    Term<kRedV>(vk, c.r[0], c.r[1]);
    Term<kGreenU>(uk, gul, guh);
    Term<kGreenV>(vk, gvl, gvh);
    Term<kBlueU>(uk, c.b[0], c.b[1]);
    c.g[0] = _mm256_add_epi32(gul, gvl);
    c.g[1] = _mm256_add_epi32(guh, gvh);
}

// Sixteen pixels of a row from its luma (and alpha) and the terms [i], [i + 1].
KW_AVX2 inline void Pixels16(uint8_t* out, const uint8_t* y, const uint8_t* a, const ChromaTerms& c, int i) {
    __m256i yl, yh;
    Luma(y, yl, yh);
    Store16(out, a, yl, yh, c.b[i], c.b[i + 1], c.g[i], c.g[i + 1], c.r[i], c.r[i + 1]);
}

}  // namespace

KW_AVX2 int RowAvx2(uint8_t* out, int width, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                    const uint8_t* a) {
    int x = 0;
    ChromaTerms c;
    // 32 pixels a block: the chroma terms of 16 samples once, then each
    // doubled for its two pixels.
    for (; x + 32 <= width; x += 32, out += 128) {
        Chroma32Terms(u + x / 2, v + x / 2, c);
        Pixels16(out, y + x, a ? a + x : nullptr, c, 0);
        Pixels16(out + 64, y + x + 16, a ? a + x + 16 : nullptr, c, 2);
    }
    for (; x + 16 <= width; x += 16, out += 64) {
        Chroma16Terms(u + x / 2, v + x / 2, c);
        Pixels16(out, y + x, a ? a + x : nullptr, c, 0);
    }
    return x;
}

// Two rows that share their chroma row: the chroma terms serve both.
KW_AVX2 int RowPairAvx2(uint8_t* out0, uint8_t* out1, int width, const uint8_t* y0, const uint8_t* y1,
                        const uint8_t* u, const uint8_t* v, const uint8_t* a0, const uint8_t* a1) {
    int x = 0;
    ChromaTerms c;
    for (; x + 32 <= width; x += 32) {
        Chroma32Terms(u + x / 2, v + x / 2, c);
        Pixels16(out0 + size_t(x) * 4, y0 + x, a0 ? a0 + x : nullptr, c, 0);
        Pixels16(out0 + size_t(x) * 4 + 64, y0 + x + 16, a0 ? a0 + x + 16 : nullptr, c, 2);
        Pixels16(out1 + size_t(x) * 4, y1 + x, a1 ? a1 + x : nullptr, c, 0);
        Pixels16(out1 + size_t(x) * 4 + 64, y1 + x + 16, a1 ? a1 + x + 16 : nullptr, c, 2);
    }
    for (; x + 16 <= width; x += 16) {
        Chroma16Terms(u + x / 2, v + x / 2, c);
        Pixels16(out0 + size_t(x) * 4, y0 + x, a0 ? a0 + x : nullptr, c, 0);
        Pixels16(out1 + size_t(x) * 4, y1 + x, a1 ? a1 + x : nullptr, c, 0);
    }
    return x;
}

}  // namespace kw::graphics::yuv_kernels

#else

namespace kw::graphics::yuv_kernels {
int RowAvx2(uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*) { return 0; }
int RowPairAvx2(uint8_t*, uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                const uint8_t*, const uint8_t*) {
    return 0;
}
}  // namespace kw::graphics::yuv_kernels

#endif
