#pragma once
// The audio manager's calls that the cut-scene player and the background
// sounds make, behind one interface so that tests can record them.

namespace game {

class CSoundCalls {
public:
    virtual ~CSoundCalls() = default;
    // -2 keeps the declared value; 0 when nothing started.
    virtual int Play(const char* id, float balance, float volume, int priority, int repeat, float speed) = 0;
    virtual void Stop(int handle, int fadeMs) = 0;
    virtual bool IsPlaying(int handle) const = 0;
    virtual void SetVolume(int handle, float volume) = 0;
    virtual void SetGroupVolume(const char* group, float volume) = 0;
};

// CSoundCalls over the process's audio manager.
class CAudioManagerCalls : public CSoundCalls {
public:
    static CAudioManagerCalls& Instance();
    int Play(const char* id, float balance, float volume, int priority, int repeat, float speed) override;
    void Stop(int handle, int fadeMs) override;
    bool IsPlaying(int handle) const override;
    void SetVolume(int handle, float volume) override;
    void SetGroupVolume(const char* group, float volume) override;
};

}  // namespace game
