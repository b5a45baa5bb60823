/*
 * Joins the application and CRenderer in both directions: the application's calls go down to
 * m_Renderer, and the renderer's questions about window, size and folder come back here as its
 * host and are answered from TheApplication. On the way up, sizes and positions are divided by
 * PixelsPerPoint, because the renderer counts back-buffer pixels and the application counts window
 * points. The host calls check TheApplication first, so they can also be made while there is none.
 */
#include "graphics/ApplicationRenderer.h"

#include "core/Application.h"
#include "core/SystemIntegration.h"
#include "core/TextConvert.h"
#include "platform/Window.h"

#include <cmath>

namespace kw::graphics {

using kw::core::TheApplication;

namespace {

// The main window's client size in points.
CPoint WindowClientSize() {
    if (!TheApplication || !TheApplication->GetSystemIntegration()) return {};
    kw::core::CRect r;
    TheApplication->GetSystemIntegration()->GetClientRect(r);
    return {r.Width, r.Height};
}

}  // namespace

CApplicationRenderer::CApplicationRenderer() { m_Renderer.SetHost(this); }

// The body runs before m_Renderer is destroyed, so the renderer's own teardown can no longer call
// back into this partly destroyed host.
CApplicationRenderer::~CApplicationRenderer() { m_Renderer.SetHost(nullptr); }

void CApplicationRenderer::EnumDisplayModes() {
    // The main window is created at the first screen mode, after this.
    if (TheApplication)
        if (auto* windows = TheApplication->GetStandaloneWindows()) windows->GetPlatformWindow().SetOpenGL(true);
    m_Renderer.EnumDisplayModes();
    // GetDisplayModes returns this copy, so the application sees no modes until this method has
    // run.
    m_Modes = m_Renderer.GetDisplayModes();
}

// Each axis has its own ratio and stays at 1 while either size is zero, so callers can divide by
// it. A 2048 pixel wide back buffer in a 1024 point window gives 2.
CVector2 CApplicationRenderer::PixelsPerPoint() const {
    CVector2 k{1, 1};
    const CPoint client = WindowClientSize();
    if (client.X > 0 && m_Renderer.GetWidth() > 0) k.X = float(m_Renderer.GetWidth()) / float(client.X);
    if (client.Y > 0 && m_Renderer.GetHeight() > 0) k.Y = float(m_Renderer.GetHeight()) / float(client.Y);
    return k;
}

// Rounds to the nearest integer because the float quotient can fall just below a whole number,
// which a plain cast would cut down by one.
int CApplicationRenderer::GetWidth() const {
    return int(std::lround(float(m_Renderer.GetWidth()) / PixelsPerPoint().X));
}

int CApplicationRenderer::GetHeight() const {
    return int(std::lround(float(m_Renderer.GetHeight()) / PixelsPerPoint().Y));
}

// Origin and extent are scaled alike: with a ratio of 2, a viewport at x = 256 and 1536 wide
// becomes x = 128 and 768 wide.
CRectF CApplicationRenderer::GetViewportRect() const {
    const CVector2 k = PixelsPerPoint();
    const CRectF v = m_Renderer.GetViewportRect();
    return {v.X / k.X, v.Y / k.Y, v.Width / k.X, v.Height / k.Y};
}

CVector2 CApplicationRenderer::GetAspectK() const {
    const CVector2 k = PixelsPerPoint(), a = m_Renderer.GetAspectK();
    return {a.X / k.X, a.Y / k.Y};
}

CVector2 CApplicationRenderer::GetAspectOffset() const {
    const CVector2 k = PixelsPerPoint(), o = m_Renderer.GetAspectOffset();
    return {o.X / k.X, o.Y / k.Y};
}

void CApplicationRenderer::FillQuad(const CVector2 corners[4], uint32_t argb) {
    CQuad q;
    for (int i = 0; i < 4; ++i) q[i] = corners[i];
    m_Renderer.FillQuad(q, CColor::FromArgb(argb));
}

void* CApplicationRenderer::GetWindowHandle() {
    if (!TheApplication) return nullptr;
    auto* windows = TheApplication->GetStandaloneWindows();
    // The window handle only serves as a test that the window exists; what the renderer gets is
    // the SDL window, which CD3DDevice expects.
    if (!windows || !windows->GetWindowHandle()) return nullptr;
    return windows->GetPlatformWindow().GetSdlWindow();
}

CPoint CApplicationRenderer::GetClientSize() { return WindowClientSize(); }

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

// The dynamic_cast yields null both for a null argument and for a renderer of another class.
CRenderer* GetRenderer(kw::core::IRenderer* renderer) {
    auto* app = dynamic_cast<CApplicationRenderer*>(renderer);
    return app ? &app->GetRenderer() : nullptr;
}

}  // namespace kw::graphics
