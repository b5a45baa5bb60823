#pragma once
// The invisible child that covers a widget with a tooltip text: after the
// pointer rested on it for more than 500 ms of GUI time (GuiTime.h) the
// enclosing window shows the text 30 units below the pointer; leaving hides
// it. It never takes input.

#include <string>

#include "gui/Widget.h"

namespace kw::gui {

class CToolTipHelperWidget : public CWidget {
public:
    static constexpr int32_t kDelayMs = 500;

    CToolTipHelperWidget();

    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override;
    void Update() override;
    void SetParent(CBaseWidget* parent) override;

    void SetText(const std::u16string& text) { m_Text = text; }
    const std::u16string& GetText() const { return m_Text; }
    void ResetHover() { m_HoverStart = 0; }
    bool IsShown() const { return m_Shown; }

private:
    uint32_t m_HoverStart = 0;
    bool m_Shown = false;
    CPoint m_LastPoint;
    std::u16string m_Text;
};

}  // namespace kw::gui
