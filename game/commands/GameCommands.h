#pragma once
// The game's script commands that reach the game window: taking an item
// into the inventory, opening a scene and closing a close-up. Each does its
// work at once and finishes.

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

// Adds the keywords above to the command registry.
void RegisterWindowCommands();

}  // namespace game
