/*
 * Forwards each call unchanged to the process-wide audio manager, so that callers depend on the
 * CSoundCalls interface alone. The shared object keeps no state: the manager is fetched anew on
 * each call, and the handles passed to Stop, IsPlaying and SetVolume are the ones Play got from
 * it.
 */
#include "game/window/SoundCalls.h"

#include "sound/AudioManager.h"

namespace game {

CAudioManagerCalls& CAudioManagerCalls::Instance() {
    static CAudioManagerCalls calls;
    return calls;
}

int CAudioManagerCalls::Play(const char* id, float balance, float volume, int priority, int repeat, float speed) {
    return kw::sound::CAudioManager::Instance().Play(id, balance, volume, priority, repeat, speed);
}
void CAudioManagerCalls::Stop(int handle, int fadeMs) { kw::sound::CAudioManager::Instance().Stop(handle, fadeMs); }
bool CAudioManagerCalls::IsPlaying(int handle) const {
    return kw::sound::CAudioManager::Instance().IsPlaying(handle);
}
void CAudioManagerCalls::SetVolume(int handle, float volume) {
    kw::sound::CAudioManager::Instance().SetVolume(handle, volume);
}
void CAudioManagerCalls::SetGroupVolume(const char* group, float volume) {
    kw::sound::CAudioManager::Instance().SetGroupVolume(group, volume);
}

}  // namespace game
