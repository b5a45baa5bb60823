/*
 * Edits the current profile's options with immediate effect. OnShow captures the values in force
 * and sets the widgets from them; each slider or checkbox event then writes straight through the
 * profile manager. OK therefore only has to save, while cancel writes the captured values back.
 * The process-wide pause flag is raised when the window is constructed and lowered by OK, cancel
 * and the main menu button.
 */
#include "game/menus/OptionsWindow.h"

#include <cstring>
#include <utility>

#include "core/Application.h"
#include "core/SystemIntegration.h"
#include "game/GameWindow.h"
#include "game/menus/ProfileManager.h"
#include "sound/AudioManager.h"

namespace game {

namespace {

bool g_GamePaused = false;
ScreenSizeSource& Source() {
    static ScreenSizeSource source;
    return source;
}

// A null on either side counts as no match, so OnEvent needs no null check of its own for the
// event name.
bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Showing also enables the widget, while hiding leaves its disabled flag as it was.
void Show(kw::gui::CWidget* widget, bool show) {
    if (!widget) return;
    if (show)
        widget->RemoveFlags(kw::gui::kWidgetHidden | kw::gui::kWidgetDisabled);
    else
        widget->AddFlags(kw::gui::kWidgetHidden);
}

}  // namespace

void SetGamePausedFlag(bool on) { g_GamePaused = on; }
bool GetGamePausedFlag() { return g_GamePaused; }
void SetScreenSizeSource(ScreenSizeSource source) { Source() = std::move(source); }

bool IsScreen4to3() {
    int width = 0, height = 0;
    bool known = false;
    // A source that is set replaces the system query altogether, even when it reports failure.
    if (Source())
        known = Source()(width, height);
    else if (kw::core::TheApplication && kw::core::TheApplication->GetSystemIntegration())
        known = kw::core::TheApplication->GetSystemIntegration()->GetDesktopSize(width, height);
    // 1024 by 768 matches, as 1024 / 4 * 3 is 768; 1280 by 1024 does not, as that width gives 960.
    // An unknown size counts as not 4:3.
    return known && height == width / 4 * 3;
}

COptionsWindow::COptionsWindow(bool openedFromGame) : CQuestionWindow("options_window"), m_OpenedFromGame(openedFromGame) {
    SetGamePausedFlag(true);
    // A widget that is missing or of another type leaves its pointer null, which the other methods
    // allow for.
    m_Music = dynamic_cast<kw::gui::CSliderWidget*>(Find("music_volume_slider").get());
    m_Sound = dynamic_cast<kw::gui::CSliderWidget*>(Find("sound_volume_slider").get());
    m_FullScreen = dynamic_cast<kw::gui::CCheckboxWidget*>(Find("full_screen_checkbox").get());
    m_CustomCursor = dynamic_cast<kw::gui::CCheckboxWidget*>(Find("custom_cursor_checkbox").get());
    m_Aspect = dynamic_cast<kw::gui::CCheckboxWidget*>(Find("preserve_aspect_ratio_checkbox").get());
    m_MainMenu = Find("main_menu_button");
    if (IsScreen4to3()) Show(m_Aspect.get(), false);
    UpdateLayout();
}

// The builder is kept and called only when the button is pressed.
void COptionsWindow::ShowMainMenuButton(std::function<kw::gui::WindowHandle()> menu) {
    m_NewMainMenu = std::move(menu);
    Show(m_MainMenu.get(), true);
}

// The checkbox stays hidden on a 4:3 screen whatever the caller asks for.
void COptionsWindow::ShowAspect(bool show) { Show(m_Aspect.get(), show && !IsScreen4to3()); }

void COptionsWindow::OnShow() {
    CentreOnScreen();
    if (CProfileManager* profiles = CProfileManager::GetInstance()) {
        // The values are captured before any widget is touched, since cancel relies on them.
        // Without a profile manager the members keep what they held.
        m_CapturedFullScreen = profiles->GetFullScreen() == 1;
        m_CapturedCursors = profiles->GetCustomCursors();
        m_CapturedAspect = profiles->GetPreserveAspectRatio();
        m_CapturedSound = static_cast<uint16_t>(profiles->GetSoundVolume());
        m_CapturedMusic = static_cast<uint16_t>(profiles->GetMusicVolume());
    }
    // The first slider move compares with the volume in force.
    m_ClickReference = m_CapturedSound;
    if (m_FullScreen) m_FullScreen->SetChecked(m_CapturedFullScreen, false);
    if (m_CustomCursor) m_CustomCursor->SetChecked(m_CapturedCursors, false);
    if (m_Aspect) m_Aspect->SetChecked(m_CapturedAspect, false);
    // Volumes are percentages and sliders run on fractions: 70 becomes 0.7 here, and OnEvent
    // multiplies by 100 on the way back.
    if (m_Sound) m_Sound->SetValue(m_CapturedSound / 100.0f, false);
    if (m_Music) m_Music->SetValue(m_CapturedMusic / 100.0f, false);
    if (!IsScreen4to3()) ShowAspect(m_FullScreen && m_FullScreen->IsChecked());
    if (m_MainMenu) {
        m_MainMenu->AddFlags(kw::gui::kWidgetDisabled);
        m_MainMenu->AddFlags(kw::gui::kWidgetHidden);
    }
}

void COptionsWindow::Update() {
    CQuestionWindow::Update();
    // This only ever shows the checkbox; hiding it is left to the "check_changed" event of the
    // full screen box.
    if (m_FullScreen && m_FullScreen->IsChecked()) ShowAspect(true);
}

void COptionsWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    CProfileManager* profiles = CProfileManager::GetInstance();
    const char* from = sender ? sender->GetName().c_str() : "";
    if (Is(name, "value_changed")) {
        if (m_Sound) {
            float v = m_Sound->GetValue() * 100;
            // The click sounds only after the sound volume has moved more than 10 from the last
            // click, which keeps a drag from clicking at every step. With a reference of 50, 55 is
            // silent, while 62.5 clicks and makes 62 the new reference. The sound slider is read
            // whichever slider moved, so a music change does not click by itself.
            if (v < m_ClickReference - 10.0f || v > m_ClickReference + 10.0f) {
                PlayClick();
                m_ClickReference = static_cast<uint16_t>(v);
            }
        }
        if (!profiles) return;
        if (sender && sender == m_Music.get()) profiles->SetMusicVolume(static_cast<unsigned>(m_Music->GetValue() * 100));
        if (sender && sender == m_Sound.get()) profiles->SetSoundVolume(static_cast<unsigned>(m_Sound->GetValue() * 100));
        return;
    }
    if (Is(name, "check_changed")) {
        PlayClick();
        if (!profiles || !sender) return;
        if (sender == m_FullScreen.get()) {
            profiles->SetFullScreen(m_FullScreen->IsChecked() ? 1 : 0);
            // The aspect choice is offered only while full screen is checked.
            ShowAspect(m_FullScreen->IsChecked());
        } else if (sender == m_CustomCursor.get()) {
            profiles->SetCustomCursors(m_CustomCursor->IsChecked());
        } else if (sender == m_Aspect.get()) {
            profiles->SetPreserveAspectRatio(m_Aspect->IsChecked());
        }
        return;
    }
    if (!Is(name, "pressed")) return;
    if (Is(from, "cancel_button")) {
        PlayClick();
        kw::sound::CAudioManager::Instance().PauseAll(false);
        if (profiles) {
            // Each change was applied as it was made, so putting values back goes through the same
            // setters.
            profiles->SetFullScreen(m_CapturedFullScreen ? 1 : 0);
            profiles->SetCustomCursors(m_CapturedCursors);
            profiles->SetPreserveAspectRatio(m_CapturedAspect);
            profiles->SetSoundVolume(m_CapturedSound);
            profiles->SetMusicVolume(m_CapturedMusic);
        }
        SetGamePausedFlag(false);
        Close();
    } else if (Is(from, "ok_button")) {
        PlayClick();
        SetGamePausedFlag(false);
        // The profile already holds the new values; this writes them to disk.
        if (profiles) profiles->Save();
        kw::sound::CAudioManager::Instance().PauseAll(false);
        Close();
    } else if (Is(from, "difficulty_button")) {
        PlayClick();
        ShowChildWindow(kw::gui::WindowHandle(new CDifficultyWindow()));
        // The window hides rather than closes, so the pause flag stays set while the child is
        // open.
        AddFlags(kw::gui::kWidgetHidden);
    } else if (Is(from, "show_credits_button")) {
        PlayClick();
        ShowChildWindow(kw::gui::WindowHandle(new CCreditsWindow(m_OpenedFromGame)));
        AddFlags(kw::gui::kWidgetHidden);
    } else if (Is(from, "main_menu_button")) {
        // The start and map flags and the tutorial step are reset before the state and the
        // profiles are saved, so that the files hold the reset values.
        if (profiles) profiles->SetStart(false);
        if (CGameWindow* game = GetGameWindow()) game->ResetTutorialNotepadStep();
        if (profiles) profiles->SetMap(false);
        if (CGameWindow* game = GetGameWindow()) game->SaveState();
        if (profiles) profiles->Save();
        PlayClick();
        if (profiles) profiles->Save();
        Close();
        SetGamePausedFlag(false);
        // Without a builder the handle is empty and the active window is left alone.
        kw::gui::WindowHandle menu = m_NewMainMenu ? m_NewMainMenu() : kw::gui::WindowHandle();
        if (menu && kw::core::TheApplication) kw::core::TheApplication->SetActiveWindow(kw::core::GuiWindowHandle(menu.get()));
    }
}

}  // namespace game
