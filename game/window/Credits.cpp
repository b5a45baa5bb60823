/*
 * Plays the end credits and then hands over to the host. Start fills the save buffer and silences
 * the game, Update counts ticks, and the last tick or a click leads to Finish, which lifts the
 * pause and then continues the saved game or opens the main menu.
 */
#include "game/window/Credits.h"

#include "game/GameWindow.h"
#include "game/menus/GuiLayouts.h"
#include "game/menus/MenuLinks.h"
#include "sound/AudioManager.h"

namespace game {

void CGameCreditsHost::FillSaveBuffer() {
    if (CGameWindow* window = GetGameWindow()) window->SaveState();
}

void CGameCreditsHost::StopAllSounds() { kw::sound::CAudioManager::Instance().StopAll(0); }

void CGameCreditsHost::ResumeGame() {
    if (CGameWindow* window = GetGameWindow()) window->ResumeGame();
}

void CGameCreditsHost::ContinueSavedGame() { game::ContinueSavedGame(); }

void CGameCreditsHost::OpenMainMenu() { MakeActiveWindow(kw::core::GuiWindowHandle(NewMainMenuWindow().get())); }

CCredits::CCredits(CCreditsHost* host) : m_Host(host) {
    m_Clip.Load(kClipName, true);
    m_Clip.SetPosition({512, 384});
    m_Clip.Stop();
}

void CCredits::Start(bool continueAfter) {
    // A second Start during play keeps the first continueAfter and does not fill the save buffer
    // again.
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
    // The pause is lifted first, before the host puts another window in place of the current one.
    Host().ResumeGame();
    if (m_Continue)
        Host().ContinueSavedGame();
    else
        Host().OpenMainMenu();
}

}  // namespace game
