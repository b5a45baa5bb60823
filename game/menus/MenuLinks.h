#pragma once
// What the game window needs of the menus: the windows it opens and the
// flags they keep, without the menu classes themselves.

#include "gui/Window.h"

namespace game {

// A main menu built after a game: no splash, its clips started.
kw::gui::WindowHandle NewMainMenuWindow();
// The options of a running game, with the way back to the main menu.
kw::gui::WindowHandle NewGameOptionsWindow();
kw::gui::WindowHandle NewTutorialModeWindow();
// The "tea" command's question.
kw::gui::WindowHandle NewTeaWindow();
// The options window's process-wide pause.
bool IsGamePausedByOptions();
void ClearGamePausedByOptions();
// The current profile carries the developer profile name.
bool IsDeveloperProfileCurrent();

}  // namespace game
