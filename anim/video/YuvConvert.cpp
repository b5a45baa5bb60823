/*
 * Converts planar YUV pictures, with one U and one V sample for two by two pixels, to packed BGRA,
 * taking A from a second luma plane or leaving it as it was. The public functions pick a kernel
 * and call Convert, which walks the rows. A vector kernel handles the front of a row and returns
 * how many pixels it did, and ScalarRow completes the rest from lookup tables built once and
 * shared by all calls.
 */
#include "anim/video/YuvConvert.h"

#include <cstddef>
#include <cstring>

#include "anim/video/YuvConvertKernels.h"

namespace kw::graphics {

namespace {

// Fixed point with 13 fraction bits: 8192 stands for 1.0.
constexpr int kShift = 13;
// Bounds of a shifted channel sum before clamping. Blue reaches furthest, from -277 (Y 0, U 0) to
// 534 (Y 255, U 255), so lookups need no range check.
constexpr int kClampLow = -320;
constexpr int kClampHigh = 703;

struct Tables {
    int32_t y[256], rv[256], gu[256], gv[256], bu[256];
    uint8_t alpha[256];
    uint8_t clampStorage[kClampHigh - kClampLow + 1];
    // Points into this object's own storage, so a copied Tables would still refer to the
    // original's.
    const uint8_t* clamp;  // indexable from kClampLow to kClampHigh

    Tables() {
        const double scale = double(1 << kShift);
        // The half is added to the scaled coefficient, not to the product, and the casts below
        // truncate: y[235] is 2088381, which shifts down to 254.
        const double ky = scale * 1.164 + 0.5, krv = scale * 1.596 + 0.5, kgu = scale * 0.391 + 0.5,
                     kgv = scale * 0.813 + 0.5, kbu = scale * 2.018 + 0.5;
        for (int i = 0; i < 256; ++i) {
            y[i] = int32_t(ky * (i - 16));
            rv[i] = int32_t(krv * (i - 128));
            gu[i] = int32_t(kgu * (i - 128));
            gv[i] = int32_t(kgv * (i - 128));
            bu[i] = int32_t(kbu * (i - 128));
            // Luma 16 to 235 is stretched to alpha 0 to 255 and rounded down; 126 gives 110 * 255
            // / 219 = 128.
            if (i <= 16)
                alpha[i] = 0;
            else if (i >= 235)
                alpha[i] = 255;
            else
                alpha[i] = uint8_t((i - 16) * 255 / 219);
        }
        for (int i = kClampLow; i <= kClampHigh; ++i)
            clampStorage[i - kClampLow] = uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
        clamp = clampStorage - kClampLow;
    }
};

// Built on the first call; C++ has other threads wait while one runs the constructor.
const Tables& T() {
    static const Tables tables;
    return tables;
}

// The tables as locals, so that stores through the byte output cannot make
// the compiler reload them. The sums stay inside the clamp table:
// |Y| + |BU| < 2^13 * 704 for all bytes.
struct Lookup {
    const int32_t* __restrict y;
    const int32_t* __restrict rv;
    const int32_t* __restrict gu;
    const int32_t* __restrict gv;
    const int32_t* __restrict bu;
    const uint8_t* __restrict alpha;
    const uint8_t* __restrict clamp;
};

// B, G, R and A as one little-endian word.
inline uint32_t Pixel(const Lookup& t, int32_t luma, int32_t b, int32_t g, int32_t r, uint32_t a) {
    return uint32_t(t.clamp[(luma + b) >> kShift]) | uint32_t(t.clamp[(luma - g) >> kShift]) << 8 |
           uint32_t(t.clamp[(luma + r) >> kShift]) << 16 | a << 24;
}

// memcpy allows an output address that is not aligned to four bytes.
inline void Store(uint8_t* out, uint32_t bgra) { std::memcpy(out, &bgra, 4); }

// Pixels x.. of one row; x is even.
template <bool kAlpha>
void ScalarRow(const Lookup& t, uint8_t* out, int x, int width, const uint8_t* yRow, const uint8_t* uRow,
               const uint8_t* vRow, const uint8_t* aRow) {
    // out comes in as the row's start, and x is the pixel where the vector kernel stopped; an odd
    // x would split a pair that shares a chroma sample.
    out += size_t(x) * 4;
    for (; x + 1 < width; x += 2) {
        const uint8_t u = uRow[x / 2], v = vRow[x / 2];
        const int32_t b = t.bu[u], g = t.gu[u] + t.gv[v], rr = t.rv[v];
        if constexpr (kAlpha) {
            Store(out, Pixel(t, t.y[yRow[x]], b, g, rr, t.alpha[aRow[x]]));
            Store(out + 4, Pixel(t, t.y[yRow[x + 1]], b, g, rr, t.alpha[aRow[x + 1]]));
        } else {
            // The A bytes stay as they are.
            const uint32_t p0 = Pixel(t, t.y[yRow[x]], b, g, rr, 0), p1 = Pixel(t, t.y[yRow[x + 1]], b, g, rr, 0);
            uint32_t o0, o1;
            std::memcpy(&o0, out, 4);
            std::memcpy(&o1, out + 4, 4);
            Store(out, p0 | (o0 & 0xFF000000u));
            Store(out + 4, p1 | (o1 & 0xFF000000u));
        }
        out += 8;
    }
    // An odd width leaves one pixel: width 5 ends at x = 4 with chroma sample 2, so chroma rows
    // need (width + 1) / 2 samples.
    if (x < width) {
        const uint8_t u = uRow[x / 2], v = vRow[x / 2];
        if constexpr (kAlpha) {
            Store(out, Pixel(t, t.y[yRow[x]], t.bu[u], t.gu[u] + t.gv[v], t.rv[v], t.alpha[aRow[x]]));
        } else {
            uint32_t o;
            std::memcpy(&o, out, 4);
            Store(out, Pixel(t, t.y[yRow[x]], t.bu[u], t.gu[u] + t.gv[v], t.rv[v], 0) | (o & 0xFF000000u));
        }
    }
}

yuv_kernels::RowKernel RowKernelFor(yuv::Kernel kernel) {
    switch (kernel) {
        case yuv::Kernel::Avx2:
            return yuv_kernels::RowAvx2;
        case yuv::Kernel::Avx512:
            return yuv_kernels::RowAvx512;
        case yuv::Kernel::Scalar:
            break;
    }
    // Null makes Convert leave whole rows to ScalarRow.
    return nullptr;
}

yuv::Kernel BestKernel() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return yuv::Kernel::Avx512;
    if (__builtin_cpu_supports("avx2")) return yuv::Kernel::Avx2;
#endif
    return yuv::Kernel::Scalar;
}

// A null alpha row leaves the A bytes as they are.
void Convert(yuv::Kernel kernel, uint8_t* destination, int width, int height, int yStride, int uStride,
             int vStride, const uint8_t* yRow, const uint8_t* uRow, const uint8_t* vRow, int alphaStride,
             const uint8_t* aRow) {
    if (!destination || !yRow || !uRow || !vRow || width <= 0 || height <= 0) return;
    const Tables& tables = T();
    const Lookup t{tables.y, tables.rv, tables.gu, tables.gv, tables.bu, tables.alpha, tables.clamp};
    const yuv_kernels::RowKernel row = RowKernelFor(kernel);
    const yuv_kernels::RowPairKernel pair = kernel == yuv::Kernel::Avx2 ? yuv_kernels::RowPairAvx2 : nullptr;
    const size_t rowBytes = size_t(width) * 4;
    uint8_t* out = destination;
    // Captures uRow and vRow by reference, so it must run before they advance.
    auto finish = [&](uint8_t* o, int done, const uint8_t* y, const uint8_t* a) {
        if (a)
            ScalarRow<true>(t, o, done, width, y, uRow, vRow, a);
        else
            ScalarRow<false>(t, o, done, width, y, uRow, vRow, nullptr);
    };
    for (int r = 0; r < height; ++r) {
        // Pairs start on even rows: height 5 gives rows 0 and 1, then 2 and 3, as pairs and row 4
        // alone.
        if (pair && !(r & 1) && r + 1 < height) {
            // Rows r and r + 1 share the chroma row.
            const uint8_t* y1 = yRow + ptrdiff_t(yStride);
            const uint8_t* a1 = aRow ? aRow + ptrdiff_t(alphaStride) : nullptr;
            const int done = pair(out, out + rowBytes, width, yRow, y1, uRow, vRow, aRow, a1);
            finish(out, done, yRow, aRow);
            finish(out + rowBytes, done, y1, a1);
            out += 2 * rowBytes;
            yRow = y1 + ptrdiff_t(yStride);
            // A null aRow must stay null, as that is what tells finish to keep the A bytes.
            if (aRow) aRow = a1 + ptrdiff_t(alphaStride);
            uRow += ptrdiff_t(uStride);
            vRow += ptrdiff_t(vStride);
            ++r;
            continue;
        }
        const int done = row ? row(out, width, yRow, uRow, vRow, aRow) : 0;
        finish(out, done, yRow, aRow);
        out += rowBytes;
        yRow += ptrdiff_t(yStride);
        if (aRow) aRow += ptrdiff_t(alphaStride);
        // Rows 0 and 1 both read chroma row 0, so the chroma pointers move on after odd rows.
        if (r & 1) {
            uRow += ptrdiff_t(uStride);
            vRow += ptrdiff_t(vStride);
        }
    }
}

}  // namespace

// The A bytes keep what the destination held, so a caller wanting an opaque picture fills them
// first.
void ConvertYuvToBgra(uint8_t* destination, int width, int height, int yStride, int uStride, int vStride,
                      const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane) {
    Convert(yuv::ChosenKernel(), destination, width, height, yStride, uStride, vStride, yPlane, uPlane, vPlane, 0,
            nullptr);
}

void ConvertYuvToBgraWithAlpha(uint8_t* destination, int width, int height, int yStride, int uStride, int vStride,
                               const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                               int alphaStride, const uint8_t* alphaPlane) {
    // Convert takes a null alpha row to mean keep A, so null is refused here and the destination
    // stays untouched.
    if (!alphaPlane) return;
    Convert(yuv::ChosenKernel(), destination, width, height, yStride, uStride, vStride, yPlane, uPlane, vPlane,
            alphaStride, alphaPlane);
}

namespace yuv {
int32_t LumaTerm(uint8_t y) { return T().y[y]; }
int32_t RedFromV(uint8_t v) { return T().rv[v]; }
int32_t GreenFromU(uint8_t u) { return T().gu[u]; }
int32_t GreenFromV(uint8_t v) { return T().gv[v]; }
int32_t BlueFromU(uint8_t u) { return T().bu[u]; }
uint8_t AlphaFromLuma(uint8_t a) { return T().alpha[a]; }

bool IsSupported(Kernel kernel) {
    const Kernel best = BestKernel();
    // Avx2 is accepted on a processor whose best kernel is Avx512 as well.
    return kernel == Kernel::Scalar || (kernel == Kernel::Avx2 && best != Kernel::Scalar) || kernel == best;
}

Kernel ChosenKernel() {
    static const Kernel chosen = BestKernel();
    return chosen;
}

void ConvertUsing(Kernel kernel, uint8_t* destination, int width, int height, int yStride, int uStride, int vStride,
                  const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane, int alphaStride,
                  const uint8_t* alphaPlane) {
    // An unsupported kernel would run into illegal instructions, so the call returns with the
    // destination untouched.
    if (!IsSupported(kernel)) return;
    Convert(kernel, destination, width, height, yStride, uStride, vStride, yPlane, uPlane, vPlane, alphaStride,
            alphaPlane);
}
}  // namespace yuv

}  // namespace kw::graphics
