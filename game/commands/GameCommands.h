#pragma once
// The game's script commands: dialogue lines and speech bubbles, items
// taken, removed and held on the cursor, journal notes, the hidden-object
// scene's inactive marks, scenes opened and close-ups closed, cut-scenes,
// the map's portals, the tea window and the end of the level. Each reads its
// arguments by position; a wrong count finishes at once without effect.
// All but "dialog" and "cut_scene" do their work in the constructor and
// finish there.

#include "quest/Command.h"

namespace game {

class CGameWindow;

// Shows the lines (argument 1: text numbers, argument 0: speaker
// pictures) and finishes once the replica window is no longer shown.
class CDialogCommand : public qe::scripts::CCommandBase {
public:
    CDialogCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override;
};

class CTakeCommand : public qe::scripts::CCommandBase {
public:
    CTakeCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

class CSayBubbleCommand : public qe::scripts::CCommandBase {
public:
    CSayBubbleCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

class CSayCommand : public qe::scripts::CCommandBase {
public:
    CSayCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

class CAddNoteCommand : public qe::scripts::CCommandBase {
public:
    CAddNoteCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

class CHogToggleCommand : public qe::scripts::CCommandBase {
public:
    CHogToggleCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

// Finishes once the cut-scene player no longer plays.
class CCutSceneCommand : public qe::scripts::CCommandBase {
public:
    CCutSceneCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override;
};

class CRemoveCommand : public qe::scripts::CCommandBase {
public:
    CRemoveCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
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

class CCompleteLevelCommand : public qe::scripts::CCommandBase {
public:
    CCompleteLevelCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

class CTakeToCursorCommand : public qe::scripts::CCommandBase {
public:
    CTakeToCursorCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

class CCloseCaptureCommand : public qe::scripts::CCommandBase {
public:
    CCloseCaptureCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

class CTeaCommand : public qe::scripts::CCommandBase {
public:
    CTeaCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow);
    void Update() override {}
};

// Adds the fourteen keywords above to the command registry, in order.
void RegisterWindowCommands();

}  // namespace game
