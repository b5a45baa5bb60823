/*
 * Keeps the list of texture surfaces and the table of images that draw from them, and loads pixel
 * data when it is wanted. CreateTextureInfo must run first: it turns declarations into surfaces
 * and images, and GetImage returns null until then. LoadSurface fills a surface from its file,
 * while Update works through the preload queue a little per call. Created textures are counted
 * through AddVideoMemory, which starts EnforceBudget once the high mark is passed. Images and the
 * preload queue refer to surfaces in the list by pointer, so erasing surfaces has to respect both.
 */
#include "graphics/TextureManager.h"

#include "core/GamePack.h"
#include "core/Log.h"
#include "core/TimeManager.h"
#include "graphics/ImageDecoders.h"
#include "graphics/PvrImageContainer.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceDeclarations.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace kw::graphics {

namespace {
constexpr const char* kCategory = "texman";
}  // namespace

// ---- CSurfaceList ----

CTextureSurface* CSurfaceList::Add(uint16_t width, uint16_t height, uint8_t flags) {
    // The list keeps its elements in place, so the returned pointer survives later additions and
    // ends only when this surface is erased.
    return &m_Surfaces.emplace_back(width, height, flags);
}

void CSurfaceList::ReleaseAll() {
    for (auto& s : m_Surfaces) s.ReleaseTexture();
}

void CSurfaceList::ReleaseRenderTargets() {
    for (auto& s : m_Surfaces)
        if (s.GetFlags() & CTextureSurface::kFlagRenderTarget) s.ReleaseTexture();
}

void CSurfaceList::UnloadEvictable() {
    for (auto& s : m_Surfaces)
        if (s.GetFlags() & CTextureSurface::kFlagEvictable) s.Unload();
}

// Surfaces flagged unloaded are passed over, so recreating textures does not bring back those
// meant to wait for their first use.
void CSurfaceList::CreateAll() {
    for (auto& s : m_Surfaces)
        if (!(s.GetFlags() & CTextureSurface::kFlagUnloaded)) CreateTexture(&s);
}

// Erases by reference count alone. A plain pointer that holds no reference is left dangling, which
// is why RemoveUnusedSurfaces filters the preload queue before calling this.
void CSurfaceList::EraseUnused() {
    m_Surfaces.remove_if([](const CTextureSurface& s) { return s.GetRefCount() == 0; });
}

// PeekTexture is asked first, so surfaces without a texture are skipped before GetTexture, the
// call Update uses to trigger loading; a search therefore loads nothing.
CTextureSurface* CSurfaceList::FindByTexture(const kw::platform::IDeviceTexture* texture) {
    if (!texture) return nullptr;
    for (auto& s : m_Surfaces)
        if (s.PeekTexture() && s.GetTexture() == texture) return &s;
    return nullptr;
}

// Linear search for an exact path match; if two surfaces share a path, the one added first is
// found.
CTextureSurface* CSurfaceList::FindByPath(const char* path) {
    if (!path) return nullptr;
    for (auto& s : m_Surfaces)
        if (s.GetPath() == path) return &s;
    return nullptr;
}

bool CSurfaceList::CreateD3DTexture(CTextureSurface* surface) { return surface->CreateDeviceTexture(); }

// An existing texture is kept, so repeated calls create nothing new, but a held pixel copy is
// uploaded each time. The result reports only the creation, not the upload.
bool CSurfaceList::CreateTexture(CTextureSurface* surface) {
    if (!surface->PeekTexture() && !CreateD3DTexture(surface)) {
        kw::core::CLog::Instance().Print(kCategory, kw::core::kLogError, "Can't create surface");
        return false;
    }
    if (surface->GetPixels()) surface->Reupload();
    return true;
}

namespace {

// Gives destination the size, its own device texture and the pixels fill
// writes from the source's; pixel copies made for it are freed again.
template <class Fill>
bool CopyPixels(CTextureSurface* source, CTextureSurface* destination, uint16_t width, uint16_t height, Fill&& fill) {
    // The old texture goes before the size changes, because CreateD3DTexture below has to build
    // one with the new size and flags.
    destination->ReleaseTexture();
    destination->SetSize(width, height);
    // Only the render-target bit is taken from the source; evictable, unloaded and from-file bits
    // are not passed on to a copy.
    destination->SetFlags(source->GetFlags() & CTextureSurface::kFlagRenderTarget);
    if (!CSurfaceList::CreateD3DTexture(destination)) return false;
    // Remembers whether the pixel copy is made here, so that the end frees only temporary buffers
    // and leaves alone those a surface already held.
    bool destinationTemp = !destination->GetPixels();
    if (destinationTemp) destination->AllocPixels();
    bool sourceTemp = !source->GetPixels();
    // A source without a pixel copy has its contents read back from the device texture into a
    // temporary one.
    if (sourceTemp) {
        source->AllocPixels();
        source->ReadPixels();
    }
    bool ok = source->GetPixels() && destination->GetPixels();
    if (ok) {
        fill(source->GetPixels(), destination->GetPixels());
        // The upload must come before the buffers are freed, since it takes its data from the
        // destination's pixel copy.
        ok = destination->Reupload();
    }
    if (sourceTemp) source->FreePixels();
    if (destinationTemp) destination->FreePixels();
    return ok;
}

}  // namespace

bool CSurfaceList::CopySurface(CTextureSurface* source, CTextureSurface* destination) {
    if (!source || !destination) return false;
    const uint16_t width = source->GetWidth(), height = source->GetHeight();
    return CopyPixels(source, destination, width, height, [&](const uint32_t* src, uint32_t* dst) {
        std::memcpy(dst, src, size_t(width) * height * 4);
    });
}

// Box filter with whole-pixel boxes. Going from 8 to 4 columns gives fx = 2 and bw = 2, so target
// column 3 averages source columns 6 and 7. Enlarging from 2 to 4 gives fx = 0.5 and a box clamped
// to 1, so the columns read 0, 0, 1, 1, which is plain nearest-pixel repetition.
bool CSurfaceList::CopyScaled(CTextureSurface* source, CTextureSurface* destination, uint16_t width, uint16_t height) {
    if (!source || !destination || width == 0 || height == 0) return false;
    return CopyPixels(source, destination, width, height, [&](const uint32_t* src, uint32_t* dst) {
        int sw = source->GetWidth(), sh = source->GetHeight();
        float fy = float(sh) / float(height), fx = float(sw) / float(width);
        int bw = int(fx) > 0 ? int(fx) : 1, bh = int(fy) > 0 ? int(fy) : 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t sum[4] = {};
                int x0 = int(fx * float(x)), y0 = int(fy * float(y));
                for (int j = 0; j < bh; ++j)
                    for (int i = 0; i < bw; ++i) {
                        // The clamp keeps a box at the right or bottom edge inside the source even
                        // if the float product rounds up.
                        int sx = std::min(x0 + i, sw - 1), sy = std::min(y0 + j, sh - 1);
                        uint32_t p = src[size_t(sy) * size_t(sw) + size_t(sx)];
                        // The four bytes are summed and averaged separately, so the channel order
                        // does not matter here.
                        for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                    }
                uint32_t v = 0;
                for (int c = 0; c < 4; ++c) v |= (sum[c] / uint32_t(bw * bh)) << (8 * c);
                dst[size_t(y) * width + size_t(x)] = v;
            }
    });
}

// ---- CTextureManager ----

// The renderer's device-resource release reaches the textures: render
// targets before a reset, every texture when the whole device goes.
static void ReleaseTexturesForDevice(bool forReset) {
    CTextureManager& manager = CTextureManager::Instance();
    if (forReset) manager.ReleaseRenderTargets();
    else manager.ReleaseAllTextures();
}

ITextureSurfaceHost& TextureSurfaceHost() { return CTextureManager::Instance(); }

// The hook is installed together with the instance, so device releases reach the textures from the
// first use of the manager on.
CTextureManager& CTextureManager::Instance() {
    static auto* instance = [] {
        auto* manager = new CTextureManager();
        SetDeviceResourceHook(&ReleaseTexturesForDevice);
        return manager;
    }();
    return *instance;
}

// The queue and the images point at surfaces, so they are emptied before the surface list.
// Resetting m_InfoCreated lets CreateTextureInfo run again.
void CTextureManager::Clear() {
    FreePreloadQueue();
    m_Images.clear();
    m_Surfaces.Clear();
    m_InfoCreated = false;
    m_Declarations = nullptr;
}

// Runs once; later calls, or declarations without data, return at once. The declarations are kept
// by pointer for GetImage and must outlive their use here.
void CTextureManager::CreateTextureInfo(const CTextureDeclarations& decls) {
    if (m_InfoCreated || !decls.GetData()) return;
    m_Declarations = &decls;
    m_InfoCreated = true;
    uint32_t start = kw::core::GetTickCountMs();
    auto& pack = kw::core::CGamePack::Instance();

    uint32_t n = decls.GetSurfaceCount();
    std::vector<CTextureSurface*> surfaces(n, nullptr);
    std::vector<uint8_t> sizedFromFile(n, 0);
    const SurfaceRecord* records = decls.GetSurfaces();
    for (uint32_t i = 0; i < n; ++i) {
        const SurfaceRecord& rec = records[i];
        // With everything on demand, each surface also starts as evictable and unloaded, whatever
        // its record says.
        uint8_t flags = uint8_t(rec.flags | (m_AllOnDemand ? kSurfaceEvictable | kSurfaceUnloaded : 0));
        const char* path = rec.path.c_str();
        CTextureSurface* s;
        // A file that is flagged or found in the pack overrides the declared size, so the size is
        // read from the image header without decoding pixels. If the header cannot be read the
        // surface is still added, with size 0, which keeps surfaces[i] in step with the records.
        if ((rec.flags & CTextureSurface::kFlagFromFile) || pack.LocalizedFileExists(path)) {
            uint32_t w = 0, h = 0;
            uint8_t format = 1;
            if (pvrimagecontainer::IsContainerPath(path)) {
                if (!pvrimagecontainer::GetInfo(path, &w, &h, &format)) w = h = format = 0;
            } else {
                int32_t iw = 0, ih = 0;
                if (kw::misc::imagelib::ReadImageInfo(path, &iw, &ih)) {
                    w = uint32_t(iw);
                    h = uint32_t(ih);
                }
            }
            s = m_Surfaces.Add(uint16_t(w), uint16_t(h), flags);
            s->SetFormat(format);
            sizedFromFile[i] = 1;
        } else {
            s = m_Surfaces.Add(rec.width, rec.height, flags);
            s->SetFormat(uint8_t(rec.format));
        }
        s->SetDeclaration(&rec);
        surfaces[i] = s;
    }

    uint32_t count = decls.GetImageCount();
    m_Images.clear();
    // Sized once to match the image index, entry for entry. GetImage relies on equal positions and
    // hands out pointers into this vector, so it must not grow later; skipped declarations leave a
    // default image in their slot.
    m_Images.resize(count);
    const ImageIndexEntry* index = decls.GetImageIndex();
    for (uint32_t j = 0; j < count; ++j) {
        const ImageDeclaration* decl = decls.GetDeclaration(&index[j]);
        if (!decl) continue;
        const SurfaceRecord* rec = decls.GetSurfaceAt(decl->surfaceOffset);
        if (!rec) continue;
        uint32_t si = CTextureDeclarations::SurfaceIndex(decl->surfaceOffset);
        CTextureSurface* s = surfaces[si];
        CDrawableImage& image = m_Images[j];
        image.SetSurface(s);
        // The declared rectangles do not apply to a surface sized from its file, so the image gets
        // a new one-frame declaration covering the whole texture.
        if (sizedFromFile[si] || (s->GetFlags() & CTextureSurface::kFlagFromFile)) {
            ImageDeclaration* whole = AllocImageDeclaration(1);
            if (!whole) continue;
            whole->name.Copy(decl->name);
            whole->GetParts()[0] = UVRect{0, 0, 1, 1};
            whole->frameCount = 1;
            whole->delays[0] = 0;
            // A path containing "_2!" is drawn at half its pixel size: a 512x256 file gives a
            // 256x128 image, still using the full texture.
            bool half = rec->path.Find("_2!") >= 0;
            whole->width = half ? uint16_t(s->GetWidth() / 2) : s->GetWidth();
            whole->height = half ? uint16_t(s->GetHeight() / 2) : s->GetHeight();
            image.SetDeclaration(whole);
        } else {
            image.SetDeclaration(decl);
        }
    }
    kw::core::CLog::Instance().Print(kCategory, kw::core::kLogDetail, "Texture information created in %dms",
                                     int(kw::core::GetTickCountMs() - start));
}

CDrawableImage* CTextureManager::GetImage(const kw::core::CFixedString& name) {
    if (!m_InfoCreated || !m_Declarations || name.IsEmpty()) return nullptr;
    const ImageIndexEntry* entry = m_Declarations->FindImage(name);
    if (!entry) return nullptr;
    // The entry's distance from the start of the index is also the image's position in m_Images.
    size_t position = size_t(entry - m_Declarations->GetImageIndex());
    return position < m_Images.size() ? &m_Images[position] : nullptr;
}

// The length is checked before the fixed string is built; the longest accepted name has kCapacity
// - 1 characters.
CDrawableImage* CTextureManager::GetImage(const char* name) {
    size_t length = kw::core::CFixedString::TextLength(name);
    if (length == 0 || length >= kw::core::CFixedString::kCapacity) return nullptr;
    return GetImage(kw::core::CFixedString(name));
}

CTextureSurface* CTextureManager::CreateSurface(uint16_t width, uint16_t height) {
    CTextureSurface* s = m_Surfaces.Add(width, height, 0);
    if (!CSurfaceList::CreateD3DTexture(s)) return nullptr;
    return s;
}

CTextureSurface* CTextureManager::CreateRenderTarget(uint16_t width, uint16_t height) {
    CTextureSurface* s = m_Surfaces.Add(width, height, CTextureSurface::kFlagRenderTarget);
    if (!CSurfaceList::CreateD3DTexture(s)) return nullptr;
    return s;
}

CTextureSurface* CTextureManager::CloneSurface(CTextureSurface* surface) {
    if (!surface) return nullptr;
    CTextureSurface* s = m_Surfaces.Add(surface->GetWidth(), surface->GetHeight(), surface->GetFlags());
    if (!CSurfaceList::CopySurface(surface, s)) return nullptr;
    return s;
}

// The destination is changed only after the surface was cloned, so a failure leaves it as it was.
bool CTextureManager::CloneImage(const CDrawableImage* source, CDrawableImage* destination) {
    if (!source || !destination || !source->GetSurface()) return false;
    CTextureSurface* clone = CloneSurface(source->GetSurface());
    if (!clone) return false;
    *destination = *source;
    // Must follow the assignment, which would otherwise leave the destination on the source's
    // surface.
    destination->SetSurface(clone);
    return true;
}

// CreateTexture already uploads a held pixel copy, so such a surface needs no file. A surface with
// an empty path just keeps its created texture, and a failed load is logged and leaves the texture
// in place.
void CTextureManager::LoadSurface(CTextureSurface* surface) {
    if (!surface || !CSurfaceList::CreateTexture(surface)) return;
    if (surface->GetPixels()) return;
    const char* path = surface->GetPath().c_str();
    if (pvrimagecontainer::IsContainerPath(path)) {
        if (!pvrimagecontainer::Load(path, surface))
            kw::core::CLog::Instance().Print(kCategory, kw::core::kLogError, "Cannot load surface data with pvrimagecontainer: \"%s\"",
                                             path);
        return;
    }
    if (!*path) return;
    kw::misc::imagelib::DecodedImage image;
    if (!kw::misc::imagelib::DecodeImageFile(path, &image)) {
        kw::core::CLog::Instance().Print(kCategory, kw::core::kLogError, "Cannot load surface data with imagelib: \"%s\"", path);
        return;
    }
    // The texture was created with the surface's size, so pixels of any other size are refused
    // instead of uploaded.
    if (image.width != surface->GetWidth() || image.height != surface->GetHeight()) {
        kw::core::CLog::Instance().Print(kCategory, kw::core::kLogError, "Decoded size %dx%d differs from the surface's %dx%d: \"%s\"",
                                         image.width, image.height, surface->GetWidth(), surface->GetHeight(), path);
        return;
    }
    surface->Upload(image.pixels);
}

void CTextureManager::RemoveUnusedSurfaces() {
    // The same test as the list's: a surface without references is erased.
    std::vector<CTextureSurface*> kept;
    // Starts at m_PreloadNext, dropping entries already loaded. With five queued, two done and
    // entry 3 unreferenced, entries 2 and 4 remain and the position returns to 0.
    for (size_t i = m_PreloadNext; i < m_Preload.size(); ++i)
        if (m_Preload[i]->GetRefCount() != 0) kept.push_back(m_Preload[i]);
    m_Preload = std::move(kept);
    m_PreloadNext = 0;
    m_Surfaces.EraseUnused();
}

void CTextureManager::AddVideoMemory(uint32_t bytes) {
    m_VideoBytes += bytes;
    if (m_VideoBytes > m_HighMark) EnforceBudget();
}

// Walks from the least recently drawn surface to newer ones, passing over those not evictable, so
// it can end above the low mark. The gap between the marks avoids evicting on each new texture: by
// default crossing 128 MiB frees down to 96 MiB.
void CTextureManager::EnforceBudget() {
    CTextureSurface* s = CTextureSurface::LruOldest();
    while (s && m_VideoBytes > m_LowMark) {
        // Read before Unload, so the walk does not depend on the links of a surface that was just
        // unloaded.
        CTextureSurface* newer = s->LruNewer();
        if (s->GetFlags() & CTextureSurface::kFlagEvictable) s->Unload();
        s = newer;
    }
}

const char* CTextureManager::GetImageName(const CDrawableImage* image) const { return image ? image->GetName() : ""; }

const char* CTextureManager::GetSurfacePath(const CTextureSurface* surface) const {
    return surface ? surface->GetPath().c_str() : "";
}

// Replaces any earlier queue with the surfaces whose path equals a pack file name under the
// prefix; files without a surface are ignored, and a null prefix counts as empty.
void CTextureManager::BuildPreloadQueue(const char* prefix) {
    FreePreloadQueue();
    struct Ctx {
        CSurfaceList* list;
        std::vector<CTextureSurface*>* out;
    } ctx{&m_Surfaces, &m_Preload};
    kw::core::CGamePack::Instance().EnumerateFiles(prefix ? prefix : "", [](void* user, const char* name) {
        auto* c = static_cast<Ctx*>(user);
        if (CTextureSurface* s = c->list->FindByPath(name)) c->out->push_back(s);
    }, &ctx);
}

// The clock is checked between surfaces, so one slow load can overrun the 10 ms. At 4 ms each,
// three load per call, as the check after the third sees 12.
void CTextureManager::Update() {
    if (m_Preload.empty()) return;
    double start = kw::core::CTimeManager::Instance().GetClockMs();
    do {
        m_Preload[m_PreloadNext++]->GetTexture();
    } while (m_PreloadNext < m_Preload.size() &&
             kw::core::CTimeManager::Instance().GetClockMs() - start < 10.0);
    // Emptying a finished queue keeps m_PreloadNext below the size whenever the queue is not
    // empty, which the unchecked first access in the loop needs.
    if (m_PreloadNext >= m_Preload.size()) FreePreloadQueue();
}

}  // namespace kw::graphics
