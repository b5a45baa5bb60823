/*
 * Shows a scrollable list of text lines, tracks the hovered and selected one and reports selection
 * to the parent as "line_selected". The lines are labels kept outside the child list, so this code
 * places, colours, hit-tests and draws them itself. The scroll widget counts in lines: its
 * "value_changed" event becomes a pixel offset in OnEvent, and LayoutLines moves the labels by it.
 * UpdateScroll shows or hides the scroll widget and sets the background's width, which in turn is
 * the lines' width.
 */
#include "gui/ListWidget.h"

#include <algorithm>

#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/Renderer.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ScrollWidget.h"
#include "gui/SettingsRead.h"
#include "sound/AudioManager.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;

namespace {

void AddDrawFlags(CImageWidget& w) {
    // Adds to the image's flags, so those it already carries survive.
    CImageInstance& img = w.GetImage();
    img.SetFlags(img.GetFlags() | CImageInstance::kFlagNineSlice | CImageInstance::kFlagSnap);
}

}  // namespace

CListWidget::CListWidget(const CImageInstance& background, const boost::intrusive_ptr<CScrollWidget>& scroll,
                         const kw::graphics::CFont* font, const CFixedString& name, uint32_t layer,
                         uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEventMouseMove | kEventMouseUp), m_Scroll(scroll), m_Font(font) {
    m_Background = new CImageWidget(background, CFixedString(), 0, 0);
    const CVector2 bg = m_Background->GetSize();
    const CVector2 sc = m_Scroll ? m_Scroll->GetSize() : CVector2();
    // The background and the scroll widget stand side by side: 200 x 100 and 20 x 120 make a list
    // of 220 x 120.
    CWidget::SetSize(bg.X + sc.X, std::max(bg.Y, sc.Y));
    AddDrawFlags(*m_Background);
    m_Background->SetAnchors(kAnchorAll);
    m_Background->SetSize(bg.X, m_Size.Y);
    AddChild(m_Background);
    if (m_Scroll) {
        // Starts out of use; UpdateScroll enables it once the lines call for it.
        m_Scroll->AddFlags(kWidgetHidden | kWidgetDisabled);
        m_Scroll->SetValue(0);
        m_Scroll->SetAnchors(kAnchorRight | kAnchorTop | kAnchorBottom);
        m_Scroll->SetPosition(bg.X, 0);
        m_Scroll->SetSize(m_Scroll->GetSize().X, m_Size.Y);
        AddChild(m_Scroll);
    }
}

CListWidget::~CListWidget() = default;

// Every line has this height. It is 0 without a font, so code that divides by it has to check.
float CListWidget::GetLineHeight() const {
    if (!m_Font) return 0;
    return static_cast<float>(m_Font->GetPixHeight()) + m_LabelInsets.top + m_LabelInsets.bottom;
}

CLabelWidget* CListWidget::GetLine(int index) const { return ValidIndex(index) ? m_Lines[index].get() : nullptr; }

void CListWidget::AddLine(const std::u16string& text) {
    // Without a font the text is dropped, so the font has to be set before lines are added.
    if (!m_Font) return;
    boost::intrusive_ptr<CLabelWidget> line(new CLabelWidget(m_Font, text, CFixedString(), 0, 0));
    line->SetJustification(m_HorizontalJustification, m_VerticalJustification);
    // The line is not a child: the list draws it, so it shares the list's parent space.
    m_Lines.push_back(line);
    UpdateScroll();
}

void CListWidget::ClearOver() {
    if (ValidIndex(m_Over)) m_Lines[m_Over]->SetColor(GetStateColor(0));
    m_Over = -1;
}

void CListWidget::RemoveLine(int index) {
    // An index out of range is ignored.
    if (index < 0 || index >= GetLineCount()) return;
    if (index == m_Over) ClearOver();
    else if (m_Over > index) --m_Over;
    m_Lines.erase(m_Lines.begin() + index);
    // Removing the selected line clears the selection; removing one before it keeps the same text
    // selected under its new index. Both tell the parent.
    if (index == m_Selected) SelectLine(-1, true);
    else if (index < m_Selected) SelectLine(m_Selected - 1, true);
    if (m_Selected >= GetLineCount()) SelectLine(GetLineCount() - 1, true);
    UpdateScroll();
    LayoutLines();
}

void CListWidget::Clear() {
    // Has to precede clear(), as it recolours a label that is about to go.
    ClearOver();
    m_Lines.clear();
    UpdateScroll();
}

std::u16string CListWidget::GetLineText(int index) const {
    return ValidIndex(index) ? m_Lines[index]->GetText() : std::u16string();
}

void CListWidget::SetLineText(int index, const std::u16string& text) {
    if (ValidIndex(index)) m_Lines[index]->SetText(text);
}

// Compares the expanded text, and the first of several equal lines wins.
int CListWidget::FindLine(const std::u16string& text) const {
    for (int i = 0; i < GetLineCount(); ++i)
        if (m_Lines[i]->GetText() == text) return i;
    return -1;
}

// An index past the end is ignored, but a negative one is accepted and means no selection.
// Choosing the line that is already selected still notifies.
void CListWidget::SelectLine(int index, bool notify) {
    if (index >= GetLineCount()) return;
    m_Selected = index;
    // Colours are updated before the event, so a handler finds the list in its new state.
    RefreshColors();
    if (notify) OnLineSelected();
}

void CListWidget::OnLineSelected() {
    if (m_Parent) m_Parent->OnEvent("line_selected", this);
}

void CListWidget::SetJustification(int horizontal, int vertical) {
    m_HorizontalJustification = horizontal;
    m_VerticalJustification = vertical;
    for (auto& line : m_Lines) line->SetJustification(horizontal, vertical);
}

// States are 0 normal, 1 selected, 2 hovered and 3 the band behind the selected line. A state
// without a colour is stored as opaque white on first request, which is why this isn't const.
CColor CListWidget::GetStateColor(int state) {
    auto it = m_StateColors.find(state);
    if (it == m_StateColors.end()) it = m_StateColors.emplace(state, CColor::FromArgb(0xFFFFFFFF)).first;
    return it->second;
}

float CListWidget::GetScrollWidth() const { return m_Scroll ? m_Scroll->GetSize().X : 0.0f; }

// The value is in lines, not pixels. While the scroll widget is disabled, setting is ignored and
// GetScrollValue reports 0.
void CListWidget::SetScrollValue(float value) {
    if (m_Scroll && !m_Scroll->IsDisabled()) m_Scroll->SetValue(value);
}

float CListWidget::GetScrollValue() const {
    return m_Scroll && !m_Scroll->IsDisabled() ? m_Scroll->GetValue() : 0.0f;
}

float CListWidget::GetLineTop(int index) const {
    return GetInsets().top + static_cast<float>(index) * GetLineHeight() - m_ScrollOffset;
}

bool CListWidget::ScrollShown() const { return m_Scroll && !m_Scroll->IsHidden(); }

void CListWidget::UpdateScroll() {
    if (!m_Scroll || !m_Font) return;
    const SInsets& in = GetInsets();
    const float lineHeight = GetLineHeight();
    // Kept fractional for the comparison below: a height of 120 with insets of 5 and 5 and lines
    // of 20 gives 5.5. The page size drops the fraction and becomes 5.
    const float visible = lineHeight > 0 ? (m_Size.Y - in.top - in.bottom) / lineHeight : 0.0f;
    const int count = GetLineCount();
    if (count == 0) {
        m_ScrollOffset = 0;
        m_Scroll->SetValue(0);
        m_Scroll->SetMaxValue(0);
    }
    // The comparison is strict, so a list with exactly as many lines as fit still shows the scroll
    // widget.
    if (visible > static_cast<float>(count)) {
        m_Scroll->AddFlags(kWidgetHidden | kWidgetDisabled);
        m_Background->SetSize(m_Size.X, m_Background->GetSize().Y);
    } else {
        m_Background->SetSize(m_Size.X - m_Scroll->GetSize().X, m_Background->GetSize().Y);
        m_Scroll->RemoveFlags(kWidgetHidden | kWidgetDisabled);
        m_Scroll->SetMaxValue(static_cast<float>(count));
        m_Scroll->SetPageSize(static_cast<float>(static_cast<int>(visible)));
    }
    // Comes last because the lines take their width from the background, which was just resized.
    LayoutLines();
}

void CListWidget::LayoutLines() {
    if (!m_Font) return;
    const SInsets& in = GetInsets();
    const float lineHeight = GetLineHeight();
    const float width = m_Background ? m_Background->GetSize().X : m_Size.X;
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        CLabelWidget& line = *m_Lines[i];
        // The list's side insets are added to the label's, since each line spans the full
        // background width. The list's top inset is left out here because it is already part of
        // the position.
        line.SetInsets(m_LabelInsets.left + in.left, m_LabelInsets.right + in.right, m_LabelInsets.top,
                       m_LabelInsets.bottom);
        line.SetSize(width, lineHeight);
        line.SetPosition(0, in.top + static_cast<float>(i) * lineHeight - m_ScrollOffset);
    }
}

// Hover wins over selection. Every line is recoloured, so no earlier state has to be remembered.
void CListWidget::RefreshColors() {
    const CColor normal = GetStateColor(0), selected = GetStateColor(1), over = GetStateColor(2);
    for (int i = 0; i < GetLineCount(); ++i)
        m_Lines[i]->SetColor(i == m_Over ? over : i == m_Selected ? selected : normal);
}

void CListWidget::OnEvent(const char* name, CBaseWidget* sender) {
    CWidget::OnEvent(name, sender);
    if (m_Scroll && sender == m_Scroll.get() && std::string_view(name) == "value_changed") {
        // Turns lines into pixels: value 3 with a line height of 20 shifts the lines up by 60. A
        // negative result is held at 0.
        m_ScrollOffset = std::max(0.0f, m_Scroll->GetValue() * GetLineHeight());
        LayoutLines();
    }
}

int CListWidget::LineAt(const CPoint& pt) const {
    // Lines are placed at top inset + i × line height already; only the
    // horizontal inset is outside the line's rectangle.
    const float x = static_cast<float>(pt.X) - GetInsets().left, y = static_cast<float>(pt.Y);
    for (int i = 0; i < GetLineCount(); ++i) {
        const CVector2 p = m_Lines[i]->GetPosition(), s = m_Lines[i]->GetSize();
        if (x >= p.X && x < p.X + s.X && y >= p.Y && y < p.Y + s.Y) return i;
    }
    return -1;
}

bool CListWidget::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    if (CWidget::OnMouseDown(pt, button, mods, phase)) return true;
    // With phase set, only the base class gets a say; lines react to the other call.
    if (phase) return false;
    // A press in the scroll widget's column is not a line press and is left unhandled.
    if (ScrollShown() && static_cast<float>(pt.X) >= m_Background->GetSize().X) return false;
    const int hit = LineAt(pt);
    if (hit >= 0) {
        if (!m_SoundOnSelect.IsEmpty()) kw::sound::CAudioManager::Instance().Play(m_SoundOnSelect);
        SelectLine(hit, true);
    }
    // Runs without a hit too. A press on empty space keeps the selection and is still consumed.
    RefreshColors();
    return true;
}

bool CListWidget::OnMouseMove(const CPoint& pt, int mods, bool phase) {
    const bool base = CWidget::OnMouseMove(pt, mods, phase);
    // Becomes -1 when the pointer is on no line, which removes the hover colour.
    m_Over = LineAt(pt);
    RefreshColors();
    return phase ? base : true;
}

// Wheel steps anywhere on the list drive the scroll widget; the lines follow through its
// "value_changed" event. Without a scroll widget the step is left unhandled.
bool CListWidget::OnMouseWheel(const CPoint& pt, int notches, int mods, bool phase) {
    CWidget::OnMouseWheel(pt, notches, mods, phase);
    if (!m_Scroll) return false;
    m_Scroll->OnMouseWheel(m_Scroll->ScreenToLocal(pt), notches, mods, phase);
    return true;
}

void CListWidget::Render(CRenderer& renderer) {
    CWidget::Render(renderer);
    const SInsets& in = GetInsets();
    const float scrollW = ScrollShown() ? m_Scroll->GetPreferredSize().X : 0.0f;
    // The clip cuts off lines scrolled partly past the insets and keeps long texts out of the
    // scroll column. PopState must match this call, or the clip would stay on for whatever is
    // drawn next.
    renderer.PushState();
    renderer.IntersectClip(CQuad::FromRect(in.left, in.top, m_Size.X - in.right - scrollW - in.left,
                                           m_Size.Y - in.bottom - in.top));
    // The band is filled before the labels are drawn so that the text stays on top of it.
    if (ValidIndex(m_Selected)) {
        const CLabelWidget& line = *m_Lines[m_Selected];
        CQuad band = line.GetQuad();
        band += CVector2(in.left, 0);
        renderer.FillQuad(band, GetStateColor(3));
    }
    for (auto& line : m_Lines) line->Draw(renderer);
    renderer.PopState();
}

// Wide enough for the longest line, the scroll widget and the insets, and never smaller than the
// background image. The scroll width counts even while it is hidden. Height follows
// m_VisibleLines, not the line count: 5 lines of 20 with insets of 4 and 4 ask for 108.
CVector2 CListWidget::GetPreferredSize() const {
    const SInsets& in = GetInsets();
    float widest = 0;
    for (const auto& line : m_Lines) widest = std::max(widest, line->GetPreferredSize().X);
    const CVector2 sp = m_Scroll ? m_Scroll->GetPreferredSize() : CVector2();
    const CPoint bg = m_Background ? m_Background->GetImage().GetSize() : CPoint();
    CVector2 p(std::max(widest + sp.X + in.left + in.right, static_cast<float>(bg.X)),
               std::max(sp.Y, static_cast<float>(bg.Y)));
    if (m_Font)
        p.Y = std::max(p.Y, in.top + in.bottom + static_cast<float>(m_VisibleLines) * GetLineHeight());
    return p;
}

void CListWidget::SetSize(float width, float height) {
    CWidget::SetSize(width, height);
    // UpdateScroll also lays out the lines but returns early when there is no scroll widget, so
    // this call covers that case.
    LayoutLines();
    UpdateScroll();
}

void CListWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("list_template"), CFixedString("id"), node.GetAttribute(CFixedString("list_template")));
    tpl->QueryFixedString(CFixedString("sound_on_select"), m_SoundOnSelect);
    if (const CSettingsGroup* g = tpl->FindNamedChild(CFixedString("insets"))) {
        SInsets in;
        ReadInsets(g, in);
        SetInsets(in.left, in.right, in.top, in.bottom);
    }
    ReadInsets(tpl->FindNamedChild(CFixedString("label_insets")), m_LabelInsets);
    static const char* const kColors[4] = {"color_text_normal", "color_text_selected", "color_text_over",
                                           "color_selection"};
    // The order of the names must match the state numbers used by GetStateColor.
    for (int k = 0; k < 4; ++k) m_StateColors[k] = tpl->GetColor(CFixedString(kColors[k]));
    m_Font = kw::core::CFontManager::Instance().FindFont(tpl->GetAttribute(CFixedString("font")).c_str());
    int height = 0;
    ReadInt(node, "list_height", height);
    SetVisibleLines(height);
    // Takes the old parts out of the child list before new ones replace them. The temporary vector
    // holds its own references, so they outlive their removal inside the loop.
    for (const WidgetHandle& c : std::vector<WidgetHandle>{m_Background, m_Scroll}) {
        if (!c) continue;
        c->ClearParent();
        m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), c), m_Children.end());
    }
    m_Scroll = nullptr;
    if (!tpl->GetAttribute(CFixedString("scroll_template")).empty()) {
        m_Scroll = new CScrollWidget(CImageInstance(), CImageInstance(), CImageInstance(), CImageInstance(), true,
                                     CFixedString(), 0, 0);
        m_Scroll->LoadFromSettings(*tpl, templates);
        m_Scroll->AddFlags(kWidgetHidden | kWidgetDisabled);
        // A wheel notch and a button press both move by one because the scroll value counts lines.
        m_Scroll->SetWheelFactor(1);
        if (m_Font) m_Scroll->SetButtonStep(1);
    }
    // Needs the font, the label insets and the scroll widget from above, as AddLine uses all
    // three.
    if (const CSettingsGroup* strings = node.FindNamedChild(CFixedString("strings"))) {
        for (const CSettingsGroup* s = strings->FindChild(CFixedString("string")); s; s = s->GetNextSibling())
            if (std::string_view(s->GetName().c_str()) == "string") AddLine(s->GetWString(CFixedString("text")));
    }
    m_Background = new CImageWidget(CImageInstance(tpl->GetAttribute(CFixedString("background")).c_str()),
                                    CFixedString(), 0, 0);
    // Depends on the lines and on the new background image, so it can't move above either.
    const CVector2 p = GetPreferredSize();
    SetSize(p.X, p.Y);
    AddDrawFlags(*m_Background);
    m_Background->SetAnchors(kAnchorAll);
    // Set again because SetSize ran UpdateScroll, which may have given the background the full
    // width; the scroll widget is placed at this edge below.
    m_Background->SetSize(m_Size.X - GetScrollWidth(), m_Size.Y);
    AddChild(m_Background);
    if (m_Scroll) {
        m_Scroll->SetValue(0);
        m_Scroll->SetAnchors(kAnchorRight | kAnchorTop | kAnchorBottom);
        m_Scroll->SetPosition(m_Background->GetSize().X, 0);
        m_Scroll->SetSize(m_Scroll->GetSize().X, m_Size.Y);
        AddChild(m_Scroll);
    }
    const std::string& j = tpl->GetAttribute(CFixedString("justification"));
    auto has = [&](const char* w) { return j.find(w) != std::string::npos; };
    // As "center" is tested last on both axes, "left center" means -1 and 0, and "center" alone
    // means 0 and 0. An axis with no matching word keeps its value.
    if (has("left")) m_HorizontalJustification = -1;
    else if (has("right")) m_HorizontalJustification = 1;
    else if (has("center")) m_HorizontalJustification = 0;
    if (has("top")) m_VerticalJustification = -1;
    else if (has("bottom")) m_VerticalJustification = 1;
    else if (has("center")) m_VerticalJustification = 0;
    // The first line is selected unless the node names another. In an empty list SelectLine
    // rejects index 0, so no event is sent.
    int selected = 0;
    ReadInt(node, "selected", selected);
    SelectLine(selected, true);
    CWidget::LoadFromSettings(node, templates);
}

}  // namespace kw::gui
