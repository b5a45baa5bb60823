#pragma once
// Two text panels of the play screen: the say bubble (a spoken line in a
// wide frame at the top of the screen, or in a speech bubble whose arrow
// points at a place in the scene) and the object tooltip (the hint text of
// the scene object under the mouse, above the pointer).

#include "core/Geometry.h"

#include <cstdint>
#include <string>

namespace kw::graphics {
class CRenderer;
class CDrawableImage;
class CFont;
}  // namespace kw::graphics
namespace qe {
class CSceneObject;
class CSceneView;
}  // namespace qe

namespace game {

class CSceneStack;

class CSayBubble {
public:
    static constexpr size_t kCapacity = 512;
    static constexpr int kTopWidth = 700;
    static constexpr int kTopLeft = 45, kTopRight = 45, kTopTop = 2, kTopBottom = 37;
    static constexpr int kBubbleLeft = 25, kBubbleRight = 25, kBubbleTop = 7, kBubbleBottom = 7;

    CSayBubble();

    void SetSceneStack(CSceneStack* stack) { m_Stack = stack; }
    // The string-table text of the id in the top form.
    void Say(int32_t id);
    void SetText(const std::u16string& text);
    // The string-table text of the id in the bubble form, its arrow at a
    // point of the top scene view's scene.
    void ShowAt(int32_t id, int x, int y);
    void ShowTextAt(const std::u16string& text, int x, int y);
    void Clear() { m_Text.clear(); }
    bool HasText() const { return !m_Text.empty(); }
    // Clears the text; the click goes on to the other panels.
    bool OnClick(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint) { return false; }
    void Update() {}
    void Draw(kw::graphics::CRenderer& renderer);

    bool IsBubbleForm() const { return m_Bubble; }
    const std::u16string& GetText() const { return m_Text; }
    const kw::core::CRect& GetFrameRect() const { return m_Frame; }
    const kw::core::CRect& GetTextRect() const { return m_TextRect; }
    const kw::core::CRect& GetArrowRect() const { return m_Arrow; }

private:
    // The bottom of the last character's cell, wrapped and centred at width.
    int MeasureHeight(int width) const;
    void Layout();

    bool m_Bubble = false;
    std::u16string m_Text;
    kw::core::CRect m_Frame, m_TextRect, m_Arrow;
    kw::core::CPoint m_Anchor;
    float m_Scale = 1.0f;
    CSceneStack* m_Stack = nullptr;
    const kw::graphics::CFont* m_Font = nullptr;
    kw::graphics::CDrawableImage* m_BubbleFrame = nullptr;
    kw::graphics::CDrawableImage* m_BubbleArrow = nullptr;
    kw::graphics::CDrawableImage* m_TopFrame = nullptr;
};

class CObjectTooltip {
public:
    CObjectTooltip();

    void SetPoint(kw::core::CPoint point) { m_Point = point; }
    // The string-table text whose id is the object's hint; none for no
    // object or an object without hint.
    void SetObject(const qe::CSceneObject* object);
    // The hovered object of the view's scene, or no text.
    void UpdateHover(const qe::CSceneView& view);
    void Update() {}
    void Draw(kw::graphics::CRenderer& renderer);

    const std::u16string& GetText() const { return m_Text; }
    kw::core::CPoint GetPoint() const { return m_Point; }

private:
    const kw::graphics::CFont* m_Font = nullptr;
    kw::core::CPoint m_Point;
    std::u16string m_Text;
};

}  // namespace game
