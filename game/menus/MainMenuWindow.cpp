/*
 * Runs the screen between games. The first menu built carries the splash; Update watches for its
 * end, and EndSplash then applies a current profile or asks for a new one and starts the clips.
 * Button presses reach OnEvent, which opens child windows or goes through Play to a saved game, a
 * damage report or the difficulty question. The profile manager is fetched anew on each use and
 * may be null, so each use checks it.
 */
#include "game/menus/MainMenuWindow.h"

#include <cstring>

#include "core/Log.h"
#include "core/TextConvert.h"
#include "game/GameWindow.h"
#include "game/menus/GuiLayouts.h"
#include "game/menus/OptionsWindow.h"
#include "game/menus/ProfileManager.h"
#include "game/menus/ProfileWindows.h"
#include "game/menus/SmallWindows.h"
#include "sound/AudioManager.h"

namespace game {

namespace {
bool g_LogoSplash = true;
std::string& DeveloperName() {
    static std::string name;
    return name;
}
}  // namespace

void SetLogoSplashFlag(bool on) { g_LogoSplash = on; }
bool GetLogoSplashFlag() { return g_LogoSplash; }
void SetDeveloperProfileName(const std::string& name) { DeveloperName() = name; }
const std::string& GetDeveloperProfileName() { return DeveloperName(); }

// The empty test comes first because GetCurrentProfileName gives an empty name when no profile is
// current, which would otherwise equal an empty developer name. With "abcdefgh" as developer name,
// a profile "abcdefghij" is cut to 8 bytes and matches; a developer name longer than 8 bytes never
// does.
bool IsDeveloperProfileName(const char16_t* name) {
    const std::string& developer = GetDeveloperProfileName();
    if (developer.empty() || !name) return false;
    std::string narrow = kw::core::WideToAnsi(name);
    if (narrow.size() > 8) narrow.resize(8);
    return narrow == developer;
}

// Tests only whether the path can be built; whether a file exists there is not looked at.
bool IsSavePathMissing() {
    CProfileManager* profiles = CProfileManager::GetInstance();
    if (!profiles || !profiles->GetCurrentProfile()) return true;
    char16_t path[512];
    return !profiles->GetSavePath(profiles->GetCurrentProfile(), path, 512);
}

CMainMenuWindow::CMainMenuWindow() {
    LoadWindowLayout(*this, "main_menu_window");
    // Null when the layout has no such child or it is not a label; UpdateWelcomeLabel checks for
    // that. The raw pointer does not keep the label alive.
    m_WelcomeLabel = dynamic_cast<kw::gui::CLabelWidget*>(FindChild(kw::core::CFixedString("welcome_label"), false).get());
    m_ChangePlayerButton = FindChild(kw::core::CFixedString("change_player_button"), false);
    const kw::core::CVector2 centre{512, 384};
    m_ClipA.Load("main_menu1");
    m_ClipB.Load("main_menu");
    m_ClipA.SetPosition(centre);
    m_ClipB.SetPosition(centre);
    // The clips stay stopped until PlayAnimations, which EndSplash calls, or the code that builds
    // a menu without a splash.
    m_ClipA.Stop();
    m_ClipB.Stop();
    kw::sound::CAudioManager::Instance().StopAll(0);
    UpdateLayout();
    if (GetLogoSplashFlag()) {
        m_Splash = new CBranch(u"");
        // The cast turns -1 into 4294967295, the highest layer number.
        m_Splash->SetLayer(static_cast<uint32_t>(-1));
        AddChild(m_Splash);
        // Cleared at once, so a menu built later in the same run has no splash.
        SetLogoSplashFlag(false);
    }
}

CMainMenuWindow::~CMainMenuWindow() = default;

void CMainMenuWindow::PlayAnimations() {
    m_ClipA.Play();
    m_ClipB.Play();
}

void CMainMenuWindow::UpdateWelcomeLabel() {
    if (!m_WelcomeLabel) return;
    CProfileManager* profiles = CProfileManager::GetInstance();
    m_WelcomeLabel->SetText(profiles ? std::u16string(profiles->GetCurrentProfileName()) : std::u16string());
}

// With no profiles GetProfile(0) is null, which leaves no profile current and the label empty.
void CMainMenuWindow::SelectFirstProfile() {
    CProfileManager* profiles = CProfileManager::GetInstance();
    if (!profiles) return;
    profiles->SetCurrentProfile(profiles->GetProfile(0));
    UpdateWelcomeLabel();
}

void CMainMenuWindow::EndSplash() {
    CProfileManager* profiles = CProfileManager::GetInstance();
    if (profiles && profiles->GetProfileCount() > 0) {
        CProfile* current = profiles->GetCurrentProfile();
        // Set again even when it is already current: CProfileManager::Load only stores the
        // pointer, while SetCurrentProfile also applies the volumes and cursors.
        profiles->SetCurrentProfile(current ? current : profiles->GetProfile(0));
        SetCheatTestFlag(true);
        UpdateWelcomeLabel();
    } else {
        // The callback holds a bare this, so the menu must still exist when it runs.
        ShowChildWindow(kw::gui::WindowHandle(new CNewProfileWindow([this] { SelectFirstProfile(); })));
    }
    // The child is removed while m_Splash still points to it; clearing m_Splash afterwards keeps
    // Update from ending the splash twice.
    RemoveChild(m_Splash.get());
    PlayAnimations();
    m_Splash.reset();
}

void CMainMenuWindow::Update() {
    if (m_Splash && m_Splash->IsDone()) EndSplash();
    // Once EndSplash has set the flag this runs on each update, so cheat mode follows a change of
    // profile without an event.
    if (GetCheatTestFlag()) {
        CProfileManager* profiles = CProfileManager::GetInstance();
        m_CheatMode = profiles && IsDeveloperProfileName(profiles->GetCurrentProfileName());
    }
    m_ClipA.Update();
    m_ClipB.Update();
    CWindow::Update();
}

void CMainMenuWindow::Render(kw::graphics::CRenderer& renderer) {
    // Under the showing splash the clip would not show.
    if (!IsCoveredByChild(renderer)) (m_CheatMode ? m_ClipA : m_ClipB).Draw(renderer);
    CWindow::Render(renderer);
}

void CMainMenuWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    if (!name) return;
    // A press without a sender compares as an empty name and matches none of the buttons.
    const char* from = sender ? sender->GetName().c_str() : "";
    if (std::strcmp(name, "current_profile_changed") == 0) {
        UpdateWelcomeLabel();
        return;
    }
    // Told that the saved game is damaged: the player may start anew.
    if (std::strcmp(name, "corrupt_dlg_ok") == 0) {
        AskDifficulty();
        return;
    }
    if (std::strcmp(name, "pressed") != 0) return;
    if (std::strcmp(from, "change_player_button") == 0) {
        ShowChildWindow(kw::gui::WindowHandle(new CProfilesWindow()));
    } else if (std::strcmp(from, "play_button") == 0) {
        if (CProfileManager* profiles = CProfileManager::GetInstance()) profiles->SetStart(true);
        Play();
    } else if (std::strcmp(from, "options_button") == 0) {
        PlayClick();
        ShowChildWindow(kw::gui::WindowHandle(new COptionsWindow(false)));
    } else if (std::strcmp(from, "quit_button") == 0) {
        ShowChildWindow(kw::gui::WindowHandle(new CQuitWindow()));
    }
}

void CMainMenuWindow::Play() {
    // A save that is there but does not load (nor its backup) is never
    // taken for no save: the player hears of it before a new game can
    // overwrite it.
    boost::intrusive_ptr<CGameWindow> game(new CGameWindow());
    LoadResult result = game->LoadSavedGame();
    if (result == LoadResult::Loaded) {
        MakeActiveWindow(kw::core::GuiWindowHandle(game.get()));
        return;
    }
    // The unused game window is let go before a dialog opens.
    game.reset();
    PlayClick();
    if (result == LoadResult::Invalid) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogWarning, "the saved game and its backup do not load");
        boost::intrusive_ptr<CCCorruptProfileDlg> dialog(new CCCorruptProfileDlg());
        // The difficulty question waits for the "corrupt_dlg_ok" event.
        ShowChildWindow(dialog);
        return;
    }
    AskDifficulty();
}

void CMainMenuWindow::AskDifficulty() {
    boost::intrusive_ptr<CDifficultyWindow> difficulty(new CDifficultyWindow());
    difficulty->SetOpenedFromPlay(true);
    ShowChildWindow(difficulty);
}

}  // namespace game
