#include "game/GameWindow.h"

namespace game {

namespace {
CGameWindow* g_GameWindow = nullptr;
}

CGameWindow::CGameWindow() { g_GameWindow = this; }

CGameWindow::~CGameWindow() {
    if (g_GameWindow == this) g_GameWindow = nullptr;
}

CGameWindow* GetGameWindow() { return g_GameWindow; }

}  // namespace game
