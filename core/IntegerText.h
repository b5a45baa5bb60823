#pragma once
// Decimal integers from data text, read as atoi reads them (leading blanks,
// an optional sign, digits up to the first other character; 0 without any)
// but saturated at the ends of the range instead of wrapping.

#include <cstdint>
#include <string>

namespace kw::core {

// Saturated to the int32 range.
int32_t ReadSaturatedInt32(const char* text);
inline int32_t ReadSaturatedInt32(const std::string& text) { return ReadSaturatedInt32(text.c_str()); }

// 32 bits written signed or unsigned: INT32_MIN..UINT32_MAX kept as their
// low 32 bits ("-1" and "4294967295" are both 0xFFFFFFFF), saturated
// beyond (to 0x80000000 below, 0xFFFFFFFF above). For flags and packed
// 0xAARRGGBB colours.
uint32_t ReadSaturatedBits32(const char* text);
inline uint32_t ReadSaturatedBits32(const std::string& text) { return ReadSaturatedBits32(text.c_str()); }

}  // namespace kw::core
