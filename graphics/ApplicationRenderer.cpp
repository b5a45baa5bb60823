#include "graphics/ApplicationRenderer.h"

#include "core/Application.h"
#include "core/SystemIntegration.h"
#include "core/TextConvert.h"
#include "platform/Window.h"

namespace kw::graphics {

using kw::core::TheApplication;

CApplicationRenderer::CApplicationRenderer() { m_Renderer.SetHost(this); }

CApplicationRenderer::~CApplicationRenderer() { m_Renderer.SetHost(nullptr); }

void CApplicationRenderer::EnumDisplayModes() {
    // The main window is created at the first screen mode, after this.
    if (TheApplication)
        if (auto* windows = TheApplication->GetStandaloneWindows()) windows->GetPlatformWindow().SetOpenGL(true);
    m_Renderer.EnumDisplayModes();
    m_Modes.clear();
    for (const auto& m : m_Renderer.GetDisplayModes()) m_Modes.push_back({m.Width, m.Height, m.Is32Bit});
}

void CApplicationRenderer::FillQuad(const CVector2 corners[4], uint32_t argb) {
    CQuad q;
    for (int i = 0; i < 4; ++i) q[i] = corners[i];
    m_Renderer.FillQuad(q, CColor::FromArgb(argb));
}

void* CApplicationRenderer::GetWindowHandle() {
    if (!TheApplication) return nullptr;
    auto* windows = TheApplication->GetStandaloneWindows();
    if (!windows || !windows->GetWindowHandle()) return nullptr;
    return windows->GetPlatformWindow().GetSdlWindow();
}

CPoint CApplicationRenderer::GetClientSize() {
    if (!TheApplication || !TheApplication->GetSystemIntegration()) return {};
    kw::core::CRect r;
    TheApplication->GetSystemIntegration()->GetClientRect(r);
    return {r.Width, r.Height};
}

void CApplicationRenderer::OnViewportChanged(const CRectF& viewport, const CVector2& scale) {
    if (TheApplication && TheApplication->GetGuiManager()) TheApplication->GetGuiManager()->SetViewport(viewport, scale);
}

void CApplicationRenderer::ChangeScreenMode(bool fullscreen, bool is32Bit, int width, int height) {
    if (TheApplication) TheApplication->ChangeScreenMode(fullscreen, is32Bit, width, height);
}

CPoint CApplicationRenderer::GetRequestedWindowSize() {
    int w = 0, h = 0;
    if (TheApplication) TheApplication->GetRequestedWindowSize(w, h);
    return {w, h};
}

std::string CApplicationRenderer::GetUserFolder() {
    return TheApplication ? kw::core::WideToUtf8(TheApplication->GetUserFolder()) : std::string();
}

std::unique_ptr<kw::core::IRenderer> CreateApplicationRenderer() { return std::make_unique<CApplicationRenderer>(); }

CRenderer* GetRenderer(kw::core::IRenderer* renderer) {
    auto* app = dynamic_cast<CApplicationRenderer*>(renderer);
    return app ? &app->GetRenderer() : nullptr;
}

}  // namespace kw::graphics
