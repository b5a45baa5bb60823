#pragma once
// The game's application object: the start-up order of the whole program
// and the game's quit hook. Subsystems join Init in their order as they
// are built.

#include "core/Application.h"
#include "anim/video/Flash.h"
#include "graphics/FontDeclarations.h"
#include "graphics/TextureManager.h"
#include "sound/AudioFrameService.h"
#include "game/menus/ProfileManager.h"

namespace game {

class CGameApplication : public kw::core::CApplication {
public:
    CGameApplication() {
        AddFrameService(&m_Audio);
        AddFrameService(&m_Textures);
        AddFrameService(&m_Movies);
    }
    ~CGameApplication() override = default;

    bool Init() override;
    void Shutdown() override;
    void OnQuit() override;
    void OnMessage() override { kw::core::CApplication::OnMessage(); }
    void OnScreenModeChanged(bool fullscreen, bool is32Bit, int width, int height) override {}
    void OnScreenModeChanging(bool fullscreen, bool is32Bit, int width, int height) override {}
    void OnRender(kw::core::IRenderer& renderer) override { kw::core::CApplication::OnRender(renderer); }
    void OnUpdate() override;

    // The font declarations tree, loaded at start-up.
    kw::core::FontDeclarations& GetFontDeclarations() { return m_Fonts; }

private:
    // The profiles' options reach the audio groups, the cursors, the screen
    // mode and the renderer through this.
    class CProfileEffects : public IProfileEffects {
    public:
        explicit CProfileEffects(kw::core::CApplication& application) : m_Application(application) {}
        void SetGroupVolume(const char* group, unsigned volume) override;
        void SetCustomCursors(bool on) override;
        void ChangeScreenMode(bool fullscreen, int width, int height) override;
        bool GetKeepAspect() const override { return m_KeepAspect; }
        void SetKeepAspect(bool keep) override;

    private:
        kw::core::CApplication& m_Application;
        bool m_KeepAspect = true;
    };

    void LoadProfiles();
    void LoadDeclarations();

    void OnGameShutdown() {}
    void OnGameUpdate() {}
    void OnGameStarted() {}

    kw::sound::CAudioFrameService m_Audio;
    kw::core::FontDeclarations m_Fonts;
    kw::graphics::CTextureFrameService m_Textures;
    kw::graphics::CFlashFrameService m_Movies;
    CProfileEffects m_ProfileEffects{*this};
};

}  // namespace game
