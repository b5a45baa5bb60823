#pragma once
// Row kernels of the YUV to BGRA conversion. A kernel converts the leading
// pixels of one row in whole vector blocks and returns how many it did; the
// scalar row finishes the rest. A null alpha row means "leave A as it is".
// Each kernel computes the table values exactly: a table entry for offset k
// is A*k + sign(k) * ((|k| * F) >> S), which 16-bit multiply-adds give.

#include <cstdint>

namespace kw::graphics::yuv_kernels {

using RowKernel = int (*)(uint8_t* out, int width, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                          const uint8_t* a);

// Integer part, then the fraction F / 2^S as a pre-shift for a high 16-bit
// multiply: ((|k| << (16 - S)) * F) >> 16.
struct Factor {
    int whole, preShift, fraction;
};
inline constexpr Factor kLuma{9535, 2, 16187};      // S = 14, |k| <= 239
inline constexpr Factor kRedV{13074, 4, 3817};      // S = 12, |k| <= 128
inline constexpr Factor kGreenU{3203, 7, 293};      // S = 9
inline constexpr Factor kGreenV{6660, 3, 4883};     // S = 13
inline constexpr Factor kBlueU{16531, 3, 7831};     // S = 13
// Alpha (d = luma - 16, saturated at 0): d * 255 / 219 = ((d * 255) * M) >> (16 + 6).
inline constexpr int kAlphaMultiplier = 19153;
inline constexpr int kAlphaShift = 6;

int RowAvx2(uint8_t* out, int width, const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a);
// Two rows of one chroma row (rows 2k and 2k + 1), the same leading pixels of each.
using RowPairKernel = int (*)(uint8_t* out0, uint8_t* out1, int width, const uint8_t* y0, const uint8_t* y1,
                              const uint8_t* u, const uint8_t* v, const uint8_t* a0, const uint8_t* a1);
int RowPairAvx2(uint8_t* out0, uint8_t* out1, int width, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                const uint8_t* v, const uint8_t* a0, const uint8_t* a1);
int RowAvx512(uint8_t* out, int width, const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a);

}  // namespace kw::graphics::yuv_kernels
