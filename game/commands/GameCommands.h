#pragma once
// The game's script commands that reach the game window: taking an item
// into the inventory, opening a scene, closing a close-up and playing a
// cut-scene. All but the cut-scene do their work at once and finish.

#include "quest/Command.h"

namespace game {

class CTakeCommand : public qe::scripts::CCommandBase {
public:
    CTakeCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

class COpenSceneCommand : public qe::scripts::CCommandBase {
public:
    COpenSceneCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

class CCloseMinisceneCommand : public qe::scripts::CCommandBase {
public:
    CCloseMinisceneCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

// Plays a cut-scene and finishes once the player has stopped.
class CCutSceneCommand : public qe::scripts::CCommandBase {
public:
    CCutSceneCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override;
};

// Adds the keywords above to the command registry.
void RegisterWindowCommands();

}  // namespace game
