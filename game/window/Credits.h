#pragma once
// The end credits of screen mode 6: the "Credits" clip, ended by a click or
// after 7505 updates; then the saved game goes on or the main menu opens.

#include "anim/clips/Clip.h"
#include "core/Geometry.h"
#include "graphics/Renderer.h"

#include <cstdint>

namespace game {

// What the credits do to the game around them.
class CCreditsHost {
public:
    virtual ~CCreditsHost() = default;
    // Fills the game window's save buffer (nothing is written to disk).
    virtual void FillSaveBuffer() = 0;
    virtual void StopAllSounds() = 0;
    // Clears the game-paused flag of the current game window.
    virtual void ResumeGame() = 0;
    // The saved game in a new game window, or the main menu when it does
    // not load.
    virtual void ContinueSavedGame() = 0;
    // A new main menu with its animations becomes the active window.
    virtual void OpenMainMenu() = 0;
};

// CCreditsHost over the current game window and the application.
class CGameCreditsHost : public CCreditsHost {
public:
    void FillSaveBuffer() override;
    void StopAllSounds() override;
    void ResumeGame() override;
    void ContinueSavedGame() override;
    void OpenMainMenu() override;
};

class CCredits {
public:
    static constexpr int32_t kUpdates = 7505;
    static constexpr const char* kClipName = "Credits";

    // The game's host unless one is given.
    explicit CCredits(CCreditsHost* host = nullptr);

    void Start(bool continueAfter);
    void Resume();
    // Once per game-screen update in mode 6.
    void Update();
    void Draw(kw::graphics::CRenderer& renderer) { m_Clip.Draw(renderer); }
    // Ends the credits while they play; always taken.
    bool OnClick(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint) { return true; }
    void Finish();

    bool IsPlaying() const { return m_Playing; }
    bool GetContinue() const { return m_Continue; }
    int32_t GetTicks() const { return m_Ticks; }
    const kw::misc::anim::CClip& GetClip() const { return m_Clip; }

private:
    CCreditsHost& Host() { return m_Host ? *m_Host : m_GameHost; }

    CCreditsHost* m_Host;
    CGameCreditsHost m_GameHost;
    bool m_Continue = false;
    int32_t m_Ticks = 0;
    kw::misc::anim::CClip m_Clip;
    bool m_Playing = false;
};

}  // namespace game
