#pragma once
// What a declared sound and a playing sound share (volume, balance,
// priority, repeat, volume group, timed fades), the declared sound type with
// its file and limits, and one playing instance bound to a pool voice.
// Owned and used by the audio manager; main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "core/FixedString.h"
#include "core/TimeManager.h"

namespace kw::sound {

class COpenALVoice;

// What a sound asks of the audio manager: the time group its fades run on
// and the volumes it is mixed with.
class ISoundMixer {
public:
    virtual core::CTimeGroup* GetTimeGroup() const = 0;
    virtual float GetMasterVolume() const = 0;
    virtual float GetGroupVolume(const core::CFixedStringBase<char>& group) const = 0;
    virtual float GetDuck(int priority) const = 0;

protected:
    ~ISoundMixer() = default;
};

// The audio manager (made on first use).
ISoundMixer& SoundMixer();

// One timed change of a value: total spread linearly over [start, end] on a
// timer of the audio time group.
class SoundFade {
public:
    // The idle fade: no timer, never due.
    SoundFade() = default;
    SoundFade(float total, float durationMs, float delayMs);
    SoundFade(const SoundFade& other) = default;  // the holder clones the timer
    SoundFade& operator=(const SoundFade& other) = default;

    // The part of the total due since the previous step. A fade without
    // duration gives its whole total once its delay has passed.
    float Step();
    void SetPaused(bool paused);
    bool IsFinished() const { return m_Finished; }
    bool IsIdle() const { return m_Idle; }

private:
    float Now() const;

    core::TimerHolder m_Timer;
    float m_Start = -1000.0f;
    float m_End = -1000.0f;
    float m_Last = -1000.0f;
    float m_Total = 0.0f;
    bool m_Idle = true;
    bool m_Finished = true;
};

class CBaseSound {
public:
    CBaseSound() = default;
    CBaseSound(const CBaseSound&) = default;
    CBaseSound& operator=(const CBaseSound&) = default;
    virtual ~CBaseSound() = default;

    // Both times 0: at once (clamped to 0..100); else a fade after delayMs.
    virtual void ChangeVolume(float delta, float fadeMs, float delayMs);
    // Drops the running volume fades, then changes towards volume.
    virtual void SetVolume(float volume, float fadeMs, float delayMs);
    // -2 keeps; negative gives 0.
    virtual void SetPriority(int priority);
    // -2 keeps; negative gives -1 (endless).
    virtual void SetRepeat(int repeat);
    // -2 keeps; clamped to -1..1.
    virtual void SetBalance(float balance, float fadeMs, float delayMs);
    // Sounds always play at speed 1.
    virtual void SetSpeed(float speed);

    float GetVolume() const { return m_Volume; }
    int GetPriority() const { return m_Priority; }
    int GetRepeat() const { return m_Repeat; }
    float GetBalance() const { return m_Balance; }
    float GetSpeed() const { return 1.0f; }
    bool IsStopped() const { return m_Stopped; }
    const core::CFixedString& GetGroup() const { return m_Group; }
    void SetGroup(const core::CFixedString& group) { m_Group = group; }
    void ClearVolumeFades() { m_VolumeFades.clear(); }
    size_t GetVolumeFadeCount() const { return m_VolumeFades.size(); }

protected:
    bool m_Stopped = false;
    int m_Priority = 0;
    int m_Repeat = 1;
    float m_Volume = 100.0f;
    float m_Balance = 0.0f;
    std::vector<SoundFade> m_VolumeFades;
    SoundFade m_BalanceFade;
    SoundFade m_StopFade;
    core::CFixedString m_Group;
};

class CSoundType : public CBaseSound {
public:
    CSoundType();
    CSoundType(const CSoundType&) = default;
    CSoundType& operator=(const CSoundType&) = default;

    // Stores the limit; stores the path and returns true only when the
    // sound file source knows it.
    bool SetFile(const char* path, int maxConcurrent, bool onDemand);
    const std::string& GetFile() const { return m_File; }
    // A pool voice with the file open, or null. The first voice tells the length.
    COpenALVoice* AcquireVoice();

    // Below the concurrency limit and past the delay since the last start.
    bool CanPlay() const;
    void OnStarted();
    void OnStopped();
    int GetPlayingCount() const { return m_PlayingCount; }

    // Milliseconds; -1 until a voice has opened the file.
    double GetLength() const { return m_Length; }
    void SetDelay(float ms) { m_Delay = ms; }
    float GetDelay() const { return m_Delay; }
    int GetMaxConcurrent() const { return m_MaxConcurrent; }
    // A hook the manager visits every type with; does nothing.
    void Touch() {}

private:
    float Now() const;

    std::string m_File;
    double m_Length = -1.0;
    int m_PlayingCount = 0;
    int m_MaxConcurrent = -1;
    float m_LastStart = 0.0f;
    bool m_EverStarted = false;
    float m_Delay = -1.0f;
    core::TimerHolder m_Timer;
};

class CSound : public CBaseSound {
public:
    explicit CSound(CSoundType* type);
    ~CSound() override;
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    void ChangeVolume(float delta, float fadeMs, float delayMs) override;
    void SetPriority(int priority) override;
    void SetBalance(float balance, float fadeMs, float delayMs) override;
    void SetSpeed(float speed) override;

    // Binds a free voice and starts it; -2 in an argument keeps the value.
    // False without a voice.
    bool Start(float balance, float volume, int priority, int repeat, float speed);
    // One level of the nested pause.
    void Pause();
    void Resume();
    // 0: stops now (removed at the next manager update); else when a fade
    // of that length has run.
    void Stop(float fadeMs);
    // Once per frame: end of play, repeats, fades.
    void Update();
    // The voice's gain from the effective volume, then the end check.
    void Refresh();
    // master x group x (own + duck share), 0..100, truncated.
    int GetEffectiveVolume() const;

    // Milliseconds within the current loop.
    double GetPosition() const;
    void Seek(double seconds);
    double GetLength() const { return m_Type->GetLength(); }
    bool IsPaused() const { return m_PauseCount > 0; }
    int GetPauseCount() const { return m_PauseCount; }
    CSoundType* GetType() const { return m_Type; }
    COpenALVoice* GetVoice() const { return m_Voice; }

private:
    void ReleaseVoice();
    void CheckEnd();
    void OnEnd();
    // The type's playing count, taken and given back at most once each.
    void CountStarted();
    void CountStopped();

    CSoundType* m_Type;
    COpenALVoice* m_Voice = nullptr;
    int m_PauseCount = 0;
    bool m_Counted = false;
};

}  // namespace kw::sound
