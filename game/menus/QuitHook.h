#pragma once
// What the game does when the program is asked to quit: the running game is
// saved, the profile's play flags are cleared and every profile is written.

#include "core/ApplicationInterfaces.h"

namespace game {

class CProfileManager;

// active: the current top-level window (may be null).
void RunQuitHook(kw::core::IGuiWindow* active, CProfileManager& profiles);

}  // namespace game
