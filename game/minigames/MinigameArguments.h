#pragma once
// Reading a puzzle's arguments: the key/value pairs of its block, and the
// locale-independent number conversions (malformed text reads 0).

#include "core/FixedString.h"
#include "quest/MiniGame.h"

#include <cstdint>
#include <string_view>

namespace game {

// Calls fn(key, value) for every argument of the block, in order.
template <class F>
void ForEachArgument(const qe::CMinigameBase& game, F&& fn) {
    qe::scripts::ArgumentView first = game.GetArguments();
    if (!first.p) return;
    for (int i = 0; i < game.GetArgumentCount(); ++i) {
        qe::scripts::ArgumentView a{first.p + uint32_t(i) * qe::scripts::kArgumentSize};
        fn(a.Name(), a.Value());
    }
}

// The key holds the parameter name anywhere.
inline bool KeyHas(std::string_view key, std::string_view parameter) {
    return key.find(parameter) != std::string_view::npos;
}

// The leading number of the text, after blanks and an optional sign, as the
// C library reads it in the C locale; 0 when there is none.
float ParseFloat(std::string_view text);
int32_t ParseInt(std::string_view text);

}  // namespace game
