/*
 * Shows a tooltip after the pointer has rested on a widget. The hit-tested move pass stamps the
 * start of the hover and the last point, the broadcast pass notices the pointer leaving, and
 * Update compares the stamp with GUI time and asks the enclosing window to show the text. They
 * share m_HoverStart, where 0 means that no hover is being timed, and m_Shown, which holds off
 * another showing until the pointer leaves.
 */
#include "gui/ToolTipHelperWidget.h"

#include "core/Application.h"
#include "core/TimeManager.h"
#include "gui/GuiTime.h"
#include "gui/Window.h"

namespace kw::gui {

namespace {

GuiTimeSource g_TimeSource = nullptr;

// The innermost child window of the root window above this one.
const kw::core::IGuiWindow* TopWindowOf(const CBaseWindow* window) {
    if (kw::core::TheApplication) {
        kw::core::GuiWindowHandle top;
        kw::core::TheApplication->GetTopWindow(top);
        if (top) return top.get();
    }
    const CBaseWindow* root = window;
    while (root && root->GetParentWindow()) root = root->GetParentWindow();
    const kw::core::IGuiWindow* top = root;
    while (top && top->GetChildWindow()) top = top->GetChildWindow();
    return top;
}

}  // namespace

int32_t GetGuiTime() { return g_TimeSource ? g_TimeSource() : kw::core::CTimeManager::Instance().GetRootTime(); }

void SetGuiTimeSource(GuiTimeSource source) { g_TimeSource = source; }

CToolTipHelperWidget::CToolTipHelperWidget()
    : CWidget(kw::core::CFixedString("ToolTipHelperWidget"), 0, kEventMouseMove) {
    // Hidden only stops the drawing: Dispatch and UpdateTree do not test this flag, so moves and
    // updates still arrive.
    SetFlags(kWidgetHidden);
}

void CToolTipHelperWidget::SetParent(CBaseWidget* parent) {
    CWidget::SetParent(parent);
    SetAnchors(kAnchorAll);
}

// Returns false in both passes, so widgets beneath still get the move.
bool CToolTipHelperWidget::OnMouseMove(const CPoint& pt, int, bool phase) {
    const float x = static_cast<float>(pt.X), y = static_cast<float>(pt.Y);
    const CVector2& size = GetSize();
    const bool inside = x >= 0 && y >= 0 && x < size.X && y < size.Y;
    if (!phase) {
        if (inside) {
            if (m_HoverStart == 0) m_HoverStart = static_cast<uint32_t>(GetGuiTime());
            m_LastPoint = pt;
        }
        return false;
    }
    if (!inside) {
        if (m_Shown) {
            const CBaseWindow* any = FindEnclosingWindow(this);
            if (auto* top = dynamic_cast<const CWindow*>(TopWindowOf(any)))
                const_cast<CWindow*>(top)->HideToolTip();
            m_Shown = false;
        }
        m_HoverStart = 0;
    }
    return false;
}

void CToolTipHelperWidget::Update() {
    if (m_HoverStart == 0 || m_Shown) return;
    // Unsigned subtraction keeps the elapsed time right across a wrap of the clock.
    if (static_cast<uint32_t>(GetGuiTime()) - m_HoverStart <= static_cast<uint32_t>(kDelayMs)) return;
    const CVector2 a = GetAbsolutePosition(false);
    const CPoint abs(kw::core::TruncateToInt(a.X), kw::core::TruncateToInt(a.Y));
    CBaseWindow* w = FindEnclosingWindow(this);
    if (w && TopWindowOf(w) == static_cast<const kw::core::IGuiWindow*>(w))
        if (auto* window = dynamic_cast<CWindow*>(w)) window->ShowToolTip(m_LastPoint + abs + CPoint(0, 30), m_Text);
    m_HoverStart = 0;
    m_Shown = true;
}

// The helper has layer 0, so AddChild gives it a layer already in use here and puts it ahead of
// that layer's children.
void CBaseWidget::SetToolTip(const std::u16string& text) {
    boost::intrusive_ptr<CToolTipHelperWidget> helper(new CToolTipHelperWidget());
    helper->SetText(text);
    helper->SetPosition(0, 0);
    helper->SetSize(m_Size.X, m_Size.Y);
    AddChild(helper);
}

}  // namespace kw::gui
