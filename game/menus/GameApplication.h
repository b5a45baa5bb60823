#pragma once
// The game's application object: the start-up order of the whole program
// and the game's quit hook. Subsystems join Init in their order as they
// are built.

#include "core/Application.h"

namespace game {

class CGameApplication : public kw::core::CApplication {
public:
    CGameApplication() = default;
    ~CGameApplication() override = default;

    bool Init() override;
    void Shutdown() override;
    void OnQuit() override;
    void OnMessage() override { kw::core::CApplication::OnMessage(); }
    void OnScreenModeChanged(bool fullscreen, bool is32Bit, int width, int height) override {}
    void OnScreenModeChanging(bool fullscreen, bool is32Bit, int width, int height) override {}
    void OnRender(kw::core::IRenderer& renderer) override { kw::core::CApplication::OnRender(renderer); }
    void OnUpdate() override;

private:
    void OnGameShutdown() {}
    void OnGameUpdate() {}
    void OnGameStarted() {}
};

}  // namespace game
