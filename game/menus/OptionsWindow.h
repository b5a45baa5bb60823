#pragma once
// The options of the current profile: music and sound volume, full screen,
// the game's cursors and aspect preservation, applied while the window is
// open; cancel puts back what was in force when it opened.

#include <cstdint>
#include <functional>

#include "game/menus/SmallWindows.h"
#include "gui/CheckboxWidget.h"
#include "gui/SliderWidget.h"

namespace game {

// Set while an options window is open; the game window reads and clears it.
void SetGamePausedFlag(bool on);
bool GetGamePausedFlag();

// The primary screen's size in pixels (the desktop mode); tests may set
// their own source.
using ScreenSizeSource = std::function<bool(int& width, int& height)>;
void SetScreenSizeSource(ScreenSizeSource source);
// Height equals width / 4 * 3 (integer division).
bool IsScreen4to3();

class COptionsWindow : public CQuestionWindow {
public:
    explicit COptionsWindow(bool openedFromGame);
    // Shows the "main menu" button; pressing it saves the game and makes
    // the window `menu` builds the active one.
    void ShowMainMenuButton(std::function<kw::gui::WindowHandle()> menu);

    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;
    void Update() override;
    void OnShow() override;

    uint16_t GetClickReference() const { return m_ClickReference; }

private:
    void ShowAspect(bool show);

    boost::intrusive_ptr<kw::gui::CSliderWidget> m_Music;
    boost::intrusive_ptr<kw::gui::CSliderWidget> m_Sound;
    boost::intrusive_ptr<kw::gui::CCheckboxWidget> m_FullScreen;
    boost::intrusive_ptr<kw::gui::CCheckboxWidget> m_CustomCursor;
    boost::intrusive_ptr<kw::gui::CCheckboxWidget> m_Aspect;
    kw::gui::WidgetHandle m_MainMenu;
    std::function<kw::gui::WindowHandle()> m_NewMainMenu;
    bool m_CapturedFullScreen = true;
    uint16_t m_CapturedSound = 0;
    uint16_t m_CapturedMusic = 0;
    bool m_CapturedCursors = false;
    bool m_CapturedAspect = true;
    bool m_OpenedFromGame = false;
    uint16_t m_ClickReference = 0;
};

}  // namespace game
