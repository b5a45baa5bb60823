/*
 * Keeps one device texture per surface, loaded on demand, and counts its bytes with the host.
 * GetTexture is the drawing path: it asks the host to load a missing texture, then moves the
 * surface to the newest end of a list that all surfaces share. Fill and ReadPixels copy texels to
 * and from the locked texture. ReleaseTexture gives back the bytes, the list place and the pixel
 * copy together, so it runs before a new texture is stored.
 */
#include "graphics/TextureSurface.h"

#include "core/Log.h"
#include "core/TimeManager.h"
#include "graphics/D3DDevice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace kw::graphics {

using namespace kw::platform;

namespace {
// Takes the place of a missing record, so m_Decl is never null and GetPath can follow it untested.
// Allocated and not freed, so it outlives surfaces destroyed during program exit.
const SurfaceRecord& EmptyRecord() {
    static const SurfaceRecord* record = new SurfaceRecord();
    return *record;
}
std::set<CTextureSurface*>& LiveSurfaces() {
    static auto* live = new std::set<CTextureSurface*>();
    return *live;
}
CTextureSurface* g_LruOldest = nullptr;
CTextureSurface* g_LruNewest = nullptr;
}  // namespace

uint32_t BitsPerPixel(uint8_t format) {
    switch (format) {
    case 1: case 2: return 32;
    case 3: case 4: case 5: case 6: case 7: return 16;
    case 8: case 10: case 11: return 4;
    case 9: return 2;
    case 12: case 13: case 14: case 15: return 8;
    default: return 0;
    }
}

// The product is taken in 64 bits so that large sizes don't wrap before the division. Format 11 at
// 64 x 64 gives 64 * 4 * 64 / 8 = 2048 bytes.
uint32_t TextureByteSize(uint8_t format, uint32_t width, uint32_t height) {
    return uint32_t(uint64_t(width) * BitsPerPixel(format) * height / 8);
}

bool DeviceFormatOf(uint8_t format, TextureFormat& out) {
    switch (format) {
    case 1: out = FmtA8R8G8B8; return true;
    case 3: out = FmtA4R4G4B4; return true;
    case 5: out = FmtR5G6B5; return true;
    case 6: out = FmtA1R5G5B5; return true;
    case 11: out = FmtDxt1; return true;
    case 13: out = FmtDxt3; return true;
    case 15: out = FmtDxt5; return true;
    default: return false;
    }
}

CTextureSurface::CTextureSurface(uint16_t width, uint16_t height, uint8_t flags)
    : m_Width(width), m_Height(height), m_Flags(flags), m_Decl(&EmptyRecord()) {
    LiveSurfaces().insert(this);
}

CTextureSurface::CTextureSurface(uint16_t width, uint16_t height, uint8_t flags, std::string_view path)
    : CTextureSurface(width, height, flags) {
    m_OwnDecl = std::make_unique<SurfaceRecord>();
    m_OwnDecl->path = path;
    m_Decl = m_OwnDecl.get();
}

// ReleaseTexture returns at once without a texture, so the list place and the pixel copy are
// dropped here again for a surface that has either. Both calls do nothing the second time.
CTextureSurface::~CTextureSurface() {
    ReleaseTexture();
    UnlinkLru();
    FreePixels();
    LiveSurfaces().erase(this);
}

void CTextureSurface::SetDeclaration(const SurfaceRecord* decl) { m_Decl = decl ? decl : &EmptyRecord(); }

IDeviceTexture* CTextureSurface::GetTexture() {
    if (!m_Texture) Load();
    if (m_Texture) {
        uint32_t stamp = uint32_t(kw::core::g_FrameGameTime);
        // One move per stamp is enough for the order, but a surface released and reloaded within
        // the same stamp has left the list, hence the second test.
        if (m_LastUse != stamp || !IsInLru()) Touch(stamp);
    }
    return m_Texture.get();
}

void CTextureSurface::SetTexture(std::unique_ptr<IDeviceTexture> texture) {
    // Must come before the new texture is stored, or its bytes would be added without the old ones
    // being taken off.
    ReleaseTexture();
    m_Texture = std::move(texture);
    if (m_Texture) {
        TextureFormat f = m_Texture->GetFormat();
        m_VideoBytes = TextureRowBytes(f, m_Texture->GetWidth()) * TextureLockRows(f, m_Texture->GetHeight());
        TextureSurfaceHost().AddVideoMemory(m_VideoBytes);
    }
}

void CTextureSurface::Load() {
    TextureSurfaceHost().LoadSurface(this);
    m_Flags = uint8_t(m_Flags & ~kFlagUnloaded);
}

void CTextureSurface::Unload() {
    ReleaseTexture();
    m_Flags |= kFlagUnloaded;
}

void CTextureSurface::ReleaseTexture() {
    if (!m_Texture) return;
    m_Texture.reset();
    if (m_VideoBytes) TextureSurfaceHost().SubVideoMemory(m_VideoBytes);
    m_VideoBytes = 0;
    // Without a texture there is nothing to evict, so the surface leaves the list. Pointers from
    // GetPixels are invalid after the next line.
    UnlinkLru();
    FreePixels();
}

bool CTextureSurface::CreateDeviceTexture() {
    ReleaseTexture();
    TextureFormat format;
    if (!DeviceFormatOf(m_Format, format)) {
        kw::core::CLog::Instance().Print("texman", kw::core::kLogError, "unknown format for windows texture: %d", m_Format);
        m_VideoBytes = 0;
        return false;
    }
    IRenderDevice* device = CD3DDevice::Instance().GetDevice();
    if (!device || m_Width == 0 || m_Height == 0) return false;
    DeviceResult r = kDeviceOk;
    auto texture = device->CreateTexture(m_Width, m_Height, format,
                                         (m_Flags & kFlagRenderTarget) ? UsageRenderTarget : UsageNone, &r);
    if (!texture) {
        CheckD3DResult(DeviceFailed(r) ? r : kDeviceFailed, "Create texture", kw::core::kLogError);
        return false;
    }
    m_Texture = std::move(texture);
    m_VideoBytes = TextureRowBytes(format, m_Width) * TextureLockRows(format, m_Height);
    TextureSurfaceHost().AddVideoMemory(m_VideoBytes);
    return true;
}

bool CTextureSurface::Upload(const uint32_t* pixels) {
    if (!pixels) return false;
    GetTexture();
    return Fill(pixels, uint32_t(m_Width) * m_Height * 4, m_Width, m_Height, 1);
}

bool CTextureSurface::Fill(const void* data, uint32_t byteCount, uint16_t width, uint16_t height, uint32_t) {
    // Creates directly rather than through GetTexture, which would call the host's loader and
    // recurse if that loader fills the surface. Runs before the data test, so a null pointer can
    // still leave an unfilled texture behind.
    if (!m_Texture) CreateDeviceTexture();
    if (!data || width != m_Width || height != m_Height || !m_Texture) return false;
    // Rows as the texture locks them: texel rows, or rows of 4x4 blocks with
    // partial blocks at the right and bottom edges counted whole.
    const TextureFormat format = m_Texture->GetFormat();
    if (m_Texture->GetWidth() != m_Width || m_Texture->GetHeight() != m_Height) return false;
    const uint32_t rowBytes = TextureRowBytes(format, m_Width);
    const uint32_t rows = TextureLockRows(format, m_Height);
    // A 6 x 6 DXT1 texture has 2 blocks of 8 bytes across and 2 block rows, so the caller must
    // supply 16 * 2 = 32 bytes.
    if (rowBytes == 0 || rows == 0 || uint64_t(rowBytes) * rows > byteCount) return false;
    LockedRect locked;
    // CheckD3DResult returns true for a failure. Past this point every exit has to unlock.
    if (CheckD3DResult(m_Texture->Lock(locked, LockDiscard), "LockRect", kw::core::kLogError)) return false;
    if (locked.Pitch <= 0 || !locked.Bits) {
        m_Texture->Unlock();
        return false;
    }
    auto* dst = static_cast<uint8_t*>(locked.Bits);
    const auto* src = static_cast<const uint8_t*>(data);
    uint32_t pitch = uint32_t(locked.Pitch);
    if (pitch == rowBytes) {
        std::memcpy(dst, src, size_t(rowBytes) * rows);
    } else {
        // Source rows are packed while the device may pad its own, so each side steps by its own
        // width and the smaller bounds the copy.
        uint32_t copy = std::min(pitch, rowBytes);
        for (uint32_t i = 0; i < rows; ++i) std::memcpy(dst + size_t(i) * pitch, src + size_t(i) * rowBytes, copy);
    }
    CheckD3DResult(m_Texture->Unlock(), "UnlockRect", kw::core::kLogError);
    return true;
}

bool CTextureSurface::Reupload() {
    GetTexture();
    if (!m_Texture || !m_Pixels) return false;
    return Fill(m_Pixels, uint32_t(m_Width) * m_Height * 4, m_Width, m_Height, 1);
}

void CTextureSurface::AllocPixels() {
    FreePixels();
    GetTexture();
    // Zeroed because ReadPixels leaves the copy untouched for formats that aren't 32-bit. A failed
    // allocation gives null, which Reupload and ReadPixels test.
    m_Pixels = static_cast<uint32_t*>(std::calloc(size_t(m_Width) * m_Height, 4));
}

void CTextureSurface::FreePixels() {
    std::free(m_Pixels);
    m_Pixels = nullptr;
}

void CTextureSurface::ReadPixels() {
    if (!m_Texture || !m_Pixels) return;
    // Only 32-bit texels read back meaningfully; others leave the copy zeroed.
    if (BitsPerPixel(m_Format) != 32) return;
    LockedRect locked;
    if (CheckD3DResult(m_Texture->Lock(locked, LockReadOnly), "LockRect", kw::core::kLogError)) return;
    // A shorter pitch or a texture of another size would make the row copies read past the locked
    // memory.
    if (!locked.Bits || locked.Pitch < int(m_Width) * 4 || m_Texture->GetWidth() != m_Width ||
        m_Texture->GetHeight() != m_Height) {
        m_Texture->Unlock();
        return;
    }
    const auto* src = static_cast<const uint8_t*>(locked.Bits);
    for (uint32_t y = 0; y < m_Height; ++y)
        std::memcpy(m_Pixels + size_t(y) * m_Width, src + size_t(y) * uint32_t(locked.Pitch), size_t(m_Width) * 4);
    CheckD3DResult(m_Texture->Unlock(), "UnlockRect", kw::core::kLogError);
}

// A lone member has no neighbours, so the list end is checked as well.
bool CTextureSurface::IsInLru() const { return m_Newer || m_Older || g_LruOldest == this; }

void CTextureSurface::Touch(uint32_t stamp) {
    m_LastUse = stamp;
    if (g_LruNewest == this) return;
    if (IsInLru()) UnlinkLru();
    m_Older = g_LruNewest;
    m_Newer = nullptr;
    if (g_LruNewest) g_LruNewest->m_Newer = this;
    g_LruNewest = this;
    if (!g_LruOldest) g_LruOldest = this;
}

// Joins the neighbours, or moves a list end where there is none: taking B out of A, B, C links A
// with C, and taking A out makes B the oldest. IsInLru relies on the cleared links.
void CTextureSurface::UnlinkLru() {
    if (!IsInLru()) return;
    if (m_Older) m_Older->m_Newer = m_Newer;
    else g_LruOldest = m_Newer;
    if (m_Newer) m_Newer->m_Older = m_Older;
    else g_LruNewest = m_Older;
    m_Newer = m_Older = nullptr;
}

CTextureSurface* CTextureSurface::LruOldest() { return g_LruOldest; }
CTextureSurface* CTextureSurface::LruNewest() { return g_LruNewest; }

CTextureSurface* FindSurfaceByTexture(const IDeviceTexture* texture) {
    if (!texture) return nullptr;
    for (auto* s : LiveSurfaces())
        if (s->PeekTexture() == texture) return s;
    return nullptr;
}

}  // namespace kw::graphics
