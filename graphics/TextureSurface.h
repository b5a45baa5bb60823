#pragma once
// A texture surface: one device texture of one level with its size, framework
// pixel format, reference count, flags, optional system-memory pixel copy and
// the surface record that names its file. Textures are created lazily on the
// first GetTexture and kept in one least-recently-used list for the budget of
// the texture manager. Main thread only.

#include "graphics/ImageDeclaration.h"
#include "platform/RenderDevice.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace kw::graphics {

// Framework pixel formats (1 = A8R8G8B8, the decoders' output).
uint32_t BitsPerPixel(uint8_t format);
uint32_t TextureByteSize(uint8_t format, uint32_t width, uint32_t height);
// The device format of a framework code; false for codes without one.
bool DeviceFormatOf(uint8_t format, kw::platform::TextureFormat& out);

class CTextureSurface;

// What a surface asks of the texture manager that holds it: its pixels
// loaded, and the video memory of its texture counted.
class ITextureSurfaceHost {
public:
    virtual void LoadSurface(CTextureSurface* surface) = 0;
    virtual void AddVideoMemory(uint32_t bytes) = 0;
    virtual void SubVideoMemory(uint32_t bytes) = 0;

protected:
    ~ITextureSurfaceHost() = default;
};

// The texture manager (made on first use).
ITextureSurfaceHost& TextureSurfaceHost();

class CTextureSurface {
public:
    static constexpr uint8_t kFlagEvictable = kSurfaceEvictable;
    static constexpr uint8_t kFlagUnloaded = kSurfaceUnloaded;
    static constexpr uint8_t kFlagRenderTarget = kSurfaceRenderTarget;
    static constexpr uint8_t kFlagNearest = kSurfaceNearest;
    static constexpr uint8_t kFlagFromFile = kSurfaceFromFile;

    CTextureSurface(uint16_t width, uint16_t height, uint8_t flags = 0);
    // A surface that names its own file (tests and tools).
    CTextureSurface(uint16_t width, uint16_t height, uint8_t flags, std::string_view path);
    ~CTextureSurface();
    CTextureSurface(const CTextureSurface&) = delete;
    CTextureSurface& operator=(const CTextureSurface&) = delete;

    // The texture for drawing: created and filled when missing, touched in
    // the LRU list once per time-manager update; null when it cannot be made.
    kw::platform::IDeviceTexture* GetTexture();
    // The texture as it is, without loading or touching.
    kw::platform::IDeviceTexture* PeekTexture() const { return m_Texture.get(); }
    // Takes a texture made elsewhere; its bytes count in the budget.
    void SetTexture(std::unique_ptr<kw::platform::IDeviceTexture> texture);

    void Load();
    void Unload();
    void ReleaseTexture();
    // 0xAARRGGBB words, width × height, top row first.
    bool Upload(const uint32_t* pixels);
    // Copies texel data of the surface's format into level 0; false when the
    // size differs from the surface's, the data is shorter than the level or
    // the lock fails.
    bool Fill(const void* data, uint32_t byteCount, uint16_t width, uint16_t height, uint32_t levels);
    bool Reupload();
    void AllocPixels();
    void FreePixels();
    void ReadPixels();
    uint32_t* GetPixels() { return m_Pixels; }
    const uint32_t* GetPixels() const { return m_Pixels; }

    void Touch(uint32_t stamp);
    void UnlinkLru();
    bool IsInLru() const;

    void AddRef() { ++m_RefCount; }
    void Release() { --m_RefCount; }
    int16_t GetRefCount() const { return m_RefCount; }

    uint16_t GetWidth() const { return m_Width; }
    uint16_t GetHeight() const { return m_Height; }
    uint8_t GetFlags() const { return m_Flags; }
    void SetFlags(uint8_t flags) { m_Flags = flags; }
    uint8_t GetFormat() const { return m_Format; }
    void SetFormat(uint8_t format) { m_Format = format; }
    void SetSize(uint16_t width, uint16_t height) {
        m_Width = width;
        m_Height = height;
    }
    // Bytes counted in the budget for the created texture; 0 without one.
    uint32_t GetVideoBytes() const { return m_VideoBytes; }
    uint32_t GetLastUse() const { return m_LastUse; }

    // The surface record naming the file; a shared empty one when none.
    const SurfaceRecord* GetDeclaration() const { return m_Decl; }
    void SetDeclaration(const SurfaceRecord* decl);
    const CPathString& GetPath() const { return m_Decl->path; }

    // Creates the device texture (no fill); false with the reason logged.
    bool CreateDeviceTexture();

    // The LRU ends (oldest first).
    static CTextureSurface* LruOldest();
    static CTextureSurface* LruNewest();
    CTextureSurface* LruNewer() const { return m_Newer; }

private:
    std::unique_ptr<kw::platform::IDeviceTexture> m_Texture;
    uint32_t* m_Pixels = nullptr;
    uint16_t m_Width, m_Height;
    int16_t m_RefCount = 0;
    uint8_t m_Flags;
    uint8_t m_Format = 1;
    uint32_t m_VideoBytes = 0;
    uint32_t m_LastUse = 0;
    const SurfaceRecord* m_Decl;
    std::unique_ptr<SurfaceRecord> m_OwnDecl;
    CTextureSurface* m_Newer = nullptr;
    CTextureSurface* m_Older = nullptr;
};

// The live surface (any, not only the manager's) holding the texture; null
// for none. Does not touch or load.
CTextureSurface* FindSurfaceByTexture(const kw::platform::IDeviceTexture* texture);

}  // namespace kw::graphics
