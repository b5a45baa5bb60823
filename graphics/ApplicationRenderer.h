#pragma once
// The renderer as the application object drives it: CRenderer behind the
// core's renderer interface, with the application and its main window as the
// renderer's host. The game installs it with
//   kw::core::SetApplicationLayers(gui, &kw::graphics::CreateApplicationRenderer);
// Main thread only.

#include "core/ApplicationInterfaces.h"
#include "graphics/Renderer.h"

#include <memory>

namespace kw::graphics {

class CApplicationRenderer : public kw::core::IRenderer, public IRendererHost {
public:
    CApplicationRenderer();
    ~CApplicationRenderer() override;

    CRenderer& GetRenderer() { return m_Renderer; }

    // kw::core::IRenderer
    void EnumDisplayModes() override;
    const std::vector<kw::core::SRendererDisplayMode>& GetDisplayModes() const override { return m_Modes; }
    void SetKeepAspect(bool keep) override { m_Renderer.SetKeepAspect(keep); }
    void SetSourceSize(int width, int height) override { m_Renderer.SetSourceSize(width, height); }
    CPoint GetSourceSize() const override { return m_Renderer.GetSourceSize(); }
    // Sizes and positions for the application are in window points; the
    // renderer's are in back-buffer pixels (more on a scaled display).
    int GetWidth() const override;
    int GetHeight() const override;
    bool Is32Bit() const override { return m_Renderer.Is32Bit(); }
    bool IsFullscreen() const override { return m_Renderer.IsFullscreen(); }
    bool SetScreenMode(bool fullscreen, bool is32Bit, int width, int height) override {
        return m_Renderer.SetScreenMode(fullscreen, is32Bit, width, height);
    }
    void PrepareWindowedSwitch(int width, int height) override { m_Renderer.PrepareWindowedSwitch(width, height); }
    void RequestModeReapply(bool is32Bit) override { m_Renderer.RequestModeReapply(is32Bit); }
    void ProcessPendingModeSwitch() override { m_Renderer.ProcessPendingModeSwitch(); }
    void ReleaseDeviceResources(bool resetOnly) override { m_Renderer.ReleaseDeviceResources(resetOnly); }
    bool BeginFrame() override { return m_Renderer.BeginFrame(); }
    void EndFrame() override { m_Renderer.EndFrame(); }
    CRectF GetViewportRect() const override;
    CVector2 GetAspectK() const override;
    CVector2 GetAspectOffset() const override;
    void FillQuad(const CVector2 corners[4], uint32_t argb) override;

    // IRendererHost, answered by the application (TheApplication).
    void* GetWindowHandle() override;
    CPoint GetClientSize() override;
    void ChangeScreenMode(bool fullscreen, bool is32Bit, int width, int height) override;
    CPoint GetRequestedWindowSize() override;
    std::string GetUserFolder() override;

private:
    // Back-buffer pixels per window point on each axis (1 when unknown).
    CVector2 PixelsPerPoint() const;

    CRenderer m_Renderer;
    std::vector<kw::core::SRendererDisplayMode> m_Modes;
};

std::unique_ptr<kw::core::IRenderer> CreateApplicationRenderer();

// The CRenderer behind the application's renderer; null when the
// application runs another kind.
CRenderer* GetRenderer(kw::core::IRenderer* renderer);

}  // namespace kw::graphics
