#include "graphics/TextureSurface.h"

#include "graphics/D3DDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kw::graphics {

using namespace kw::platform;

namespace {
std::vector<CTextureSurface*>& Surfaces() {
    static auto* list = new std::vector<CTextureSurface*>();
    return *list;
}
}  // namespace

CTextureSurface::CTextureSurface(uint16_t width, uint16_t height, uint8_t flags, std::string path)
    : m_Width(width), m_Height(height), m_Flags(flags), m_Path(std::move(path)) {
    Surfaces().push_back(this);
}

CTextureSurface::~CTextureSurface() {
    auto& list = Surfaces();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

uint32_t CTextureSurface::GetVideoBytes() const {
    if (!m_Texture) return 0;
    return TextureRowBytes(m_Texture->GetFormat(), m_Texture->GetWidth()) *
           TextureLockRows(m_Texture->GetFormat(), m_Texture->GetHeight());
}

bool CTextureSurface::CreateAndUpload(const uint32_t* argb) {
    IRenderDevice* device = CD3DDevice::Instance().GetDevice();
    if (!device) return false;
    DeviceResult r = kDeviceOk;
    auto texture = device->CreateTexture(m_Width, m_Height, FmtA8R8G8B8, UsageNone, &r);
    if (!texture) return false;
    LockedRect locked;
    if (DeviceFailed(texture->Lock(locked))) return false;
    for (uint32_t row = 0; row < m_Height; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.Bits) + size_t(row) * size_t(locked.Pitch),
                    argb + size_t(row) * m_Width, size_t(m_Width) * 4);
    if (DeviceFailed(texture->Unlock())) return false;
    m_Texture = std::move(texture);
    return true;
}

bool CTextureSurface::CreateRenderTarget() {
    IRenderDevice* device = CD3DDevice::Instance().GetDevice();
    if (!device) return false;
    auto texture = device->CreateTexture(m_Width, m_Height, FmtA8R8G8B8, UsageRenderTarget, nullptr);
    if (!texture) return false;
    m_Texture = std::move(texture);
    m_Flags |= kFlagRenderTarget;
    return true;
}

CTextureSurface* FindSurfaceByTexture(const IDeviceTexture* texture) {
    if (!texture) return nullptr;
    for (auto* s : Surfaces())
        if (s->GetTexture() == texture) return s;
    return nullptr;
}

}  // namespace kw::graphics
