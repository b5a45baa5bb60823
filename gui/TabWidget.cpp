/*
 * Builds a tabbed view from settings and switches between its panels. LoadFromSettings makes one
 * button and one panel per tab, places the buttons in a chain, sizes the panels through
 * LayoutPanels, fits the background behind them and opens the starting tab. From then on a
 * "pressed" event from a button reaches OnEvent, which passes the index to SelectTab, and the
 * parent hears of the change through NotifyPanelSelected. The methods share m_Selected, which is
 * -1 while no tab is open. LayoutPanels has to run before GetPreferredSize, which reads the panel
 * size it sets.
 */
#include "gui/TabWidget.h"

#include <algorithm>

#include "core/Keyword.h"
#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/SettingsRead.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;

constexpr uint32_t kTopLayer = 0xFFFFFFFFu;  // -1: above everything

CTabWidget::CTabWidget(const CFixedString& name, uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask) {}

CTabWidget::~CTabWidget() = default;

// The tab entry keeps ownership of the returned panel; an index out of range gives null.
CWidget* CTabWidget::GetPanel(int index) const {
    return index >= 0 && index < GetTabCount() ? m_Tabs[index].panel.get() : nullptr;
}

CButtonWidget* CTabWidget::GetTabButton(int index) const {
    return index >= 0 && index < GetTabCount() ? m_Tabs[index].button.get() : nullptr;
}

CWidget* CTabWidget::FindPanel(const CFixedString& name) const {
    const int i = FindPanelIndex(name);
    return i >= 0 ? m_Tabs[i].panel.get() : nullptr;
}

// Compares names as text; when two panels share a name the first one wins. Gives -1 when none
// matches.
int CTabWidget::FindPanelIndex(const CFixedString& name) const {
    for (int i = 0; i < GetTabCount(); ++i)
        if (std::string_view(m_Tabs[i].panel->GetName().c_str()) == std::string_view(name.c_str())) return i;
    return -1;
}

// SelectTab calls this once m_Selected holds the new index, so a parent that asks GetSelectedTab
// from its handler gets the tab now shown. Without a parent the event is dropped.
void CTabWidget::NotifyPanelSelected() {
    if (m_Parent) m_Parent->OnEvent("panel_selected", this);
}

// Choosing the open tab again returns early, so it sends no second event.
void CTabWidget::SelectTab(int index) {
    if (index < 0 || index >= GetTabCount() || index == m_Selected) return;
    TabEntry& tab = m_Tabs[index];
    tab.panel->RemoveFlags(kWidgetHidden | kWidgetDisabled);
    tab.button->SetDisabled(true);
    tab.button->SetLayer(kTopLayer);
    // On the first selection m_Selected is still -1 and there is no old tab to close.
    if (m_Selected >= 0 && m_Selected < GetTabCount()) {
        TabEntry& old = m_Tabs[m_Selected];
        old.panel->AddFlags(kWidgetHidden | kWidgetDisabled);
        old.button->SetDisabled(false);
        // Opening the tab had raised its button to the top layer; this puts it back at its place
        // in the stack.
        old.button->SetLayer(ButtonLayer(m_Selected));
    }
    m_Selected = index;
    NotifyPanelSelected();
}

// Buttons are told apart by address, so a "pressed" from another child runs through the loop
// without effect.
void CTabWidget::OnEvent(const char* name, CBaseWidget* sender) {
    CWidget::OnEvent(name, sender);
    if (!kw::core::IsKeyword(name, "pressed")) return;
    for (int i = 0; i < GetTabCount(); ++i)
        if (sender == m_Tabs[i].button.get()) {
            SelectTab(i);
            return;
        }
}

// Gives the panels one shared size: what the background and the last button call for, raised to
// the largest panel. With buttons on top, a 200x100 background, a bottom offset of 4, a last
// button ending at 230 and a right offset of 10, the size is 240x96 unless a panel needs more.
void CTabWidget::LayoutPanels() {
    if (m_Tabs.empty()) return;
    CVector2 k;
    if (m_Back) {
        const CPoint natural = m_Back->GetImage().GetSize();
        // While the background has no parent, as during loading, the image's own size counts;
        // after that its current size does.
        k = m_Back->GetParent() ? m_Back->GetSize() : CVector2(static_cast<float>(natural.X), static_cast<float>(natural.Y));
    }
    const CButtonWidget& b = *m_Tabs.back().button;
    CVector2 size = m_AlignmentLeft
                        ? CVector2(k.X - m_OffsetBottom,
                                   std::max(k.Y, b.GetPosition().Y + b.GetSize().Y + m_OffsetRight))
                        : CVector2(std::max(k.X, b.GetPosition().X + b.GetSize().X + m_OffsetRight),
                                   k.Y - m_OffsetBottom);
    for (TabEntry& tab : m_Tabs) {
        tab.panel->UpdateLayout();
        size.X = std::max(size.X, tab.panel->GetSize().X);
        size.Y = std::max(size.Y, tab.panel->GetSize().Y);
    }
    // A second pass, because the shared size is final only when the last panel has been measured.
    for (TabEntry& tab : m_Tabs) {
        tab.panel->SetSize(size.X, size.Y);
        tab.panel->ArrangeLayout();
    }
}

// The last tab can stand for the others since LayoutPanels made the panels equal; the button adds
// its thickness on the side where the buttons lie.
CVector2 CTabWidget::GetPreferredSize() const {
    if (m_Tabs.empty()) return {};
    const CVector2 p = m_Tabs.back().panel->GetSize(), b = m_Tabs.back().button->GetSize();
    return m_AlignmentLeft ? CVector2(p.X + b.X, p.Y) : CVector2(p.X, p.Y + b.Y);
}

void CTabWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("tab_template"), CFixedString("id"), node.GetAttribute(CFixedString("tab_template")));
    SInsets in;
    ReadInsets(tpl->FindNamedChild(CFixedString("tab_insets")), in);
    float space = 0;
    ReadFloat(*tpl, "tab_offset_left", m_OffsetLeft);
    ReadFloat(*tpl, "tab_offset_right", m_OffsetRight);
    ReadFloat(*tpl, "tab_offset_bottom", m_OffsetBottom);
    ReadFloat(*tpl, "tab_space", space);
    m_AlignmentLeft = tpl->GetBool(CFixedString("alignment_left"));
    std::vector<const CSettingsGroup*> elements;
    if (const CSettingsGroup* tabs = node.FindNamedChild(CFixedString("tabs")))
        for (const auto& child : tabs->GetChildren())
            if (std::string_view(child->GetName().c_str()) == "tab") elements.push_back(child.get());
    // Counts down from tab count + 2, which matches ButtonLayer: three tabs get 5, 4 and 3, so
    // earlier buttons lie over later ones and all stay above the panels (2) and the background
    // (1).
    uint32_t layer = static_cast<uint32_t>(elements.size() + 2);
    for (const CSettingsGroup* t : elements) {
        TabEntry tab;
        tab.button = new CButtonWidget(CImageInstance(), nullptr, CFixedString(), 0, 0);
        tab.button->LoadFromSettings(*tpl, templates);
        tab.button->SetAnchors(kAnchorLeft | kAnchorTop);
        // The caption is set before the preferred size is read, so that the size can allow for the
        // text.
        tab.button->SetText(ReadWText(*t, "caption"));
        const CVector2 p = tab.button->GetPreferredSize();
        tab.button->SetSize(p.X, p.Y);
        if (m_Tabs.empty()) {
            if (m_AlignmentLeft) tab.button->SetPosition(0, m_OffsetLeft);
            else tab.button->SetPosition(m_OffsetLeft, 0);
        } else {
            // A positive space makes neighbours overlap: a button at 10 that is 80 wide, with a
            // space of 5, puts the next one at 85.
            const CButtonWidget& prev = *m_Tabs.back().button;
            if (m_AlignmentLeft)
                tab.button->SetPosition(0, prev.GetPosition().Y + prev.GetSize().Y - space);
            else
                tab.button->SetPosition(prev.GetPosition().X + prev.GetSize().X - space, 0);
        }
        tab.panel = new CWidget(CFixedString(), 0, 0);
        tab.panel->LoadFromSettings(*t, templates);
        tab.panel->SetInsets(in.left, in.right, in.top, in.bottom);
        if (m_AlignmentLeft) tab.panel->SetPosition(tab.button->GetSize().X, 0);
        else tab.panel->SetPosition(0, tab.button->GetSize().Y);
        tab.panel->SetLayer(2);
        tab.button->SetLayer(layer--);
        m_Tabs.push_back(tab);
    }
    // In a column the buttons take the width of the widest one, and the panels, placed so far
    // beside their own button, move to that common edge.
    if (m_AlignmentLeft && !m_Tabs.empty()) {
        float widest = 0;
        for (TabEntry& tab : m_Tabs) widest = std::max(widest, tab.button->GetSize().X);
        for (TabEntry& tab : m_Tabs) {
            tab.button->SetSize(widest, tab.button->GetSize().Y);
            tab.panel->SetPosition(widest, 0);
        }
    }
    if (!m_Tabs.empty()) {
        // Created before LayoutPanels, which takes its starting size from this image.
        m_Back = new CImageWidget(CImageInstance(tpl->GetAttribute(CFixedString("back_image")).c_str()),
                                  CFixedString(), 0, 0);
        for (TabEntry& tab : m_Tabs) {
            tab.panel->SetAnchors(kAnchorAll);
            AddChild(tab.button);
        }
        LayoutPanels();
        const CVector2 pref = GetPreferredSize();
        SetSize(pref.X, pref.Y);
        m_Back->SetLayer(1);
        CImageInstance& img = m_Back->GetImage();
        img.SetFlags(img.GetFlags() | CImageInstance::kFlagNineSlice | CImageInstance::kFlagSnap);
        m_Back->SetAnchors(kAnchorAll);
        // The background reaches under the buttons by the bottom offset. With panels at y 24, an
        // offset of 4 and a total height of 120, it starts at 20 and is 100 high.
        const CVector2 p = m_Tabs.back().panel->GetPosition();
        if (m_AlignmentLeft) {
            m_Back->SetPosition(p.X - m_OffsetBottom, 0);
            m_Back->SetSize(m_Size.X - p.X + m_OffsetBottom, m_Size.Y);
        } else {
            m_Back->SetPosition(0, p.Y - m_OffsetBottom);
            m_Back->SetSize(m_Size.X, m_Size.Y - p.Y + m_OffsetBottom);
        }
        AddChild(m_Back);
        for (TabEntry& tab : m_Tabs) {
            // Panels start hidden and disabled; SelectTab lifts both flags from the chosen one. A
            // "selected" value out of range leaves them all hidden.
            tab.panel->AddFlags(kWidgetHidden | kWidgetDisabled);
            AddChild(tab.panel);
        }
        int selected = 0;
        ReadInt(node, "selected", selected);
        SelectTab(selected);
    }
    CWidget::LoadFromSettings(node, templates);
}

}  // namespace kw::gui
