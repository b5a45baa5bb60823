#pragma once
// What widgets, clip layers and scene objects hold and draw: a drawable image
// (not owned) with its own animation timer (present exactly while the image
// is animated), destination rectangle, optional source rectangle, transform,
// scale, colour and draw flags. Plain value, main thread only.

#include "core/FixedString.h"
#include "core/Geometry.h"
#include "core/TimeManager.h"
#include "graphics/DrawableImage.h"

#include <cstdint>
#include <optional>

namespace kw::graphics {

class CRenderer;

class CImageInstance {
public:
    static constexpr uint32_t kFlagNineSlice = 1;
    static constexpr uint32_t kFlagSnap = 2;

    CImageInstance() : CImageInstance(static_cast<CDrawableImage*>(nullptr)) {}
    // The declared image of that name (none when unknown).
    explicit CImageInstance(const kw::core::CFixedString& name);
    explicit CImageInstance(const char* name);
    explicit CImageInstance(CDrawableImage* image);

    // Timer to 0 (created or dropped as the image needs), identity, scale 1,
    // white, natural size, flags 0; the source rectangle stays.
    void Reset();
    void SetDrawableImage(CDrawableImage* image, bool reset);
    void SetImage(const kw::core::CFixedString& name, bool reset);
    void SetImage(const char* name, bool reset);
    CDrawableImage* GetDrawableImage() const { return m_Image; }

    // A zero width or height takes the image's natural one.
    void SetRect(const kw::core::CRectF& rect);
    void SetRect(float x, float y, float width, float height) { SetRect(kw::core::CRectF(x, y, width, height)); }
    const kw::core::CRectF& GetRect() const { return m_Rect; }
    // Ignored for animated images; a width or height of -1 removes it.
    void SetSourceRect(const kw::core::CRect& rect) { SetSourceRect(rect.X, rect.Y, rect.Width, rect.Height); }
    void SetSourceRect(int x, int y, int w, int h);
    bool HasSourceRect() const { return m_Source.has_value(); }
    // The stored rectangle, or the first part's in texels (a shared static,
    // overwritten by the next call).
    const SRect& GetSourceRect() const;

    void SetFlags(uint32_t flags) { m_Flags = flags; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetTransform(const kw::core::Matrix3& m) { m_Transform = m; }
    const kw::core::Matrix3& GetTransform() const { return m_Transform; }
    void SetScale(float scale) { m_Scale = scale; }
    float GetScale() const { return m_Scale; }
    void SetColor(const kw::core::CColor& color) { m_Color = color; }
    const kw::core::CColor& GetColor() const { return m_Color; }

    void SetTime(int32_t ms);
    void SetFrame(int n);
    void SetPaused(bool paused);
    void SetSpeed(float speed);
    float GetSpeed() const;
    bool HasTimer() const { return m_Timer.IsPointerSet(); }
    int32_t GetTime() const { return m_Timer.IsPointerSet() ? m_Timer->GetTime() : 0; }
    // The frame drawn now (-1 when not animated).
    int GetCurrentFrame() const;

    bool IsAnimated() const { return m_Image && m_Image->IsAnimated(); }
    kw::core::CPoint GetSize() const;

    void Render(CRenderer& renderer);
    void RenderAt(CRenderer& renderer, float x, float y);
    void RenderInRect(CRenderer& renderer, const kw::core::CRectF& rect);
    void RenderTransformed(CRenderer& renderer, const kw::core::Matrix3& m);
    void RenderInRectTransformed(CRenderer& renderer, const kw::core::CRectF& rect, const kw::core::Matrix3& m);

private:
    void RenderImpl(CRenderer& renderer, const kw::core::CRectF& rect, const kw::core::Matrix3& m);

    kw::core::TimerHolder m_Timer;
    CDrawableImage* m_Image = nullptr;
    kw::core::CRectF m_Rect;
    std::optional<SRect> m_Source;
    kw::core::Matrix3 m_Transform;
    float m_Scale = 1.0f;
    kw::core::CColor m_Color;
    uint32_t m_Flags = 0;
};

}  // namespace kw::graphics
