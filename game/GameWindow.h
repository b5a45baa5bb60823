#pragma once
// The window a level is played in. There is at most one at a time; it is
// reachable through GetGameWindow while it exists and no longer once it is
// destroyed.

#include "gui/Window.h"

namespace game {

class CTutorial;

class CGameWindow : public kw::gui::CWindow {
public:
    // The newest game window becomes the game window.
    CGameWindow();
    ~CGameWindow() override;

    // Writes the save buffer to the current profile's saved game when it
    // holds unsaved state.
    virtual void WriteSaveFile() {}
    // False while the tutorial waits at its map step.
    virtual bool IsTutorialNotAtMapStep() const { return true; }
    // Back to the notepad step of the tutorial when leaving for the menu.
    virtual void ResetTutorialNotepadStep() {}
    // Fills the save buffer with the game's state.
    virtual void SaveState() {}
    // The level's tutorial (the music box advances it); none by default.
    virtual CTutorial* GetTutorial() { return nullptr; }
};

// The current game window, or null once it has been destroyed.
CGameWindow* GetGameWindow();

}  // namespace game
