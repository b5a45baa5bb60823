/*
 * Carries a decoded picture to the screen: the ConvertVpx functions turn decoder planes into BGRA
 * pixels, UploadFrame hands those to the surface that CreateTexture made, and DrawTexture draws
 * the image over it. Without a surface, uploading and drawing do nothing.
 */
#include "anim/video/Video.h"

#include "anim/video/YuvConvert.h"
#include "graphics/Renderer.h"
#include "graphics/TextureManager.h"

#include <vpx/vpx_image.h>

namespace kw::graphics {

CVideo::~CVideo() = default;

void CVideo::Draw(CRenderer& renderer, float x, float y, float width, float height) {
    Draw(renderer, x, y, width, height, CColor());
}

void CVideo::Draw(CRenderer& renderer, float x, float y) { Draw(renderer, x, y, -1.0f, -1.0f, CColor()); }

bool CVideo::CreateTexture(int width, int height) {
    // The surface takes 16-bit sides, so 65536 would wrap to 0 in the casts below.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
    if (m_Surface) DropTexture();
    m_Surface = CTextureManager::Instance().CreateSurface(uint16_t(width), uint16_t(height));
    // Held so that another owner's clean-up does not erase it.
    if (m_Surface) m_Surface->AddRef();
    m_Image = m_Surface ? CDrawableImage::FromSurface(m_Surface) : CDrawableImage();
    return m_Surface != nullptr;
}

void CVideo::DropTexture() {
    // The image is emptied first, so that it no longer refers to the surface when our reference is
    // given up.
    m_Image = CDrawableImage();
    if (m_Surface) m_Surface->Release();
    m_Surface = nullptr;
    CTextureManager::Instance().RemoveUnusedSurfaces();
}

void CVideo::UploadFrame(const uint8_t* buffer) {
    if (m_Surface && buffer) m_Surface->Upload(reinterpret_cast<const uint32_t*>(buffer));
}

void CVideo::DrawTexture(CRenderer& renderer, float x, float y, float width, float height, const CColor& color) {
    if (!m_Surface) return;
    // Each side falls back on its own: a width of 200 with a height of -1 keeps the texture's
    // height and does not scale it in proportion.
    if (width < 0) width = float(m_Surface->GetWidth());
    if (height < 0) height = float(m_Surface->GetHeight());
    renderer.DrawImageRect(&m_Image, CRectF(x, y, width, height), -1, color);
}

void ConvertVpxImage(uint8_t* destination, const vpx_image* image) {
    if (!image) return;
    ConvertYuvToBgra(destination, int(image->d_w), int(image->d_h), image->stride[VPX_PLANE_Y],
                     image->stride[VPX_PLANE_U], image->stride[VPX_PLANE_V], image->planes[VPX_PLANE_Y],
                     image->planes[VPX_PLANE_U], image->planes[VPX_PLANE_V]);
}

void ConvertVpxImageWithAlpha(uint8_t* destination, const vpx_image* colour, const vpx_image* alpha) {
    // One width and height drive both pictures, so a mismatch leaves the destination untouched.
    // The alpha comes from the second picture's Y plane.
    if (!colour || !alpha || colour->d_w != alpha->d_w || colour->d_h != alpha->d_h) return;
    ConvertYuvToBgraWithAlpha(destination, int(colour->d_w), int(colour->d_h), colour->stride[VPX_PLANE_Y],
                              colour->stride[VPX_PLANE_U], colour->stride[VPX_PLANE_V],
                              colour->planes[VPX_PLANE_Y], colour->planes[VPX_PLANE_U],
                              colour->planes[VPX_PLANE_V], alpha->stride[VPX_PLANE_Y], alpha->planes[VPX_PLANE_Y]);
}

}  // namespace kw::graphics
