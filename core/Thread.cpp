/*
 * Wraps standard threads, a recursive mutex and a condition variable behind calls that report
 * failure by return value. Locks and events carry a validity flag that is tested before the mutex
 * is touched, so a closed object answers at once. An event is a flag guarded by its mutex: Set
 * raises it and wakes waiters, and a successful wait on an auto-reset event lowers it again.
 */
#include "core/Thread.h"

#include <chrono>
#include <system_error>

#include "platform/CrashHandler.h"

namespace kw::mt {

bool Thread::Start(Function function, void* argument) {
    if (m_Started || !function) return false;
    try {
        m_Thread = std::thread([function, argument] {
            // Has to run on the new thread itself, and before the function, so that the function
            // is covered from its first instruction.
            kw::platform::InstallCrashAltStackForThread();
            function(argument);
        });
    } catch (const std::system_error&) {
        return false;
    }
    // Not cleared by Join or Close, so one object starts at most one thread. A failed creation
    // leaves it false and Start may be tried again.
    m_Started = true;
    return true;
}

bool Thread::Join() {
    // A thread joining itself could never finish, so that case is refused up front.
    if (!m_Thread.joinable() || m_Thread.get_id() == std::this_thread::get_id()) return false;
    try {
        m_Thread.join();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool Thread::Close() {
    if (!m_Thread.joinable()) return false;
    // The destructor relies on this: destroying a std::thread that is still joinable terminates
    // the process.
    m_Thread.detach();
    return true;
}

std::thread::native_handle_type Thread::GetHandle() { return m_Thread.native_handle(); }

void Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void YieldThread() { std::this_thread::yield(); }

bool CriticalSection::Enter() {
    if (!m_Valid) return false;
    m_Mutex.lock();
    return true;
}

bool CriticalSection::TryEnter() { return m_Valid && m_Mutex.try_lock(); }

bool CriticalSection::Leave() {
    if (!m_Valid) return false;
    m_Mutex.unlock();
    return true;
}

Event::Event(bool manualReset) : m_ManualReset(manualReset) {}

int Event::Wait(uint32_t milliseconds) {
    if (!m_Valid) return 0;
    // Taken as a number, kInfinite would be a time-out of about 49.7 days.
    if (milliseconds == kInfinite) return WaitInfinite() ? 1 : 0;
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The predicate absorbs spurious wake-ups and returns at once if Set came before the wait.
    // Zero milliseconds just polls.
    if (!m_Condition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_Signalled; }))
        return -1;
    // Lowered while the mutex is still held, so no second waiter can take the same signal.
    if (!m_ManualReset) m_Signalled = false;
    return 1;
}

bool Event::WaitInfinite() {
    if (!m_Valid) return false;
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Condition.wait(lock, [this] { return m_Signalled; });
    if (!m_ManualReset) m_Signalled = false;
    return true;
}

bool Event::Set() {
    if (!m_Valid) return false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Signalled = true;
    }
    // Notifying after the unlock spares the woken thread a wait for the mutex. Signals are not
    // counted: two Sets before a wait release one auto-reset waiter.
    if (m_ManualReset)
        m_Condition.notify_all();
    else
        m_Condition.notify_one();
    return true;
}

bool Event::Reset() {
    if (!m_Valid) return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signalled = false;
    return true;
}

void Event::Close() { m_Valid = false; }

int32_t AtomicIncrement(std::atomic<int32_t>* value) { return value->fetch_add(1) + 1; }
int32_t AtomicDecrement(std::atomic<int32_t>* value) { return value->fetch_sub(1) - 1; }
int32_t AtomicAdd(std::atomic<int32_t>* value, int32_t amount) { return value->fetch_add(amount) + amount; }
int32_t AtomicExchange(std::atomic<int32_t>* value, int32_t newValue) { return value->exchange(newValue); }
int32_t AtomicCompareExchange(std::atomic<int32_t>* value, int32_t newValue, int32_t expected) {
    // On failure the call writes the current value into expected; on success expected already
    // equals the old value. With 5 stored and 3 expected, 5 is returned and stays stored.
    value->compare_exchange_strong(expected, newValue);
    return expected;
}
int32_t AtomicIncrement(int32_t* value) { return std::atomic_ref<int32_t>(*value).fetch_add(1) + 1; }
int32_t AtomicDecrement(int32_t* value) { return std::atomic_ref<int32_t>(*value).fetch_sub(1) - 1; }

int GetProcessorCount() {
    unsigned count = std::thread::hardware_concurrency();
    // The library answers 0 when it cannot tell the number.
    return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace kw::mt
