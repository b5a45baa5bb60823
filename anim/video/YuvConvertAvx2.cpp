// AVX2 row kernels, one row or two that share chroma: 32 pixels a block,
// even and odd pixels apart so that the chroma terms serve both without
// doubling. Compiled for AVX2 by attribute only, so the rest of the program
// stays baseline x86-64; called only when the CPU has it.
#include "anim/video/YuvConvertKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define KW_AVX2 __attribute__((target("avx2")))

namespace kw::graphics::yuv_kernels {

namespace {

// The 16-bit lanes of a block hold its 16 chroma samples in the order
// 0, 1, 4, 5, 8, 9, 12, 13 (low 128 bits) and 2, 3, 6, 7, 10, 11, 14, 15
// (high), and the luma and alpha bytes of the matching pixel pairs: then
// the four 32-byte stores of 32 pixels need no lane crossing at the end.
KW_AVX2 inline __m256i SampleOrder(__m256i words) {
    return _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// One table term for 16 offsets given as 8 k, as 32-bit values 8 times the
// table's (unpack order). So each sum of terms has its channel value in its
// high 16 bits.
template <const Factor& kF>
KW_AVX2 inline void Term(__m256i k8, __m256i& lo, __m256i& hi) {
    const __m256i m8 = _mm256_abs_epi16(k8);
    // |k| << preShift, from 8 |k|
    __m256i m = m8;
    if constexpr (kF.preShift > 3) m = _mm256_slli_epi16(m8, kF.preShift - 3);
    if constexpr (kF.preShift < 3) m = _mm256_srli_epi16(m8, 3 - kF.preShift);
    const __m256i frac = _mm256_sign_epi16(_mm256_mulhi_epu16(m, _mm256_set1_epi16(kF.fraction)), k8);
    const __m256i factor = _mm256_set1_epi32(kF.whole | (8 << 16));
    lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(k8, frac), factor);
    hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(k8, frac), factor);
}

// The high halves of the sums: per lane the values of lo and hi alternate.
KW_AVX2 inline __m256i Channel(__m256i lo, __m256i hi) {
    return _mm256_blend_epi16(_mm256_srli_epi32(lo, 16), hi, 0xAA);
}

// The chroma terms of 16 samples (blue, green as the sum of both terms, red);
// they line up with the even and with the odd pixels of a 32-pixel block.
struct ChromaTerms {
    __m256i bl, bh, gl, gh, rl, rh;
};

KW_AVX2 inline __m256i ChromaOffsets(const uint8_t* p) {
    const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    return _mm256_sub_epi16(_mm256_slli_epi16(SampleOrder(c), 3), _mm256_set1_epi16(8 * 128));
}

KW_AVX2 inline void Chroma16(const uint8_t* u, const uint8_t* v, ChromaTerms& c) {
    const __m256i uk = ChromaOffsets(u), vk = ChromaOffsets(v);
    __m256i gul, guh, gvl, gvh;
    Term<kBlueU>(uk, c.bl, c.bh);
    Term<kRedV>(vk, c.rl, c.rh);
    Term<kGreenU>(uk, gul, guh);
    Term<kGreenV>(vk, gvl, gvh);
    c.gl = _mm256_add_epi32(gul, gvl);
    c.gh = _mm256_add_epi32(guh, gvh);
}

// Channels of the 16 pixels of one parity (luma offsets 8 k).
KW_AVX2 inline void Colours(__m256i yk8, const ChromaTerms& c, __m256i& b, __m256i& g, __m256i& r) {
    __m256i yl, yh;
    Term<kLuma>(yk8, yl, yh);
    b = Channel(_mm256_add_epi32(yl, c.bl), _mm256_add_epi32(yh, c.bh));
    g = Channel(_mm256_sub_epi32(yl, c.gl), _mm256_sub_epi32(yh, c.gh));
    r = Channel(_mm256_add_epi32(yl, c.rl), _mm256_add_epi32(yh, c.rh));
}

// Saturated bytes of the even and odd pixels' 16-bit values, in the order
// of the stores (see SampleOrder); the pattern says where each lane's
// samples stand among the packed bytes.
KW_AVX2 inline __m256i Bytes(__m256i even, __m256i odd, __m256i pattern) {
    return _mm256_shuffle_epi8(_mm256_packus_epi16(even, odd), pattern);
}

// 32 pixels of a row from its luma (and alpha) and the chroma terms.
template <bool kAlpha>
KW_AVX2 inline void Pixels32(uint8_t* out, const uint8_t* y, const uint8_t* a, const ChromaTerms& c) {
    // Channel values stand in lane order 0, 4, 1, 5, 2, 6, 3, 7 of each half.
    const __m256i channelBytes = _mm256_setr_epi8(0, 8, 2, 10, 4, 12, 6, 14, 1, 9, 3, 11, 5, 13, 7, 15, 0, 8, 2,
                                                  10, 4, 12, 6, 14, 1, 9, 3, 11, 5, 13, 7, 15);
    const __m256i luma = SampleOrder(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y)));
    const __m256i bits = _mm256_set1_epi16(0xFF << 3), k16 = _mm256_set1_epi16(8 * 16);
    __m256i be, ge, re, bo, go, ro;
    Colours(_mm256_sub_epi16(_mm256_and_si256(_mm256_slli_epi16(luma, 3), bits), k16), c, be, ge, re);
    Colours(_mm256_sub_epi16(_mm256_and_si256(_mm256_srli_epi16(luma, 5), bits), k16), c, bo, go, ro);
    const __m256i b = Bytes(be, bo, channelBytes), g = Bytes(ge, go, channelBytes), r = Bytes(re, ro, channelBytes);
    __m256i alpha = _mm256_setzero_si256();
    if constexpr (kAlpha) {
        const __m256i d = SampleOrder(
            _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), _mm256_set1_epi8(16)));
        const __m256i low = _mm256_set1_epi16(0xFF), k255 = _mm256_set1_epi16(255);
        const __m256i m = _mm256_set1_epi16(int16_t(kAlphaMultiplier));
        const __m256i ae = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_and_si256(d, low), k255), m),
                                             kAlphaShift);
        const __m256i ao = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), k255), m),
                                             kAlphaShift);
        // In lane order; packing saturates the values above 255.
        const __m256i inOrder = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9,
                                                 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
        alpha = Bytes(ae, ao, inOrder);
    }
    const __m256i bgLo = _mm256_unpacklo_epi8(b, g), bgHi = _mm256_unpackhi_epi8(b, g);
    const __m256i raLo = _mm256_unpacklo_epi8(r, alpha), raHi = _mm256_unpackhi_epi8(r, alpha);
    __m256i o[4] = {_mm256_unpacklo_epi16(bgLo, raLo), _mm256_unpackhi_epi16(bgLo, raLo),
                    _mm256_unpacklo_epi16(bgHi, raHi), _mm256_unpackhi_epi16(bgHi, raHi)};
    auto* dst = reinterpret_cast<__m256i*>(out);
    if constexpr (!kAlpha) {
        // The alpha bytes stay as they are.
        const __m256i alphaBytes = _mm256_set1_epi32(int(0xFF000000u));
        for (int i = 0; i < 4; ++i) o[i] = _mm256_blendv_epi8(o[i], _mm256_loadu_si256(dst + i), alphaBytes);
    }
    for (int i = 0; i < 4; ++i) _mm256_storeu_si256(dst + i, o[i]);
}

template <bool kAlpha>
KW_AVX2 int Row(uint8_t* out, int width, const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a) {
    if (width < 32) return 0;
    ChromaTerms c;
    for (int x = 0;; x += 32) {
        // The last block ends at the last pair of pixels (overlapping the one
        // before it: same input, same bytes).
        if (x + 32 > width) x = (width - 32) & ~1;
        Chroma16(u + x / 2, v + x / 2, c);
        Pixels32<kAlpha>(out + size_t(x) * 4, y + x, a + x, c);
        if (x + 33 >= width) return x + 32;
    }
}

template <bool kAlpha>
KW_AVX2 int RowPair(uint8_t* out0, uint8_t* out1, int width, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                    const uint8_t* v, const uint8_t* a0, const uint8_t* a1) {
    if (width < 32) return 0;
    ChromaTerms c;
    for (int x = 0;; x += 32) {
        if (x + 32 > width) x = (width - 32) & ~1;
        Chroma16(u + x / 2, v + x / 2, c);
        Pixels32<kAlpha>(out0 + size_t(x) * 4, y0 + x, a0 + x, c);
        Pixels32<kAlpha>(out1 + size_t(x) * 4, y1 + x, a1 + x, c);
        if (x + 33 >= width) return x + 32;
    }
}

}  // namespace

KW_AVX2 int RowAvx2(uint8_t* out, int width, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                    const uint8_t* a) {
    return a ? Row<true>(out, width, y, u, v, a) : Row<false>(out, width, y, u, v, nullptr);
}

// Two rows that share their chroma row: the chroma terms serve both.
KW_AVX2 int RowPairAvx2(uint8_t* out0, uint8_t* out1, int width, const uint8_t* y0, const uint8_t* y1,
                        const uint8_t* u, const uint8_t* v, const uint8_t* a0, const uint8_t* a1) {
    return a0 && a1 ? RowPair<true>(out0, out1, width, y0, y1, u, v, a0, a1)
                    : RowPair<false>(out0, out1, width, y0, y1, u, v, nullptr, nullptr);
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
