/*
 * Gives the audio code one way to read whole files, whichever source stands behind it. SoundFiles
 * picks the source at each call, so a buffer must be freed through the source that loaded it, not
 * through a fresh lookup.
 */
#include "sound/SoundFiles.h"

#include <cstdlib>
#include <cstring>

#include "core/GamePack.h"

namespace kw::sound {
namespace {

ISoundFileSource* g_Source = nullptr;

}  // namespace

core::CGamePack& CPackSoundFiles::Pack() { return m_Pack ? *m_Pack : core::CGamePack::Instance(); }

bool CPackSoundFiles::Exists(const char* path) { return path && Pack().FileExists(path); }

const uint8_t* CPackSoundFiles::Load(const char* path, uint32_t& size) {
    size = 0;
    return path ? Pack().LoadFile(path, &size) : nullptr;
}

void CPackSoundFiles::Free(const uint8_t* data) {
    if (data) Pack().FreeFile(data);
}

ISoundFileSource& SoundFiles() {
    // Created on first use and kept, so clearing the override falls back to the same object.
    static CPackSoundFiles files;
    return g_Source ? *g_Source : files;
}

void SetSoundFileSource(ISoundFileSource* source) { g_Source = source; }

bool CMemorySoundFiles::Exists(const char* path) { return path && m_Files.count(path) != 0; }

const uint8_t* CMemorySoundFiles::Load(const char* path, uint32_t& size) {
    size = 0;
    auto it = path ? m_Files.find(path) : m_Files.end();
    if (it == m_Files.end()) return nullptr;
    // An empty file still gets one byte, so null keeps meaning failure and not "empty".
    auto* data = static_cast<uint8_t*>(std::malloc(it->second.size() ? it->second.size() : 1));
    if (!data) return nullptr;
    if (!it->second.empty()) std::memcpy(data, it->second.data(), it->second.size());
    size = static_cast<uint32_t>(it->second.size());
    return data;
}

void CMemorySoundFiles::Free(const uint8_t* data) { std::free(const_cast<uint8_t*>(data)); }

}  // namespace kw::sound
