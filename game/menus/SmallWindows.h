#pragma once
// Small modal windows of the menus and the game: difficulty, quit, tea,
// tutorial, and the credits starter.

#include "gui/CheckboxWidget.h"
#include "gui/Window.h"

namespace game {

// The click of the menus ("click" in the group "sound").
void PlayClick();

class CQuestionWindow : public kw::gui::CWindow {
protected:
    // Loads the template, finds the named buttons among the direct children
    // and lays the window out.
    explicit CQuestionWindow(const char* templateId);
    // The parent shown again (it may hide itself behind this window).
    void ShowParent();
    void Close() { AddFlags(kw::gui::kWidgetRemoved); }
    // Centred on the design space, relative to the parent.
    void CentreOnScreen();
    kw::gui::WidgetHandle Find(const char* name);
};

class CDifficultyWindow : public CQuestionWindow {
public:
    CDifficultyWindow();
    void SetOpenedFromPlay(bool fromPlay) { m_OpenedFromPlay = fromPlay; }
    bool IsOpenedFromPlay() const { return m_OpenedFromPlay; }
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;
    void OnShow() override;

private:
    bool m_OpenedFromPlay = false;
    boost::intrusive_ptr<kw::gui::CCheckboxWidget> m_Comfort;
    boost::intrusive_ptr<kw::gui::CCheckboxWidget> m_Challenge;
    bool m_ComfortState = false;
    bool m_ChallengeState = false;
};

class CQuitWindow : public CQuestionWindow {
public:
    CQuitWindow();
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;
    void OnShow() override { CentreOnScreen(); }

private:
    kw::gui::WidgetHandle m_Yes;
    kw::gui::WidgetHandle m_No;
};

class CTutorialModeWindow : public CQuestionWindow {
public:
    CTutorialModeWindow();
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;
    void DisableNoButton();

private:
    kw::gui::WidgetHandle m_Yes;
    kw::gui::WidgetHandle m_No;
};

// The "tea" command's question: "yes" opens "Bad_End", "no" sends the map's
// Workshop to "Workshop1", unlocks it there and opens it.
class CTeaWindow : public CQuestionWindow {
public:
    CTeaWindow();
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;

private:
    kw::gui::WidgetHandle m_Yes;
    kw::gui::WidgetHandle m_No;
};

// Starts the end credits in a new game window, which becomes the active
// window; with openedFromGame the saved game goes on after them.
class CCreditsWindow : public kw::gui::CWindow {
public:
    explicit CCreditsWindow(bool openedFromGame);
    bool IsOpenedFromGame() const { return m_OpenedFromGame; }
    void OnEvent(const char*, kw::gui::CBaseWidget*) override {}
    void OnShow() override {}

private:
    bool m_OpenedFromGame;
};

}  // namespace game
