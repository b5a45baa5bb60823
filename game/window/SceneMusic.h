#pragma once
// The game screen's screen-mode stack, and the music and ambience it plays
// when the top scene changes.

#include <array>
#include <cstdint>
#include <string>

namespace game {

// Screen modes: 1 scene, 2 scene without tooltip, 3 hidden-object scene,
// 4 journal, 5 map, 6 end credits. Five entries; entry 0 is mode 1.
class CModeStack {
public:
    static constexpr int kCapacity = 5;
    // Nothing when the mode is on top already; false, with a log line, when
    // the stack is full.
    bool PushMode(int32_t mode);
    // False, with a log line, for the last entry.
    bool PopMode();
    int32_t GetMode() const { return m_Modes[size_t(m_Top)]; }
    int GetDepth() const { return m_Top + 1; }

private:
    std::array<int32_t, kCapacity> m_Modes{1, 0, 0, 0, 0};
    int m_Top = 0;
};

// The sound calls the music needs (the audio manager in the game).
class CGameAudio {
public:
    virtual ~CGameAudio() = default;
    virtual int PlayInGroup(const char* name, const char* group) = 0;
    virtual void Stop(int handle, int fadeMs) = 0;
    virtual bool IsPlaying(int handle) const = 0;
};

// CGameAudio over the process's audio manager.
class CAudioManagerSounds : public CGameAudio {
public:
    int PlayInGroup(const char* name, const char* group) override;
    void Stop(int handle, int fadeMs) override;
    bool IsPlaying(int handle) const override;
};

class CSceneMusic {
public:
    static constexpr int kAmbienceCount = 15;

    explicit CSceneMusic(CGameAudio& audio) : m_Audio(audio) {}
    // "steps", then the music and ambience of the scene's row; a scene in no
    // row changes neither.
    void OnSceneChanged(const char* sceneName);
    // A running music of the same id goes on; else the old one fades out
    // over 500 ms and the new one starts.
    void PlayMusic(const char* id);
    void PlayAmbience(const char* sceneName);

    const std::string& GetMusicId() const { return m_MusicId; }
    const std::string& GetAmbienceScene() const { return m_AmbienceScene; }

private:
    CGameAudio& m_Audio;
    std::array<int, kAmbienceCount> m_Ambience{};
    int m_AmbienceCount = 0;
    std::string m_AmbienceScene;
    std::string m_MusicId;
    int m_MusicHandle = 0;
};

// The music id of a scene, null for a scene in no row.
const char* FindSceneMusic(const char* sceneName);

}  // namespace game
