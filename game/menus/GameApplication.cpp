#include "game/menus/GameApplication.h"

#include "core/Log.h"
#include "core/ThreadPool.h"
#include "anim/clips/ClipsLoader.h"
#include "anim/particles/ParticleDeclarations.h"
#include "graphics/FontDeclarations.h"
#include "graphics/FontManager.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "gui/CursorManager.h"
#include "gui/Window.h"
#include "sound/AudioManager.h"
#include "sound/SoundDeclarations.h"

namespace game {

bool CGameApplication::Init() {
    SetSystemIntegration(std::make_unique<kw::core::CStandaloneApplicationWindows>(false));
    GetRenderer()->SetKeepAspect(true);
    GetRenderer()->SetSourceSize(1024, 768);
    SetFrameRate(60);
    if (!kw::core::CApplication::Init()) return false;
    if (kw::mt::CThreadPool* pool = kw::mt::CThreadPool::Instance()) pool->Start();
    GetSettings().LoadXml("properties/guitemplates.xml");
    GetSettings().LoadXml("properties/gui.xml");
    // The profiles apply the stored screen mode once they exist; until then
    // the game starts in a 1024 x 768 window.
    ChangeScreenMode(false, true, 1024, 768);
    LoadDeclarations();
    OnGameStarted();
    ShowDemoWindow();
    // The main menu starts its music once it exists; until then the start
    // of the game does.
    kw::sound::CAudioManager::Instance().PlayInGroup("music_menu", "music");
    // The start-up is on disk before the first frame.
    kw::core::CLog::Instance().Flush();
    return true;
}

// Declarations in their fixed order; each image lives for the whole run.
void CGameApplication::LoadDeclarations() {
    kw::graphics::CTextureDeclarations& textures = kw::graphics::CTextureDeclarations::Instance();
    textures.Load();
    m_Fonts.Load("properties/fonts.xml", nullptr);
    static kw::sound::CSoundDeclarations sounds;
    sounds.Load();
    kw::graphics::CTextureManager::Instance().CreateTextureInfo(textures);
    kw::sound::CAudioManager& audio = kw::sound::CAudioManager::Instance();
    audio.SetDebugLevel(GetDebugLevel());
    audio.RegisterDeclarations(sounds);
    kw::core::CFontManager::Instance().LoadAll(m_Fonts.GetRoot(), nullptr);
    kw::misc::anim::CParticleDeclarations::Instance().Load();
    kw::misc::anim::ClipsLoader::Instance().Load();
}

// Until the menus exist the game opens on the GUI demo window, with the
// game's drawn cursors.
void CGameApplication::ShowDemoWindow() {
    boost::intrusive_ptr<kw::gui::CWindow> window(new kw::gui::CWindow());
    if (window->LoadById("demo_window")) {
        if (kw::gui::WidgetHandle timer = window->FindChild(kw::core::CFixedString("timer_check"), true))
            timer->AddFlags(kw::gui::kWidgetDisabled);
        GetGuiManager()->SetActiveWindow(kw::core::GuiWindowHandle(window.get()));
    }
    kw::gui::CCursorManager::Instance().SetCustomCursors(true);
}

void CGameApplication::Shutdown() {
    OnGameShutdown();
    kw::core::CApplication::Shutdown();
}

void CGameApplication::OnQuit() {
    // The saved game and the profiles are written here once they exist.
    kw::core::CApplication::OnQuit();
}

void CGameApplication::OnUpdate() {
    OnGameUpdate();
    kw::core::CApplication::OnUpdate();
}

}  // namespace game
