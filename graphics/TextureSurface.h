#pragma once
// A texture surface: one device texture with its size, flags and the path it
// was declared with. (The texture manager builds on this.) Main thread only.

#include "platform/RenderDevice.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kw::graphics {

class CTextureSurface {
public:
    static constexpr uint8_t kFlagRenderTarget = 8;

    CTextureSurface(uint16_t width, uint16_t height, uint8_t flags = 0, std::string path = {});
    ~CTextureSurface();
    CTextureSurface(const CTextureSurface&) = delete;
    CTextureSurface& operator=(const CTextureSurface&) = delete;

    uint16_t GetWidth() const { return m_Width; }
    uint16_t GetHeight() const { return m_Height; }
    uint8_t GetFlags() const { return m_Flags; }
    void SetFlags(uint8_t flags) { m_Flags = flags; }
    const std::string& GetPath() const { return m_Path; }

    // The device texture; null while none is created.
    kw::platform::IDeviceTexture* GetTexture() { return m_Texture.get(); }
    void SetTexture(std::unique_ptr<kw::platform::IDeviceTexture> texture) { m_Texture = std::move(texture); }
    void ReleaseTexture() { m_Texture.reset(); }
    // Bytes the texture takes on the device; 0 without one.
    uint32_t GetVideoBytes() const;

    // Creates an A8R8G8B8 texture on the current device and fills it with
    // width × height words 0xAARRGGBB (top row first); false without a device.
    bool CreateAndUpload(const uint32_t* argb);
    bool CreateRenderTarget();

private:
    uint16_t m_Width, m_Height;
    uint8_t m_Flags;
    std::string m_Path;
    std::unique_ptr<kw::platform::IDeviceTexture> m_Texture;
};

// The live surface that holds the texture; null for none.
CTextureSurface* FindSurfaceByTexture(const kw::platform::IDeviceTexture* texture);

}  // namespace kw::graphics
