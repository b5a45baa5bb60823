#pragma once
// The frame timer (a thread that signals an auto-reset event once per frame
// period; the main loop waits for it once per update) and the frame counter
// (frames per second measured once a second in game time, with a history).

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/Thread.h"

namespace kw::core {

class CFrameTimer {
public:
    CFrameTimer() = default;
    ~CFrameTimer() { Stop(); }
    CFrameTimer(const CFrameTimer&) = delete;
    CFrameTimer& operator=(const CFrameTimer&) = delete;

    // Period = 1000 / fps whole milliseconds (16 at 60). A period of 0 (fps
    // 0, or above 1000) stops the thread and joins it. Main thread.
    void Start(unsigned framesPerSecond);
    void Stop() { Start(0); }
    // Waits for the next tick; at most one tick is pending, so a long frame
    // is not made up. Returns at once when the timer never ran or its
    // thread could not be started (the loop then runs unthrottled).
    void WaitTick();
    uint32_t GetPeriod() const { return m_Period.load(std::memory_order_relaxed); }
    bool IsRunning() const { return m_Thread != nullptr; }

    // Tests: starts the timer's thread (a refusal stands for a system that
    // cannot create one). Thread::Start by default.
    using ThreadStarter = bool (*)(kw::mt::Thread& thread, kw::mt::Thread::Function function, void* argument);
    void SetThreadStarter(ThreadStarter starter) { m_Starter = starter; }

private:
    static void ThreadMain(void* self);

    std::atomic<uint32_t> m_Period{0};
    std::unique_ptr<kw::mt::Event> m_Event;
    std::unique_ptr<kw::mt::Thread> m_Thread;
    ThreadStarter m_Starter = nullptr;
};

class CFpsCounter {
public:
    static constexpr int kHistorySize = 60;

    // Once per frame with the current game time in milliseconds.
    void Tick(int32_t gameTime);
    int16_t GetRate() const { return m_Rate; }
    // Newest first.
    const int16_t* GetHistory() const { return m_History; }

private:
    int32_t m_LastTime = -1000;
    int32_t m_FrameCount = 0;
    int16_t m_Rate = 0;
    int16_t m_History[kHistorySize] = {};
};

}  // namespace kw::core
