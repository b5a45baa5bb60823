#pragma once
// What the puzzles share: reading the block arguments (each key is matched
// against the puzzle's parameter names in order, a key matching a name when
// it contains it; numbers are read without regard to the locale, malformed
// text as 0), the easing of their moves and fades, and reporting data that
// a puzzle cannot run without.

#include "core/FixedString.h"
#include "quest/MiniGame.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace game {

// The leading integer of a text (white space, sign, digits), else 0.
int32_t ParseArgumentInt(std::string_view text);

// pi as the puzzles compute it.
inline constexpr float kPuzzlePi = 3.1415925f;

// Rises smoothly from 0 at t = 0 to 1 at t = duration; 1 for a duration of
// 0 or less.
float Ease(float t, float duration);

// Says once, in a message box and the log, that the puzzle lacks an object
// (or other data) it needs; the puzzle then stays inert.
void ReportPuzzleData(const char* puzzle, const char* what);

// Calls visit(parameter index, value) for every argument whose key contains
// one of the names: the first name that matches wins.
template <class Visit>
void ForEachArgument(const qe::CMinigameBase& game, std::initializer_list<std::string_view> names, Visit&& visit) {
    qe::scripts::ArgumentView first = game.GetArguments();
    if (!first.p) return;
    for (int i = 0; i < game.GetArgumentCount(); ++i) {
        qe::scripts::ArgumentView argument{first.p + uint32_t(i) * qe::scripts::kArgumentSize};
        std::string_view key = argument.Name();
        int index = 0;
        for (std::string_view name : names) {
            if (key.find(name) != std::string_view::npos) {
                visit(index, argument.Value());
                break;
            }
            ++index;
        }
    }
}

}  // namespace game
