#pragma once
// The font manager: loads every declared font at start-up (after the texture
// information and the font declarations), keeps the fonts by id for the whole
// run and hands them out by name. Fonts that share a properties file share
// one data block, read from its ".bindump" twin or built from the XML.
// Log category "font". Main thread only, no locks.

#include "core/InternedName.h"
#include "graphics/Font.h"
#include "graphics/FontDeclarations.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kw::core {

class CGamePack;

// Resources of one kind by declaration id, held by value in stable nodes.
template <class Resource, class Decl>
class CResourceManager {
public:
    virtual ~CResourceManager() = default;

    // Child groups first (recursively, in order), then the group's own
    // declarations; a later declaration with the same id replaces the
    // stored resource. counter, when given, counts every declaration.
    virtual void LoadAll(const DeclarationGroup& group, int* counter) {
        for (const DeclarationGroup& child : group.m_Children) LoadAll(child, counter);
        for (const Decl& decl : group.m_Declarations) {
            Resource resource;
            if (LoadResource(decl, resource)) m_Resources[decl.m_Id] = resource;
            if (counter) ++*counter;
        }
    }
    // The same walk; a resource already stored is filled again in place.
    virtual void ReloadAll(const DeclarationGroup& group, bool flag, int* counter) {
        for (const DeclarationGroup& child : group.m_Children) ReloadAll(child, flag, counter);
        for (const Decl& decl : group.m_Declarations) {
            auto it = m_Resources.find(decl.m_Id);
            if (it != m_Resources.end()) {
                ReloadResource(decl, it->second, flag);
            } else {
                Resource resource;
                if (LoadResource(decl, resource)) m_Resources[decl.m_Id] = resource;
            }
            if (counter) ++*counter;
        }
    }
    virtual bool LoadResource(const Decl& decl, Resource& resource) = 0;
    virtual bool ReloadResource(const Decl& decl, Resource& resource, bool flag) = 0;

    size_t GetCount() const { return m_Resources.size(); }

protected:
    std::map<InternedName, Resource> m_Resources;
};

class CFontManager : public CResourceManager<kw::graphics::CFont, FontDeclaration> {
public:
    // Created on first use over the process's file layer; never destroyed.
    static CFontManager& Instance();

    // A manager of its own over a file layer (tests and tools).
    explicit CFontManager(CGamePack& files);
    ~CFontManager() override;
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    bool LoadResource(const FontDeclaration& decl, kw::graphics::CFont& font) override;
    bool ReloadResource(const FontDeclaration& decl, kw::graphics::CFont& font, bool flag) override;

    // The stored font, valid for the whole run; null for an unknown name or
    // one longer than a name record holds.
    kw::graphics::CFont* FindFont(const char* name);

    // Writes every block built from XML to its properties path + ".bindump"
    // on disk; blocks read from a ".bindump" are skipped. Returns how many
    // files were written.
    int SaveBindump();

    // The cached block of a properties path, or null.
    const kw::graphics::FontData* GetCachedData(const std::string& path) const;
    bool IsCachedFromXml(const std::string& path) const;

private:
    struct CacheEntry {
        bool fromXml = false;
        const uint8_t* fileBuffer = nullptr;  // the file layer's, for a ".bindump"
        std::vector<uint8_t> built;           // the block built from the XML
        kw::graphics::FontData data;
    };

    CGamePack& m_Files;
    std::map<std::string, std::unique_ptr<CacheEntry>> m_Cache;
};

}  // namespace kw::core
