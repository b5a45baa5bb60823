/*
 * Joins a button, a label, a background and a drop-down list into one selector. Whether it is open
 * is kept only in the list's hidden and disabled flags, which ShowList sets and IsListOpen reads.
 * A picked line comes back as the list's "line_selected" event; OnEvent then closes the list,
 * copies the text to the label and passes the event on to the parent. The list exists from
 * construction, while the other parts appear in LoadFromSettings, hence the null checks on them.
 */
#include "gui/ComboBoxWidget.h"

#include <algorithm>

#include "core/Keyword.h"
#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ListWidget.h"
#include "gui/ScrollWidget.h"
#include "gui/SettingsRead.h"
#include "sound/AudioManager.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;

namespace {

void PlaySound(const CFixedString& name) {
    if (!name.IsEmpty()) kw::sound::CAudioManager::Instance().Play(name);
}

bool QuadHas(const CWidget* w, const CPoint& pt) {
    return w && w->GetQuad().Contains(static_cast<float>(pt.X), static_cast<float>(pt.Y));
}

}  // namespace

// This first list lets lines be added and read before any settings are loaded. LoadFromSettings
// replaces it, and lines added earlier go with it.
CComboBoxWidget::CComboBoxWidget(const CFixedString& name, uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEventMouseDown) {
    m_List = new CListWidget(CImageInstance(), nullptr, nullptr, CFixedString(), 0, 0);
}

CComboBoxWidget::~CComboBoxWidget() = default;

bool CComboBoxWidget::IsListOpen() const { return m_List && !m_List->IsHidden() && !m_List->IsDisabled(); }

void CComboBoxWidget::AddString(const std::u16string& text) { m_List->AddLine(text); }

std::u16string CComboBoxWidget::SelectedText() const {
    const int selected = m_List->GetSelectedLine();
    return selected >= 0 ? m_List->GetLineText(selected) : std::u16string();
}

// Any negative index becomes -1, meaning no selection. With notify, closing the list and updating
// the label are left to the list's "line_selected" event arriving in OnEvent; without it no event
// is relied on, so both are done here.
void CComboBoxWidget::SelectLine(int index, bool notify) {
    if (index < 0) index = -1;
    m_List->SelectLine(index, notify);
    if (!notify) {
        ShowList(false);
        if (m_Label) m_Label->SetText(SelectedText());
    }
}

// Changes the label but not the list's selection, and tells the parent each time, even if the text
// matches no line.
void CComboBoxWidget::SetText(const std::u16string& text) {
    if (m_Label) m_Label->SetText(text);
    NotifyLineSelected();
}

void CComboBoxWidget::NotifyLineSelected() {
    if (m_Parent) m_Parent->OnEvent("line_selected", this);
}

// The flags must change before SetSize, which reads them through IsListOpen to find the new
// height. The parent hears of opening only.
void CComboBoxWidget::ShowList(bool open) {
    if (open) {
        m_List->RemoveFlags(kWidgetHidden | kWidgetDisabled);
        SetSize(m_Size.X, 0);
        m_List->SetPosition(0, m_Button ? m_Button->GetSize().Y : 0.0f);
        if (m_Parent) m_Parent->OnEvent("list_showed", this);
    } else {
        m_List->AddFlags(kWidgetHidden | kWidgetDisabled);
        SetSize(m_Size.X, 0);
    }
}

// The height argument is ignored, which is why callers can pass 0. With a button 24 high and a
// list 120 high the widget is 144 high when open and 24 when closed.
void CComboBoxWidget::SetSize(float width, float height) {
    float h = m_Button ? m_Button->GetSize().Y : 0.0f;
    if (IsListOpen()) h += m_List->GetSize().Y;
    CWidget::SetSize(width, h);
}

// The list's scroll bar is left out of its width because it sits under the button's column. For
// widths of 90 (list), 120 (background) and 60 (label) with a button 20 wide, the result is 140.
CVector2 CComboBoxWidget::GetPreferredSize() const {
    const float listW = m_List->GetPreferredSize().X - m_List->GetScrollWidth();
    const float backW = m_Back ? static_cast<float>(m_Back->GetImage().GetSize().X) : 0.0f;
    const float labelW = m_Label ? m_Label->GetPreferredSize().X : 0.0f;
    const CVector2 b = m_Button ? m_Button->GetPreferredSize() : CVector2();
    return CVector2(std::max({listW, backW, labelW}) + b.X, b.Y);
}

void CComboBoxWidget::OnEvent(const char* name, CBaseWidget* sender) {
    CWidget::OnEvent(name, sender);
    // The sender is tested for null first, so an event without a sender cannot match a button that
    // does not exist yet.
    if (sender && sender == m_List.get() && kw::core::IsKeyword(name, "line_selected")) {
        ShowList(false);
        SetText(SelectedText());
    } else if (sender && sender == m_Button.get() && kw::core::IsKeyword(name, "pressed")) {
        ShowList(!IsListOpen());
    }
}

bool CComboBoxWidget::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    // Taken before the children see the press, so that a change made by their handling can be
    // noticed below.
    const uint32_t flags = m_List->GetFlags();
    // The button and the list may open or close the drop-down inside this call, so the tests that
    // follow see the state after it.
    bool result = CWidget::OnMouseDown(pt, button, mods, false);
    const bool onLabel = QuadHas(m_Label.get(), pt), onButton = QuadHas(m_Button.get(), pt),
               onList = QuadHas(m_List.get(), pt) && !m_List->IsHidden();
    if (!phase) {
        if (onLabel) {
            if (!IsListOpen()) {
                PlaySound(m_OpenSound);
                ShowList(true);
            } else {
                ShowList(false);
            }
            result = true;
        }
        // Changed flags with the point on the list, but on neither label nor button, mean that a
        // line was picked and the list closed itself.
        if (m_List->GetFlags() != flags && QuadHas(m_List.get(), pt) && !onButton && !onLabel)
            PlaySound(m_SelectSound);
    }
    // Runs in both phases, so a press elsewhere closes an open list.
    if (!onLabel && !onList && !onButton && IsListOpen()) ShowList(false);
    return result;
}

int CComboBoxWidget::GetCount() const { return m_List->GetLineCount(); }
// Emptying the label goes through SetText, so the parent gets "line_selected" here too.
void CComboBoxWidget::Clear() {
    m_List->Clear();
    SetText(std::u16string());
}
std::u16string CComboBoxWidget::GetString(int index) const { return m_List->GetLineText(index); }
int CComboBoxWidget::FindString(const std::u16string& text) const { return m_List->FindLine(text); }
void CComboBoxWidget::SetString(int index, const std::u16string& text) { m_List->SetLineText(index, text); }
void CComboBoxWidget::RemoveString(int index) { m_List->RemoveLine(index); }
int CComboBoxWidget::GetSelectedLine() const {
    const int selected = m_List->GetSelectedLine();
    return selected < 0 ? -1 : selected;
}

void CComboBoxWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("combobox_template"), CFixedString("id"), node.GetAttribute(CFixedString("combobox_template")));
    tpl->QueryFixedString(CFixedString("sound_on_open"), m_OpenSound);
    tpl->QueryFixedString(CFixedString("sound_on_select"), m_SelectSound);
    // Button, label and list are all loaded from the same combobox template, which therefore
    // carries the settings of all three.
    m_Button = new CButtonWidget(CImageInstance(), nullptr, CFixedString(), 0, 0);
    m_Button->LoadFromSettings(*tpl, templates);
    m_Label = new CLabelWidget();
    m_Label->LoadFromSettings(*tpl, templates);
    SInsets in;
    ReadInsets(tpl->FindNamedChild(CFixedString("label_insets")), in);
    m_Label->SetInsets(in.left, in.right, in.top, in.bottom);
    m_Back = new CImageWidget(CImageInstance(tpl->GetAttribute(CFixedString("back_image")).c_str()), CFixedString(),
                              0, 0);
    CImageInstance& img = m_Back->GetImage();
    img.SetFlags(img.GetFlags() | CImageInstance::kFlagNineSlice | CImageInstance::kFlagSnap);
    m_List = new CListWidget(CImageInstance(), nullptr, nullptr, CFixedString(), 0, kEventWheel);
    m_List->LoadFromSettings(*tpl, templates);
    int height = 0;
    // Counted in lines, not pixels.
    ReadInt(node, "list_height", height);
    m_List->SetVisibleLines(height);
    // Closed before the first SetSize below, so that the starting height is the button's alone.
    m_List->AddFlags(kWidgetHidden | kWidgetDisabled);
    m_Label->SetColor(m_List->GetStateColor(0));
    // The strings go in before GetPreferredSize is asked, because the longest line can set the
    // width.
    if (const CSettingsGroup* strings = node.FindNamedChild(CFixedString("strings")))
        for (const auto& child : strings->GetChildren())
            if (std::string_view(child->GetName().c_str()) == "string")
                AddString(child->GetWString(CFixedString("text")));
    const CVector2 s = GetPreferredSize();
    SetSize(s.X, s.Y);
    const CVector2 b = m_Button->GetSize();
    // The label gets what the button leaves: with 140 in total and a button 20 wide, it is 120
    // wide and the button starts at x = 120. No part is anchored to the bottom, since the widget's
    // height changes whenever the list opens or closes.
    m_Label->SetSize(s.X - b.X, m_Size.Y);
    m_Label->SetAnchors(kAnchorLeft | kAnchorRight | kAnchorTop);
    m_Back->SetSize(m_Label->GetSize().X, m_Size.Y);
    m_Back->SetAnchors(kAnchorLeft | kAnchorRight | kAnchorTop);
    m_Button->SetAnchors(kAnchorRight | kAnchorTop);
    m_Button->SetPosition(m_Label->GetSize().X, 0);
    m_List->SetSize(s.X - b.X + m_List->GetScrollWidth(), m_List->GetPreferredSize().Y);
    m_List->SetAnchors(kAnchorLeft | kAnchorRight | kAnchorTop);
    AddChild(m_Back);
    AddChild(m_Label);
    AddChild(m_Button);
    AddChild(m_List);
    // Without a "selected" setting the first line is chosen. This follows AddChild because the
    // label is filled by the list's event, which has to reach this widget as its parent.
    int selected = 0;
    ReadInt(node, "selected", selected);
    SelectLine(selected, true);
    CWidget::LoadFromSettings(node, templates);
}

}  // namespace kw::gui
