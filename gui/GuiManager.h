#pragma once
// The GUI root: holds the current and the pending root window, converts
// window messages into its input entry points (which have no widgets to
// reach yet). Pointer messages are dropped while the cursor manager blocks
// input. Main thread only.

#include "core/ApplicationInterfaces.h"

namespace kw::gui {

class CGuiManager : public kw::core::IGuiManager {
public:
    CGuiManager() = default;

    void Update() override { m_Root.Switch(); }
    void Render(kw::core::IRenderer& renderer) override {}
    void SetActiveWindow(const kw::core::GuiWindowHandle& window) override { m_Root.SetPending(window); }
    kw::core::GuiWindowHandle GetActiveWindow() const override { return m_Root.GetCurrent(); }
    void Shutdown() override { m_Root.Clear(); }
    void HandleMessage(void* window, uint32_t message, kw::platform::WPARAM wParam,
                       kw::platform::LPARAM lParam) override;
    void SetViewport(const kw::core::CRectF& viewport, const kw::core::CVector2& scale) override;
    void ReleaseMouseCapture() override;

    void OnMouseDown(const kw::core::CPoint& point, int button, int modifiers, uint32_t extra) override {}
    void OnMouseUp(const kw::core::CPoint& point, int button, int modifiers, uint32_t extra) override {}
    void OnMouseMove(const kw::core::CPoint& point, int modifiers, uint32_t extra) override {}
    void OnMouseDoubleClick(const kw::core::CPoint& point, int modifiers) override {}
    void OnMouseWheel(const kw::core::CPoint& point, int steps, int modifiers) override {}
    void OnKeyDown(int key, int modifiers, uint32_t extra) override {}
    void OnKeyUp(int key, int modifiers, uint32_t extra) override {}
    void OnChar(char16_t character, int modifiers, uint32_t extra) override {}

    // Client pixels to the design space: (point - viewport origin) / scale.
    kw::core::CPoint ScreenToGui(const kw::core::CPoint& point) const;
    const kw::core::CRectF& GetViewport() const { return m_Viewport; }
    const kw::core::CVector2& GetScale() const { return m_Scale; }
    int GetCaptureCount() const { return m_CaptureCount; }
    // A press counts up, a release down; the mouse is captured while the
    // count is above zero.
    void SetMouseCapture(bool press);
    // Shift 1, control 2, alt 4: from the key state, or for the mouse shift
    // and control from the message's key flags.
    static int GetKeyModifiers();
    static int GetMouseModifiers(kw::platform::WPARAM keyFlags);

private:
    void HandleMouseMove(const kw::core::CPoint& point, kw::platform::WPARAM keyFlags);

    kw::core::CRootWindowSlot m_Root;
    kw::core::CRectF m_Viewport;
    kw::core::CVector2 m_Scale{1.0f, 1.0f};
    int m_CaptureCount = 0;
};

// The GUI subsystem as the application sees it; the game hands it over
// with kw::core::SetApplicationLayers.
kw::core::IGuiLayer& GetGuiLayer();

}  // namespace kw::gui
