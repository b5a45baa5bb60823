#include "game/GameRegistries.h"

#include "game/commands/GameCommands.h"
#include "quest/Command.h"
#include "quest/MiniGame.h"

namespace game {

// Each of the game's commands and mini-games adds its creator here as it is
// built; both registries exist from here on, with the quest engine's own
// keywords.
void RegisterGameCommands() {
    (void)qe::scripts::GetCommandRegistry();
    RegisterWindowCommands();
}

void RegisterMinigames() { (void)qe::GetMinigameRegistry(); }

}  // namespace game
