/*
 * Holds a screen size, a source size and a keep-aspect flag, and derives from them the viewport
 * and aspect factors that callers read back. Each setter that touches one of these inputs ends in
 * Recompute, so the derived values match the latest input.
 */
#include "core/NullRenderer.h"

#include <algorithm>

#include "platform/Window.h"

namespace kw::core {

void CNullRenderer::EnumDisplayModes() {
    m_Modes.clear();
    for (const platform::SDisplayMode& m : platform::GetDisplayModes())
        m_Modes.push_back(SRendererDisplayMode{m.width, m.height, m.bitsPerPixel >= 32});
}

void CNullRenderer::SetKeepAspect(bool keep) {
    m_KeepAspect = keep;
    Recompute();
}

void CNullRenderer::SetSourceSize(int width, int height) {
    m_Source = CPoint(width, height);
    Recompute();
}

bool CNullRenderer::SetScreenMode(bool fullscreen, bool is32Bit, int width, int height) {
    m_Fullscreen = fullscreen;
    m_Is32 = is32Bit;
    m_Width = width;
    m_Height = height;
    if (platform::CWindow* w = Window()) {
        int cw = 0, ch = 0;
        w->GetClientSize(cw, ch);
        // A window reporting zero on either side is ignored and the requested size stays.
        if (cw > 0 && ch > 0) {
            m_Width = cw;
            m_Height = ch;
        }
    }
    Recompute();
    return true;
}

void CNullRenderer::EndFrame() {
    if (platform::CWindow* w = Window()) w->ClearSoftware(0, 0, 0);
}

void CNullRenderer::Recompute() {
    const int sw = std::max(1, m_Source.X), sh = std::max(1, m_Source.Y);
    // Before SetScreenMode has given a size, the viewport is the source area itself at factor 1.
    if (m_Width <= 0 || m_Height <= 0) {
        m_AspectK = CVector2(1, 1);
        m_Viewport = CRectF(0.0f, 0.0f, float(sw), float(sh));
        return;
    }
    CVector2 offset;
    CalcLetterbox(sw, sh, m_Width, m_Height, m_KeepAspect, m_AspectK, offset);
    m_Viewport = LetterboxViewport(m_Width, m_Height, offset);
}

}  // namespace kw::core
