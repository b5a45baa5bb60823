/*
 * Drives one root window: swaps it between frames, draws it and turns window messages into calls
 * on it. Input runs from HandleMessage through RouteInput, which maps client pixels to the root's
 * coordinates, into the On... methods and from there to the root. Handlers may ask for another
 * window or shut the manager down while they run, so a new window waits in m_Pending until the
 * next Update, and local handles keep the current one alive during a call. The small layer class
 * at the end offers the manager, the widget registration and the cursor to the application.
 */
#include "gui/GuiManager.h"

#include <algorithm>

#include "core/Application.h"
#include "core/InputReplay.h"
#include "graphics/ApplicationRenderer.h"
#include "gui/CursorManager.h"
#include "gui/WidgetFactory.h"

namespace kw::gui {

using namespace kw::platform;

namespace {

// Null without an application or without standalone windows, so each caller tests the result
// before using it.
kw::core::CStandaloneApplicationWindows* Windows() {
    return kw::core::TheApplication ? kw::core::TheApplication->GetStandaloneWindows() : nullptr;
}

uint32_t MessageTime() {
    kw::core::CStandaloneApplicationWindows* w = Windows();
    return w ? w->GetCurrentMessageTime() : 0;
}

// Either flag is enough to rule a window out. Drawing and input share this test, so a disabled
// root is not drawn either.
bool Usable(const CBaseWindow* w) { return w && !(w->GetFlags() & (kWidgetDisabled | kWidgetRemoved)); }

}  // namespace

// Digits and letters keep their virtual-key value, which equals their ASCII code, so 'A' stays 65.
// The other codes start at 10000 and cannot collide with them. CEditWidget::Key repeats some of
// these numbers, so change both together.
int CGuiManager::VirtualKeyToKeyCode(uint32_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<int>(vk);
    // F1 to F12 fill 10015 to 10026: F5 is four past VK_F1 and gives 10019.
    if (vk >= VK_F1 && vk <= VK_F12) return 10015 + static_cast<int>(vk - VK_F1);
    switch (vk) {
    case VK_LEFT: return 10000;
    case VK_RIGHT: return 10001;
    case VK_UP: return 10002;
    case VK_DOWN: return 10003;
    case VK_HOME: return 10004;
    case VK_END: return 10005;
    case VK_PRIOR: return 10006;
    case VK_NEXT: return 10007;
    case VK_INSERT: return 10008;
    case VK_DELETE: return 10009;
    case VK_SPACE: return 10010;
    case VK_BACK: return 10011;
    case VK_RETURN: return 10012;
    case VK_TAB: return 10013;
    case VK_ESCAPE: return 10014;
    case VK_OEM_2: return 10027;
    case VK_OEM_MINUS: return 10029;
    case VK_OEM_PLUS: return 10030;
    // The key is not dropped: RouteInput still passes the 0 on to the root, along with the raw
    // value.
    default: return 0;
    }
}

// An empty handle, or an object that is not a CBaseWindow, casts to null; the next Update then
// leaves the manager without a root.
void CGuiManager::SetActiveWindow(const kw::core::GuiWindowHandle& window) {
    SetActiveWindow(WindowHandle(dynamic_cast<CBaseWindow*>(window.get())));
}

// The swap waits for Update, so a handler of the current root can call this while it is still
// running. The separate flag makes null a valid request, and a second call before the next Update
// replaces the first.
void CGuiManager::SetActiveWindow(const WindowHandle& window) {
    m_Pending = window;
    m_HasPending = true;
}

// Takes effect at once, unlike SetActiveWindow, and does not call OnHide.
void CGuiManager::Shutdown() {
    m_Pending.reset();
    m_HasPending = false;
    m_Root.reset();
}

void CGuiManager::Update() {
    // Iterates over a copy, because a listener may add or remove listeners from its own Update;
    // the shared pointers also keep a removed one alive until the loop ends.
    std::vector<std::shared_ptr<CInputListener>> listeners = m_Listeners;
    for (const auto& l : listeners)
        if (IsListenerActive(*l)) l->Update();
    if (m_HasPending) {
        // Holds the outgoing window through its OnHide and the swap, even if m_Root had the last
        // reference.
        WindowHandle old = m_Root;
        if (old) old->OnHide();
        m_Root = std::move(m_Pending);
        m_Pending.reset();
        // Cleared before OnShow, so a window requested from inside OnShow stays pending and is
        // taken by the next Update.
        m_HasPending = false;
        if (m_Root) m_Root->OnShow();
    }
    if (!m_Root) return;
    // A root that was marked as removed is let go here, without OnHide.
    if (m_Root->IsRemoved()) {
        m_Root.reset();
        return;
    }
    if (!m_Root->IsDisabled()) {
        // The extra handle keeps the window alive if something in its tree calls Shutdown during
        // the update.
        WindowHandle root = m_Root;
        root->UpdateTree();
    }
}

void CGuiManager::Render(kw::core::IRenderer& renderer) {
    if (CRenderer* r = kw::graphics::GetRenderer(&renderer)) Render(*r);
}

void CGuiManager::Render(CRenderer& renderer) {
    if (Usable(m_Root.get())) m_Root->Draw(renderer);
}

// Once set, these values win over the application's renderer, and no method of this class switches
// back.
void CGuiManager::SetViewport(const kw::core::CRectF& viewport, const kw::core::CVector2& scale) {
    m_HasOwnViewport = true;
    m_Viewport = viewport;
    m_Scale = scale;
}

namespace {

const kw::core::IRenderer* ApplicationRenderer() {
    return kw::core::TheApplication ? kw::core::TheApplication->GetRenderer() : nullptr;
}

}  // namespace

// Falls back to the stored rectangle when there is no application renderer; GetScale does the same
// with its default of 1 by 1.
kw::core::CRectF CGuiManager::GetViewport() const {
    if (m_HasOwnViewport) return m_Viewport;
    const kw::core::IRenderer* renderer = ApplicationRenderer();
    return renderer ? renderer->GetViewportRect() : m_Viewport;
}

kw::core::CVector2 CGuiManager::GetScale() const {
    if (m_HasOwnViewport) return m_Scale;
    const kw::core::IRenderer* renderer = ApplicationRenderer();
    return renderer ? renderer->GetAspectK() : m_Scale;
}

// Forgets every held button at once. Their later releases find the count at 0 and leave it there.
void CGuiManager::ReleaseMouseCapture() {
    m_CaptureCount = 0;
    if (kw::core::CStandaloneApplicationWindows* w = Windows()) w->SetMouseCapture(false);
}

// Counts held buttons so that the first press takes the capture and the last release gives it
// back. Left down makes 1 and captures, right down makes 2, left up makes 1 and keeps it, right up
// makes 0 and releases.
void CGuiManager::SetMouseCapture(bool press) {
    if (press) {
        if (++m_CaptureCount == 1)
            if (kw::core::CStandaloneApplicationWindows* w = Windows()) w->SetMouseCapture(true);
        return;
    }
    if (m_CaptureCount > 0) --m_CaptureCount;
    if (m_CaptureCount == 0) ReleaseMouseCapture();
}

// Takes off the viewport's origin, divides by the scale, then lets the root map to its own space.
// With the viewport at 100,50 and a scale of 2, the client point 300,150 becomes 100,50 before the
// root's step. A scale of 0 skips the division on that axis, and without a root the point comes
// back unchanged.
CPoint CGuiManager::ScreenToGui(const CPoint& point) const {
    if (!m_Root) return point;
    const kw::core::CRectF viewport = GetViewport();
    const kw::core::CVector2 scale = GetScale();
    int x = point.X - kw::core::TruncateToInt(viewport.X);
    int y = point.Y - kw::core::TruncateToInt(viewport.Y);
    if (scale.X != 0.0f) x = kw::core::TruncateToInt(static_cast<float>(x) / scale.X);
    if (scale.Y != 0.0f) y = kw::core::TruncateToInt(static_cast<float>(y) / scale.Y);
    return m_Root->ScreenToLocal(CPoint(x, y));
}

// Reverses ScreenToGui, but both drop fractions, so a round trip can lose a pixel: at scale 1.5,
// client 100 becomes 66 and returns as 99. Without a root the scale and viewport still apply.
CPoint CGuiManager::GuiToScreen(const CPoint& point) const {
    const CPoint p = m_Root ? m_Root->LocalToParent(point) : point;
    const kw::core::CRectF viewport = GetViewport();
    const kw::core::CVector2 scale = GetScale();
    return CPoint(kw::core::TruncateToInt(static_cast<float>(p.X) * scale.X) + kw::core::TruncateToInt(viewport.X),
                  kw::core::TruncateToInt(static_cast<float>(p.Y) * scale.Y) + kw::core::TruncateToInt(viewport.Y));
}

void CGuiManager::HandleMessage(void*, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // A replay owns the input.
    if (kw::core::CInputPlayer::Instance().IsPlaying()) return;
    RouteInput(DecodeInputMessage(message, wParam, lParam, MessageTime()));
}

void CGuiManager::RouteInput(const SInputRecord& in) {
    switch (in.kind) {
    case InputKind::KeyDown: OnKeyDown(VirtualKeyToKeyCode(in.key), in.modifiers, in.raw); return;
    case InputKind::KeyUp: OnKeyUp(VirtualKeyToKeyCode(in.key), in.modifiers, in.raw); return;
    case InputKind::Char: OnChar(in.character, in.modifiers, in.raw); return;
    case InputKind::None: return;
    default: break;
    }
    // Pointer input only: keys and characters are never blocked.
    if (CCursorManager::Instance().IsInputBlocked()) return;
    const CPoint p(in.x, in.y);
    switch (in.kind) {
    case InputKind::MouseMove: HandleMouseMove(in); break;
    case InputKind::MouseDown:
        // Captured before the handler runs, so the release still reaches this window when the
        // pointer is dragged outside it.
        SetMouseCapture(true);
        // The time goes to the input listeners and not to the root; button 2 reports 0.
        OnMouseDown(ScreenToGui(p), in.button, in.modifiers, in.button == 2 ? 0 : in.time);
        break;
    case InputKind::MouseUp:
        SetMouseCapture(false);
        OnMouseUp(ScreenToGui(p), in.button, in.modifiers, in.button == 2 ? 0 : in.time);
        break;
    case InputKind::DoubleClick:
        // Windows sends a double click in place of the second press, and its release takes one off
        // the capture count, so it has to add one as a press does.
        if (in.button == 0) {
            SetMouseCapture(true);
            OnMouseDoubleClick(ScreenToGui(p), in.modifiers);
        } else if (in.button == 1) {
            // A second press.
            SetMouseCapture(true);
            OnMouseDown(ScreenToGui(p), 1, in.modifiers, 0);
        }
        break;
    case InputKind::Wheel: {
        // Windows gives wheel positions in screen coordinates, unlike the other mouse messages, so
        // they are turned into client pixels first.
        CPoint client = p;
        if (kw::core::CStandaloneApplicationWindows* w = Windows()) w->ScreenToClient(client);
        OnMouseWheel(ScreenToGui(client), in.wheelNotches, in.modifiers);
        break;
    }
    default: break;
    }
}

// Clamps the position to the viewport before passing it on. With a viewport from 0 to 800, a
// windowed move to x 850 is handled as 800; in fullscreen the system cursor is put back at 800 and
// the move itself is dropped.
void CGuiManager::HandleMouseMove(const SInputRecord& in) {
    float x = static_cast<float>(in.x), y = static_cast<float>(in.y);
    const kw::core::CRectF viewport = GetViewport();
    const kw::core::CVector2 scale = GetScale();
    const float left = viewport.X, top = viewport.Y;
    const float right = left + viewport.Width, bottom = top + viewport.Height;
    const kw::core::IRenderer* renderer = ApplicationRenderer();
    // The edges count as inside, so a cursor just put back on a whole-pixel edge is not taken for
    // outside again.
    const bool outside = renderer && renderer->IsFullscreen() && (x < left || x > right || y < top || y > bottom);
    x = kw::core::Clamp(x, left, right);
    y = kw::core::Clamp(y, top, bottom);
    const CPoint p(kw::core::TruncateToInt(x), kw::core::TruncateToInt(y));
    if (outside) {
        if (kw::core::CStandaloneApplicationWindows* w = Windows()) {
            CPoint screen = p;
            w->ClientToScreen(screen);
            w->SetCursorPosition(screen);
        }
        return;
    }
    CCursorManager& cursor = CCursorManager::Instance();
    // The cursor manager gets viewport coordinates without the root's own mapping, so it follows
    // the mouse even when there is no root.
    const int dx = p.X - kw::core::TruncateToInt(left), dy = p.Y - kw::core::TruncateToInt(top);
    cursor.OnMouseMoved(CPoint(scale.X != 0 ? kw::core::TruncateToInt(static_cast<float>(dx) / scale.X) : dx,
                               scale.Y != 0 ? kw::core::TruncateToInt(static_cast<float>(dy) / scale.Y) : dy));
    OnMouseMove(ScreenToGui(p), in.modifiers, in.time);
    // Runs after the root has seen the move, so a cursor chosen in its handlers shows with the
    // same move.
    cursor.ApplyCursor();
}

bool CGuiManager::RootTakesInput() const { return Usable(m_Root.get()); }

// The pattern of the pointer methods: listeners first, then the root with phase false, then with
// phase true. The root is tested again in between, because the first phase may have disabled or
// removed it or shut the manager down. The block check repeats the one in RouteInput since these
// methods are public and can be called directly.
void CGuiManager::OnMouseMove(const CPoint& point, int mods, uint32_t time) {
    if (CCursorManager::Instance().IsInputBlocked() || !RootTakesInput()) return;
    NotifyListeners(1, point, time);
    WindowHandle root = m_Root;
    root->OnMouseMove(point, mods, false);
    if (RootTakesInput()) m_Root->OnMouseMove(point, mods, true);
}

void CGuiManager::OnMouseDown(const CPoint& point, int button, int mods, uint32_t time) {
    if (CCursorManager::Instance().IsInputBlocked() || !RootTakesInput()) return;
    NotifyListeners(0, point, time);
    WindowHandle root = m_Root;
    root->OnMouseDown(point, button, mods, false);
    if (RootTakesInput()) m_Root->OnMouseDown(point, button, mods, true);
}

void CGuiManager::OnMouseUp(const CPoint& point, int button, int mods, uint32_t time) {
    if (CCursorManager::Instance().IsInputBlocked() || !RootTakesInput()) return;
    NotifyListeners(2, point, time);
    WindowHandle root = m_Root;
    root->OnMouseUp(point, button, mods, false);
    if (RootTakesInput()) m_Root->OnMouseUp(point, button, mods, true);
}

// Double clicks and wheel turns go to the root alone; the input listeners are not told.
void CGuiManager::OnMouseDoubleClick(const CPoint& point, int mods) {
    if (CCursorManager::Instance().IsInputBlocked() || !RootTakesInput()) return;
    WindowHandle root = m_Root;
    root->OnMouseDoubleClick(point, mods, false);
    if (RootTakesInput()) m_Root->OnMouseDoubleClick(point, mods, true);
}

void CGuiManager::OnMouseWheel(const CPoint& point, int notches, int mods) {
    if (CCursorManager::Instance().IsInputBlocked() || !RootTakesInput()) return;
    WindowHandle root = m_Root;
    root->OnMouseWheel(point, notches, mods, false);
    if (RootTakesInput()) m_Root->OnMouseWheel(point, notches, mods, true);
}

// Keys and characters get a single call with phase false, and the cursor manager's block does not
// stop them.
void CGuiManager::OnKeyDown(int key, int mods, uint32_t raw) {
    if (!RootTakesInput()) return;
    WindowHandle root = m_Root;
    root->OnKeyDown(key, mods, raw, false);
}

void CGuiManager::OnKeyUp(int key, int mods, uint32_t raw) {
    if (!RootTakesInput()) return;
    WindowHandle root = m_Root;
    root->OnKeyUp(key, mods, raw, false);
}

void CGuiManager::OnChar(char16_t character, int mods, uint32_t raw) {
    if (!RootTakesInput()) return;
    WindowHandle root = m_Root;
    root->OnChar(character, mods, raw, false);
}

// Expects client pixels and converts them itself, whereas the On... methods take points already in
// the root's space.
void CGuiManager::SendPointerEvent1(const CPoint& client) {
    if (CCursorManager::Instance().IsInputBlocked() || !RootTakesInput()) return;
    const CPoint p = ScreenToGui(client);
    WindowHandle root = m_Root;
    root->OnPointerEvent1(p, false);
    if (RootTakesInput()) m_Root->OnPointerEvent1(p, true);
}

// States 3, 4 and 5 are inactive; the initial 0 is active, and so is 6 or above.
bool CGuiManager::IsListenerActive(const CInputListener& listener) {
    const int s = listener.GetState();
    return s < 3 || s > 5;
}

bool CGuiManager::HasInputListener(const std::shared_ptr<CInputListener>& listener) const {
    return std::find(m_Listeners.begin(), m_Listeners.end(), listener) != m_Listeners.end();
}

void CGuiManager::AddInputListener(const std::shared_ptr<CInputListener>& listener) {
    // Compares pointers, so the same listener is added and its input kind configured once, while
    // two objects with equal names can both be in the list.
    if (!listener || HasInputListener(listener)) return;
    m_Listeners.push_back(listener);
    if (kw::core::TheApplication) kw::core::TheApplication->ConfigureInputKind(listener->GetKind(), false);
}

void CGuiManager::RemoveInputListener(const std::shared_ptr<CInputListener>& listener) {
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

void CGuiManager::RemoveInputListenersByName(const std::string& name) {
    m_Listeners.erase(std::remove_if(m_Listeners.begin(), m_Listeners.end(),
                                     [&](const std::shared_ptr<CInputListener>& l) { return l->GetName() == name; }),
                      m_Listeners.end());
}

// The code in what is 0 for down, 1 for move and 2 for up. Listeners work in client pixels, so the
// point is converted back. An inactive listener misses moves and releases, and a press resets it
// instead of being delivered.
void CGuiManager::NotifyListeners(int what, const CPoint& point, uint32_t time) {
    if (m_Listeners.empty()) return;
    const std::vector<CPoint> points{GuiToScreen(point)};
    std::vector<std::shared_ptr<CInputListener>> listeners = m_Listeners;
    for (const auto& l : listeners) {
        const bool active = IsListenerActive(*l);
        if (what == 0) {
            if (active) l->OnPointsDown(points, time);
            else l->Reset();
        } else if (active) {
            if (what == 1) l->OnPointsMove(points, time);
            else l->OnPointsUp(points, time);
        }
    }
}

namespace {

class CGuiLayer final : public kw::core::IGuiLayer {
public:
    std::unique_ptr<kw::core::IGuiManager> CreateGuiManager() override { return std::make_unique<CGuiManager>(); }
    // The full qualification is needed: the bare name would find this method and recurse without
    // end.
    void RegisterStandardWidgets() override { kw::gui::RegisterStandardWidgets(); }
    void OnSetCursor() override { CCursorManager::Instance().OnSetCursor(); }
    void ApplyCursor() override { CCursorManager::Instance().ApplyCursor(); }
    void DrawCursor(kw::core::IRenderer& renderer) override {
        if (CRenderer* r = kw::graphics::GetRenderer(&renderer)) CCursorManager::Instance().Draw(*r);
    }
};

}  // namespace

kw::core::IGuiLayer& GetGuiLayer() {
    // Built on the first call and shared by all later ones.
    static CGuiLayer layer;
    return layer;
}

}  // namespace kw::gui
