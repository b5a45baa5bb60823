/*
 * Lays out and draws wrapped text over the play screen in two classes that share no state. In
 * CSayBubble the calls that set a text also compute its rectangles and Draw only reads them, so a
 * bubble already shown does not follow a later change of the scene view. Both classes hide by
 * having an empty text. CObjectTooltip turns the hovered object's hint into a text and draws it
 * relative to the last point it was given.
 */
#include "game/window/SayBubble.h"

#include "core/Log.h"
#include "core/StringTable.h"
#include "game/window/SceneStack.h"
#include "graphics/FontManager.h"
#include "graphics/Renderer.h"
#include "graphics/TextRender.h"
#include "graphics/TextureManager.h"
#include "gui/Window.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"
#include "quest/SceneView.h"

#include <cstdlib>

namespace game {

using kw::core::CRect;

namespace {

const kw::core::CColor kWhite = kw::core::CColor::FromRgba(255, 255, 255, 255);
constexpr kw::graphics::TextFlags kWrapCentre = kw::graphics::kTextWordWrap | kw::graphics::kTextCenter;

std::u16string StringText(int32_t id) {
    const char16_t* text = kw::core::StringTable::Instance().Get(id);
    return text ? std::u16string(text) : std::u16string();
}

kw::core::CRectF ToF(const CRect& r) { return {r.X, r.Y, r.Width, r.Height}; }

}  // namespace

CSayBubble::CSayBubble() {
    m_Font = kw::core::CFontManager::Instance().FindFont("font_24");
    auto& textures = kw::graphics::CTextureManager::Instance();
    m_BubbleFrame = textures.GetImage("windows_bubblehelp");
    m_BubbleArrow = textures.GetImage("windows_bubblehelp_arrow");
    m_TopFrame = textures.GetImage("windows_window_replica");
}

// Asks the text renderer for the cell of the last character in a box tall enough not to limit the
// wrapping; the bottom of that cell is the text height. Empty text must return first, since the
// index length - 1 would be -1.
int CSayBubble::MeasureHeight(int width) const {
    if (!m_Font || m_Text.empty()) return 0;
    kw::graphics::CTextRender render;
    CRect cell;
    const int length = int(m_Text.size());
    if (!render.GetCharPosition(m_Font, m_Text.c_str(), CRect(0, 0, width, 100000), kWrapCentre, length, length - 1, cell))
        return 0;
    return cell.Y + cell.Height;
}

void CSayBubble::Say(int32_t id) { SetText(StringText(id)); }

void CSayBubble::SetText(const std::u16string& text) {
    // Keeps at most 511 UTF-16 units, one less than kCapacity.
    m_Text = text.substr(0, kCapacity - 1);
    m_Bubble = false;
    const int height = MeasureHeight(kTopWidth);
    const int designWidth = kw::gui::GetDesignSize().X;
    m_TextRect = CRect((designWidth - kTopWidth) / 2, kTopTop, kTopWidth, height);
    const int frameHeight = m_TopFrame ? m_TopFrame->GetHeight() : 0;
    // The frame keeps its picture's full height and slides up until its bottom lies 37 below the
    // text. With a text 60 high and a picture 200 high, Y is 2 + 60 + 37 - 200 = -101, so the
    // upper part is off the screen and the bottom edge is at 99.
    m_Frame = CRect(m_TextRect.X - kTopLeft, m_TextRect.Y + height + kTopBottom - frameHeight,
                    kTopWidth + kTopLeft + kTopRight, frameHeight);
}

void CSayBubble::ShowAt(int32_t id, int x, int y) { ShowTextAt(StringText(id), x, y); }

void CSayBubble::ShowTextAt(const std::u16string& text, int x, int y) {
    m_Text = text.substr(0, kCapacity - 1);
    m_Anchor = {x, y};
    Layout();
    m_Bubble = true;
}

// Places the bubble from the arrow upwards. Without an arrow picture the rectangles keep their
// previous values.
void CSayBubble::Layout() {
    if (!m_BubbleArrow) return;
    kw::core::CVector2 p(float(m_Anchor.X), float(m_Anchor.Y));
    if (m_Stack) p = m_Stack->GetTopView().SceneToView(p);
    const float arrowW = float(m_BubbleArrow->GetWidth()) * m_Scale, arrowH = float(m_BubbleArrow->GetHeight()) * m_Scale;
    // The anchor becomes the arrow's bottom left corner, in view coordinates with the scale
    // already applied.
    m_Arrow = CRect(int(p.X), int(p.Y - arrowH), int(arrowW), int(arrowH));
    int width = 300;
    int height = MeasureHeight(width);
    // A text that would be 300 or more high at the narrow width is measured again at 500, and that
    // height is taken whatever it is.
    if (height >= 300) {
        width = 500;
        height = MeasureHeight(width);
    }
    // Keeps the frame from being shorter than its picture: a picture 80 high needs a text area of
    // at least 80 - 7 - 7 = 66.
    const int minimum = (m_BubbleFrame ? m_BubbleFrame->GetHeight() : 0) - kBubbleTop - kBubbleBottom;
    if (height < minimum) height = minimum;
    // Dividing by the scale cancels the one Draw applies to text and frame. At scale 1, an arrow
    // top at 400 and a height of 100 give a text Y of 293 and a frame from 286 to 400, so the
    // frame rests on the arrow.
    m_TextRect = CRect(int(float(m_Arrow.X) / m_Scale + float(kBubbleLeft)),
                       int(float(m_Arrow.Y) / m_Scale - float(height) - float(kBubbleTop)), width, height);
    m_Frame = CRect(m_TextRect.X - kBubbleLeft, m_TextRect.Y - kBubbleTop, width + kBubbleLeft + kBubbleRight,
                    height + kBubbleTop + kBubbleBottom);
}

bool CSayBubble::OnClick(kw::core::CPoint) {
    Clear();
    return false;
}

void CSayBubble::Draw(kw::graphics::CRenderer& renderer) {
    if (!m_Font || m_Text.empty()) return;
    if (!m_Bubble) {
        renderer.PushTransform();
        // Scaling about the middle of the top edge keeps the panel centred and at the top.
        renderer.MultiplyTransform(
            kw::core::Matrix3::MakeScaleAbout(m_Scale, m_Scale, float(kw::gui::GetDesignSize().X) / 2.0f, 0.0f));
        if (m_TopFrame) renderer.DrawImageNineSlice(m_TopFrame, ToF(m_Frame), 0, kWhite);
        renderer.DrawText(m_Font, m_Text, m_TextRect, kWrapCentre, 0, nullptr, nullptr, nullptr, nullptr, -1, -1);
        renderer.PopTransform();
        return;
    }
    // Drawn before the transform is pushed because m_Arrow already includes the scale.
    if (m_BubbleArrow) renderer.DrawImageRect(m_BubbleArrow, ToF(m_Arrow), 0, kWhite);
    renderer.PushTransform();
    renderer.MultiplyTransform(kw::core::Matrix3::MakeScale(m_Scale, m_Scale));
    if (m_BubbleFrame) renderer.DrawImageNineSlice(m_BubbleFrame, ToF(m_Frame), 0, kWhite);
    renderer.DrawText(m_Font, m_Text, m_TextRect, kWrapCentre | kw::graphics::kTextMiddle, 0, nullptr, nullptr, nullptr,
                      nullptr, -1, -1);
    renderer.PopTransform();
}

// ---------------------------------------------------------------- tooltip

CObjectTooltip::CObjectTooltip() {
    m_Font = kw::core::CFontManager::Instance().FindFont("font_tooltip");
    if (!m_Font) kw::core::ShowMessageBoxF("Error", "Can't load font '%s'.", "font_tooltip");
}

// Sets the text from the number at the start of the hint, so "12abc" reads as 12. An id without a
// string also leaves the text empty.
void CObjectTooltip::SetObject(const qe::CSceneObject* object) {
    const char* hint = object ? object->GetHint() : nullptr;
    if (!hint || !*hint) {
        m_Text.clear();
        return;
    }
    // A hint that is not a number reads as id 0.
    m_Text = StringText(int32_t(std::strtol(hint, nullptr, 10)));
}

void CObjectTooltip::UpdateHover(const qe::CSceneView& view) {
    qe::CScene* scene = view.GetScene();
    qe::CSceneObject* hovered = nullptr;
    if (!scene || scene->GetHoverInfo(hovered) == 0) {
        m_Text.clear();
        return;
    }
    SetObject(hovered);
}

void CObjectTooltip::Draw(kw::graphics::CRenderer& renderer) {
    if (!m_Font || m_Text.empty()) return;
    renderer.DrawTextAt(m_Font, m_Text, float(m_Point.X), float(m_Point.Y - 50), 0, -1, 1.0f, nullptr, nullptr);
}

}  // namespace game
