#pragma once
// YUV 4:2:0 (BT.601 video range) to 32-bit BGRA frame buffers: rows packed
// without gaps, each pixel the bytes B, G, R, A. Strides may be negative
// (bottom-up planes). Any thread; the tables are built once.
// Vector kernels are chosen at run time and give the scalar code's bytes.

#include <cstdint>

namespace kw::graphics {

// Writes B, G and R of every pixel and leaves the A bytes as they are.
void ConvertYuvToBgra(uint8_t* destination, int width, int height, int yStride, int uStride, int vStride,
                      const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane);

// Writes all four bytes; A is the alpha plane's video-range luma stretched
// to 0..255.
void ConvertYuvToBgraWithAlpha(uint8_t* destination, int width, int height, int yStride, int uStride, int vStride,
                               const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                               int alphaStride, const uint8_t* alphaPlane);

// The value tables, for tests.
namespace yuv {
int32_t LumaTerm(uint8_t y);
int32_t RedFromV(uint8_t v);
int32_t GreenFromU(uint8_t u);
int32_t GreenFromV(uint8_t v);
int32_t BlueFromU(uint8_t u);
uint8_t AlphaFromLuma(uint8_t a);

// The converters: scalar (the reference), AVX2 and AVX-512BW. The fastest one
// the CPU has is chosen once, at first use.
enum class Kernel { Scalar, Avx2, Avx512 };
bool IsSupported(Kernel kernel);
Kernel ChosenKernel();
// Converts with that kernel (nothing when the CPU lacks it); a null alpha
// plane leaves the A bytes as they are.
void ConvertUsing(Kernel kernel, uint8_t* destination, int width, int height, int yStride, int uStride, int vStride,
                  const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane, int alphaStride,
                  const uint8_t* alphaPlane);
}  // namespace yuv

}  // namespace kw::graphics
