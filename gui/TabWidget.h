#pragma once
// Tab buttons in a row along the top (or a column on the left) over a framed
// panel area; each tab owns one panel and one panel is shown at a time. The
// open tab's button shows its disabled look above everything. Sends
// "panel_selected" when the shown tab changes. Indexes outside the tabs,
// negative ones included, select nothing.

#include <vector>

#include "gui/Widget.h"

namespace kw::gui {

class CButtonWidget;
class CImageWidget;

class CTabWidget : public CWidget {
public:
    struct TabEntry {
        boost::intrusive_ptr<CButtonWidget> button;
        WidgetHandle panel;
    };

    CTabWidget(const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    ~CTabWidget() override;

    CVector2 GetPreferredSize() const override;
    void OnEvent(const char* name, CBaseWidget* sender) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    virtual void NotifyPanelSelected();

    void SelectTab(int index);
    void LayoutPanels();
    int GetTabCount() const { return static_cast<int>(m_Tabs.size()); }
    int GetSelectedTab() const { return m_Selected; }
    CWidget* GetPanel(int index) const;
    CButtonWidget* GetTabButton(int index) const;
    CWidget* FindPanel(const kw::core::CFixedString& name) const;
    int FindPanelIndex(const kw::core::CFixedString& name) const;
    CImageWidget* GetBack() const { return m_Back.get(); }

private:
    uint32_t ButtonLayer(int index) const { return static_cast<uint32_t>(GetTabCount() + 2 - index); }

    boost::intrusive_ptr<CImageWidget> m_Back;
    std::vector<TabEntry> m_Tabs;
    int m_Selected = -1;
    float m_OffsetLeft = 0;
    float m_OffsetRight = 0;
    float m_OffsetBottom = 0;
    bool m_AlignmentLeft = false;
};

}  // namespace kw::gui
