#include "core/FrameTimer.h"

#include <cstring>

#include "platform/ThreadPriority.h"

namespace kw::core {

void CFrameTimer::Start(unsigned framesPerSecond) {
    uint32_t period = framesPerSecond == 0 ? 0 : 1000u / framesPerSecond;
    m_Period.store(period, std::memory_order_relaxed);
    if (period == 0) {
        // The thread sees period 0 at its next pass and ends; only then the
        // event goes, so it is never signalled after closing.
        if (m_Thread) {
            m_Thread->Join();
            m_Thread.reset();
        }
        m_Event.reset();
        return;
    }
    if (!m_Event) m_Event = std::make_unique<kw::mt::Event>(false);
    if (!m_Thread) {
        m_Thread = std::make_unique<kw::mt::Thread>();
        bool started = m_Starter ? m_Starter(*m_Thread, &CFrameTimer::ThreadMain, this)
                                 : m_Thread->Start(&CFrameTimer::ThreadMain, this);
        if (!started) {
            // Nobody would set the event: without it WaitTick returns at once.
            m_Thread.reset();
            m_Event.reset();
            return;
        }
        // Time-critical where the system allows it (root or a real-time
        // limit); otherwise the ordinary priority, which is refused silently.
        platform::SetThreadTimeCritical(m_Thread->GetHandle());
    }
}

void CFrameTimer::WaitTick() {
    if (m_Event) m_Event->WaitInfinite();
}

void CFrameTimer::ThreadMain(void* self) {
    auto* timer = static_cast<CFrameTimer*>(self);
    for (;;) {
        uint32_t period = timer->m_Period.load(std::memory_order_relaxed);
        if (period == 0) return;
        kw::mt::Sleep(period);
        if (timer->m_Period.load(std::memory_order_relaxed) == 0) return;
        timer->m_Event->Set();
    }
}

void CFpsCounter::Tick(int32_t gameTime) {
    ++m_FrameCount;
    if (m_LastTime < 0) m_LastTime = gameTime;
    int32_t elapsed = gameTime - m_LastTime;
    if (elapsed < 1000) return;
    m_Rate = static_cast<int16_t>(static_cast<int64_t>(m_FrameCount) * 1000 / elapsed);
    m_FrameCount = 0;
    m_LastTime = gameTime;
    if (m_Rate >= 3) {
        std::memmove(m_History + 1, m_History, sizeof(m_History) - sizeof(m_History[0]));
        m_History[0] = m_Rate;
    }
}

}  // namespace kw::core
