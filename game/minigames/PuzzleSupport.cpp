/*
 * Computes the shared easing value from half a sine wave and formats the puzzle data error for a
 * message box.
 */
#include "game/minigames/PuzzleSupport.h"

#include "core/Log.h"

#include <cmath>

namespace game {

float Ease(float t, float duration) {
    if (!(duration > 0.0f)) return 1.0f;
    return (std::sin((t / duration - 0.5f) * kPuzzlePi) + 1.0f) / 2.0f;
}

void ReportPuzzleData(const char* puzzle, const char* what) {
    kw::core::ShowMessageBoxF("Error", "Mini-game '%s' cannot run: %s", puzzle, what);
}

}  // namespace game
