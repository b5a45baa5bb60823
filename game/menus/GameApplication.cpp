#include "game/menus/GameApplication.h"

#include "core/FileHelpers.h"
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
#include "quest/QuestData.h"
#include "quest/ScriptData.h"
#include "game/GameRegistries.h"
#include "game/GameWindow.h"
#include "game/menus/MainMenuWindow.h"
#include "game/menus/QuitHook.h"
#include "game/menus/WindowPreviewer.h"

namespace game {

bool CGameApplication::Init() {
    SetSystemIntegration(std::make_unique<kw::core::CStandaloneApplicationWindows>(false));
    GetRenderer()->SetKeepAspect(true);
    m_ProfileEffects.SetKeepAspect(true);
    GetRenderer()->SetSourceSize(1024, 768);
    SetFrameRate(60);
    if (!kw::core::CApplication::Init()) return false;
    if (kw::mt::CThreadPool* pool = kw::mt::CThreadPool::Instance()) pool->Start();
    GetSettings().LoadXml("properties/guitemplates.xml");
    GetSettings().LoadXml("properties/gui.xml");
    LoadProfiles();
    LoadDeclarations();
    if (const kw::core::CSettingsGroup* settings = GetSettings().GetChild(kw::core::CFixedString("settings"))) {
        SetDeveloperProfileName(settings->GetAttribute("developer_profile"));
        SetDeveloperObjectPrefix(settings->GetAttribute("developer_objects"));
    }
    // The first menu takes the splash flag and is never shown; the flag is
    // armed again for the start window.
    SetActiveWindow(kw::core::GuiWindowHandle(new CMainMenuWindow()));
    SetLogoSplashFlag(true);
    RegisterGameCommands();
    RegisterMinigames();
    qe::CQuestData::GetInstance().Load();
    qe::scripts::CScriptData::Instance().Load();
    OnGameStarted();
    if (IsPreviewerMode())
        SetActiveWindow(kw::core::GuiWindowHandle(new CWindowPreviewer()));
    else
        SetActiveWindow(kw::core::GuiWindowHandle(new CMainMenuWindow()));
    // The main menu starts its music once it exists; until then the start
    // of the game does.
    kw::sound::CAudioManager::Instance().PlayInGroup("music_menu", "music");
    // The start-up is on disk before the first frame.
    kw::core::CLog::Instance().Flush();
    return true;
}

// The saves folder in the per-user folder; applying the stored screen mode
// opens the main window.
void CGameApplication::LoadProfiles() {
    kw::core::CFixedWString<256> saves(kw::core::JoinPath(GetUserFolder(), u"saves"));
    CProfileManager::CreateInstance(saves.c_str());
    CProfileManager* profiles = CProfileManager::GetInstance();
    profiles->SetEffects(&m_ProfileEffects);
    profiles->Load();
}

void CGameApplication::CProfileEffects::SetGroupVolume(const char* group, unsigned volume) {
    kw::sound::CAudioManager::Instance().SetGroupVolume(group, static_cast<float>(volume));
}

void CGameApplication::CProfileEffects::SetCustomCursors(bool on) { kw::gui::CCursorManager::Instance().SetCustomCursors(on); }

void CGameApplication::CProfileEffects::ChangeScreenMode(bool fullscreen, int width, int height) {
    m_Application.ChangeScreenMode(fullscreen, true, width, height);
}

void CGameApplication::CProfileEffects::SetKeepAspect(bool keep) {
    m_KeepAspect = keep;
    if (kw::core::IRenderer* renderer = m_Application.GetRenderer()) renderer->SetKeepAspect(keep);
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
void CGameApplication::Shutdown() {
    OnGameShutdown();
    kw::core::CApplication::Shutdown();
}

void CGameApplication::OnQuit() {
    if (CProfileManager* profiles = CProfileManager::GetInstance()) RunQuitHook(GetActiveWindow().get(), *profiles);
    kw::core::CApplication::OnQuit();
}

void CGameApplication::OnUpdate() {
    OnGameUpdate();
    kw::core::CApplication::OnUpdate();
}

}  // namespace game
