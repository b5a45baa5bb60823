/*
 * Turns ints, floats, points, rectangles, quads and colours into text. The number formatters
 * funnel into Write, which prints into a per-thread buffer and returns its address, so two results
 * used in one expression would be the same text. Each float first goes through ChoosePrecision,
 * which supplies the "*" argument of its "%.*f".
 */
#include "core/ValueFormat.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace kw::core {

namespace {
thread_local char t_Buffer[256];

const char* Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* Write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most 255 characters plus the terminator, so a cut text still ends
    // properly.
    std::vsnprintf(t_Buffer, sizeof t_Buffer, format, args);
    va_end(args);
    return t_Buffer;
}
}  // namespace

const char* FormatInt(int value) { return Write("%d", value); }
const char* FormatIntValue(int value) { return Write("%d", value); }
const char* BoolToString(bool value) { return value ? "true" : "false"; }

int ChoosePrecision(float x) {
    // For -2.5 the difference is -0.5, giving -500 and three decimals. The test is for any nonzero
    // fraction, so 2.0001 also gets three and prints as "2.000".
    float a = (x - std::trunc(x)) * 1000.0f;
    return a != 0.0f ? 3 : 0;
}

const char* FormatFloat(float value) { return Write("%.*f", ChoosePrecision(value), value); }

const char* FormatVector2(float x, float y) {
    return Write("%.*f %.*f", ChoosePrecision(x), x, ChoosePrecision(y), y);
}

const char* FormatPoint(int x, int y) { return Write("%i %i", x, y); }
const char* FormatIntPair(int a, int b) { return Write("%i %i", a, b); }

const char* FormatFloat4(float a, float b, float c, float d) {
    return Write("%.*f %.*f %.*f %.*f", ChoosePrecision(a), a, ChoosePrecision(b), b, ChoosePrecision(c), c,
                 ChoosePrecision(d), d);
}

const char* FormatRectF(float x, float y, float width, float height) { return FormatFloat4(x, y, width, height); }

const char* FormatQuad(const float v[8]) {
    // Precision is chosen per value, so 1 and 0.5 side by side print as "1 0.500".
    return Write("%.*f %.*f %.*f %.*f %.*f %.*f %.*f %.*f", ChoosePrecision(v[0]), v[0], ChoosePrecision(v[1]), v[1],
                 ChoosePrecision(v[2]), v[2], ChoosePrecision(v[3]), v[3], ChoosePrecision(v[4]), v[4],
                 ChoosePrecision(v[5]), v[5], ChoosePrecision(v[6]), v[6], ChoosePrecision(v[7]), v[7]);
}

const char* FormatQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float v[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    return FormatQuad(v);
}

// The cast keeps the 32 bits and reads them as signed: 0xFF0000FF prints as -16776961.
const char* FormatColorArgb(uint32_t argb) { return Write("%d", static_cast<int32_t>(argb)); }

}  // namespace kw::core
