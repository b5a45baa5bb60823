/*
 * Measures and draws a text in unscaled text units. GetTextRect divides the widget's size by the
 * font scale, GetPreferredSize multiplies the measured text by it, and Update puts the same scale
 * into the transform used for drawing. LoadFromSettings gathers font, text, flags and scale and
 * then grows the widget to fit, so measuring must come after all of them.
 */
#include "gui/LabelWidget.h"

#include <algorithm>

#include "graphics/FontManager.h"
#include "graphics/Renderer.h"
#include "graphics/TextRender.h"
#include "gui/SettingsRead.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using namespace kw::graphics;

// Built on first use and never deleted, so it stays usable while other statics are being
// destroyed. All callers share this one object.
CTextRender& GetMeasuringTextRender() {
    static CTextRender* render = new CTextRender();
    return *render;
}

CLabelWidget::CLabelWidget() : CWidget(CFixedString(), 0, 0) {}

CLabelWidget::CLabelWidget(const CFont* font, const std::u16string& text, const CFixedString& name, uint32_t layer,
                           uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_Font(font) {
    m_Text.SetText(text);
}

void CLabelWidget::SetJustification(int horizontal, int vertical) {
    // Starts from zero so that flags from an earlier call do not mix with the new ones.
    m_TextFlags = 0;
    if (horizontal == -1) m_TextFlags |= kTextLeft;
    else if (horizontal == 0) m_TextFlags |= kTextCenter;
    else if (horizontal == 1) m_TextFlags |= kTextRight;
    if (vertical == -1) m_TextFlags |= kTextTop;
    else if (vertical == 0) m_TextFlags |= kTextMiddle;
    else if (vertical == 1) m_TextFlags |= kTextBottom;
}

// The lower bound also keeps GetTextRect from dividing by zero.
void CLabelWidget::SetFontScale(float scale) { m_FontScale = std::clamp(scale, 0.1f, 100.0f); }

// The result is in text units. A width of 200 at scale 2 with left and right insets of 10 gives
// 100 - 10 - 10 = 80.
kw::core::CRect CLabelWidget::GetTextRect() const {
    const SInsets& in = GetInsets();
    const CVector2& size = GetSize();
    return kw::core::CRect(in.left, in.top, size.X / m_FontScale - in.right - in.left,
                           size.Y / m_FontScale - in.bottom - in.top);
}

CVector2 CLabelWidget::GetPreferredSize() const {
    if (!m_Font) return {};
    const kw::core::CRect rect = GetTextRect();
    const std::u16string& text = m_Text.GetExpandedText();
    float w = 0, h = 0;
    if (!m_Multiline) {
        kw::core::CPoint size;
        GetMeasuringTextRender().GetTextSize(m_Font, text.c_str(), rect, m_TextFlags, 0, size);
        w = static_cast<float>(size.X);
        h = static_cast<float>(size.Y);
    } else {
        // Wrapped text keeps the width it is given and only asks for height, taken from the bottom
        // of the last character's cell. If that cell can't be found, the text height stays 0.
        w = static_cast<float>(rect.Width);
        kw::core::CRect cell;
        // Empty text has no last character to look up, so it is handled before the query.
        const int last = static_cast<int>(text.size()) - 1;
        if (last < 0) {
            h = static_cast<float>(rect.Y);
        } else if (GetMeasuringTextRender().GetCharPosition(m_Font, text.c_str(), rect, m_TextFlags | kTextWordWrap, 0,
                                                             last, cell)) {
            h = static_cast<float>(cell.Y + cell.Height);
        }
    }
    const SInsets& in = GetInsets();
    return CVector2(w * m_FontScale + in.left + in.right, h * m_FontScale + in.top + in.bottom);
}

// Without exact the widget can only grow: a preferred 80 x 20 in a current 100 x 10 gives 100 x
// 20.
void CLabelWidget::FitToText(bool exact) {
    CVector2 p = GetPreferredSize();
    if (!exact) {
        p.X = std::max(p.X, m_Size.X);
        p.Y = std::max(p.Y, m_Size.Y);
    }
    SetSize(p.X, p.Y);
}

// SetFontScale only stores the number; the transform picks it up here.
void CLabelWidget::Update() { SetTransform(Matrix3::MakeScale(m_FontScale, m_FontScale)); }

void CLabelWidget::Render(CRenderer& renderer) {
    CWidget::Render(renderer);
    // Without a font the outline is skipped too.
    if (!m_Font) return;
    const kw::core::CRect rect = GetTextRect();
    TextFlags flags = m_TextFlags | (m_Multiline ? kTextWordWrap : 0) | (m_Underline ? kTextUnderline : 0);
    const CColor white;
    renderer.DrawTextRaw(m_Font, m_Text.GetExpandedText().c_str(), rect, flags, 0, &white, &m_BackgroundColor,
                         nullptr, nullptr, -1, -1);
    // Traces the text rectangle, inside the insets, and not the widget's edges.
    if (m_Outline) {
        const float x = static_cast<float>(rect.X), y = static_cast<float>(rect.Y);
        const float r = static_cast<float>(rect.Right()), b = static_cast<float>(rect.Bottom());
        renderer.DrawLine({x, y}, {r, y}, m_Color);
        renderer.DrawLine({r, y}, {r, b}, m_Color);
        renderer.DrawLine({r, b}, {x, b}, m_Color);
        renderer.DrawLine({x, b}, {x, y}, m_Color);
    }
}

void CLabelWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("label_template"), CFixedString("id"), node.GetAttribute(CFixedString("label_template")));
    m_Font = kw::core::CFontManager::Instance().FindFont(tpl->GetAttribute(CFixedString("font")).c_str());
    tpl->QueryBool(CFixedString("label_underline"), m_Underline);
    m_Text.SetText(ReadWText(node, "text"));
    node.QueryBool(CFixedString("multi_string_flag"), m_Multiline);
    const std::string& j = node.GetAttribute(CFixedString("justification"));
    m_TextFlags = 0;
    // Both axes search the same string, so "center" alone centres both, while "left center" is
    // left and vertically centred and "top center" is top and horizontally centred.
    if (j.find("left") != std::string::npos) m_TextFlags |= kTextLeft;
    else if (j.find("right") != std::string::npos) m_TextFlags |= kTextRight;
    else if (j.find("center") != std::string::npos) m_TextFlags |= kTextCenter;
    if (j.find("top") != std::string::npos) m_TextFlags |= kTextTop;
    else if (j.find("bottom") != std::string::npos) m_TextFlags |= kTextBottom;
    else if (j.find("center") != std::string::npos) m_TextFlags |= kTextMiddle;
    CWidget::LoadFromSettings(node, templates);
    // The template goes first so that the node's own scale overrides it. An absent or near-zero
    // value leaves the scale as it was.
    for (const CSettingsGroup* g : {tpl, &node}) {
        float scale = 0;
        if (ReadFloat(*g, "label_font_scale", scale) && scale > 0.001f) SetFontScale(scale);
    }
    FitToText(false);
}

}  // namespace kw::gui
