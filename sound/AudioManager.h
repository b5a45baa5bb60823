#pragma once
// The one entry point of the program's sound: declared sound types played
// by name, each playing instance controlled through a handle (a positive
// number never given out twice; 0 means nothing was started), volume groups
// ("sound", "music" and those the declarations name), priorities with
// ducking, the master volume and the "AudioManager" time group on which all
// fades and delays run. Main thread; created by the first Instance call,
// which also opens OpenAL, the voice pool and the device watch.

#include <cstdint>
#include <map>

#include "core/FixedString.h"
#include "sound/Sound.h"

namespace kw::core {
class CTimeGroup;
}

namespace kw::sound {

class CSoundDeclarations;

class CAudioManager : public ISoundMixer {
public:
    static CAudioManager& Instance();

    void SetAllOnDemand(bool onDemand) { m_AllOnDemand = onDemand; }
    bool GetAllOnDemand() const { return m_AllOnDemand; }
    // Makes every declared sound whose file exists playable by its id.
    void RegisterDeclarations(const CSoundDeclarations& declarations);

    // -2 in an optional argument keeps the declared value. 0 when the name
    // is not declared, the type may not start now, or no voice is free.
    int Play(const char* name, float balance = -2.0f, float volume = -2.0f, int priority = -2, int repeat = -2,
             float speed = -2.0f);
    int Play(const core::CFixedStringBase<char>& name, float balance = -2.0f, float volume = -2.0f, int priority = -2,
             int repeat = -2, float speed = -2.0f) {
        return Play(name.c_str(), balance, volume, priority, repeat, speed);
    }
    // As Play, counted in the named volume group instead of the declared one.
    int PlayInGroup(const char* name, const char* group, float balance = -2.0f, float volume = -2.0f,
                    int priority = -2, int repeat = -2, float speed = -2.0f);
    int PlayInGroup(const core::CFixedStringBase<char>& name, const core::CFixedStringBase<char>& group,
                    float balance = -2.0f, float volume = -2.0f, int priority = -2, int repeat = -2,
                    float speed = -2.0f) {
        return PlayInGroup(name.c_str(), group.c_str(), balance, volume, priority, repeat, speed);
    }

    // True until the update after the sound stopped.
    bool IsPlaying(int handle) const;
    // One level of the nested pause (true) or resume (false).
    bool Pause(int handle, bool pause);
    void PauseAll(bool pause);
    // Fades out over fadeMs and stops (0: at once).
    bool Stop(int handle, int fadeMs = 0);
    void StopAll(int fadeMs = 0);
    bool SetVolume(int handle, float volume, int fadeMs = 0, int delayMs = 0);
    float GetVolume(int handle) const;
    float GetDeclaredVolume(int handle) const;
    // Clamped to 0..100; creates an unknown group. Applies to every playing sound.
    void SetGroupVolume(const char* group, float volume);
    float GetGroupVolume(const core::CFixedStringBase<char>& group) const override;
    float GetGroupVolume(const char* group) const;
    int GetSoundRepeat(const char* name) const;
    // Milliseconds; -1 until a voice opened the file once, 0 for an unknown name.
    double GetSoundLength(const char* name) const;
    double GetLength(int handle) const;
    bool Seek(int handle, float seconds);
    // Once per frame: removes stopped sounds, updates the others.
    bool Update();

    bool IsOpenALOk() const { return m_OpenALOk; }
    int GetPlayingCount() const { return static_cast<int>(m_Sounds.size()); }
    void SetMasterVolume(float volume);
    float GetMasterVolume() const override { return m_MasterVolume; }
    bool HasSound(const char* name) const;
    bool PauseGroup(const char* group, bool pause);
    bool StopByName(const char* name, int fadeMs = 0);
    void StopGroup(const char* group, int fadeMs = 0);
    bool ChangeTypeVolume(const char* name, float delta, int fadeMs = 0, int delayMs = 0);
    bool ChangeVolume(int handle, float delta, int fadeMs = 0, int delayMs = 0);
    bool SetTypeVolume(const char* name, float volume, int fadeMs = 0, int delayMs = 0);
    float GetTypeVolume(const char* name) const;
    bool SetTypePriority(const char* name, int priority);
    bool SetPriority(int handle, int priority);
    int GetTypePriority(const char* name) const;
    int GetPriority(int handle) const;
    bool SetTypeRepeat(const char* name, int repeat);
    bool SetRepeat(int handle, int repeat);
    int GetRepeat(int handle) const;
    bool SetTypeBalance(const char* name, float balance, int fadeMs = 0, int delayMs = 0);
    bool SetBalance(int handle, float balance, int fadeMs = 0, int delayMs = 0);
    float GetTypeBalance(const char* name) const;
    float GetBalance(int handle) const;
    bool SetTypeSpeed(const char* name, float speed);
    bool SetSpeed(int handle, float speed);
    float GetTypeSpeed(const char* name) const { return 1.0f; }
    float GetSpeed(int handle) const { return 1.0f; }
    // A negative duck lowers every sound of lower priority by that share
    // of its own volume while a sound of this priority has played.
    void SetDuck(int priority, float duck);
    float GetDuck(int priority) const override;
    bool SetDelay(const char* name, float ms);
    double GetPosition(int handle) const;
    core::CTimeGroup* GetTimeGroup() const override { return m_TimeGroup; }
    const char* GetTypeName(const CSoundType* type) const;
    // Plays left in the priority table for a priority (diagnostics, tests).
    int GetPriorityCount(int priority) const;
    // Null for a name that is unknown or longer than an id can hold.
    const CSoundType* FindType(const char* name) const;
    // Visits every sound type's hook; changes nothing.
    void TouchTypes();

    // Sound statistics files "sound_stat_<letter>" every 5 s from debug level 3.
    void SetDebugLevel(int level) {
        m_DebugLevel = level;
        if (level < 3) m_StatisticsStarted = false;  // the next first write waits 5 s again
    }

private:
    CAudioManager();
    ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    struct PriorityEntry {
        int count = 0;
        float duck = 0.0f;
    };

    CSoundType* FindTypeMutable(const char* name);
    CSound* FindSound(int handle);
    const CSound* FindSound(int handle) const;
    int StartSound(const char* name, const char* group, float balance, float volume, int priority, int repeat,
                   float speed);
    void RegisterPriority(int priority);
    void UnregisterPriority(int priority);
    void RefreshBelow(int priority);
    void RefreshAll();
    void WriteStatistics();
    uint32_t Ticks() const;

    bool m_OpenALOk = false;
    float m_MasterVolume = 100.0f;
    core::CTimeGroup* m_TimeGroup = nullptr;
    std::map<int, CSound> m_Sounds;
    std::map<int, PriorityEntry> m_Priorities;
    std::map<core::CFixedString, float> m_GroupVolumes;
    std::map<core::CFixedString, CSoundType> m_Types;
    int m_HandleCounter = 0;
    bool m_AllOnDemand = true;

    int m_DebugLevel = 0;
    bool m_StatisticsStarted = false;
    uint32_t m_LastStatistics = 0;
    uint8_t m_StatisticsLetter = 'A';
};

}  // namespace kw::sound
