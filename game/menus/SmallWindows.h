#pragma once
// Small modal question windows of the menus: difficulty, quit, tutorial.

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

}  // namespace game
