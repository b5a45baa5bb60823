#pragma once
// The window a level is played in. There is at most one at a time; it is
// reachable through GetGameWindow while it exists and no longer once it is
// destroyed.

#include "game/window/SceneStack.h"
#include "gui/Window.h"

namespace game {

class CMap;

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

    // Loads the current profile's saved game; false when it does not load.
    virtual bool LoadGame() { return false; }
    // The end credits in screen mode 6; afterwards the saved game goes on
    // when continueAfter is set, else the main menu opens.
    virtual void StartCredits(bool continueAfter) {}
    // Clears the process-wide game-paused flag.
    virtual void ResumeGame() {}
    // The travel map of the game screen, none before the screen exists.
    virtual CMap* GetMap() { return nullptr; }
    CSceneStack& GetSceneStack() { return m_Stack; }
    // An event passed up from a panel (the menu button's "pressed").
    virtual void OnChildEvent(const char* name) {}

private:
    CSceneStack m_Stack;
};

// The current game window, or null once it has been destroyed.
CGameWindow* GetGameWindow();

}  // namespace game
