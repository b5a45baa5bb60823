#pragma once
// One text in one font inside the widget's rectangle: single-line or
// word-wrapped, aligned by text flags, optionally underlined, scaled by a
// font scale and measured for the layout. Texts expand string-table
// references: "$" and digits is that text, "$$" one dollar sign, and a "$"
// followed by anything else stays as it is ("5$ off" shows as written).
// Layout texts are UTF-8.

#include "core/StringTable.h"
#include "graphics/TextFlags.h"
#include "gui/Widget.h"

namespace kw::graphics {
class CFont;
class CTextRender;
}

namespace kw::gui {

class CLabelWidget : public CWidget {
public:
    CLabelWidget();
    CLabelWidget(const kw::graphics::CFont* font, const std::u16string& text, const kw::core::CFixedString& name,
                 uint32_t layer, uint32_t eventMask);

    CVector2 GetPreferredSize() const override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    void Render(CRenderer& renderer) override;
    void Update() override;

    void SetText(const std::u16string& text) { m_Text.SetText(text); }
    void SetExpandedText(const std::u16string& text) { m_Text.SetExpandedText(text); }
    const std::u16string& GetText() const { return m_Text.GetExpandedText(); }
    void SetFont(const kw::graphics::CFont* font) { m_Font = font; }
    const kw::graphics::CFont* GetFont() const { return m_Font; }
    // -1 left/top, 0 centre, 1 right/bottom; other values leave the axis out.
    void SetJustification(int horizontal, int vertical);
    kw::graphics::TextFlags GetTextFlags() const { return m_TextFlags; }
    void SetFontScale(float scale);
    float GetFontScale() const { return m_FontScale; }
    void SetMultiline(bool on) { m_Multiline = on; }
    bool IsMultiline() const { return m_Multiline; }
    void SetOutline(bool on) { m_Outline = on; }
    void SetUnderline(bool on) { m_Underline = on; }
    void SetBackgroundColor(const CColor& color) { m_BackgroundColor = color; }
    kw::core::CRect GetTextRect() const;
    // To the preferred size; not exact: each axis keeps a larger current size.
    void FitToText(bool exact);

private:
    kw::core::LocalizedText m_Text;
    const kw::graphics::CFont* m_Font = nullptr;
    CColor m_BackgroundColor = CColor::FromArgb(0);
    kw::graphics::TextFlags m_TextFlags = 0;
    float m_FontScale = 1.0f;
    bool m_Multiline = false;
    bool m_Outline = false;
    bool m_Underline = false;
};

// The GUI's text measurer (layout without drawing).
kw::graphics::CTextRender& GetMeasuringTextRender();

}  // namespace kw::gui
