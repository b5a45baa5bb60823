#pragma once
// The renderer the application uses until one is handed over: it keeps the
// screen mode and the letterbox of the design space, and shows the client
// area black. What it needs of the application comes in as hooks, so it
// knows nothing of the application object. Main thread only.

#include <functional>
#include <vector>

#include "core/ApplicationInterfaces.h"

namespace kw::platform {
class CWindow;
}

namespace kw::core {

class CNullRenderer final : public IRenderer {
public:
    struct Hooks {
        // The main window (null while there is none).
        std::function<platform::CWindow*()> window;
    };
    explicit CNullRenderer(Hooks hooks) : m_Hooks(std::move(hooks)) {}

    void EnumDisplayModes() override;
    const std::vector<SRendererDisplayMode>& GetDisplayModes() const override { return m_Modes; }
    void SetKeepAspect(bool keep) override;
    void SetSourceSize(int width, int height) override;
    CPoint GetSourceSize() const override { return m_Source; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    bool Is32Bit() const override { return m_Is32; }
    bool IsFullscreen() const override { return m_Fullscreen; }
    // Takes the window's client size when there is a window.
    bool SetScreenMode(bool fullscreen, bool is32Bit, int width, int height) override;
    void PrepareWindowedSwitch(int, int) override {}
    void RequestModeReapply(bool) override {}
    void ProcessPendingModeSwitch() override {}
    void ReleaseDeviceResources(bool) override {}
    bool BeginFrame() override { return true; }
    void EndFrame() override;
    CRectF GetViewportRect() const override { return m_Viewport; }
    CVector2 GetAspectK() const override { return m_AspectK; }
    CVector2 GetAspectOffset() const override { return CVector2(m_Viewport.X, m_Viewport.Y); }
    void FillQuad(const CVector2*, uint32_t) override {}

private:
    void Recompute();
    platform::CWindow* Window() const { return m_Hooks.window ? m_Hooks.window() : nullptr; }

    Hooks m_Hooks;
    std::vector<SRendererDisplayMode> m_Modes;
    bool m_KeepAspect = false;
    CPoint m_Source{1024, 768};
    int m_Width = 0;
    int m_Height = 0;
    bool m_Is32 = true;
    bool m_Fullscreen = false;
    CRectF m_Viewport;
    CVector2 m_AspectK{1, 1};
};

}  // namespace kw::core
