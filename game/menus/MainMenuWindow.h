#pragma once
// The top-level window between games: the background clip, the current
// player's name and the play, options, change-player and quit buttons. At
// start-up it carries the logo splash and, when that ends, makes a profile
// current.

#include <string>

#include "anim/clips/Clip.h"
#include "game/menus/Branch.h"
#include "gui/LabelWidget.h"
#include "gui/Window.h"

namespace game {

// Set at program start; a main menu built while it is set shows the splash
// and clears it.
void SetLogoSplashFlag(bool on);
bool GetLogoSplashFlag();

// The developer profile name from the settings ("developer_profile" in
// game.xml); empty switches cheat mode off for every name.
void SetDeveloperProfileName(const std::string& name);
const std::string& GetDeveloperProfileName();
// The name in the system code page, cut at 8 bytes, equals the developer
// profile name exactly.
bool IsDeveloperProfileName(const char16_t* name);

class CMainMenuWindow : public kw::gui::CWindow {
public:
    CMainMenuWindow();
    ~CMainMenuWindow() override;

    void PlayAnimations();
    void UpdateWelcomeLabel();
    void SelectFirstProfile();
    // Continues the saved game, or asks for the difficulty of a new one;
    // a damaged save is reported first.
    void Play();
    void AskDifficulty();

    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;
    void Render(kw::graphics::CRenderer& renderer) override;
    void Update() override;
    void OnShow() override { UpdateWelcomeLabel(); }

    bool IsCheatMode() const { return m_CheatMode; }
    CBranch* GetSplash() const { return m_Splash.get(); }

private:
    void EndSplash();

    boost::intrusive_ptr<CBranch> m_Splash;
    kw::gui::CLabelWidget* m_WelcomeLabel = nullptr;
    kw::gui::WidgetHandle m_ChangePlayerButton;
    kw::misc::anim::CClip m_ClipA;
    kw::misc::anim::CClip m_ClipB;
    bool m_CheatMode = false;
};

// True when there is no current profile or its saved game's path does not
// fit 512 characters.
bool IsSavePathMissing();

}  // namespace game
