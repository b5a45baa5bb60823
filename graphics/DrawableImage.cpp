/*
 * Pairs a reference-counted texture surface with a declaration that holds the image size and the
 * UV rectangle of each part. The image holds one reference to its surface, changed through
 * SetSurface, and owns its declaration unless that is marked shared. Drawing data comes from
 * GetFrameUV, and pixel lookups combine the same rectangles with the surface's pixels.
 */
#include "graphics/DrawableImage.h"

#include <cstring>

namespace kw::graphics {

CDrawableImage::CDrawableImage(CTextureSurface* surface, int width, int height, std::vector<UVRect> parts) {
    SetSurface(surface);
    ImageDeclaration* decl = AllocImageDeclaration(uint32_t(parts.size()));
    // If the allocation fails, the image keeps its surface but has no declaration, and the lookups
    // below return a default rectangle or null.
    if (!decl) return;
    decl->width = uint16_t(width);
    decl->height = uint16_t(height);
    decl->frameCount = 1;
    decl->delays[0] = 0;
    decl->frameMapLength = 1;
    if (!parts.empty()) std::memcpy(decl->GetParts(), parts.data(), parts.size() * sizeof(UVRect));
    m_Decl = decl;
}

// Takes over the surface reference without AddRef; clearing the source keeps its destructor from
// releasing the surface or freeing the declaration a second time.
CDrawableImage::CDrawableImage(CDrawableImage&& other) noexcept : m_Surface(other.m_Surface), m_Decl(other.m_Decl) {
    other.m_Surface = nullptr;
    other.m_Decl = nullptr;
}

CDrawableImage& CDrawableImage::operator=(const CDrawableImage& other) {
    if (this == &other) return *this;
    SetSurface(other.m_Surface);
    DropDeclaration();
    // A shared declaration is passed on by pointer, while an owned one is cloned, since both
    // images will free their own.
    if (other.m_Decl) m_Decl = other.m_Decl->IsShared() ? other.m_Decl : CloneImageDeclaration(other.m_Decl);
    return *this;
}

CDrawableImage::~CDrawableImage() {
    SetSurface(nullptr);
    DropDeclaration();
}

void CDrawableImage::DropDeclaration() {
    if (m_Decl && !m_Decl->IsShared()) FreeImageDeclaration(const_cast<ImageDeclaration*>(m_Decl));
    m_Decl = nullptr;
}

CDrawableImage CDrawableImage::FromSurface(CTextureSurface* surface) {
    CDrawableImage image;
    image.SetSurface(surface);
    ImageDeclaration* decl = AllocImageDeclaration(1);
    if (decl) {
        decl->GetParts()[0] = UVRect{0, 0, 1, 1};
        decl->delays[0] = 0;
        decl->frameCount = 1;
        // Without a surface the size is 0 by 0.
        decl->width = surface ? surface->GetWidth() : 0;
        decl->height = surface ? surface->GetHeight() : 0;
    }
    image.m_Decl = decl;
    return image;
}

void CDrawableImage::SetSurface(CTextureSurface* surface) {
    // Without this early return, setting the same surface again could release its last reference
    // before AddRef.
    if (surface == m_Surface) return;
    if (m_Surface) m_Surface->Release();
    m_Surface = surface;
    if (m_Surface) m_Surface->AddRef();
}

// An unshared declaration passed in becomes the image's own and is freed by DropDeclaration, so
// the caller must not free it.
void CDrawableImage::SetDeclaration(const ImageDeclaration* decl) {
    if (decl == m_Decl) return;
    DropDeclaration();
    m_Decl = decl;
}

UVRect CDrawableImage::GetFrameUV(unsigned frame) const {
    if (!m_Decl || m_Decl->partCount == 0) return UVRect{};
    if (frame < m_Decl->partCount) return m_Decl->GetParts()[frame];
    // A frame past the last part falls back to the first one.
    return m_Decl->GetParts()[0];
}

UVRect CDrawableImage::GetUV() const { return GetFrameUV(0); }

void CDrawableImage::AllocPixels() {
    if (m_Surface && !m_Surface->GetPixels()) m_Surface->AllocPixels();
}
void CDrawableImage::ReadPixels() {
    if (m_Surface) m_Surface->ReadPixels();
}
void CDrawableImage::FreePixels() {
    if (m_Surface) m_Surface->FreePixels();
}
bool CDrawableImage::Reupload() { return m_Surface && m_Surface->Reupload(); }
void CDrawableImage::Unload() {
    if (m_Surface) m_Surface->Unload();
}

const uint32_t* CDrawableImage::GetPixelPtrConst(int x, int y, int frame) const {
    if (!m_Surface || !m_Decl || !m_Surface->GetPixels()) return nullptr;
    // The bounds are the declared size, checked before any doubling below.
    if (x < 0 || y < 0 || x >= int(m_Decl->width) || y >= int(m_Decl->height)) return nullptr;
    UVRect part = frame < 0 ? GetUV() : GetFrameUV(unsigned(frame));
    int W = m_Surface->GetWidth(), H = m_Surface->GetHeight();
    // Half-size images (the whole-texture declaration of a "_2!" file) are
    // declared at half their texels.
    if (!m_Decl->IsShared() && m_Surface->GetPath().Find("_2!") >= 0) {
        // Pixel 10 of the declared image is texel 20 of the surface.
        x *= 2;
        y *= 2;
    }
    // The part's origin is a fraction of the surface: with H = 512 and V0 = 0.25, y = 10 gives row
    // 10 + 128 = 138.
    int row = y + int(float(H) * part.V0);
    int col = x + int(float(W) * part.U0);
    // Checked again because doubling and the part offset can lead outside the surface even when x
    // and y were in range.
    if (row < 0 || col < 0 || row >= H || col >= W) return nullptr;
    return m_Surface->GetPixels() + size_t(row) * size_t(W) + size_t(col);
}

uint32_t* CDrawableImage::GetPixelPtr(int x, int y, int frame) {
    return const_cast<uint32_t*>(GetPixelPtrConst(x, y, frame));
}

}  // namespace kw::graphics
