#pragma once
// Threads, locks and events of the framework (namespace kw::mt), on the C++
// standard library. CriticalSection is recursive: the owning thread may
// enter again and must leave as often as it entered.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kw::mt {

// One thread running function(argument). Close before Join detaches it.
class Thread {
public:
    using Function = void (*)(void* argument);

    Thread() = default;
    ~Thread() { Close(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when already started or when the thread cannot be created.
    bool Start(Function function, void* argument);
    // Waits for the end without time-out; false when not joinable (not
    // started, closed, or called from the thread itself).
    bool Join();
    // Lets a running thread go on unwatched. True when there was one.
    bool Close();
    bool IsStarted() const { return m_Started; }
    std::thread::native_handle_type GetHandle();

private:
    std::thread m_Thread;
    bool m_Started = false;
};

void Sleep(uint32_t milliseconds);
void YieldThread();

class CriticalSection {
public:
    CriticalSection() = default;
    ~CriticalSection() { Delete(); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    bool Enter();
    // False when not valid or owned by another thread.
    bool TryEnter();
    bool Leave();  // by the owning thread only
    bool IsValid() const { return m_Valid; }
    // Afterwards every operation answers false. Only when nobody holds it.
    void Delete() { m_Valid = false; }

private:
    std::recursive_mutex m_Mutex;
    std::atomic<bool> m_Valid{true};
};

// Scoped Enter/Leave.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section) : m_Section(section), m_Held(section.Enter()) {}
    ~CriticalSectionLock() {
        if (m_Held) m_Section.Leave();
    }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;
    bool IsHeld() const { return m_Held; }

private:
    CriticalSection& m_Section;
    bool m_Held;
};

// Starts non-signalled. Auto-reset (the default): a successful wait takes
// the signal, one Set releases at most one waiter. Manual reset: stays
// signalled, releasing every waiter, until Reset.
class Event {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    explicit Event(bool manualReset = false);
    ~Event() { Close(); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // 1 signalled, -1 time-out, 0 not valid. kInfinite waits without time-out.
    int Wait(uint32_t milliseconds);
    bool WaitInfinite();
    bool Set();
    bool Reset();
    // Afterwards every operation answers 0 / false. Only when nobody waits.
    void Close();
    bool IsValid() const { return m_Valid; }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_Signalled = false;
    const bool m_ManualReset;
    std::atomic<bool> m_Valid{true};
};

// Interlocked helpers: each returns the value after the operation, except
// AtomicExchange and AtomicCompareExchange, which return the value before.
int32_t AtomicIncrement(std::atomic<int32_t>* value);
int32_t AtomicDecrement(std::atomic<int32_t>* value);
int32_t AtomicAdd(std::atomic<int32_t>* value, int32_t amount);
int32_t AtomicExchange(std::atomic<int32_t>* value, int32_t newValue);
int32_t AtomicCompareExchange(std::atomic<int32_t>* value, int32_t newValue, int32_t expected);
// The same over a plain aligned 32-bit value.
int32_t AtomicIncrement(int32_t* value);
int32_t AtomicDecrement(int32_t* value);

// Processors available to the process; at least 1.
int GetProcessorCount();

}  // namespace kw::mt
