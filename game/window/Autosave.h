#pragma once
// When the game window writes its saved game: a 15 s countdown of game
// time that runs every unpaused update and writes on the first update with
// an idle script once it has run out.

#include <cstdint>

namespace game {

class CAutosaveTimer {
public:
    static constexpr int32_t kIntervalMs = 15000;

    struct Step {
        bool write = false;       // WriteSaveFile now
        bool becameIdle = false;  // the script was busy in the previous update
    };

    // One update's step 11; a paused game does not reach it.
    Step Update(int32_t deltaMs, bool scriptBusy);
    void Restart() { m_Countdown = kIntervalMs; }
    int32_t GetCountdown() const { return m_Countdown; }

private:
    int32_t m_Countdown = kIntervalMs;
    bool m_WasBusy = false;
};

}  // namespace game
