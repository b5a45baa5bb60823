#pragma once
// The puzzles' sounds: played by declared name through the audio manager,
// or through a stand-in (tests) that records them.

namespace game {

class CMinigameAudio {
public:
    virtual ~CMinigameAudio() = default;
    // repeat -1 loops, -2 keeps the declared value. 0 when nothing started.
    virtual int Play(const char* name, int repeat = -2);
    virtual int PlayInGroup(const char* name, const char* group);
    virtual void Stop(int handle, int fadeMs);
    virtual bool IsPlaying(int handle) const;
};

// The stand-in when set, else the audio manager's.
CMinigameAudio& GetMinigameAudio();
void SetMinigameAudio(CMinigameAudio* audio);

}  // namespace game
