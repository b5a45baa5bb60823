#include "sound/SoundFiles.h"

#include <cstdlib>
#include <cstring>

#include "core/GamePack.h"

namespace kw::sound {
namespace {

class CPackSoundFiles : public ISoundFileSource {
public:
    bool Exists(const char* path) override { return path && core::CGamePack::Instance().FileExists(path); }
    const uint8_t* Load(const char* path, uint32_t& size) override {
        size = 0;
        return path ? core::CGamePack::Instance().LoadFile(path, &size) : nullptr;
    }
    void Free(const uint8_t* data) override {
        if (data) core::CGamePack::Instance().FreeFile(data);
    }
};

ISoundFileSource* g_Source = nullptr;

}  // namespace

ISoundFileSource& SoundFiles() {
    static CPackSoundFiles files;
    return g_Source ? *g_Source : files;
}

void SetSoundFileSource(ISoundFileSource* source) { g_Source = source; }

bool CMemorySoundFiles::Exists(const char* path) { return path && m_Files.count(path) != 0; }

const uint8_t* CMemorySoundFiles::Load(const char* path, uint32_t& size) {
    size = 0;
    auto it = path ? m_Files.find(path) : m_Files.end();
    if (it == m_Files.end()) return nullptr;
    auto* data = static_cast<uint8_t*>(std::malloc(it->second.size() ? it->second.size() : 1));
    if (!data) return nullptr;
    if (!it->second.empty()) std::memcpy(data, it->second.data(), it->second.size());
    size = static_cast<uint32_t>(it->second.size());
    return data;
}

void CMemorySoundFiles::Free(const uint8_t* data) { std::free(const_cast<uint8_t*>(data)); }

}  // namespace kw::sound
