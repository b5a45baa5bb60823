#include "gui/GuiManager.h"

#include <algorithm>

#include "core/Application.h"
#include "core/InputReplay.h"
#include "gui/CursorManager.h"
#include "gui/WidgetFactory.h"

namespace kw::gui {

using kw::core::CPoint;

namespace {

using namespace kw::platform;

int SignedLow(LPARAM v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uintptr_t>(v) & 0xFFFF)); }
int SignedHigh(LPARAM v) { return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uintptr_t>(v) >> 16) & 0xFFFF)); }

kw::core::CStandaloneApplicationWindows* Windows() {
    return kw::core::TheApplication ? kw::core::TheApplication->GetStandaloneWindows() : nullptr;
}

uint32_t MessageTime() {
    kw::core::CStandaloneApplicationWindows* w = Windows();
    return w ? w->GetCurrentMessageTime() : 0;
}

}  // namespace

int CGuiManager::GetKeyModifiers() {
    return (IsKeyDown(VK_SHIFT) ? 1 : 0) | (IsKeyDown(VK_CONTROL) ? 2 : 0) | (IsKeyDown(VK_MENU) ? 4 : 0);
}

int CGuiManager::GetMouseModifiers(WPARAM keyFlags) {
    return ((keyFlags & MK_SHIFT) ? 1 : 0) | ((keyFlags & MK_CONTROL) ? 2 : 0) | (IsKeyDown(VK_MENU) ? 4 : 0);
}

void CGuiManager::SetMouseCapture(bool press) {
    if (press) {
        if (++m_CaptureCount == 1)
            if (kw::core::CStandaloneApplicationWindows* w = Windows()) w->SetMouseCapture(true);
        return;
    }
    // A release without its press (the press went to another window) must
    // not leave the count below zero.
    if (m_CaptureCount > 0) --m_CaptureCount;
    if (m_CaptureCount == 0) ReleaseMouseCapture();
}

void CGuiManager::HandleMouseMove(const CPoint& point, WPARAM keyFlags) {
    float x = static_cast<float>(point.X), y = static_cast<float>(point.Y);
    bool outside = false;
    if (m_Viewport.Width > 0 && m_Viewport.Height > 0) {
        const float left = m_Viewport.X, top = m_Viewport.Y;
        const float right = left + m_Viewport.Width, bottom = top + m_Viewport.Height;
        kw::core::IRenderer* renderer = kw::core::TheApplication ? kw::core::TheApplication->GetRenderer() : nullptr;
        if (renderer && renderer->IsFullscreen()) outside = x < left || x > right || y < top || y > bottom;
        x = std::clamp(x, left, right);
        y = std::clamp(y, top, bottom);
    }
    CPoint p(static_cast<int>(x), static_cast<int>(y));
    if (outside) {
        if (kw::core::CStandaloneApplicationWindows* w = Windows()) {
            CPoint screen = p;
            w->ClientToScreen(screen);
            w->SetCursorPosition(screen);
        }
        return;
    }
    CCursorManager& cursor = CCursorManager::Instance();
    cursor.OnMouseMoved(ScreenToGui(p));
    OnMouseMove(ScreenToGui(p), GetMouseModifiers(keyFlags), MessageTime());
    cursor.ApplyCursor();
}

void CGuiManager::HandleMessage(void*, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // A replay owns the input.
    if (kw::core::CInputPlayer::Instance().IsPlaying()) return;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKeyDown(static_cast<int>(wParam), GetKeyModifiers(), static_cast<uint32_t>(lParam));
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP: OnKeyUp(static_cast<int>(wParam), GetKeyModifiers(), static_cast<uint32_t>(lParam)); return;
    case WM_CHAR:
        OnChar(static_cast<char16_t>(wParam & 0xFFFF), GetKeyModifiers(), static_cast<uint32_t>(lParam));
        return;
    default: break;
    }
    if (message < WM_MOUSEMOVE || message > WM_MOUSEWHEEL) return;
    // Pointer input only: keys and characters are never blocked.
    if (CCursorManager::Instance().IsInputBlocked()) return;
    const CPoint p(SignedLow(lParam), SignedHigh(lParam));
    const int mods = GetMouseModifiers(wParam);
    switch (message) {
    case WM_MOUSEMOVE: HandleMouseMove(p, wParam); break;
    case WM_LBUTTONDOWN:
        SetMouseCapture(true);
        OnMouseDown(ScreenToGui(p), 0, mods, MessageTime());
        break;
    case WM_LBUTTONUP:
        SetMouseCapture(false);
        OnMouseUp(ScreenToGui(p), 0, mods, MessageTime());
        break;
    case WM_LBUTTONDBLCLK:
        SetMouseCapture(true);
        OnMouseDoubleClick(ScreenToGui(p), mods);
        break;
    case WM_RBUTTONDOWN:
        SetMouseCapture(true);
        OnMouseDown(ScreenToGui(p), 1, mods, MessageTime());
        break;
    case WM_RBUTTONUP:
        SetMouseCapture(false);
        OnMouseUp(ScreenToGui(p), 1, mods, MessageTime());
        break;
    case WM_RBUTTONDBLCLK:
        SetMouseCapture(true);
        OnMouseDown(ScreenToGui(p), 1, mods, 0);
        break;
    case WM_MBUTTONDOWN:
        SetMouseCapture(true);
        OnMouseDown(ScreenToGui(p), 2, mods, 0);
        break;
    case WM_MBUTTONUP:
        SetMouseCapture(false);
        OnMouseUp(ScreenToGui(p), 2, mods, 0);
        break;
    case WM_MOUSEWHEEL: {
        CPoint client = p;
        if (kw::core::CStandaloneApplicationWindows* w = Windows()) w->ScreenToClient(client);
        int notches = static_cast<int16_t>(static_cast<uint16_t>((wParam >> 16) & 0xFFFF)) / 120;
        OnMouseWheel(ScreenToGui(client), notches, GetMouseModifiers(wParam & 0xFFFF));
        break;
    }
    default: break;
    }
}

void CGuiManager::SetViewport(const kw::core::CRectF& viewport, const kw::core::CVector2& scale) {
    m_Viewport = viewport;
    m_Scale = scale;
}

void CGuiManager::ReleaseMouseCapture() {
    m_CaptureCount = 0;
    if (kw::core::TheApplication)
        if (kw::core::CStandaloneApplicationWindows* w = kw::core::TheApplication->GetStandaloneWindows())
            w->SetMouseCapture(false);
}

CPoint CGuiManager::ScreenToGui(const CPoint& point) const {
    int x = point.X - static_cast<int>(m_Viewport.X);
    int y = point.Y - static_cast<int>(m_Viewport.Y);
    if (m_Scale.X != 0.0f) x = static_cast<int>(static_cast<float>(x) / m_Scale.X);
    if (m_Scale.Y != 0.0f) y = static_cast<int>(static_cast<float>(y) / m_Scale.Y);
    return CPoint(x, y);
}

namespace {

class CGuiLayer final : public kw::core::IGuiLayer {
public:
    std::unique_ptr<kw::core::IGuiManager> CreateGuiManager() override { return std::make_unique<CGuiManager>(); }
    void RegisterStandardWidgets() override { kw::gui::RegisterStandardWidgets(); }
    void OnSetCursor() override { CCursorManager::Instance().OnSetCursor(); }
    void ApplyCursor() override { CCursorManager::Instance().ApplyCursor(); }
    void DrawCursor(kw::core::IRenderer& renderer) override { CCursorManager::Instance().Draw(renderer); }
};

}  // namespace

kw::core::IGuiLayer& GetGuiLayer() {
    static CGuiLayer layer;
    return layer;
}

}  // namespace kw::gui
