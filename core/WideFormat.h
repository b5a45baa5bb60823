#pragma once
// Bounded printf for UTF-16 texts. In a wide format "%s" and "%ls" take a
// const char16_t*, "%hs" and "%S" a narrow UTF-8 const char*, "%c", "%lc"
// and "%C" one UTF-16 unit passed as int. Flags, width, precision ("*" too)
// and length modifiers are those of printf; numbers and pointers are
// formatted by snprintf. An unknown conversion letter is copied as text;
// "%n" writes nothing. Widths and precisions are limited to 4096.

#include <cstdarg>
#include <cstddef>
#include <string>

namespace kw::core {

// Writes at most capacity - 1 units and always terminates (nothing at all
// when capacity is 0). Returns the number of units written, not counting
// the terminating zero.
int FormatWide(char16_t* buffer, size_t capacity, const char16_t* format, ...);
int FormatWideV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args);

// The whole formatted text, unbounded.
std::u16string FormatWideString(const char16_t* format, ...);
std::u16string FormatWideStringV(const char16_t* format, va_list args);

}  // namespace kw::core
