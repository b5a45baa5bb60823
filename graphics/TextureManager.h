#pragma once
// The texture manager: owns every texture surface, turns the texture
// declarations into surfaces and one drawable image per declared name, and
// keeps the created textures under a budget (above the high mark the least
// recently drawn evictable textures go until the low mark). Log category
// "texman". Main thread only, no locks.

#include "core/ApplicationInterfaces.h"
#include "core/FixedString.h"
#include "graphics/DrawableImage.h"
#include "graphics/TextureSurface.h"

#include <cstdint>
#include <list>
#include <vector>

namespace kw::graphics {

class CTextureDeclarations;

// Surfaces live in the list and never move until erased.
class CSurfaceList {
public:
    CTextureSurface* Add(uint16_t width, uint16_t height, uint8_t flags);
    void ReleaseAll();
    void ReleaseRenderTargets();
    void UnloadEvictable();
    void CreateAll();
    void EraseUnused();
    void Clear() { m_Surfaces.clear(); }
    CTextureSurface* FindByTexture(const kw::platform::IDeviceTexture* texture);
    CTextureSurface* FindByPath(const char* path);
    // Creates the device texture when missing and uploads a held pixel copy.
    static bool CreateTexture(CTextureSurface* surface);
    static bool CreateD3DTexture(CTextureSurface* surface);
    static bool CopySurface(CTextureSurface* source, CTextureSurface* destination);
    static bool CopyScaled(CTextureSurface* source, CTextureSurface* destination, uint16_t width, uint16_t height);
    size_t Count() const { return m_Surfaces.size(); }
    std::list<CTextureSurface>& Items() { return m_Surfaces; }

private:
    std::list<CTextureSurface> m_Surfaces;
};

class CTextureManager : public ITextureSurfaceHost {
public:
    static constexpr uint32_t kDefaultHighMark = 128u << 20;
    static constexpr uint32_t kDefaultLowMark = 96u << 20;

    // Created on first use, never destroyed.
    static CTextureManager& Instance();

    void SetAllOnDemand(bool onDemand) { m_AllOnDemand = onDemand; }
    // Builds the surfaces and the image table once; no texture is created.
    void CreateTextureInfo(const CTextureDeclarations& declarations);
    bool IsInfoCreated() const { return m_InfoCreated; }
    // Drops all images and surfaces and forgets the information (tests, tools).
    void Clear();

    // The declared image; null for null, empty, over-long or unknown names
    // and before the information exists. Valid for the whole run.
    CDrawableImage* GetImage(const char* name);
    CDrawableImage* GetImage(const kw::core::CFixedString& name);
    const CDrawableImage* GetImageConst(const char* name) { return GetImage(name); }
    int GetImageCount() const { return int(m_Images.size()); }
    CDrawableImage* GetImageAt(int index) { return index >= 0 && index < GetImageCount() ? &m_Images[size_t(index)] : nullptr; }

    // A surface with a created A8R8G8B8 texture; null when it cannot be made
    // (the record stays until RemoveUnusedSurfaces).
    CTextureSurface* CreateSurface(uint16_t width, uint16_t height);
    CTextureSurface* CreateRenderTarget(uint16_t width, uint16_t height);
    CTextureSurface* CloneSurface(CTextureSurface* surface);
    bool CloneImage(const CDrawableImage* source, CDrawableImage* destination);

    void ReleaseAllTextures() { m_Surfaces.ReleaseAll(); }
    void ReleaseRenderTargets() { m_Surfaces.ReleaseRenderTargets(); }
    void UnloadEvictable() { m_Surfaces.UnloadEvictable(); }
    void RecreateTextures() { m_Surfaces.CreateAll(); }
    // Destroys the surfaces nothing references; queued ones leave the
    // preload queue first.
    void RemoveUnusedSurfaces();
    void LoadSurface(CTextureSurface* surface) override;

    void AddVideoMemory(uint32_t bytes) override;
    void SubVideoMemory(uint32_t bytes) override { m_VideoBytes -= bytes; }
    void EnforceBudget();
    void SetHighMark(uint32_t bytes) { m_HighMark = bytes; }
    void SetLowMark(uint32_t bytes) { m_LowMark = bytes; }
    uint32_t GetVideoMemory() const { return m_VideoBytes; }

    CTextureSurface* FindSurfaceByTexture(const kw::platform::IDeviceTexture* texture) {
        return m_Surfaces.FindByTexture(texture);
    }
    int GetSurfaceCount() const { return int(m_Surfaces.Count()); }
    const char* GetImageName(const CDrawableImage* image) const;
    const char* GetSurfacePath(const CTextureSurface* surface) const;

    void BuildPreloadQueue(const char* prefix);
    void FreePreloadQueue() { m_Preload.clear(), m_PreloadNext = 0; }
    // Loads queued surfaces for up to 10 ms (at least one per call).
    void Update();
    size_t GetPreloadRemaining() const { return m_Preload.size() - m_PreloadNext; }

private:
    CTextureManager() = default;

    CSurfaceList m_Surfaces;
    bool m_AllOnDemand = true;
    bool m_InfoCreated = false;
    const CTextureDeclarations* m_Declarations = nullptr;
    std::vector<CDrawableImage> m_Images;
    std::vector<CTextureSurface*> m_Preload;
    size_t m_PreloadNext = 0;
    uint32_t m_VideoBytes = 0;
    uint32_t m_HighMark = kDefaultHighMark;
    uint32_t m_LowMark = kDefaultLowMark;
};

// The texture manager in the application's frame loop ("all_on_demand" at
// start-up, the queued loading once per frame); register it with
// CApplication::AddFrameService.
class CTextureFrameService : public kw::core::IFrameService {
public:
    void SetAllOnDemand(bool onDemand) override { CTextureManager::Instance().SetAllOnDemand(onDemand); }
    void Update() override { CTextureManager::Instance().Update(); }
};

}  // namespace kw::graphics
