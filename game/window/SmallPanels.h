#pragma once
// Small panels of the play screen: the compass button (built, never shown
// or clicked), the in-game menu button in the lower left corner, and an
// inert test panel.

#include "anim/clips/Clip.h"
#include "core/Geometry.h"
#include "graphics/Renderer.h"
#include "quest/SaveStream.h"

#include <cstdint>
#include <functional>

namespace kw::graphics {
class CDrawableImage;
}

namespace game {

class CNavigationArrows;

class CCompassButton {
public:
    enum State : int32_t { kNone = 0, kNormal = 1, kOver = 2, kApplied = 3 };
    static constexpr kw::core::CRect kRect{904, 0, 120, 120};

    // Starts in the normal state; the arrows' compass flag follows later
    // state changes.
    explicit CCompassButton(CNavigationArrows* arrows = nullptr);
    void SetState(int32_t state);
    int32_t GetState() const { return m_State; }

    bool OnClick(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint point);
    void Draw(kw::graphics::CRenderer& renderer) { m_Clip.Draw(renderer); }
    void Update() { m_Clip.Update(); }
    void SaveState(qe::CSaveWriter& writer) const;
    bool LoadState(qe::CSaveReader& reader);
    int32_t GetStateSize() const { return 4; }
    const kw::misc::anim::CClip& GetClip() const { return m_Clip; }

private:
    CNavigationArrows* m_Arrows;
    int32_t m_State = kNone;
    kw::misc::anim::CClip m_Clip;
};

class CMenuButton {
public:
    static constexpr const char* kImageName = "windows_button";
    static constexpr kw::core::CPoint kPosition{0, 726};
    static constexpr kw::core::CVector2 kClipPosition{71, 749};

    // The owner hears "pressed"; the game window's child event unless set.
    using Owner = std::function<void(const char* event)>;
    explicit CMenuButton(Owner owner = nullptr);

    bool HitTest(kw::core::CPoint point) const;
    bool OnMouseMove(kw::core::CPoint point);
    bool OnClick(kw::core::CPoint point);
    void Draw(kw::graphics::CRenderer& renderer);
    void Update() { m_Clip.Update(); }

    bool IsHovered() const { return m_Hover != 0; }
    // The frame of "windows_button" drawn: 1 while hovered, else 0.
    int GetFrame() const { return m_Hover; }
    // One frame of the four side by side.
    kw::core::CRect GetRect() const;

private:
    Owner m_Owner;
    int32_t m_Hover = 0;
    kw::graphics::CDrawableImage* m_Image = nullptr;
    kw::misc::anim::CClip m_Clip;
};

class CTestPanel {
public:
    CTestPanel();
    bool OnClick(kw::core::CPoint) { return false; }
    bool HitTest(kw::core::CPoint) const { return false; }
    void Update() {}
    void Draw(kw::graphics::CRenderer&) {}

private:
    kw::core::CRect m_Rect{100, 100, 160, 160};
    kw::graphics::CDrawableImage* m_Image = nullptr;
};

}  // namespace game
