/*
 * Counts down even while the script is busy, so the countdown can sink to -15000 with a write
 * still due; the overrun is dropped when the write comes.
 */
#include "game/window/Autosave.h"

namespace game {

CAutosaveTimer::Step CAutosaveTimer::Update(int32_t deltaMs, bool scriptBusy) {
    Step step;
    if (deltaMs > 0) m_Countdown = m_Countdown - deltaMs < -kIntervalMs ? -kIntervalMs : m_Countdown - deltaMs;
    if (!scriptBusy) {
        if (m_Countdown <= 0) {
            step.write = true;
            m_Countdown = kIntervalMs;
        }
        step.becameIdle = m_WasBusy;
    }
    m_WasBusy = scriptBusy;
    return step;
}

}  // namespace game
