/*
 * Forwards the puzzles' sounds to the audio manager, after dropping empty names and handles that
 * are not positive.
 */
#include "game/minigames/MinigameAudio.h"

#include "sound/AudioManager.h"

namespace game {

namespace {
CMinigameAudio* g_Audio = nullptr;
}

int CMinigameAudio::Play(const char* name, int repeat) {
    if (!name || !*name) return 0;
    return kw::sound::CAudioManager::Instance().Play(name, -2.0f, -2.0f, -2, repeat);
}
int CMinigameAudio::PlayInGroup(const char* name, const char* group) {
    if (!name || !*name) return 0;
    return kw::sound::CAudioManager::Instance().PlayInGroup(name, group);
}
void CMinigameAudio::Stop(int handle, int fadeMs) {
    if (handle > 0) kw::sound::CAudioManager::Instance().Stop(handle, fadeMs);
}
bool CMinigameAudio::IsPlaying(int handle) const {
    return handle > 0 && kw::sound::CAudioManager::Instance().IsPlaying(handle);
}

CMinigameAudio& GetMinigameAudio() {
    static CMinigameAudio audio;
    return g_Audio ? *g_Audio : audio;
}
// The pointer is borrowed, not owned: the object must outlive its use here, and null brings the
// audio manager's version back on the next GetMinigameAudio call.
void SetMinigameAudio(CMinigameAudio* audio) { g_Audio = audio; }

}  // namespace game
