#pragma once
// Videos play into textures: the interface every video offers its owner,
// the two factories that pick the kind from the file name, and the frame
// buffer adapters of the decoders. Main thread only (the WebM videos decode
// ahead on the worker pool behind the scenes).

#include "core/Geometry.h"
#include "graphics/DrawableImage.h"

#include <cstdint>

struct vpx_image;

namespace kw::graphics {

class CRenderer;
class CTextureSurface;
using kw::core::CColor;

class CVideo {
public:
    CVideo() = default;
    // Closes the video (in the concrete kind).
    virtual ~CVideo();
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    // Stops decoding, frees the frame buffer and drops the texture.
    virtual void Close() = 0;
    // Pauses nest; the position advances only while none is left.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Seek(uint32_t ms) = 0;
    // A negative width or height is the texture's.
    virtual void Draw(CRenderer& renderer, float x, float y, float width, float height, const CColor& color) = 0;
    virtual void Draw(CRenderer& renderer, float x, float y, float width, float height);
    virtual void Draw(CRenderer& renderer, float x, float y);
    // Advances the position by the game's frame delta unless paused.
    virtual void Update() = 0;
    virtual uint32_t GetPosition() = 0;
    virtual uint32_t GetDuration() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void SetLooping(bool loop) = 0;

    // The frame buffer: width × height BGRA pixels (0xAARRGGBB words), null
    // while closed. A decode-ahead task is waited for first; its frame (the
    // next one) may then be in the buffer already.
    virtual const uint8_t* GetFrameBuffer() = 0;
    CTextureSurface* GetSurface() const { return m_Surface; }
    const CDrawableImage& GetImage() const { return m_Image; }

protected:
    // A surface of the video's size and the image over it; false when the
    // texture manager cannot make one (the video then plays undrawn).
    bool CreateTexture(int width, int height);
    // Empties the image, forgets the surface and lets the manager drop it.
    void DropTexture();
    void UploadFrame(const uint8_t* buffer);
    void DrawTexture(CRenderer& renderer, float x, float y, float width, float height, const CColor& color);

    CTextureSurface* m_Surface = nullptr;
    CDrawableImage m_Image;
};

// A video of the kind the path names (".ogv" anywhere: Theora, else WebM),
// opened; a failure shows an "Error" box and clears *ok. The caller owns
// the video, which stays usable (closed) after a failure.
CVideo* CreateOpaqueVideo(const char* path, bool* ok = nullptr);
CVideo* CreateTranslucentVideo(const char* colourPath, const char* alphaPath, bool* ok = nullptr);

// VP8 decoder pictures into a frame buffer of their size (the Theora ones
// are in TheoraStream.h).
void ConvertVpxImage(uint8_t* destination, const vpx_image* image);
void ConvertVpxImageWithAlpha(uint8_t* destination, const vpx_image* colour, const vpx_image* alpha);

}  // namespace kw::graphics
