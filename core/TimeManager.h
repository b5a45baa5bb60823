#pragma once
// Game time: a millisecond clock, a tree of pausable, speed-scaled time
// groups advanced once per frame, and timers inside the groups. Main thread
// only; no locks. Times are integer milliseconds; the clock and the offset
// between clock and game time are doubles so that no millisecond is lost
// however long the program runs.
//
// Pauses nest by an 8-bit count: each pause adds one, each resume removes
// one. The count stops at 255 (a further pause is refused and logged) and
// never goes below 0. Speeds are whole numbers in a signed byte: 0.9 stops,
// 2.7 runs at 2, -1 runs backwards.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/FixedString.h"

namespace kw::core {

class CTimeManager;
class CTimeGroup;

// Milliseconds since Init from the platform clock. The multimedia timer's
// 1 ms period is always granted on the monotonic clock, so the processor
// time-stamp counter fallback (and its one-second calibration) is not
// needed and not built.
class CClock {
public:
    void Init();
    double NowMs() const;
    void Shutdown();
    // Milliseconds per count of the high-resolution counter (the monotonic
    // clock counts nanoseconds). Nothing calls it.
    bool ProbePerformanceCounter();

private:
    double m_Start = 0.0;
    double m_MsPerCount = 0.0;
    bool m_PeriodSet = false;
};

// Owned by the time manager: create and destroy timers through it (or a
// TimerHolder), never with new/delete.
class CTimer {
public:
    void SetPaused(bool paused);
    bool IsPaused() const { return m_PauseCount != 0; }
    uint8_t GetPauseCount() const { return m_PauseCount; }
    void SetSpeed(float speed);
    float GetSpeed() const { return static_cast<float>(m_Speed); }
    void SetTime(int32_t ms) { m_Time = ms; }
    int32_t GetTime() const { return m_Time; }
    int32_t GetDelta() const { return m_Delta; }
    void Advance(int32_t step);
    // A new timer with the same time, delta, pause count and speed in the
    // given group (its own group when null).
    CTimer* Clone(CTimeGroup* group = nullptr) const;
    // Leaves the old group's set, enters the new one's (when given).
    void SetGroup(CTimeGroup* group);
    CTimeGroup* GetGroup() const { return m_Group; }
    // Unique for the run: a new timer at a freed timer's address has another.
    uint64_t GetSerial() const { return m_Serial; }
    void Destroy();

private:
    friend class CTimeManager;
    CTimer(CTimeManager* manager, CTimeGroup* group, uint64_t serial)
        : m_Group(group), m_Manager(manager), m_Serial(serial) {}
    ~CTimer() = default;

    int32_t m_Time = 0;
    int32_t m_Delta = 0;
    uint8_t m_PauseCount = 0;
    int8_t m_Speed = 1;
    CTimeGroup* m_Group;
    CTimeManager* m_Manager;
    uint64_t m_Serial;
};

class CTimeGroup {
public:
    using Name = CFixedString24;

    // delta = 0 while paused, else speed × step; then the timers and the
    // child groups advance by delta.
    void Update(int32_t step);
    void SetPaused(bool paused);
    bool IsPaused() const { return m_PauseCount != 0; }
    uint8_t GetPauseCount() const { return m_PauseCount; }
    // Own pause count plus those of all ancestors.
    int GetPauseDepth() const;
    void SetSpeed(float speed);
    float GetSpeed() const { return static_cast<float>(m_Speed); }
    int32_t GetTime() const { return m_Time; }
    int32_t GetDelta() const { return m_Delta; }
    const Name& GetName() const { return m_Name; }
    CTimeGroup* GetParent() const { return m_Parent; }
    const std::set<CTimer*>& GetTimers() const { return m_Timers; }
    const std::set<CTimeGroup*>& GetChildren() const { return m_Children; }

    CTimer* CreateTimer();
    CTimeGroup* CreateGroup(const Name& name);
    void Destroy();
    // A new unnamed group under the parent (its own parent when null) with
    // clones of all timers and child groups and the same state.
    CTimeGroup* Clone(CTimeGroup* parent = nullptr) const;
    // The first child with that name; null for the empty name.
    CTimeGroup* FindGroup(const Name& name) const;
    // Refused (false) when the new parent is this group or below it.
    bool SetParent(CTimeGroup* parent);

    void AddTimer(CTimer* timer) { m_Timers.insert(timer); }
    void RemoveTimer(CTimer* timer) { m_Timers.erase(timer); }
    void AddChild(CTimeGroup* group) { m_Children.insert(group); }
    void RemoveChild(CTimeGroup* group) { m_Children.erase(group); }

private:
    friend class CTimeManager;
    CTimeGroup(CTimeManager* manager, const Name& name, CTimeGroup* parent)
        : m_Name(name), m_Parent(parent), m_Manager(manager) {}
    ~CTimeGroup() = default;
    // The subtree as it was before cloning began, so that a clone placed
    // inside its own source is not cloned again.
    struct Snapshot;
    static Snapshot TakeSnapshot(const CTimeGroup* group);
    static CTimeGroup* CloneFrom(const Snapshot& snapshot, CTimeGroup* parent);

    Name m_Name;
    std::set<CTimeGroup*> m_Children;
    std::set<CTimer*> m_Timers;
    int32_t m_Time = 0;
    int32_t m_Delta = 0;
    uint8_t m_PauseCount = 0;
    int8_t m_Speed = 1;
    CTimeGroup* m_Parent;
    CTimeManager* m_Manager;
};

class CTimeManager {
public:
    // The process-wide manager, created on first use, never destroyed.
    static CTimeManager& Instance();

    // A manager of its own (tests); reads the platform clock from now on.
    CTimeManager();
    ~CTimeManager();
    CTimeManager(const CTimeManager&) = delete;
    CTimeManager& operator=(const CTimeManager&) = delete;

    // Once per frame: game time = clock - offset, the root group advances by
    // the whole milliseconds since the last update.
    void Update();
    // Pauses or resumes the root group; the last resume moves the offset so
    // that the span without updates is not counted as game time.
    void SetPaused(bool paused);
    bool IsPaused() const;

    int32_t GetTime() const { return m_GameTime; }
    // The root group's delta of the last update; 0 while paused.
    int32_t GetFrameDelta() const;
    int32_t GetRootTime() const;
    double GetClockMs() const { return m_Clock.NowMs(); }
    double GetOffset() const { return m_Offset; }
    CTimeGroup* GetRootGroup() const { return m_Root; }

    // Null group or parent: the root group.
    CTimer* CreateTimer(CTimeGroup* group = nullptr);
    CTimeGroup* CreateGroup(const CTimeGroup::Name& name, CTimeGroup* parent = nullptr);
    // Only for timers and groups this manager knows (others are ignored, and
    // the pointer is not read); a group takes its timers and children along.
    // The root group is never destroyed.
    void DestroyTimer(CTimer* timer);
    void DestroyGroup(CTimeGroup* group);
    bool IsKnownTimer(const CTimer* timer) const;
    // That timer is alive and is the one that had the serial (the pointer is
    // read only when the manager knows it).
    bool IsKnownTimer(const CTimer* timer, uint64_t serial) const;
    bool IsKnownGroup(const CTimeGroup* group) const;
    int GetTimerCount() const { return static_cast<int>(m_Timers.size()); }
    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }

private:
    std::set<CTimer*> m_Timers;
    std::set<CTimeGroup*> m_Groups;
    std::multimap<std::string, CTimeGroup*> m_Names;
    CTimeGroup* m_Root = nullptr;
    int32_t m_GameTime = 0;
    double m_Offset = 0.0;
    int32_t m_FrameDelta = 0;
    uint64_t m_NextSerial = 1;
    CClock m_Clock;
};

// Game time as of the last CTimeManager::Update (texture last-use stamps).
extern int32_t g_FrameGameTime;

// Owns one timer of the process-wide manager. Copies clone the timer into
// the same group; a holder assigned to itself keeps its timer. Destroying
// the timer's group destroys the timer: such a holder then holds a stale
// pointer, which it never reads. Reset and copies check the timer's serial
// with the manager, so a new timer that got the freed address is left alone.
class TimerHolder {
public:
    TimerHolder() = default;
    explicit TimerHolder(CTimer* timer) : m_Timer(timer), m_Serial(timer ? timer->GetSerial() : 0) {}
    TimerHolder(const TimerHolder& other) { *this = other; }
    TimerHolder(TimerHolder&& other) noexcept : m_Timer(other.m_Timer), m_Serial(other.m_Serial) {
        other.m_Timer = nullptr;
    }
    ~TimerHolder() { Reset(nullptr); }
    TimerHolder& operator=(const TimerHolder& other);
    TimerHolder& operator=(TimerHolder&& other) noexcept;

    // Destroys the held timer (if any) and takes the new one.
    void Reset(CTimer* timer = nullptr);
    CTimer* GetPointer() const { return m_Timer; }
    bool IsPointerSet() const { return m_Timer != nullptr; }
    CTimer* operator->() const { return m_Timer; }
    CTimer& operator*() const { return *m_Timer; }

private:
    bool HoldsLiveTimer() const;

    CTimer* m_Timer = nullptr;
    uint64_t m_Serial = 0;
};

// The platform clock in whole milliseconds, wrapping at 32 bits (a stepped
// clock in tests moves it too).
uint32_t GetTickCountMs();
// Local time as "%04d.%02d.%02d.%02d.%02d.%02d" of years since 1900, month
// 0-11, day, hour, minute, second; TextToTime reads it back (false when the
// text or the date does not convert).
void TimeToText(int64_t seconds, std::string& out);
bool TextToTime(int64_t& seconds, const char* text);
int64_t GetCurrentTimeValue(int64_t& seconds);
// The UTC date of a Unix time in the locale's short form (at most 63
// characters); false when nothing was written.
bool TimeToShortDate(uint32_t seconds, std::string& out);

}  // namespace kw::core
