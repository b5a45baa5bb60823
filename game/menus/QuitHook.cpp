#include "game/menus/QuitHook.h"

#include "game/GameWindow.h"
#include "game/menus/ProfileManager.h"

namespace game {

void RunQuitHook(kw::core::IGuiWindow* active, CProfileManager& profiles) {
    if (CGameWindow* window = dynamic_cast<CGameWindow*>(active)) window->WriteSaveFile();
    // The game window may be gone already (quitting from the menu after a game).
    CGameWindow* game = GetGameWindow();
    if (profiles.GetStart() && game && !game->IsTutorialNotAtMapStep()) profiles.SetMap(false);
    profiles.SetStart(false);
    profiles.Save();
}

}  // namespace game
