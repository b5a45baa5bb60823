/*
 * Fills fonts from their declarations and keeps the data blocks behind them. LoadResource gives
 * the font its own name, colour and texture, then looks for the block in m_Cache by properties
 * path, next in the ".bindump" twin and last in the properties text, which it parses and builds
 * into a block. Fonts receive pointers into the cache, so entries stay until the manager goes.
 * SaveBindump writes the built blocks out as twins that a later run can load instead.
 */
#include "graphics/FontManager.h"

#include "core/FileHelpers.h"
#include "core/GamePack.h"
#include "core/Log.h"
#include "graphics/TextureManager.h"

#include <cstdio>

namespace kw::core {

using kw::graphics::CFont;
using kw::graphics::FontData;
using kw::graphics::FontDescription;

CFontManager& CFontManager::Instance() {
    static CFontManager* instance = new CFontManager(CGamePack::Instance());
    return *instance;
}

CFontManager::CFontManager(CGamePack& files) : m_Files(files) {}

CFontManager::~CFontManager() {
    // Entries built from XML have a null fileBuffer, and their vector frees itself; only buffers
    // from the file layer go back to it.
    for (auto& [path, entry] : m_Cache)
        if (entry->fileBuffer) m_Files.FreeFile(entry->fileBuffer);
}

bool CFontManager::LoadResource(const FontDeclaration& decl, CFont& font) {
    font.SetName(decl.m_Id.View());
    font.SetColor(decl.m_Color);
    font.SetTexture(kw::graphics::CTextureManager::Instance().GetImage(decl.m_Image.c_str()));
    if (!font.GetTexture()) {
        CLog::Instance().Print("font", kLogError, "Cannot find '%s' font's texture '%s'", decl.m_Id.c_str(),
                               decl.m_Image.c_str());
        return false;
    }

    // A reload ends here too when the path is cached: it changes name, colour and texture, and
    // does not read the files again.
    auto cached = m_Cache.find(decl.m_File);
    if (cached != m_Cache.end()) {
        font.SetData(&cached->second->data);
        return true;
    }

    const std::string bindumpPath = decl.m_File + ".bindump";
    // A localized properties file wins over the twin, which is then not even opened.
    if (m_Files.FileExists(bindumpPath.c_str()) && !m_Files.LocalizedFileExists(decl.m_File.c_str())) {
        uint32_t size = 0;
        const uint8_t* buffer = m_Files.LoadFile(bindumpPath.c_str(), &size);
        auto entry = std::make_unique<CacheEntry>();
        if (buffer && entry->data.Load(buffer, size)) {
            entry->fileBuffer = buffer;
            m_Cache.emplace(decl.m_File, std::move(entry));
            // The second call ends at the cache lookup, since the entry has just been stored.
            return LoadResource(decl, font);
        }
        // A bad twin is not final: after the message the properties text is tried.
        ShowMessageBoxF("Error", "'%s' has wrong format version or is corrupted.", bindumpPath.c_str());
        if (buffer) m_Files.FreeFile(buffer);
    }

    uint32_t size = 0;
    const uint8_t* text = m_Files.LoadFile(decl.m_File.c_str(), &size);
    if (!text) {
        CLog::Instance().Print("font", kLogError, "Cannot find '%s' font's properties file '%s'", decl.m_Id.c_str(),
                               decl.m_File.c_str());
        return false;
    }
    FontDescription desc;
    desc.Name = font.GetName();
    desc.Color = font.GetColor();
    desc.Texture = font.GetTexture();
    bool parsed = desc.Parse(reinterpret_cast<const char*>(text), size);
    uint32_t pairs = desc.ApplyKerning();
    m_Files.FreeFile(text);
    if (!parsed)
        CLog::Instance().Print("font", kLogWarning, "Font properties file '%s' is malformed; read up to the error",
                               decl.m_File.c_str());
    if (desc.TextureHasParts) {
        CLog::Instance().Print("font", kLogError, "Font '%s': texture '%s' has more than one part", decl.m_Id.c_str(),
                               decl.m_Image.c_str());
        return false;
    }
    if (!desc.Finish()) return false;

    auto entry = std::make_unique<CacheEntry>();
    entry->fromXml = true;
    entry->built = desc.BuildBlock(pairs);
    if (!entry->data.Load(entry->built.data(), entry->built.size())) {
        CLog::Instance().Print("font", kLogError, "Font '%s': built data block is invalid", decl.m_Id.c_str());
        return false;
    }
    // Moving the unique_ptr leaves the CacheEntry where it is, so this pointer stays valid after
    // the emplace below.
    font.SetData(&entry->data);
    m_Cache.emplace(decl.m_File, std::move(entry));
    return true;
}

bool CFontManager::ReloadResource(const FontDeclaration& decl, CFont& font, bool) {
    // The result is dropped, so a failed load still returns true, with the name and colour already
    // changed.
    LoadResource(decl, font);
    return true;
}

CFont* CFontManager::FindFont(const char* name) {
    if (!name) return nullptr;
    size_t length = CFixedString::TextLength(name);
    // Tested before the name is interned, because a name of kCapacity or more does not fit a
    // record with its terminator.
    if (length >= CFixedString::kCapacity) return nullptr;
    auto it = m_Resources.find(InternedName(std::string_view(name, length)));
    return it == m_Resources.end() ? nullptr : &it->second;
}

int CFontManager::SaveBindump() {
    int written = 0;
    for (const auto& [path, entry] : m_Cache) {
        if (!entry->fromXml) continue;
        const std::string target = path + ".bindump";
        const std::string_view bytes(reinterpret_cast<const char*>(entry->built.data()), entry->data.GetSize());
        if (WriteFileAtomic(target.c_str(), bytes)) ++written;
    }
    return written;
}

const FontData* CFontManager::GetCachedData(const std::string& path) const {
    auto it = m_Cache.find(path);
    return it == m_Cache.end() ? nullptr : &it->second->data;
}

bool CFontManager::IsCachedFromXml(const std::string& path) const {
    auto it = m_Cache.find(path);
    return it != m_Cache.end() && it->second->fromXml;
}

}  // namespace kw::core
