#include "game/minigames/PuzzleSupport.h"

#include "core/Log.h"

#include <charconv>
#include <cmath>

namespace game {

namespace {
std::string_view Trimmed(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    text.remove_prefix(at);
    // from_chars takes a minus sign but no plus sign.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}
}  // namespace

int32_t ParseArgumentInt(std::string_view text) {
    text = Trimmed(text);
    int32_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return 0;
    return value;
}

float Ease(float t, float duration) {
    if (!(duration > 0.0f)) return 1.0f;
    return (std::sin((t / duration - 0.5f) * kPuzzlePi) + 1.0f) / 2.0f;
}

void ReportPuzzleData(const char* puzzle, const char* what) {
    kw::core::ShowMessageBoxF("Error", "Mini-game '%s' cannot run: %s", puzzle, what);
}

}  // namespace game
