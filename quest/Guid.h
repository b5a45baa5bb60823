#pragma once
// Guids: the 64-bit identity of scenes, scene objects and script blocks
// shared by the data images and the saved game, and their text form.

#include <cstdint>
#include <string_view>

namespace qe {

using Guid = uint64_t;

// The 6-bit code of one character of a guid text ('0'-'9' 1-10, 'A'-'Z'
// 11-36, 'a'-'z' 37-62, '+' 63, anything else 0).
constexpr unsigned GuidCharCode(unsigned char c) {
    if (c >= '0' && c <= '9') return c - 47u;
    if (c >= 'A' && c <= 'Z') return c - 54u;
    if (c >= 'a' && c <= 'z') return c - 60u;
    if (c == '+') return 63u;
    return 0u;
}

// Character i contributes its code shifted left by 6·i bits; bits past bit
// 63 are lost, so characters from the twelfth on contribute nothing.
constexpr Guid ParseGuid(std::string_view text) {
    Guid guid = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned shift = unsigned(6 * i);
        if (shift >= 64) break;
        guid |= Guid(GuidCharCode(static_cast<unsigned char>(text[i]))) << shift;
    }
    return guid;
}

}  // namespace qe
