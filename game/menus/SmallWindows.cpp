/*
 * Builds small modal question windows from named layout templates and carries out the player's
 * answer. The constructors load a template and look up its buttons or checkboxes; later events
 * reach OnEvent as an event name plus the sending widget. An answer brings the parent back, marks
 * the window as removed or quits, and its effect goes to the profile manager, the application or
 * the running game. Starting a game or the credits creates a new game window and makes it the
 * active one.
 */
#include "game/menus/SmallWindows.h"

#include <cstring>

#include "core/Application.h"
#include "game/GameWindow.h"
#include "game/window/Map.h"
#include "game/menus/GuiLayouts.h"
#include "game/menus/ProfileManager.h"
#include "sound/AudioManager.h"

namespace game {

namespace {
constexpr float kDesignWidth = 1024, kDesignHeight = 768;

// A null on either side is no match, not even null against null.
bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
}  // namespace

void PlayClick() { kw::sound::CAudioManager::Instance().PlayInGroup("click", "sound"); }

CQuestionWindow::CQuestionWindow(const char* templateId) { LoadWindowLayout(*this, templateId); }

kw::gui::WidgetHandle CQuestionWindow::Find(const char* name) {
    return FindChild(kw::core::CFixedString(name), false);
}

void CQuestionWindow::ShowParent() {
    if (kw::gui::CBaseWidget* parent = GetParentWidget()) parent->RemoveFlags(kw::gui::kWidgetHidden);
}

// Halves the free space in whole pixels, then takes off the parent's absolute position. A 401 x
// 300 window gives 623 / 2 = 311 and 468 / 2 = 234; under a parent at (100, 50) it is placed at
// (211, 184). Without a parent the offset stays 0.
void CQuestionWindow::CentreOnScreen() {
    kw::core::CVector2 size = GetSize();
    kw::core::CVector2 centre{static_cast<float>(static_cast<int>(kDesignWidth - size.X) / 2),
                              static_cast<float>(static_cast<int>(kDesignHeight - size.Y) / 2)};
    kw::core::CVector2 parent{0, 0};
    if (kw::gui::CBaseWidget* p = GetParentWidget()) parent = p->GetAbsolutePosition(true);
    SetPosition(centre.X - parent.X, centre.Y - parent.Y);
}

CDifficultyWindow::CDifficultyWindow() : CQuestionWindow("difficulty_window") {
    // The cast gives null when the child is missing or is no checkbox, so later uses test the
    // pointer first.
    m_Comfort = dynamic_cast<kw::gui::CCheckboxWidget*>(Find("comfort_checkbox").get());
    m_Challenge = dynamic_cast<kw::gui::CCheckboxWidget*>(Find("challenge_checkbox").get());
    UpdateLayout();
}

// Reads the stored difficulty again on each show, so ticks left from a cancelled visit do not
// survive. Any difficulty other than 0 counts as challenge; without a profile manager comfort is
// chosen.
void CDifficultyWindow::OnShow() {
    CentreOnScreen();
    CProfileManager* profiles = CProfileManager::GetInstance();
    m_ChallengeState = profiles && profiles->GetDifficulty() != 0;
    m_ComfortState = !m_ChallengeState;
    if (m_Comfort) m_Comfort->SetChecked(m_ComfortState, false);
    if (m_Challenge) m_Challenge->SetChecked(m_ChallengeState, false);
}

void CDifficultyWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    const char* from = sender ? sender->GetName().c_str() : "";
    if (Is(name, "check_changed") && (Is(from, "comfort_checkbox") || Is(from, "challenge_checkbox"))) {
        PlayClick();
        bool comfort = Is(from, "comfort_checkbox");
        // The two boxes act as a radio pair: the sender ends up checked and the other cleared,
        // even if the sender was checked before. Nothing reaches the profile until "ok_button".
        if (m_Comfort) m_Comfort->SetChecked(comfort, false);
        if (m_Challenge) m_Challenge->SetChecked(!comfort, false);
        return;
    }
    if (!Is(name, "pressed")) return;
    if (Is(from, "cancel_button")) {
        ShowParent();
        PlayClick();
        Close();
    } else if (Is(from, "ok_button")) {
        ShowParent();
        PlayClick();
        m_ComfortState = m_Comfort && m_Comfort->IsChecked();
        m_ChallengeState = m_Challenge && m_Challenge->IsChecked();
        if (CProfileManager* profiles = CProfileManager::GetInstance()) {
            // Comfort alone decides the stored value. The profile is written before a new game is
            // created below.
            profiles->SetDifficulty(m_ComfortState ? 0 : 1);
            profiles->Save();
        }
        Close();
        if (m_OpenedFromPlay) {
            // The local pointer keeps the window alive through NewGame(), until it is handed over
            // as the active window.
            boost::intrusive_ptr<CGameWindow> game(new CGameWindow());
            game->NewGame();
            MakeActiveWindow(kw::core::GuiWindowHandle(game.get()));
        }
    }
}

CQuitWindow::CQuitWindow() : CQuestionWindow("Close") {
    m_Yes = Find("yes");
    m_No = Find("no");
    UpdateLayout();
}

void CQuitWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    // The null test matters because senders are compared by pointer: a button missing from the
    // template is a null handle, which a null sender would equal.
    if (!Is(name, "pressed") || !sender) return;
    if (sender == m_Yes.get()) {
        ShowParent();
        if (kw::core::TheApplication) kw::core::TheApplication->Quit();
    } else if (sender == m_No.get()) {
        ShowParent();
        Close();
    }
}

CTutorialModeWindow::CTutorialModeWindow() : CQuestionWindow("tutorial_window") {
    m_Yes = Find("yes");
    m_No = Find("no");
    UpdateLayout();
    CentreOnScreen();
}

void CTutorialModeWindow::DisableNoButton() {
    if (m_No) m_No->AddFlags(kw::gui::kWidgetDisabled);
}

// "yes" turns the tutorial on in the profile, without saving it here; "no" leaves the profile's
// setting as it was.
void CTutorialModeWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    if (!Is(name, "pressed") || !sender) return;
    ShowParent();
    if (sender == m_Yes.get()) {
        if (CProfileManager* profiles = CProfileManager::GetInstance()) profiles->SetTutorial(true);
        Close();
    } else if (sender == m_No.get()) {
        Close();
    }
    PlayClick();
}

CTeaWindow::CTeaWindow() : CQuestionWindow("tea_window") {
    m_Yes = Find("yes");
    m_No = Find("no");
    UpdateLayout();
    CentreOnScreen();
}

void CTeaWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    if (!Is(name, "pressed") || !sender) return;
    ShowParent();
    // With no game running, either answer merely closes the window.
    CGameWindow* game = GetGameWindow();
    if (sender == m_Yes.get()) {
        if (game) game->GetSceneStack().OpenScene("Bad_End");
        Close();
    } else if (sender == m_No.get()) {
        if (game) {
            // The workshop is found as a room opened by the story is: its
            // map location unlocked and marked new.
            CMap& map = game->GetGameScreen().GetMap();
            map.SetWorkshopScene("Workshop1");
            map.UnlockAsOpened("Workshop1");
            game->GetSceneStack().OpenScene("Workshop1");
        }
        Close();
    }
    PlayClick();
}

// The constructor does all the work. The game window is made active before its credits start, the
// reverse of the difficulty window's order for a new game.
CCreditsWindow::CCreditsWindow(bool openedFromGame) : m_OpenedFromGame(openedFromGame) {
    boost::intrusive_ptr<CGameWindow> game(new CGameWindow());
    MakeActiveWindow(kw::core::GuiWindowHandle(game.get()));
    game->StartCredits(openedFromGame);
}

}  // namespace game
