#include "game/GameRegistries.h"

#include "game/commands/GameCommands.h"
#include "game/minigames/Minigame.h"
#include "quest/Command.h"
#include "quest/MiniGame.h"

#include <vector>

namespace game {

// Each of the game's commands adds its creator here as it is built; the
// registry exists from here on, with the quest engine's own keywords.
void RegisterGameCommands() {
    (void)qe::scripts::GetCommandRegistry();
    RegisterWindowCommands();
}

const std::vector<MinigameKind>& GetMinigameKinds() {
    // In registration order: "hog", "minigame_pier_parcel",
    // "minigame_musicbox", "minigame_stones", "minigame_safe",
    // "minigame_portrait", "minigame_tumba", "minigame_switchboard",
    // "minigame_clock", "minigame_book". Each puzzle adds its line as it is
    // built, e.g. {"minigame_book", &NewMinigame<CBookMinigame>}.
    static const std::vector<MinigameKind> kinds = {};
    return kinds;
}

void RegisterMinigames() {
    for (const MinigameKind& kind : GetMinigameKinds()) {
        qe::CMinigameBase* (*create)() = kind.create;
        qe::RegisterMinigame(kind.name, [create](std::string_view) { return create(); });
    }
}

}  // namespace game
