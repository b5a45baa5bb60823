#pragma once
// Where the audio reads its files (sound files and the declarations): the
// game's file layer by default, or a set of files held in memory (tests,
// tools). Chosen before the audio starts; main thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kw::core {
class CGamePack;
}

namespace kw::sound {

class ISoundFileSource {
public:
    virtual ~ISoundFileSource() = default;
    virtual bool Exists(const char* path) = 0;
    // The whole file, owned by the source until handed back with Free;
    // null when the file is unknown.
    virtual const uint8_t* Load(const char* path, uint32_t& size) = 0;
    virtual void Free(const uint8_t* data) = 0;
};

// The source in use; the game's file layer unless one was set.
ISoundFileSource& SoundFiles();
// Replaces the source (null restores the file layer). The source must
// outlive every file it handed out.
void SetSoundFileSource(ISoundFileSource* source);

// The files of a file layer (the default source uses the process-wide one).
class CPackSoundFiles : public ISoundFileSource {
public:
    explicit CPackSoundFiles(core::CGamePack* pack = nullptr) : m_Pack(pack) {}
    bool Exists(const char* path) override;
    const uint8_t* Load(const char* path, uint32_t& size) override;
    void Free(const uint8_t* data) override;

private:
    core::CGamePack& Pack();
    core::CGamePack* m_Pack;
};

// Files by path in memory; loads hand out copies.
class CMemorySoundFiles : public ISoundFileSource {
public:
    void Add(const std::string& path, std::vector<uint8_t> bytes) { m_Files[path] = std::move(bytes); }
    void Remove(const std::string& path) { m_Files.erase(path); }
    bool Exists(const char* path) override;
    const uint8_t* Load(const char* path, uint32_t& size) override;
    void Free(const uint8_t* data) override;

private:
    std::map<std::string, std::vector<uint8_t>> m_Files;
};

}  // namespace kw::sound
