#pragma once

#include <vector>

namespace qe {
class CMinigameBase;
}

namespace game {

// The game's script command keywords, registered before the script data is
// read.
void RegisterGameCommands();

// One mini-game kind: its name in the scripts and its creator.
struct MinigameKind {
    const char* name;
    qe::CMinigameBase* (*create)();
};
// The game's mini-game kinds in registration order.
const std::vector<MinigameKind>& GetMinigameKinds();
// The game's mini-game kinds by name, registered before the quest data is
// read.
void RegisterMinigames();

}  // namespace game
