#pragma once
// The GUI root: the current and the pending root window, the per-frame
// update and draw, and the routing of window messages into the root
// window's input operations (design space, modifiers, mouse capture, the two
// input phases). A message is unpacked once into a typed input record
// (platform/InputRecord.h) and routed from there. Every message is ignored
// while a recording is replayed; pointer messages also while the cursor
// manager blocks input. Main thread only.
//
// The capture count never goes below zero: a release without its press (a
// middle double click is ignored, so its release comes alone; activity lost
// with buttons held) leaves it at 0, and the next press captures again.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ApplicationInterfaces.h"
#include "gui/Window.h"
#include "platform/InputRecord.h"

namespace kw::gui {

// A pointer listener; nothing in the game creates one.
class CInputListener {
public:
    virtual ~CInputListener() = default;
    virtual void OnPointsDown(const std::vector<CPoint>& points, uint32_t time) {}
    virtual void OnPointsMove(const std::vector<CPoint>& points, uint32_t time) {}
    virtual void OnPointsUp(const std::vector<CPoint>& points, uint32_t time) {}
    virtual void Update() {}
    virtual void Reset() {}
    int GetState() const { return m_State; }
    const std::string& GetName() const { return m_Name; }
    int GetKind() const { return m_Kind; }

protected:
    int m_State = 0;
    std::string m_Name;
    int m_Kind = 0;
};

class CGuiManager : public kw::core::IGuiManager {
public:
    CGuiManager() = default;
    ~CGuiManager() override = default;

    void Update() override;
    void Render(kw::core::IRenderer& renderer) override;
    void Render(CRenderer& renderer);
    void SetActiveWindow(const kw::core::GuiWindowHandle& window) override;
    void SetActiveWindow(const WindowHandle& window);
    template <class T>
        requires std::is_base_of_v<CBaseWindow, T>
    void SetActiveWindow(const boost::intrusive_ptr<T>& window) {
        SetActiveWindow(WindowHandle(window.get()));
    }
    kw::core::GuiWindowHandle GetActiveWindow() const override { return kw::core::GuiWindowHandle(m_Root.get()); }
    const WindowHandle& GetRootWindow() const { return m_Root; }
    void Shutdown() override;
    void HandleMessage(void* window, uint32_t message, kw::platform::WPARAM wParam,
                       kw::platform::LPARAM lParam) override;
    // The routing of one decoded message (HandleMessage without the replay check).
    void RouteInput(const kw::platform::SInputRecord& input);
    // Pins a viewport of its own (a GUI drawn without the application's
    // renderer); otherwise the application's renderer is asked each time.
    void SetViewport(const kw::core::CRectF& viewport, const kw::core::CVector2& scale);
    void ReleaseMouseCapture() override;

    void OnMouseDown(const CPoint& point, int button, int modifiers, uint32_t time) override;
    void OnMouseUp(const CPoint& point, int button, int modifiers, uint32_t time) override;
    void OnMouseMove(const CPoint& point, int modifiers, uint32_t time) override;
    void OnMouseDoubleClick(const CPoint& point, int modifiers) override;
    void OnMouseWheel(const CPoint& point, int notches, int modifiers) override;
    void OnKeyDown(int key, int modifiers, uint32_t raw) override;
    void OnKeyUp(int key, int modifiers, uint32_t raw) override;
    void OnChar(char16_t character, int modifiers, uint32_t raw) override;

    // Client pixels to the root window's space and back.
    CPoint ScreenToGui(const CPoint& point) const;
    CPoint GuiToScreen(const CPoint& point) const;
    // The design space's area in client pixels and its scale.
    kw::core::CRectF GetViewport() const;
    kw::core::CVector2 GetScale() const;
    int GetCaptureCount() const { return m_CaptureCount; }
    void SetMouseCapture(bool press);

    // Windows virtual-key code to the framework key code (0 for keys
    // without one).
    static int VirtualKeyToKeyCode(uint32_t virtualKey);
    static int GetKeyModifiers() { return kw::platform::GetKeyStateModifiers(); }
    static int GetMouseModifiers(kw::platform::WPARAM keyFlags) { return kw::platform::GetMouseFlagModifiers(keyFlags); }

    void SendPointerEvent1(const CPoint& client);

    void AddInputListener(const std::shared_ptr<CInputListener>& listener);
    void RemoveInputListener(const std::shared_ptr<CInputListener>& listener);
    void RemoveInputListenersByName(const std::string& name);
    bool HasInputListener(const std::shared_ptr<CInputListener>& listener) const;
    static bool IsListenerActive(const CInputListener& listener);

private:
    bool RootTakesInput() const;
    void HandleMouseMove(const kw::platform::SInputRecord& input);
    void NotifyListeners(int what, const CPoint& point, uint32_t time);

    WindowHandle m_Pending;
    bool m_HasPending = false;
    WindowHandle m_Root;
    bool m_HasOwnViewport = false;
    kw::core::CRectF m_Viewport;
    kw::core::CVector2 m_Scale{1.0f, 1.0f};
    int m_CaptureCount = 0;
    std::vector<std::shared_ptr<CInputListener>> m_Listeners;
};

// The GUI subsystem as the application sees it; the game hands it over
// with kw::core::SetApplicationLayers.
kw::core::IGuiLayer& GetGuiLayer();

}  // namespace kw::gui
