#pragma once
// What every texture back end keeps: its description and the level-0 bits a
// lock hands out. A lock reads the level into the bits (unless discarding),
// its Unlock writes them back (unless read-only); the back end supplies the
// two copies. Render targets cannot be locked, nor a locked texture again.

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
    DeviceResult Lock(LockedRect& out, uint32_t flags = LockNone) override {
        if (m_Target || m_Locked) return kDeviceInvalidCall;
        if ((flags & LockReadOnly) && (flags & LockDiscard)) return kDeviceInvalidCall;
        const size_t pitch = LockPitch();
        const size_t bytes = pitch * TextureLockRows(m_Format, m_Height);
        if (flags & LockDiscard) {
            // Undefined contents: a pattern, never the old texels.
            m_Bits.assign(bytes, 0xCD);
        } else {
            m_Bits.assign(bytes, 0);
            const DeviceResult r = ReadLevel(m_Bits.data(), pitch);
            if (r != kDeviceOk) {
                std::vector<uint8_t>().swap(m_Bits);
                return r;
            }
        }
        out.Pitch = int(pitch);
        out.Bits = m_Bits.data();
        m_Locked = true;
        m_LockFlags = flags;
        return kDeviceOk;
    }
    DeviceResult Unlock() override {
        if (!m_Locked) return kDeviceInvalidCall;
        m_Locked = false;
        DeviceResult r = kDeviceOk;
        if (!(m_LockFlags & LockReadOnly)) r = WriteLevel(m_Bits.data(), LockPitch());
        std::vector<uint8_t>().swap(m_Bits);
        return r;
    }

protected:
    CLockableTexture(uint32_t width, uint32_t height, TextureFormat format, bool target)
        : m_Width(width), m_Height(height), m_Format(format), m_Target(target) {}
    size_t RowBytes() const { return TextureRowBytes(m_Format, m_Width); }
    size_t LevelBytes() const { return RowBytes() * TextureLockRows(m_Format, m_Height); }
    // Bytes from one locked row to the next.
    virtual size_t LockPitch() const { return RowBytes(); }
    // Copies level 0 into bits / from bits, rows pitch bytes apart.
    virtual DeviceResult ReadLevel(uint8_t* bits, size_t pitch) = 0;
    virtual DeviceResult WriteLevel(uint8_t* bits, size_t pitch) = 0;

    uint32_t m_Width, m_Height;
    TextureFormat m_Format;
    bool m_Target;
    bool m_Locked = false;
    uint32_t m_LockFlags = LockNone;
    std::vector<uint8_t> m_Bits;
};

}  // namespace kw::platform
