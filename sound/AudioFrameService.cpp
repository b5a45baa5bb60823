/*
 * Forwards each call unchanged to the one audio manager and keeps no state; the result of Update
 * is dropped.
 */
#include "sound/AudioFrameService.h"

#include "sound/AudioManager.h"

namespace kw::sound {

void CAudioFrameService::SetAllOnDemand(bool onDemand) { CAudioManager::Instance().SetAllOnDemand(onDemand); }

void CAudioFrameService::Update() { CAudioManager::Instance().Update(); }

void CAudioFrameService::PauseAll(bool pause) { CAudioManager::Instance().PauseAll(pause); }

}  // namespace kw::sound
