#pragma once
// A drawable image: a texture surface (reference counted) and an image
// declaration giving the UV rectangle of each frame, the frame delays and
// their order. A declaration flagged shared lives in the declarations image
// and is only pointed at; any other belongs to the image (copied with it,
// freed with it). Plain value, main thread only.

#include "graphics/ImageDeclaration.h"
#include "graphics/TextureSurface.h"

#include <cstdint>
#include <vector>

namespace kw::graphics {

// A source rectangle in texture pixels.
struct SRect {
    int16_t X = 0, Y = 0, W = 0, H = 0;
    void Set(int x, int y, int w, int h) {
        X = int16_t(x);
        Y = int16_t(y);
        W = int16_t(w);
        H = int16_t(h);
    }
};

class CDrawableImage {
public:
    CDrawableImage() = default;
    // An owned declaration of the given frame size and parts (one frame per
    // part, no delays).
    CDrawableImage(CTextureSurface* surface, int width, int height, std::vector<UVRect> parts);
    CDrawableImage(const CDrawableImage& other) { *this = other; }
    CDrawableImage(CDrawableImage&& other) noexcept;
    CDrawableImage& operator=(const CDrawableImage& other);
    ~CDrawableImage();

    // The whole surface as one frame, with an owned declaration.
    static CDrawableImage FromSurface(CTextureSurface* surface);

    void SetSurface(CTextureSurface* surface);
    CTextureSurface* GetSurface() const { return m_Surface; }
    // Takes a shared declaration by pointer, or ownership of any other.
    void SetDeclaration(const ImageDeclaration* decl);
    const ImageDeclaration* GetDeclaration() const { return m_Decl; }
    const char* GetName() const { return m_Decl ? m_Decl->name.c_str() : ""; }

    uint16_t GetWidth() const { return m_Decl ? m_Decl->width : 0; }
    uint16_t GetHeight() const { return m_Decl ? m_Decl->height : 0; }
    bool IsAnimated() const { return m_Decl && m_Decl->frameCount > 1; }
    int16_t GetTotalDuration() const { return m_Decl ? int16_t(m_Decl->totalDuration) : 0; }
    size_t GetPartCount() const { return m_Decl ? m_Decl->partCount : 0; }
    // The part of the frame; the first part for a frame out of range.
    UVRect GetFrameUV(unsigned frame) const;
    UVRect GetUV() const;
    int GetFrameAtTime(int32_t ms) const { return m_Decl ? kw::graphics::GetFrameAtTime(*m_Decl, ms) : -1; }
    int16_t GetFrameStartTime(int n) const { return m_Decl ? kw::graphics::GetFrameStartTime(*m_Decl, n) : 0; }

    // Pixel copy for hit tests; each does nothing without a surface.
    void AllocPixels();
    void ReadPixels();
    void FreePixels();
    bool Reupload();
    void Unload();
    // The 0xAARRGGBB texel at (x, y) of the frame (-1: the first part) in the
    // pixel copy; null without one or outside the declared size.
    uint32_t* GetPixelPtr(int x, int y, int frame);
    const uint32_t* GetPixelPtrConst(int x, int y, int frame) const;

private:
    void DropDeclaration();

    CTextureSurface* m_Surface = nullptr;
    const ImageDeclaration* m_Decl = nullptr;
};

}  // namespace kw::graphics
