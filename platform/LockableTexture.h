#pragma once
// What every texture back end keeps: its description and the level-0 bits a
// lock hands out. Render targets cannot be locked, nor a locked texture
// again; a back end that uploads on Unlock calls this one's first.

#include "platform/RenderDevice.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kw::platform {

class CLockableTexture : public IDeviceTexture {
public:
    uint32_t GetWidth() const override { return m_Width; }
    uint32_t GetHeight() const override { return m_Height; }
    TextureFormat GetFormat() const override { return m_Format; }
    bool IsRenderTarget() const override { return m_Target; }
    DeviceResult Lock(LockedRect& out) override {
        if (m_Target || m_Locked) return kDeviceInvalidCall;
        m_Bits.resize(LevelBytes());
        out.Pitch = int(TextureRowBytes(m_Format, m_Width));
        out.Bits = m_Bits.data();
        m_Locked = true;
        return kDeviceOk;
    }
    DeviceResult Unlock() override {
        if (!m_Locked) return kDeviceInvalidCall;
        m_Locked = false;
        return kDeviceOk;
    }

protected:
    CLockableTexture(uint32_t width, uint32_t height, TextureFormat format, bool target)
        : m_Width(width), m_Height(height), m_Format(format), m_Target(target) {}
    size_t LevelBytes() const { return size_t(TextureRowBytes(m_Format, m_Width)) * TextureLockRows(m_Format, m_Height); }

    uint32_t m_Width, m_Height;
    TextureFormat m_Format;
    bool m_Target;
    bool m_Locked = false;
    std::vector<uint8_t> m_Bits;
};

}  // namespace kw::platform
