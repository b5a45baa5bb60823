#include "game/window/Credits.h"

#include "core/Application.h"
#include "core/Log.h"
#include "game/GameWindow.h"
#include "game/menus/MainMenuWindow.h"
#include "sound/AudioManager.h"

namespace game {

void CGameCreditsHost::FillSaveBuffer() {
    if (CGameWindow* window = GetGameWindow()) window->SaveState();
}

void CGameCreditsHost::StopAllSounds() { kw::sound::CAudioManager::Instance().StopAll(0); }

void CGameCreditsHost::ResumeGame() {
    if (CGameWindow* window = GetGameWindow()) window->ResumeGame();
}

bool CGameCreditsHost::ContinueSavedGame() {
    boost::intrusive_ptr<CGameWindow> window(new CGameWindow());
    if (!window->LoadGame()) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogWarning,
                                         "the saved game does not load after the credits: back to the main menu");
        return false;
    }
    if (kw::core::TheApplication) kw::core::TheApplication->SetActiveWindow(kw::core::GuiWindowHandle(window.get()));
    return true;
}

void CGameCreditsHost::OpenMainMenu() {
    boost::intrusive_ptr<CMainMenuWindow> menu(new CMainMenuWindow());
    menu->PlayAnimations();
    if (kw::core::TheApplication) kw::core::TheApplication->SetActiveWindow(kw::core::GuiWindowHandle(menu.get()));
}

CCredits::CCredits(CCreditsHost* host) : m_Host(host) {
    m_Clip.Load(kClipName, true);
    m_Clip.SetPosition({512, 384});
    m_Clip.Stop();
}

void CCredits::Start(bool continueAfter) {
    if (!m_Playing) {
        Host().FillSaveBuffer();
        Host().StopAllSounds();
        m_Continue = continueAfter;
    }
    m_Clip.Play();
    m_Playing = true;
}

void CCredits::Resume() {
    if (!m_Playing) m_Clip.Play();
    m_Playing = true;
}

void CCredits::Update() {
    if (!m_Playing) return;
    m_Clip.Update();
    if (++m_Ticks < kUpdates) return;
    m_Clip.Stop();
    m_Playing = false;
    m_Ticks = 0;
    Finish();
}

bool CCredits::OnClick(kw::core::CPoint) {
    if (m_Playing) {
        m_Clip.Stop();
        m_Playing = false;
        Finish();
    }
    return true;
}

void CCredits::Finish() {
    Host().ResumeGame();
    // A saved game that does not load leads to the main menu, never to a
    // game window without a level.
    if (m_Continue && Host().ContinueSavedGame()) return;
    Host().OpenMainMenu();
}

}  // namespace game
