#pragma once
// What text drawing needs of the renderer: the state cache the glyphs batch
// into, whether clipping is off, and filled quads and lines for selections,
// underlines and strike-throughs. The renderer implements it.

#include "core/Geometry.h"

namespace kw::graphics {

class CRenderStateCache;

class ITextCanvas {
public:
    virtual CRenderStateCache& GetRenderStateCache() = 0;
    virtual bool IsClippingDisabled() const = 0;
    // In the current local coordinates.
    virtual void DrawLine(const kw::core::CVector2& a, const kw::core::CVector2& b, const kw::core::CColor& color) = 0;
    virtual void FillQuad(const kw::core::CQuad& quad, const kw::core::CColor& color) = 0;

protected:
    ~ITextCanvas() = default;
};

}  // namespace kw::graphics
