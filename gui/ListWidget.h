#pragma once
// A column of single-line texts of equal height over a background, with one
// selected line (a band behind it), the line under the pointer highlighted,
// per-state text colours (0 normal, 1 selected, 2 over, 3 band) and a
// vertical scroll bar shown only when the lines do not fit. A press on a
// line selects it and sends "line_selected".
//
// The selected index is kept as stored (Clear keeps it); drawing and
// colouring use it only while it names an existing line.

#include <map>
#include <vector>

#include "core/FixedString.h"
#include "graphics/ImageInstance.h"
#include "gui/Widget.h"

namespace kw::graphics {
class CFont;
}

namespace kw::gui {

class CImageWidget;
class CLabelWidget;
class CScrollWidget;

class CListWidget : public CWidget {
public:
    CListWidget(const kw::graphics::CImageInstance& background, const boost::intrusive_ptr<CScrollWidget>& scroll,
                const kw::graphics::CFont* font, const kw::core::CFixedString& name, uint32_t layer,
                uint32_t eventMask);
    ~CListWidget() override;

    void SetSize(float width, float height) override;
    CVector2 GetPreferredSize() const override;
    void OnEvent(const char* name, CBaseWidget* sender) override;
    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override;
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseWheel(const CPoint& pt, int notches, int mods, bool phase) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    void Render(CRenderer& renderer) override;
    virtual void OnLineSelected();

    void AddLine(const std::u16string& text);
    void RemoveLine(int index);
    void Clear();
    int GetLineCount() const { return static_cast<int>(m_Lines.size()); }
    std::u16string GetLineText(int index) const;
    void SetLineText(int index, const std::u16string& text);
    int FindLine(const std::u16string& text) const;
    void SelectLine(int index, bool notify);
    int GetSelectedLine() const { return m_Selected; }
    int GetOverLine() const { return m_Over; }
    void SetJustification(int horizontal, int vertical);
    void SetStateColor(int state, const CColor& color) { m_StateColors[state] = color; }
    CColor GetStateColor(int state);
    void SetVisibleLines(int count) { m_VisibleLines = count <= 0 ? 5 : count; }
    int GetVisibleLines() const { return m_VisibleLines; }
    float GetScrollWidth() const;
    void SetScrollValue(float value);
    float GetScrollValue() const;
    float GetLineTop(int index) const;
    float GetLineHeight() const;
    float GetScrollOffset() const { return m_ScrollOffset; }
    void SetFont(const kw::graphics::CFont* font) { m_Font = font; }
    void SetLabelInsets(const SInsets& insets) { m_LabelInsets = insets; }
    CScrollWidget* GetScroll() const { return m_Scroll.get(); }
    CImageWidget* GetBackground() const { return m_Background.get(); }
    CLabelWidget* GetLine(int index) const;

    void UpdateScroll();
    void LayoutLines();
    void RefreshColors();

private:
    bool ValidIndex(int index) const { return index >= 0 && index < GetLineCount(); }
    int LineAt(const CPoint& pt) const;
    void ClearOver();
    bool ScrollShown() const;

    boost::intrusive_ptr<CScrollWidget> m_Scroll;
    boost::intrusive_ptr<CImageWidget> m_Background;
    const kw::graphics::CFont* m_Font = nullptr;
    std::vector<boost::intrusive_ptr<CLabelWidget>> m_Lines;
    std::map<int, CColor> m_StateColors;
    int m_VisibleLines = 5;
    int m_HorizontalJustification = 0;
    int m_VerticalJustification = 0;
    int m_Selected = -1;
    int m_Over = -1;
    float m_ScrollOffset = 0;
    kw::core::CFixedString m_SoundOnSelect;
    SInsets m_LabelInsets;
};

}  // namespace kw::gui
