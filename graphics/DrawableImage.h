#pragma once
// A drawable image: a texture surface and the UV rectangles of its frames.
// (The image declarations build on this.) Main thread only.

#include "graphics/TextureSurface.h"

#include <cstdint>
#include <vector>

namespace kw::graphics {

// Left, top, right, bottom in texture coordinates 0..1.
struct UVRect {
    float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
};

// A source rectangle in texture pixels.
struct SRect {
    int16_t X = 0, Y = 0, W = 0, H = 0;
};

class CDrawableImage {
public:
    CDrawableImage() = default;
    CDrawableImage(CTextureSurface* surface, int width, int height, std::vector<UVRect> parts)
        : m_Surface(surface), m_Width(width), m_Height(height), m_Parts(std::move(parts)) {}
    // The whole surface as one frame.
    static CDrawableImage FromSurface(CTextureSurface* surface) {
        return CDrawableImage(surface, surface ? surface->GetWidth() : 0, surface ? surface->GetHeight() : 0,
                              {UVRect{0, 0, 1, 1}});
    }

    CTextureSurface* GetSurface() const { return m_Surface; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // The part of the frame; the first part for a frame beyond the parts.
    UVRect GetFrameUV(unsigned frame) const {
        if (frame < m_Parts.size()) return m_Parts[frame];
        return GetUV();
    }
    UVRect GetUV() const { return m_Parts.empty() ? UVRect{} : m_Parts[0]; }
    size_t GetPartCount() const { return m_Parts.size(); }

private:
    CTextureSurface* m_Surface = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    std::vector<UVRect> m_Parts;
};

}  // namespace kw::graphics
