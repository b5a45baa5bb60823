/*
 * Keeps the drawing state for an image it does not own and turns that state into renderer calls.
 * The constructors and image setters store the image and give an animated one a timer, while Reset
 * puts the rest of the state back to its defaults. The Render variants differ in the rectangle and
 * matrix they pass to RenderImpl, which applies scale, snapping, source rectangle and flags. The
 * image must stay alive for as long as an instance points to it.
 */
#include "graphics/ImageInstance.h"

#include "graphics/Renderer.h"
#include "graphics/TextureManager.h"

#include <cstdlib>

namespace kw::graphics {

using kw::core::CRectF;
using kw::core::Matrix3;

CImageInstance::CImageInstance(CDrawableImage* image) : m_Image(image) { Reset(); }

CImageInstance::CImageInstance(const kw::core::CFixedString& name)
    : CImageInstance(CTextureManager::Instance().GetImage(name)) {}

CImageInstance::CImageInstance(const char* name) : CImageInstance(CTextureManager::Instance().GetImage(name)) {}

// The timer is settled before the drawing state and depends on the image alone. An existing timer
// is rewound and returned to normal speed instead of being replaced; SetPaused is not called here.
void CImageInstance::Reset() {
    if (!IsAnimated()) {
        m_Timer.Reset();
    } else if (m_Timer.IsPointerSet()) {
        m_Timer->SetTime(0);
        m_Timer->SetSpeed(1.0f);
    } else {
        m_Timer.Reset(kw::core::CTimeManager::Instance().CreateTimer());
    }
    // Without an image the transform, scale, colour, rectangle and flags keep their previous
    // values.
    if (m_Image) {
        m_Transform = Matrix3::Identity();
        m_Scale = 1.0f;
        m_Color = kw::core::CColor();
        // The zero size makes SetRect take the image's natural size, so m_Image must be assigned
        // before Reset runs.
        SetRect(CRectF(0.0f, 0.0f, 0.0f, 0.0f));
        m_Flags = 0;
    }
}

void CImageInstance::SetDrawableImage(CDrawableImage* image, bool reset) {
    m_Image = image;
    if (reset) {
        // A timer that already exists keeps its time and speed, so a swap between two animated
        // images carries on from the current time.
        Reset();
    } else if (IsAnimated() && !m_Timer.IsPointerSet()) {
        m_Timer.Reset(kw::core::CTimeManager::Instance().CreateTimer());
    }
}

void CImageInstance::SetImage(const kw::core::CFixedString& name, bool reset) {
    SetDrawableImage(CTextureManager::Instance().GetImage(name), reset);
}

void CImageInstance::SetImage(const char* name, bool reset) {
    SetDrawableImage(CTextureManager::Instance().GetImage(name), reset);
}

void CImageInstance::SetRect(const CRectF& rect) {
    m_Rect = rect;
    if (m_Image) {
        if (m_Rect.Width == 0.0f) m_Rect.Width = float(m_Image->GetWidth());
        if (m_Rect.Height == 0.0f) m_Rect.Height = float(m_Image->GetHeight());
    }
}

void CImageInstance::SetSourceRect(int x, int y, int w, int h) {
    if (IsAnimated()) return;
    if (w == -1 || h == -1) {
        m_Source.reset();
        return;
    }
    if (!m_Source) m_Source.emplace();
    m_Source->Set(x, y, w, h);
}

const SRect& CImageInstance::GetSourceRect() const {
    if (m_Source) return *m_Source;
    static SRect computed;
    computed = SRect();
    if (m_Image && m_Image->GetSurface()) {
        UVRect uv = m_Image->GetUV();
        float W = m_Image->GetSurface()->GetWidth(), H = m_Image->GetSurface()->GetHeight();
        // The products are cut to whole texels. On a surface 256 wide, U0 0.25 and U1 0.75 give x
        // 64 and width 128.
        computed.Set(int(W * uv.U0), int(H * uv.V0), int(W * (uv.U1 - uv.U0)), int(H * (uv.V1 - uv.V0)));
    }
    return computed;
}

void CImageInstance::SetTime(int32_t ms) {
    if (m_Timer.IsPointerSet()) m_Timer->SetTime(ms);
}

void CImageInstance::SetFrame(int n) {
    if (m_Timer.IsPointerSet() && m_Image) SetTime(int16_t(m_Image->GetFrameStartTime(n)));
}

void CImageInstance::SetPaused(bool paused) {
    if (m_Timer.IsPointerSet()) m_Timer->SetPaused(paused);
}

void CImageInstance::SetSpeed(float speed) {
    if (m_Timer.IsPointerSet()) m_Timer->SetSpeed(speed);
}

float CImageInstance::GetSpeed() const { return m_Timer.IsPointerSet() ? m_Timer->GetSpeed() : 1.0f; }

int CImageInstance::GetCurrentFrame() const {
    if (!IsAnimated()) return -1;
    return m_Image->GetFrameAtTime(GetTime());
}

kw::core::CPoint CImageInstance::GetSize() const {
    if (!m_Image) return {0, 0};
    return {int(m_Image->GetWidth()), int(m_Image->GetHeight())};
}

void CImageInstance::Render(CRenderer& renderer) { RenderImpl(renderer, m_Rect, m_Transform); }

void CImageInstance::RenderAt(CRenderer& renderer, float x, float y) {
    CRectF rect(x, y, 0.0f, 0.0f);
    if (m_Image) {
        rect.Width = float(m_Image->GetWidth());
        rect.Height = float(m_Image->GetHeight());
    }
    RenderImpl(renderer, rect, m_Transform);
}

// A zero width or height is not replaced by the natural size here, as SetRect would do, and draws
// nothing.
void CImageInstance::RenderInRect(CRenderer& renderer, const CRectF& rect) { RenderImpl(renderer, rect, m_Transform); }

// The matrix replaces m_Transform for this call; the two are not combined.
void CImageInstance::RenderTransformed(CRenderer& renderer, const Matrix3& m) { RenderImpl(renderer, m_Rect, m); }

void CImageInstance::RenderInRectTransformed(CRenderer& renderer, const CRectF& rect, const Matrix3& m) {
    RenderImpl(renderer, rect, m);
}

void CImageInstance::RenderImpl(CRenderer& renderer, const CRectF& destination, const Matrix3& m) {
    if (!m_Image) return;
    // The scale changes the size but not the position: 100 x 50 at (10, 10) with scale 0.5 becomes
    // 50 x 25 at (10, 10).
    CRectF r(destination.X, destination.Y, destination.Width * m_Scale, destination.Height * m_Scale);
    // Returning before PushTransform keeps push and pop paired.
    if (r.Width == 0.0f || r.Height == 0.0f) return;
    renderer.PushTransform();
    renderer.MultiplyTransform(m);
    // Snapping follows scaling and truncates toward zero, so 10.7 becomes 10 and -0.5 becomes 0.
    // It acts on the rectangle before the matrix, which can still move it off whole pixels.
    if (m_Flags & kFlagSnap) {
        r.X = float(int(r.X));
        r.Y = float(int(r.Y));
        r.Width = float(int(r.Width));
        r.Height = float(int(r.Height));
    }
    if (m_Source) {
        if (m_Flags & kFlagNineSlice)
            renderer.DrawImagePartNineSlice(m_Image, r, *m_Source, m_Color);
        else
            renderer.DrawImagePartRect(m_Image, r, *m_Source, m_Color);
    } else {
        // The frame is worked out from the timer at draw time, so no frame index has to be kept in
        // step.
        UVRect uv = IsAnimated() ? m_Image->GetFrameUV(unsigned(m_Image->GetFrameAtTime(GetTime()))) : m_Image->GetUV();
        if (m_Flags & kFlagNineSlice)
            renderer.DrawImageNineSliceUV(m_Image, r, uv, m_Color);
        else
            renderer.DrawImageUV(m_Image, r, uv, m_Color);
    }
    renderer.PopTransform();
}

}  // namespace kw::graphics
