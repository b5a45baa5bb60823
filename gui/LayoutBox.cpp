/*
 * Sizes and places a tree of row and column boxes, some owned by a widget. Fit works from the
 * leaves up, growing boxes to hold their items; SetSize and Distribute hand space down; Arrange
 * then turns the sizes into positions. Measure computes a wanted size without resizing. For an
 * owned box the owner's size and insets are the real ones and the box's fields are copies
 * refreshed on reading. Items with an absolute position take no part in sizing or placing.
 */
#include <algorithm>

#include "gui/SettingsRead.h"
#include "gui/Widget.h"
#include "gui/WidgetFactory.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using CLayoutBox = CBaseWidget::CLayoutBox;

namespace {

// Main is the axis the items follow one another on, Cross the other one; using them lets rows and
// columns share the same arithmetic.
float Main(const CVector2& s, bool horizontal) { return horizontal ? s.X : s.Y; }
float Cross(const CVector2& s, bool horizontal) { return horizontal ? s.Y : s.X; }

}  // namespace

CVector2 CLayoutBox::GetSize() const {
    if (m_Owner) m_Size = m_Owner->GetSize();
    return m_Size;
}

SInsets CLayoutBox::GetInsets() const {
    if (m_Owner) m_Insets = m_Owner->GetInsets();
    return m_Insets;
}

void CLayoutBox::SetInsets(const SInsets& insets) {
    m_Insets = insets;
    if (m_Owner) m_Owner->SetInsets(insets.left, insets.right, insets.top, insets.bottom);
}

// Minimums only rise: a call with a smaller value changes nothing. GetSize has just refreshed
// m_Size, so the last test resizes only when the current size is below the minimum.
void CLayoutBox::SetMinSize(float width, float height) {
    m_MinSize.X = std::max(m_MinSize.X, width);
    m_MinSize.Y = std::max(m_MinSize.Y, height);
    CVector2 s = GetSize();
    s.X = std::max(s.X, m_MinSize.X);
    s.Y = std::max(s.Y, m_MinSize.Y);
    if (!(s == m_Size)) SetSize(s.X, s.Y);
}

void CLayoutBox::SetSize(float width, float height) {
    width = std::max(width, m_MinSize.X);
    height = std::max(height, m_MinSize.Y);
    m_Size = CVector2(width, height);
    if (m_Owner) {
        m_Owner->SetSize(width, height);
        // The owner may settle on another size than the one asked for, so it is read back. Only an
        // ownerless box distributes to its items directly from here.
        m_Size = m_Owner->GetSize();
    } else {
        Distribute();
    }
}

void CLayoutBox::Fit() {
    // Items go first because their sizes are the input for this box.
    for (const LayoutBoxPtr& item : m_Items) item->Fit();
    unsigned flexSum = 0;
    float fixed = 0, crossMax = 0;
    bool any = false;
    for (const LayoutBoxPtr& item : m_Items) {
        if (item->m_AbsolutePosition) continue;
        any = true;
        const CVector2 s = item->GetSize();
        flexSum += item->m_Flex;
        if (item->m_Flex == 0) fixed += Main(s, m_Horizontal);
        crossMax = std::max(crossMax, Cross(s, m_Horizontal));
    }
    CVector2 preferred;
    if (m_Owner) preferred = m_Owner->GetPreferredSize();
    if (any) {
        // Finds the flexible space in which each item's share covers its present size. Flex 1 at
        // 50 and flex 3 at 90 give 50 * 4 / 1 = 200 and 90 * 4 / 3 = 120; the larger, 200, splits
        // into 50 and 150, enough for both.
        float flexMain = 0;
        for (const LayoutBoxPtr& item : m_Items)
            if (!item->m_AbsolutePosition && item->m_Flex > 0)
                flexMain = std::max(flexMain, static_cast<float>(static_cast<double>(Main(item->GetSize(), m_Horizontal)) *
                                                                  flexSum / item->m_Flex));
        const float main = flexMain + fixed;
        const SInsets in = GetInsets();
        float width = in.left + in.right + (m_Horizontal ? main : crossMax);
        float height = in.top + in.bottom + (m_Horizontal ? crossMax : main);
        // The widget's own content, such as a text, may need more room than its items do.
        if (m_Owner) {
            width = std::max(width, preferred.X);
            height = std::max(height, preferred.Y);
        }
        SetSize(width, height);
    } else if (m_Owner) {
        const CVector2 s = GetSize();
        const float width = std::max(s.X, preferred.X), height = std::max(s.Y, preferred.Y);
        if (width != s.X || height != s.Y) SetSize(width, height);
    }
}

// Items without flex keep their main size; the others share what is left by weight. With 300
// inside, 60 fixed and flex 1 and 2, the 240 left becomes 80 and 160. When the fixed items already
// overflow, the share is negative and SetSize raises it to the item's minimum.
void CLayoutBox::Distribute() {
    const CVector2 size = GetSize();
    const SInsets in = GetInsets();
    const float innerW = size.X - in.left - in.right, innerH = size.Y - in.top - in.bottom;
    const float innerMain = m_Horizontal ? innerW : innerH, innerCross = m_Horizontal ? innerH : innerW;
    float fixed = 0;
    unsigned flexSum = 0;
    for (const LayoutBoxPtr& item : m_Items) {
        if (item->m_AbsolutePosition) continue;
        if (item->m_Flex == 0) fixed += Main(item->GetSize(), m_Horizontal);
        flexSum += item->m_Flex;
    }
    // Resizing an item may run a window's layout: walk a copy.
    std::vector<LayoutBoxPtr> items = m_Items;
    for (const LayoutBoxPtr& item : items) {
        if (item->m_AbsolutePosition) continue;
        const CVector2 s = item->GetSize();
        float main = Main(s, m_Horizontal), cross = Cross(s, m_Horizontal);
        if (item->m_Flex > 0) {
            // flexSum can't be zero here, as this item's own weight is part of it.
            main = (innerMain - fixed) * (static_cast<float>(item->m_Flex) / static_cast<float>(flexSum));
            if (m_Align == 0) cross = innerCross;
        } else if (m_Align == 0) {
            cross = innerCross;
        } else {
            // A fixed item that isn't stretched has nothing to change, so it isn't resized at all.
            continue;
        }
        if (m_Horizontal) item->SetSize(main, cross);
        else item->SetSize(cross, main);
    }
}

void CLayoutBox::Arrange(float x, float y, bool asRoot) {
    // An owned box moves its widget and starts again from zero, because its items are placed
    // relative to that widget. An ownerless box has no space of its own, so its offset passes down
    // to its items. As root, the owner is not moved and x and y are used as given.
    if (m_Owner && !asRoot) {
        m_Owner->SetPosition(x, y);
        x = y = 0;
    }
    float sumW = 0, sumH = 0;
    for (const LayoutBoxPtr& item : m_Items) {
        if (item->m_AbsolutePosition) continue;
        const CVector2 s = item->GetSize();
        sumW += s.X;
        sumH += s.Y;
    }
    const CVector2 size = GetSize();
    const SInsets in = GetInsets();
    const float innerW = size.X - in.left - in.right, innerH = size.Y - in.top - in.bottom;
    float cx = x + in.left, cy = y + in.top;
    // The factor says how much of the free space goes before the first item. With 300 inside and
    // items totalling 200, m_Pack 1 starts 50 in and 2 starts 100 in.
    const float packFactor = m_Pack == 1 ? 0.5f : m_Pack == 2 ? 1.0f : 0.0f;
    if (m_Horizontal) cx += (innerW - sumW) * packFactor;
    else cy += (innerH - sumH) * packFactor;
    // Stretch (0) and start (1) both give 0: a stretched item already fills the cross axis.
    const float alignFactor = m_Align == 2 ? 0.5f : m_Align == 3 ? 1.0f : 0.0f;
    // Moving a widget may change m_Items, so a copy is walked here as well.
    std::vector<LayoutBoxPtr> items = m_Items;
    for (const LayoutBoxPtr& item : items) {
        if (item->m_AbsolutePosition) continue;
        const CVector2 s = item->GetSize();
        float ix = cx, iy = cy;
        if (m_Horizontal) iy += (innerH - s.Y) * alignFactor;
        else ix += (innerW - s.X) * alignFactor;
        item->Arrange(ix, iy, false);
        // The size is read again because arranging the item may have changed it, and the next item
        // must follow its final edge.
        const CVector2 after = item->GetSize();
        if (m_Horizontal) cx += after.X;
        else cy += after.Y;
    }
}

// Follows the arithmetic of Fit, but on sizes returned by the items' own Measure instead of their
// current ones, and sets nothing. A change to how Fit adds up items belongs here too.
CVector2 CLayoutBox::Measure() const {
    std::vector<CVector2> measured;
    measured.reserve(m_Items.size());
    // Absolute items are measured as well, so that measured[i] always belongs to m_Items[i].
    for (const LayoutBoxPtr& item : m_Items) measured.push_back(item->Measure());
    unsigned flexSum = 0;
    float fixed = 0, crossMax = 0;
    bool any = false;
    for (size_t i = 0; i < m_Items.size(); ++i) {
        const CLayoutBox& item = *m_Items[i];
        if (item.m_AbsolutePosition) continue;
        any = true;
        flexSum += item.m_Flex;
        if (item.m_Flex == 0) fixed += Main(measured[i], m_Horizontal);
        crossMax = std::max(crossMax, Cross(measured[i], m_Horizontal));
    }
    CVector2 preferred;
    if (m_Owner) preferred = m_Owner->GetPreferredSize();
    CVector2 r;
    if (any) {
        float flexMain = 0;
        for (size_t i = 0; i < m_Items.size(); ++i) {
            const CLayoutBox& item = *m_Items[i];
            if (!item.m_AbsolutePosition && item.m_Flex > 0)
                flexMain = std::max(flexMain, static_cast<float>(static_cast<double>(Main(measured[i], m_Horizontal)) *
                                                                  flexSum / item.m_Flex));
        }
        const float main = flexMain + fixed;
        const SInsets in = GetInsets();
        r = CVector2(in.left + in.right + (m_Horizontal ? main : crossMax),
                     in.top + in.bottom + (m_Horizontal ? crossMax : main));
        if (m_Owner) r = CVector2(std::max(r.X, preferred.X), std::max(r.Y, preferred.Y));
    } else if (m_Owner) {
        const CVector2 s = GetSize();
        r = CVector2(std::max(s.X, preferred.X), std::max(s.Y, preferred.Y));
    } else {
        return {};
    }
    // Fit gets its minimum from SetSize; nothing is resized here, so it is applied by hand.
    return CVector2(std::max(r.X, m_MinSize.X), std::max(r.Y, m_MinSize.Y));
}

// Searches the whole tree below this box. The pointer is only compared, never followed, so the
// walk can go on after erase has dropped the last reference.
void CLayoutBox::RemoveItem(const CLayoutBox* box) {
    m_Items.erase(std::remove_if(m_Items.begin(), m_Items.end(), [box](const LayoutBoxPtr& p) { return p.get() == box; }),
                  m_Items.end());
    for (const LayoutBoxPtr& item : m_Items) item->RemoveItem(box);
}

void CLayoutBox::Load(const CSettingsGroup& element, const CSettingsGroup& templates, CBaseWidget* ownerWidget) {
    float width = 0, height = 0;
    ReadFloat(element, "width", width);
    ReadFloat(element, "height", height);
    // Missing sizes stay 0, which can't lower an existing minimum.
    SetMinSize(width, height);
    bool absolute = m_AbsolutePosition;
    if (element.QueryBool(CFixedString("abs_pos"), absolute)) m_AbsolutePosition = absolute;
    // A missing or unknown word here, and in align and pack below, keeps the current setting.
    const std::string& orient = element.GetAttribute(CFixedString("orient"));
    if (orient == "horizontal") m_Horizontal = true;
    else if (orient == "vertical") m_Horizontal = false;
    ReadUInt(element, "flex", m_Flex);
    const std::string& align = element.GetAttribute(CFixedString("align"));
    if (align == "stretch") m_Align = 0;
    else if (align == "start") m_Align = 1;
    else if (align == "center") m_Align = 2;
    else if (align == "end") m_Align = 3;
    const std::string& pack = element.GetAttribute(CFixedString("pack"));
    if (pack == "start") m_Pack = 0;
    else if (pack == "center") m_Pack = 1;
    else if (pack == "end") m_Pack = 2;
    const CSettingsGroup* insets = element.GetNamedChild(CFixedString("insets"));
    // An empty name means the element has no insets, so the current ones are kept.
    if (!insets->GetName().IsEmpty()) {
        SInsets in;
        ReadInsets(insets, in);
        SetInsets(in);
    }
    CWidgetFactory& factory = CWidgetFactory::Instance();
    for (const kw::core::CSettingsGroupPtr& child : element.GetChildren()) {
        const CFixedString name(child->GetName().View());
        const std::string_view kind = child->GetName().View();
        if (kind == "vbox" || kind == "hbox" || kind == "spacer") {
            // Nested boxes have no owner, but ownerWidget is passed through them, so widgets at
            // any depth of nested boxes become children of the same widget.
            LayoutBoxPtr box(new CLayoutBox(nullptr));
            box->m_Horizontal = kind == "hbox";
            box->Load(*child, templates, ownerWidget);
            m_Items.push_back(box);
        } else if (factory.IsRegistered(name)) {
            WidgetHandle widget(factory.Create(name));
            if (!widget) continue;
            widget->LoadFromSettings(*child, templates);
            if (ownerWidget) ownerWidget->AddChild(widget);
            // A widget without a layout box is still added as a child but takes no part in the
            // layout.
            if (widget->GetLayoutBox()) m_Items.push_back(widget->GetLayoutBox());
        }
    }
}

}  // namespace kw::gui
