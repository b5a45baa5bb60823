#pragma once
// Numbers, booleans and geometry values as attribute text, in the forms the
// settings getters read back. Each formatter writes into one buffer of 256
// bytes per thread shared by all of them (output that does not fit is cut)
// and returns it: valid until the next call on the same thread.

#include <cstdint>

namespace kw::core {

const char* FormatInt(int value);       // "%d"
const char* FormatIntValue(int value);  // "%d"
const char* BoolToString(bool value);   // "true" / "false" (constant texts)

// Three decimals when the value has a fractional part, none otherwise:
// 2.0 gives "2", 2.5 "2.500", 0.1 "0.100".
int ChoosePrecision(float x);
const char* FormatFloat(float value);
const char* FormatVector2(float x, float y);
const char* FormatPoint(int x, int y);  // "%i %i"
const char* FormatIntPair(int a, int b);
const char* FormatRectF(float x, float y, float width, float height);
const char* FormatFloat4(float a, float b, float c, float d);
const char* FormatQuad(const float values[8]);
const char* FormatQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);

// A colour packed as 0xAARRGGBB, written as a signed "%d" (opaque colours
// are negative: opaque white gives "-1").
const char* FormatColorArgb(uint32_t argb);
template <class Color>
const char* FormatColor(const Color& color) {
    return FormatColorArgb(static_cast<uint32_t>(color.ToArgb()));
}

}  // namespace kw::core
