/*
 * Gives windows their input routing, child windows, background, dragging, tooltips and loading
 * from layout settings. An open child window takes the input and shuts out its parent's own
 * widgets; without one, pointer events go to the widget tree, and keys go to the focused widget
 * and then to the base handler. The parent holds the child by handle and the child points back
 * through m_ParentWindow, so showing, closing and destroying must keep both links in step. Update
 * places the tooltip background from the label's bounds, and Render then draws both.
 */
#include "gui/Window.h"

#include <algorithm>

#include "core/Application.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/SettingsRead.h"
#include "sound/AudioManager.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;

// Uses the renderer's source size only when both sides are positive; 800 by 0, a missing renderer
// or no application gives 1024 by 768. The result limits how far a window can be dragged.
CPoint GetDesignSize() {
    if (kw::core::TheApplication)
        if (kw::core::IRenderer* r = kw::core::TheApplication->GetRenderer()) {
            const CPoint s = r->GetSourceSize();
            if (s.X > 0 && s.Y > 0) return s;
        }
    return CPoint(1024, 768);
}

// CBaseWindow.

CBaseWindow::CBaseWindow(const CFixedString& name) : CBaseWidget(name) {}

CBaseWindow::~CBaseWindow() {
    // Other handles may keep the child alive after this window, so its back pointer must not
    // dangle. The comparison leaves a child alone that has since been given to another parent.
    if (m_ChildWindow && m_ChildWindow->m_ParentWindow == this) m_ChildWindow->m_ParentWindow = nullptr;
}

// With toRoot false the result is the zero vector. Otherwise positions add up along the chain of
// parent windows: a window at (100, 50) under one at (20, 10) gives (120, 60).
CVector2 CBaseWindow::GetAbsolutePosition(bool toRoot) const {
    if (!toRoot) return {};
    return m_Position + (m_ParentWindow ? m_ParentWindow->GetAbsolutePosition(true) : CVector2());
}

// The old widget is told before the new one, and m_Focused changes last, so both callbacks still
// see the old value in it. A disabled or removed widget is stored without being notified, which is
// why RouteKey tests the flags again before using it.
void CBaseWindow::SetFocus(CWidget* widget) {
    if (widget == m_Focused) return;
    auto usable = [](CWidget* w) { return w && !(w->GetFlags() & (kWidgetDisabled | kWidgetRemoved)); };
    if (usable(m_Focused)) m_Focused->SetFocused(false);
    if (usable(widget)) widget->SetFocused(true);
    m_Focused = widget;
}

// Walks up from the focused widget, so detaching a container also drops a focus held deep inside
// it. The parent links up to the detached widget must still be intact at this point. The focused
// widget gets no SetFocused(false) call here.
void CBaseWindow::OnDescendantDetached(CWidget* widget) {
    for (CBaseWidget* w = m_Focused; w && w != this; w = w->GetParentWidget())
        if (w == widget) {
            m_Focused = nullptr;
            return;
        }
}

// Decides who gets a pointer event. While a child window is set, own() is not run and the result
// is true even if the child ignored the event; a disabled or removed child still blocks the
// parent.
template <class Call, class Own>
bool CBaseWindow::RoutePoint(const CPoint& pt, Call toChild, Own own) {
    if (m_ChildWindow) {
        // The handler may close the child, so a local handle keeps it alive until the call
        // returns.
        WindowHandle child = m_ChildWindow;
        if (child->GetFlags() & (kWidgetDisabled | kWidgetRemoved)) return true;
        toChild(*child, child->ScreenToLocal(pt));
        return true;
    }
    return own();
}

// Decides who gets a key event. A child window takes it alone and the result is true, whether or
// not the child used it. Otherwise the focused widget goes first and the broadcast follows even
// when the key was handled; only the focused widget's answer is returned.
template <class Call, class Own>
bool CBaseWindow::RouteKey(Call toChildOrFocus, Own broadcast) {
    auto usable = [](CBaseWidget* w) { return w && !(w->GetFlags() & (kWidgetDisabled | kWidgetRemoved)); };
    if (m_ChildWindow) {
        WindowHandle child = m_ChildWindow;
        if (usable(child.get())) toChildOrFocus(*child);
        return true;
    }
    bool result = false;
    if (usable(m_Focused)) {
        // The handler may remove the focused widget, so this handle keeps it alive for the length
        // of the call.
        WidgetHandle keep(m_Focused);
        result = toChildOrFocus(*m_Focused);
    }
    broadcast();
    return result;
}

// The focused widget or child window receives the caller's phase, while the broadcast passes true
// whatever the caller gave. OnKeyDown and OnKeyUp follow the same scheme.
bool CBaseWindow::OnChar(char16_t c, int mods, uint32_t raw, bool phase) {
    return RouteKey([&](CBaseWidget& w) { return w.OnChar(c, mods, raw, phase); },
                    [&] { return CBaseWidget::OnChar(c, mods, raw, true); });
}

bool CBaseWindow::OnKeyDown(int key, int mods, uint32_t raw, bool phase) {
    return RouteKey([&](CBaseWidget& w) { return w.OnKeyDown(key, mods, raw, phase); },
                    [&] { return CBaseWidget::OnKeyDown(key, mods, raw, true); });
}

bool CBaseWindow::OnKeyUp(int key, int mods, uint32_t raw, bool phase) {
    return RouteKey([&](CBaseWidget& w) { return w.OnKeyUp(key, mods, raw, phase); },
                    [&] { return CBaseWidget::OnKeyUp(key, mods, raw, true); });
}

// The child's own handler is called, not its dispatcher, so a child with a child window of its own
// passes the event further down. The point is converted to local coordinates at each level. The
// other pointer handlers work the same way.
bool CBaseWindow::OnMouseMove(const CPoint& pt, int mods, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnMouseMove(q, mods, phase); },
        [&] { return DispatchMouseMove(pt, mods, phase); });
}

bool CBaseWindow::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnMouseDown(q, button, mods, phase); },
        [&] { return DispatchMouseDown(pt, button, mods, phase); });
}

bool CBaseWindow::OnMouseUp(const CPoint& pt, int button, int mods, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnMouseUp(q, button, mods, phase); },
        [&] { return DispatchMouseUp(pt, button, mods, phase); });
}

bool CBaseWindow::OnMouseDoubleClick(const CPoint& pt, int mods, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnMouseDoubleClick(q, mods, phase); },
        [&] { return DispatchMouseDoubleClick(pt, mods, phase); });
}

bool CBaseWindow::OnMouseWheel(const CPoint& pt, int notches, int mods, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnMouseWheel(q, notches, mods, phase); },
        [&] { return DispatchMouseWheel(pt, notches, mods, phase); });
}

bool CBaseWindow::OnPointerEvent1(const CPoint& pt, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnPointerEvent1(q, phase); },
        [&] { return DispatchPointerEvent1(pt, phase); });
}

bool CBaseWindow::OnPointerEvent2(const CPoint& pt, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnPointerEvent2(q, phase); },
        [&] { return DispatchPointerEvent2(pt, phase); });
}

bool CBaseWindow::OnPointerEvent3(const CPoint& pt, int a, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnPointerEvent3(q, a, phase); },
        [&] { return DispatchPointerEvent3(pt, a, phase); });
}

bool CBaseWindow::OnPointerEvent4(const CPoint& pt, int a, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnPointerEvent4(q, a, phase); },
        [&] { return DispatchPointerEvent4(pt, a, phase); });
}

bool CBaseWindow::OnPointerEvent5(const CPoint& pt, float a, float b, int c3, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnPointerEvent5(q, a, b, c3, phase); },
        [&] { return DispatchPointerEvent5(pt, a, b, c3, phase); });
}

bool CBaseWindow::OnPointerEvent6(const CPoint& pt, float a, float b, int c3, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnPointerEvent6(q, a, b, c3, phase); },
        [&] { return DispatchPointerEvent6(pt, a, b, c3, phase); });
}

bool CBaseWindow::OnPointerEvent7(const CPoint& pt, float a, int b, bool phase) {
    return RoutePoint(
        pt, [&](CBaseWindow& c, const CPoint& q) { return c.OnPointerEvent7(q, a, b, phase); },
        [&] { return DispatchPointerEvent7(pt, a, b, phase); });
}

// Hiding a window suppresses its own content but not its child window, which is drawn last and so
// lies on top.
void CBaseWindow::Render(CRenderer& renderer) {
    if (!IsHidden()) CBaseWidget::Render(renderer);
    if (m_ChildWindow) m_ChildWindow->Draw(renderer);
}

void CBaseWindow::Update() {
    // A removed child is closed before the update, so it normally gets no further one. If its
    // OnHide refuses, it stays set and is updated below.
    if (m_ChildWindow && m_ChildWindow->IsRemoved()) CloseChildWindow();
    if (m_ChildWindow) {
        WindowHandle child = m_ChildWindow;
        child->UpdateTree();
    }
}

// Null is ignored and does not close the current child. When a window is replaced, the result of
// its OnHide is not consulted, so unlike in CloseChildWindow it cannot refuse.
void CBaseWindow::ShowChildWindow(const WindowHandle& window) {
    if (!window) return;
    if (m_ChildWindow) {
        WindowHandle old = m_ChildWindow;
        old->OnHide();
        if (old->m_ParentWindow == this) old->m_ParentWindow = nullptr;
    }
    m_ChildWindow = window;
    // The back pointer is set before OnShow, so the new window can already reach its parent from
    // there.
    window->m_ParentWindow = this;
    window->OnShow();
}

void CBaseWindow::CloseChildWindow() {
    if (!m_ChildWindow) return;
    WindowHandle child = m_ChildWindow;
    // A false result from OnHide keeps the child open with both links intact.
    if (child->OnHide()) {
        if (child->m_ParentWindow == this) child->m_ParentWindow = nullptr;
        // OnHide may have put another window in place, and that one must not be dropped.
        if (m_ChildWindow == child) m_ChildWindow.reset();
    }
}

// CWindowEffectFactory.

CWindowEffectFactory& CWindowEffectFactory::Instance() {
    static CWindowEffectFactory* factory = new CWindowEffectFactory();
    return *factory;
}

bool CWindowEffectFactory::Register(const std::u16string& name, Creator creator) {
    // The first registration of a name wins; emplace leaves an existing entry alone and the result
    // is then false.
    return m_Creators.emplace(name, std::move(creator)).second;
}

CWidgetEffect* CWindowEffectFactory::Create(const std::u16string& name) const {
    auto it = m_Creators.find(name);
    // An unknown name and an empty creator both give null, which callers take as no effect.
    return it == m_Creators.end() || !it->second ? nullptr : it->second();
}

// CWindow.

CWindow::CWindow() : CBaseWindow(CFixedString()) {}

CWindow::CWindow(const kw::graphics::CImageInstance& image, const CFixedString& name) : CBaseWindow(name) {
    SetBackground(image);
}

CWindow::~CWindow() = default;

// Replaces the background image widget and resizes the window to fit it. The old widget is taken
// out of the child list first, while m_Background still holds it.
void CWindow::SetBackground(const kw::graphics::CImageInstance& image) {
    if (m_Background) {
        RemoveChild(m_Background.get());
        m_Background->ClearParent();
        m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), WidgetHandle(m_Background.get())),
                         m_Children.end());
    }
    m_Background = new CImageWidget(image, CFixedString(), 0, 0);
    // The new background must already be set, because SetSize reads its image to round to tile
    // steps. The window may therefore end up larger than the image, and the background copies
    // m_Size afterwards.
    SetSize(m_Background->GetSize().X, m_Background->GetSize().Y);
    m_Background->SetSize(m_Size.X, m_Size.Y);
    m_Background->SetAnchors(kAnchorAll);
    kw::graphics::CImageInstance& bg = m_Background->GetImage();
    bg.SetFlags(bg.GetFlags() | kw::graphics::CImageInstance::kFlagNineSlice | kw::graphics::CImageInstance::kFlagSnap);
    AddChild(m_Background);
}

// Rounds the stretch between the corners up to whole tile steps, taking a corner as a third of the
// image. With a 90 wide image, width 200 and step 32, the corners are 30, the middle 140 becomes
// 160 and the width 220. An axis with step 0 is not rounded.
void CWindow::SetSize(float width, float height) {
    CBaseWidget::SetSize(width, height);
    if ((m_TileStepX == 0 && m_TileStepY == 0) || !m_Background) return;
    const CPoint natural = m_Background->GetImage().GetSize();
    const CPoint corner(natural.X / 3, natural.Y / 3);
    int middle[2] = {kw::core::TruncateToInt(m_Size.X) - 2 * corner.X, kw::core::TruncateToInt(m_Size.Y) - 2 * corner.Y};
    const int steps[2] = {m_TileStepX, m_TileStepY};
    bool changed = false;
    for (int i = 0; i < 2; ++i)
        if (steps[i] != 0 && middle[i] % steps[i] != 0) {
            middle[i] = (middle[i] / steps[i] + 1) * steps[i];
            changed = true;
        }
    if (changed)
        SetSize(static_cast<float>(middle[0] + 2 * corner.X), static_cast<float>(middle[1] + 2 * corner.Y));
}

// Reports the image's natural size, not the current size, which may have been stretched or
// rounded.
CVector2 CWindow::GetPreferredSize() const {
    if (!m_Background) return {};
    const CPoint s = m_Background->GetImage().GetSize();
    return CVector2(static_cast<float>(s.X), static_cast<float>(s.Y));
}

bool CWindow::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    // Widgets and child windows come first; a drag starts only from a press that none of them
    // took, and only with phase false.
    if (CBaseWindow::OnMouseDown(pt, button, mods, phase)) return true;
    if (phase) return false;
    m_Dragging = m_Moveable && kw::core::CRect(0, 0, m_Size.X, m_Size.Y).Contains(pt.X, pt.Y);
    // The anchor is in window coordinates, as is the point in later moves, so their difference is
    // how far the pointer has left the grabbed spot.
    m_DragAnchor = CVector2(static_cast<float>(pt.X), static_cast<float>(pt.Y));
    return m_Dragging;
}

// During a drag the window follows the pointer and its widgets see no moves. Clamping is done on
// absolute coordinates and the correction is added to the relative position. With a parent at x
// 50, position 100, width 300 and design width 1024, a move of 700 would reach 850, is held at
// 724, and the position becomes 674.
bool CWindow::OnMouseMove(const CPoint& pt, int mods, bool phase) {
    if (!m_Dragging) return CBaseWindow::OnMouseMove(pt, mods, phase);
    const CVector2 target(static_cast<float>(pt.X) + m_Position.X - m_DragAnchor.X,
                          static_cast<float>(pt.Y) + m_Position.Y - m_DragAnchor.Y);
    const CVector2 delta = target - m_Position;
    const CVector2 a = GetAbsolutePosition(true);
    const CPoint design = GetDesignSize();
    const float x = kw::core::Clamp(a.X + delta.X, 0.0f, static_cast<float>(design.X) - m_Size.X);
    const float y = kw::core::Clamp(a.Y + delta.Y, 0.0f, static_cast<float>(design.Y) - m_Size.Y);
    SetPosition(m_Position.X + (x - a.X), m_Position.Y + (y - a.Y));
    return true;
}

bool CWindow::OnMouseUp(const CPoint& pt, int button, int mods, bool phase) {
    // Cleared before routing, so the drag ends even if a widget or child window takes the release.
    m_Dragging = false;
    return CBaseWindow::OnMouseUp(pt, button, mods, phase);
}

void CWindow::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("window_template"), CFixedString("id"), node.GetAttribute(CFixedString("window_template")));
    tpl->QueryFixedString(CFixedString("open_sound"), m_OpenSound);
    tpl->QueryFixedString(CFixedString("close_sound"), m_CloseSound);
    QueryWText(*tpl, "show_effect", m_ShowEffect);
    QueryWText(*tpl, "hide_effect", m_HideEffect);
    // The tile steps have to be known before SetBackground below, since the sizing it triggers
    // rounds to them.
    ReadInt(*tpl, "tile_step_x", m_TileStepX);
    ReadInt(*tpl, "tile_step_y", m_TileStepY);
    SInsets in;
    ReadInsets(tpl->GetNamedChild(CFixedString("insets")), in);
    SetInsets(in.left, in.right, in.top, in.bottom);
    node.QueryBool(CFixedString("moveable"), m_Moveable);

    const std::string& labelTemplate = tpl->GetAttribute(CFixedString("label_template"));
    // Without a label template no tooltip label is created here, and the tooltip methods do
    // nothing while there is none.
    if (!labelTemplate.empty()) {
        m_ToolTipLabel = new CLabelWidget();
        m_ToolTipLabel->LoadFromSettings(*tpl, templates);
        m_ToolTipLabel->SetJustification(0, -1);
        // The label starts hidden and appears only through ShowToolTip.
        m_ToolTipLabel->SetFlags(kWidgetHidden);
        m_ToolTipLabel->SetInsets(0, 0, 0, 0);
        m_ToolTipLabel->SetOutline(false);
        const std::string& tipBackground = tpl->GetAttribute(CFixedString("tool_tip_background"));
        if (!tipBackground.empty()) {
            m_ToolTipBackground = new CImageWidget(CFixedString(tipBackground.c_str()), CFixedString(), 0, 0);
            kw::graphics::CImageInstance& img = m_ToolTipBackground->GetImage();
            img.SetFlags(img.GetFlags() | kw::graphics::CImageInstance::kFlagNineSlice);
            m_ToolTipLabel->SetOutline(false);
            SInsets tip;
            ReadInsets(tpl->GetNamedChild(CFixedString("tool_tip_background_insets")), tip);
            // Stored in the order left, right, top, bottom; Update and ShowToolTip index it that
            // way.
            m_ToolTipInsets[0] = kw::core::TruncateToInt(tip.left);
            m_ToolTipInsets[1] = kw::core::TruncateToInt(tip.right);
            m_ToolTipInsets[2] = kw::core::TruncateToInt(tip.top);
            m_ToolTipInsets[3] = kw::core::TruncateToInt(tip.bottom);
            const std::string& j = tpl->GetAttribute(CFixedString("label_justification"));
            // Searches for words inside the text, so "top_left" gives -1 and -1, and "bottom"
            // gives 0 and 1. Left is tested before right and top before bottom; with neither word
            // the axis stays at 0.
            const int h = j.find("left") != std::string::npos ? -1 : j.find("right") != std::string::npos ? 1 : 0;
            const int v = j.find("top") != std::string::npos ? -1 : j.find("bottom") != std::string::npos ? 1 : 0;
            m_ToolTipLabel->SetJustification(h, v);
            const bool multi = tpl->GetBool(CFixedString("multi_string_flag"));
            m_ToolTipLabel->SetMultiline(multi);
            if (multi) {
                float width = 0;
                ReadFloat(*tpl, "label_width", width);
                // Multiline text gets its width from the template, or 0 if the key is missing; the
                // height is left for FitToText in ShowToolTip.
                m_ToolTipLabel->SetSize(width, 0);
            }
        }
        CColor color;
        // With a missing or empty attribute, or a failed query, the label keeps the colour it
        // already has.
        if (!tpl->GetAttribute(CFixedString("tool_tip_color")).empty() &&
            tpl->QueryColor(CFixedString("tool_tip_color"), color))
            m_ToolTipLabel->SetColor(color);
        if (!tpl->GetAttribute(CFixedString("tool_tip_bkcolor")).empty() &&
            tpl->QueryColor(CFixedString("tool_tip_bkcolor"), color))
            m_ToolTipLabel->SetBackgroundColor(color);
    }

    SetBackground(kw::graphics::CImageInstance(tpl->GetAttribute(CFixedString("background")).c_str()));
    // Runs after the template's values and background are in place, so what the base class takes
    // from the node is applied on top of them.
    CBaseWidget::LoadFromSettings(node, templates);
}

void CWindow::Render(CRenderer& renderer) {
    CBaseWindow::Render(renderer);
    // The tooltip parts are not added as children here, so they are drawn by hand. Coming last,
    // they cover the content and the child window, with the background beneath the text.
    if (m_ToolTipLabel && !m_ToolTipLabel->IsHidden()) {
        if (m_ToolTipBackground) m_ToolTipBackground->Draw(renderer);
        m_ToolTipLabel->Draw(renderer);
    }
}

void CWindow::Update() {
    // Fits the background to the label's bounds, shrunk by the insets. Negative insets make it
    // larger: bounds at x 40 with width 120 and insets of -6 left and right give x 34 and width
    // 132.
    if (m_ToolTipLabel && m_ToolTipBackground) {
        const kw::core::CRectF bounds = m_ToolTipLabel->GetQuad().GetBounds();
        const int x = kw::core::TruncateToInt(bounds.X + static_cast<float>(m_ToolTipInsets[0]));
        const int y = kw::core::TruncateToInt(bounds.Y + static_cast<float>(m_ToolTipInsets[2]));
        const int w = kw::core::TruncateToInt(bounds.Width - static_cast<float>(m_ToolTipInsets[0] + m_ToolTipInsets[1]));
        const int h = kw::core::TruncateToInt(bounds.Height - static_cast<float>(m_ToolTipInsets[2] + m_ToolTipInsets[3]));
        m_ToolTipBackground->SetPosition(static_cast<float>(x), static_cast<float>(y));
        m_ToolTipBackground->SetSize(static_cast<float>(w), static_cast<float>(h));
    }
    CBaseWindow::Update();
}

void CWindow::ShowChildWindow(const WindowHandle& window) {
    // A tooltip of this window would stay drawn over the dialog.
    if (window) HideToolTip();
    CBaseWindow::ShowChildWindow(window);
}

// The effect name is cleared once an effect has been made, so it plays on the first showing only,
// while the sound is requested every time. A name the factory does not know is kept and tried
// again next time.
void CWindow::OnShow() {
    kw::sound::CAudioManager::Instance().Play(m_OpenSound);
    if (!m_ShowEffect.empty())
        if (CWidgetEffect* effect = CWindowEffectFactory::Instance().Create(m_ShowEffect)) {
            AddEffect(EffectHandle(effect));
            m_ShowEffect.clear();
        }
}

bool CWindow::OnHide() {
    kw::sound::CAudioManager::Instance().Play(m_CloseSound);
    if (!m_HideEffect.empty())
        if (CWidgetEffect* effect = CWindowEffectFactory::Instance().Create(m_HideEffect)) {
            AddEffect(EffectHandle(effect));
            m_HideEffect.clear();
        }
    // This class does not refuse to close, so CloseChildWindow lets go of the window straight
    // away.
    return true;
}

// Centres the label on the point's x with its top at y, then shifts it to keep the tooltip inside
// the window. The label is measured only after the new text is set, since its size decides the
// position.
void CWindow::ShowToolTip(const CPoint& pt, const std::u16string& text) {
    if (!m_ToolTipLabel) return;
    m_ToolTipLabel->SetText(text);
    m_ToolTipLabel->SetFlags(0);
    m_ToolTipLabel->FitToText(true);
    const CVector2 size = m_ToolTipLabel->GetSize();
    float rx = static_cast<float>(pt.X) - size.X / 2, ry = static_cast<float>(pt.Y);
    float rw = size.X, rh = size.Y;
    const int* in = m_ToolTipInsets;
    // With a background, its rectangle is what must fit, so the insets are applied before clamping
    // and taken off again after. For x 10, label width 100 and left inset -6, the start is -46,
    // clamped to 0, and the label goes to 6.
    if (m_ToolTipBackground) {
        rx += static_cast<float>(in[0]);
        ry += static_cast<float>(in[2]);
        rw -= static_cast<float>(in[0] + in[1]);
        rh -= static_cast<float>(in[2] + in[3]);
    }
    if (rx < 0) rx = 0;
    else if (m_Size.X < rx + rw) rx = m_Size.X - rw;
    if (ry < 0) ry = 0;
    else if (m_Size.Y < ry + rh) ry = m_Size.Y - rh;
    if (m_ToolTipBackground) {
        rx -= static_cast<float>(in[0]);
        ry -= static_cast<float>(in[2]);
    }
    m_ToolTipLabel->SetPosition(rx, ry);
}

void CWindow::HideToolTip() {
    // Hiding the label is enough, because Render draws the background only along with a visible
    // label.
    if (m_ToolTipLabel) m_ToolTipLabel->SetFlags(kWidgetHidden);
}

bool CWindow::IsToolTipShown() const { return m_ToolTipLabel && !m_ToolTipLabel->IsHidden(); }

// Loads the window with the given id, or from an empty group when there is none; a null id counts
// as empty text. The result tells only whether the node was found, so it can be true even after a
// malformed number was reported.
bool CWindow::LoadFrom(const CSettingsGroup& gui, const CSettingsGroup& templates, const char* id) {
    const CSettingsGroup* node =
        gui.FindChildByAttribute(CFixedString("window"), CFixedString("id"), id ? id : "", true);
    try {
        // If a number fails to convert here, UpdateLayout is skipped and the values read before it
        // stay in place.
        LoadFromSettings(node ? *node : *CSettingsGroup::GetEmptyGroup(), templates);
        UpdateLayout();
    } catch (const kw::core::SettingsConversionError&) {
        // Every number key reads through the checked helpers; this is the
        // last guard at the load boundary.
        kw::core::ShowMessageBoxF("Error", "Malformed number in the layout of window \"%s\"", id ? id : "");
    }
    return node != nullptr;
}

bool CWindow::LoadById(const char* id) {
    // Settings are reached through the application, so without one nothing is loaded.
    if (!kw::core::TheApplication) return false;
    kw::core::CSettings& settings = kw::core::TheApplication->GetSettings();
    return LoadFrom(*settings.GetChild(CFixedString("GUI")), *settings.GetChild(CFixedString("GUITemplates")), id);
}

// Starts at the widget's parent, so a window passed in is not its own answer. It follows widget
// parents, not m_ParentWindow, and gives null for a null widget or when no window is found.
CBaseWindow* FindEnclosingWindow(const CBaseWidget* widget) {
    for (CBaseWidget* w = widget ? widget->GetParentWidget() : nullptr; w; w = w->GetParentWidget())
        if (auto* window = dynamic_cast<CBaseWindow*>(w)) return window;
    return nullptr;
}

}  // namespace kw::gui
