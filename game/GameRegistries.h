#pragma once

namespace game {

// The game's script command keywords, registered before the script data is
// read.
void RegisterGameCommands();
// The game's mini-game kinds by name, registered before the quest data is
// read.
void RegisterMinigames();

}  // namespace game
