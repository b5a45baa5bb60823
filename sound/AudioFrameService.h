#pragma once
// The audio manager as a frame service of the application: the on-demand
// flag at start-up (its first use opens OpenAL, the voices and the device
// watch, with the "Cannot initialize audio subsystem." warning when there
// is no device), the update of every frame and the pause on inactivity.
// Main thread.

#include "core/ApplicationInterfaces.h"

namespace kw::sound {

class CAudioFrameService : public core::IFrameService {
public:
    void SetAllOnDemand(bool onDemand) override;
    void Update() override;
    void PauseAll(bool pause) override;
};

}  // namespace kw::sound
