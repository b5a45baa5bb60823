#pragma once
// The device vertex every batch is made of: a transformed position, the
// colour and one texture coordinate.

#include <cstdint>

namespace kw::graphics {

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;   // 0xAARRGGBB
    uint32_t specular;  // unused, 0
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 32, "ScreenVertex is the 32-byte device vertex");

}  // namespace kw::graphics
