/*
 * Builds menu windows for the game and passes on menu flags, so that the caller sees only window
 * handles and bools. The windows are returned unshown; showing them or making them active is left
 * to the caller.
 */
#include "game/menus/MenuLinks.h"

#include "game/menus/MainMenuWindow.h"
#include "game/menus/OptionsWindow.h"
#include "game/menus/ProfileManager.h"
#include "game/menus/SmallWindows.h"

namespace game {

kw::gui::WindowHandle NewMainMenuWindow() {
    boost::intrusive_ptr<CMainMenuWindow> menu(new CMainMenuWindow());
    menu->PlayAnimations();
    return menu;
}

kw::gui::WindowHandle NewGameOptionsWindow() {
    boost::intrusive_ptr<COptionsWindow> options(new COptionsWindow(true));
    // The function itself is handed over, so a main menu is built only when the button is pressed.
    options->ShowMainMenuButton(NewMainMenuWindow);
    return options;
}

kw::gui::WindowHandle NewTutorialModeWindow() { return kw::gui::WindowHandle(new CTutorialModeWindow()); }
kw::gui::WindowHandle NewTeaWindow() { return kw::gui::WindowHandle(new CTeaWindow()); }

bool IsGamePausedByOptions() { return GetGamePausedFlag(); }
void ClearGamePausedByOptions() { SetGamePausedFlag(false); }

bool IsDeveloperProfileCurrent() {
    CProfileManager* profiles = CProfileManager::GetInstance();
    // False without a profile manager.
    return profiles && IsDeveloperProfileName(profiles->GetCurrentProfileName());
}

}  // namespace game
