/*
 * Turns argument text into numbers. Both parsers strip blanks and one sign through Trimmed, hand
 * the rest to std::from_chars and put the sign back at the end.
 */
#include "game/minigames/MinigameArguments.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace game {

namespace {

// std::from_chars takes neither leading blanks nor a plus sign, so both come off here; a minus is
// reported through negative.
std::string_view Trimmed(std::string_view text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return text.substr(i);
}

}  // namespace

float ParseFloat(std::string_view text) {
    bool negative = false;
    std::string_view rest = Trimmed(text, negative);
    // A second sign is refused here because from_chars would itself accept a minus: "--5" reads 0,
    // not 5.
    if (rest.empty() || rest[0] == '+' || rest[0] == '-') return 0.0f;
    float value = 0.0f;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec == std::errc::result_out_of_range) value = std::numeric_limits<float>::infinity();
    else if (ec != std::errc()) return 0.0f;
    (void)end;
    return negative ? -value : value;
}

int32_t ParseInt(std::string_view text) {
    bool negative = false;
    std::string_view rest = Trimmed(text, negative);
    if (rest.empty() || rest[0] == '+' || rest[0] == '-') return 0;
    // The magnitude of -2147483648 does not fit int32_t, so the digits are read in 64 bits and
    // limited only after the sign is back.
    int64_t value = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    (void)end;
    // Out of range saturates, as the C library's long conversion does.
    if (ec == std::errc::result_out_of_range) return negative ? std::numeric_limits<int32_t>::min()
                                                              : std::numeric_limits<int32_t>::max();
    if (ec != std::errc()) return 0;
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

}  // namespace game
