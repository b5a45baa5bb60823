/*
 * Turns the clock into game time and spreads it over a tree of groups and timers. Once per Update
 * the manager measures the step since the last one and hands it to the root group; each group
 * scales it by its own speed and passes the result to its timers and child groups, with zero while
 * it is paused. The manager creates and deletes the objects and keeps them in sets, so that a
 * pointer can be checked before it is used. Holders own a single timer and use its serial number
 * to notice that it was destroyed behind their back.
 */
#include "core/TimeManager.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

#include "core/Log.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

namespace kw::core {

// Clock time less the offset, in milliseconds, as of the last Update. The speed and pause of the
// root group do not affect it.
int32_t g_FrameGameTime = 0;

namespace {

constexpr double kInitialOffsetMs = 20.0;

int32_t TruncateToInt32(double value) {
    // Only NaN differs from itself. NaN and values out of range are dealt with first because
    // casting them is undefined.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Speeds are whole numbers: 1.9 becomes 1, and 0.5 becomes 0, which stops time.
int8_t TruncateSpeed(float speed) {
    if (!(speed == speed)) return 0;
    if (speed >= 127.0f) return 127;
    if (speed <= -128.0f) return -128;
    return static_cast<int8_t>(speed);
}

// speed × step, kept in 32 bits.
int32_t ScaledDelta(int8_t speed, int32_t step) {
    // Speed 127 with a step of 20,000,000 gives 2,540,000,000, which fits in 64 bits and is then
    // held at 2,147,483,647.
    int64_t delta = static_cast<int64_t>(speed) * step;
    if (delta > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (delta < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(delta);
}

// Accumulated times wrap like the 32-bit counters they are.
int32_t AddWrapping(int32_t a, int32_t b) {
    // Unsigned addition wraps by definition, while signed overflow would be undefined: 2147483647
    // + 1 gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Pauses nest: two pauses need two resumes, and a resume at zero does nothing. At 255 a further
// pause is refused, as wrapping to 0 would set the time running again.
void StepPauseCount(uint8_t& count, bool pause, const char* what) {
    if (!pause) {
        if (count > 0) --count;
        return;
    }
    if (count == std::numeric_limits<uint8_t>::max()) {
        CLog::Instance().Print("core", kLogWarning, "%s pause count is at its limit; pause ignored", what);
        return;
    }
    ++count;
}

}  // namespace

// ---- CClock ----

void CClock::Init() {
    m_PeriodSet = platform::TimeBeginPeriod(1);
    m_Start = platform::ClockMs();
    CLog::Instance().Print("core", kLogInfo, "Time system choose multimedia timer");
}

double CClock::NowMs() const { return platform::ClockMs() - m_Start; }

void CClock::Shutdown() {
    // Ends the timer period only if Init managed to begin it, and only once if called again.
    if (m_PeriodSet) platform::TimeEndPeriod(1);
    m_PeriodSet = false;
}

bool CClock::ProbePerformanceCounter() {
    // No counter is queried: the ratio is fixed, so the probe cannot fail.
    m_MsPerCount = 1.0e-6;
    return true;
}

// ---- CTimer ----

void CTimer::SetPaused(bool paused) { StepPauseCount(m_PauseCount, paused, "timer"); }

void CTimer::SetSpeed(float speed) { m_Speed = TruncateSpeed(speed); }

void CTimer::Advance(int32_t step) {
    if (m_PauseCount != 0) {
        m_Delta = 0;
        return;
    }
    m_Delta = ScaledDelta(m_Speed, step);
    m_Time = AddWrapping(m_Time, m_Delta);
}

// The copy is registered with the manager under a serial of its own and takes over the pause
// count, so the clone of a paused timer starts paused. Without a group given it joins the
// original's group.
CTimer* CTimer::Clone(CTimeGroup* group) const {
    CTimer* copy = m_Manager->CreateTimer(group ? group : m_Group);
    copy->m_Time = m_Time;
    copy->m_Delta = m_Delta;
    copy->m_PauseCount = m_PauseCount;
    copy->m_Speed = m_Speed;
    return copy;
}

// With null the timer belongs to no group, and no group update moves it on.
void CTimer::SetGroup(CTimeGroup* group) {
    if (m_Group) m_Group->RemoveTimer(this);
    m_Group = group;
    if (m_Group) m_Group->AddTimer(this);
}

// Deletes this object; the caller must not use it afterwards.
void CTimer::Destroy() { m_Manager->DestroyTimer(this); }

// ---- CTimeGroup ----

void CTimeGroup::Update(int32_t step) {
    // A paused group still updates everything below it, with a step of 0, so no timer keeps the
    // delta of an earlier frame. Speeds multiply on the way down: a step of 16 in a group at speed
    // 2 gives 32, and a timer in it at speed 3 advances by 96.
    if (m_PauseCount != 0) {
        m_Delta = 0;
    } else {
        m_Delta = ScaledDelta(m_Speed, step);
        m_Time = AddWrapping(m_Time, m_Delta);
    }
    for (CTimer* timer : m_Timers) timer->Advance(m_Delta);
    for (CTimeGroup* child : m_Children) child->Update(m_Delta);
}

void CTimeGroup::SetPaused(bool paused) { StepPauseCount(m_PauseCount, paused, "time group"); }

// Adds up the pause counts from here to the root: a group paused twice under a parent paused once
// gives 3.
int CTimeGroup::GetPauseDepth() const {
    int depth = 0;
    for (const CTimeGroup* group = this; group; group = group->m_Parent) depth += group->m_PauseCount;
    return depth;
}

void CTimeGroup::SetSpeed(float speed) { m_Speed = TruncateSpeed(speed); }

CTimer* CTimeGroup::CreateTimer() { return m_Manager->CreateTimer(this); }

CTimeGroup* CTimeGroup::CreateGroup(const Name& name) { return m_Manager->CreateGroup(name, this); }

void CTimeGroup::Destroy() { m_Manager->DestroyGroup(this); }

// The shape of a group tree as it was before cloning began. It holds pointers to the originals,
// which must stay alive until the clone is done.
struct CTimeGroup::Snapshot {
    const CTimeGroup* group;
    std::vector<CTimer*> timers;
    std::vector<Snapshot> children;
};

// Walks the whole tree before anything is created. The clone may be placed inside its own source,
// and copying while walking would then change the containers being walked and meet its own copies.
CTimeGroup::Snapshot CTimeGroup::TakeSnapshot(const CTimeGroup* group) {
    Snapshot snapshot{group, {group->m_Timers.begin(), group->m_Timers.end()}, {}};
    for (const CTimeGroup* child : group->m_Children) snapshot.children.push_back(TakeSnapshot(child));
    return snapshot;
}

CTimeGroup* CTimeGroup::CloneFrom(const Snapshot& snapshot, CTimeGroup* parent) {
    const CTimeGroup* source = snapshot.group;
    // The copy gets no name, so a search by name still finds the original alone.
    CTimeGroup* copy = source->m_Manager->CreateGroup(Name(), parent);
    for (CTimer* timer : snapshot.timers) timer->Clone(copy);
    for (const Snapshot& child : snapshot.children) CloneFrom(child, copy);
    copy->m_PauseCount = source->m_PauseCount;
    copy->m_Time = source->m_Time;
    copy->m_Delta = source->m_Delta;
    copy->m_Speed = source->m_Speed;
    return copy;
}

CTimeGroup* CTimeGroup::Clone(CTimeGroup* parent) const {
    // The root has no parent, so its clone ends up below the root itself, through the default in
    // CreateGroup.
    return CloneFrom(TakeSnapshot(this), parent ? parent : m_Parent);
}

// Looks at direct children only. An empty name means unnamed and matches nothing.
CTimeGroup* CTimeGroup::FindGroup(const Name& name) const {
    if (name.IsEmpty()) return nullptr;
    for (CTimeGroup* child : m_Children) {
        if (child->m_Name.Compare(name.c_str()) == 0) return child;
    }
    return nullptr;
}

bool CTimeGroup::SetParent(CTimeGroup* parent) {
    // Walks up from the new parent, which also catches the group itself. With B below A, moving A
    // under B is refused; a cycle would make the walk in GetPauseDepth endless.
    for (const CTimeGroup* up = parent; up; up = up->m_Parent) {
        if (up == this) return false;  // would make a cycle
    }
    if (m_Parent) m_Parent->RemoveChild(this);
    m_Parent = parent;
    if (m_Parent) m_Parent->AddChild(this);
    return true;
}

// ---- CTimeManager ----

CTimeManager& CTimeManager::Instance() {
    // Created on first use and not deleted at exit, so that holders destroyed late can still reach
    // it.
    static CTimeManager* manager = new CTimeManager();
    return *manager;
}

CTimeManager::CTimeManager() {
    m_Clock.Init();
    // The root must be made while m_Root is still null: CreateGroup then finds no default parent
    // and leaves it without one.
    m_Root = CreateGroup(CTimeGroup::Name(), nullptr);
    // The offset is not yet taken off here but is in Update, so the first step is 20 ms shorter
    // than the time elapsed: 50 ms after a start at 0 it is 30.
    m_GameTime = TruncateToInt32(m_Clock.NowMs());
    m_Offset = kInitialOffsetMs;
}

CTimeManager::~CTimeManager() {
    // Deletes directly, because DestroyTimer would erase from the set during the loop.
    for (CTimer* timer : m_Timers) delete timer;
    for (CTimeGroup* group : m_Groups) delete group;
}

void CTimeManager::Update() {
    double gameNow = m_Clock.NowMs() - m_Offset;
    // Measured against the truncated time of the last frame, so fractions carry over instead of
    // being lost. From 84, a time of 100.6 gives step 16 and stores 100; then 117.2 gives 17 and
    // stores 117.
    int32_t step = TruncateToInt32(gameNow - static_cast<double>(m_GameTime));
    m_GameTime = TruncateToInt32(gameNow);
    g_FrameGameTime = m_GameTime;
    m_Root->Update(step);
    m_FrameDelta = m_Root->GetDelta();
}

void CTimeManager::SetPaused(bool paused) {
    bool wasPaused = m_Root->IsPaused();
    m_Root->SetPaused(paused);
    // Only the resume that really ends the pause moves the offset, so that time since the last
    // Update is not made up for. With the clock at 5000 and game time 3000 the offset becomes
    // 2000; an Update at 5016 then sees a step of 16.
    if (wasPaused && !m_Root->IsPaused()) {
        double now = m_Clock.NowMs();
        m_Offset = now - static_cast<double>(m_GameTime);
        m_GameTime = TruncateToInt32(now - m_Offset);
    }
}

bool CTimeManager::IsPaused() const { return m_Root->IsPaused(); }

// The stored delta is still that of the last Update, so a pause made since then has to be tested
// here.
int32_t CTimeManager::GetFrameDelta() const { return m_Root->IsPaused() ? 0 : m_FrameDelta; }

int32_t CTimeManager::GetRootTime() const { return m_Root->GetTime(); }

CTimer* CTimeManager::CreateTimer(CTimeGroup* group) {
    if (!group) group = m_Root;
    // A new timer may get the address of a deleted one; the serial tells them apart.
    CTimer* timer = new CTimer(this, group, m_NextSerial++);
    m_Timers.insert(timer);
    if (group) group->AddTimer(timer);
    return timer;
}

CTimeGroup* CTimeManager::CreateGroup(const CTimeGroup::Name& name, CTimeGroup* parent) {
    if (!parent) parent = m_Root;
    CTimeGroup* group = new CTimeGroup(this, name, parent);
    m_Groups.insert(group);
    // Several groups may share a name, and each gets its own entry.
    if (!name.IsEmpty()) m_Names.emplace(std::string(name.c_str()), group);
    if (parent) parent->AddChild(group);
    return group;
}

// The pointer is looked up before it is followed, so one that is no longer registered is ignored.
void CTimeManager::DestroyTimer(CTimer* timer) {
    auto it = m_Timers.find(timer);
    if (it == m_Timers.end()) return;
    if (timer->m_Group && m_Groups.count(timer->m_Group)) timer->m_Group->RemoveTimer(timer);
    m_Timers.erase(it);
    delete timer;
}

// Takes the whole subtree along: first the timers, then the child groups, each in the same way.
void CTimeManager::DestroyGroup(CTimeGroup* group) {
    auto it = m_Groups.find(group);
    if (it == m_Groups.end()) return;
    if (group == m_Root) {
        CLog::Instance().Print("core", kLogWarning, "the root time group cannot be destroyed");
        return;
    }
    if (!group->m_Name.IsEmpty()) {
        auto range = m_Names.equal_range(std::string(group->m_Name.c_str()));
        for (auto n = range.first; n != range.second; ++n) {
            // Other groups may have the same name; only the entry of this one goes.
            if (n->second == group) {
                m_Names.erase(n);
                break;
            }
        }
    }
    if (group->m_Parent && m_Groups.count(group->m_Parent)) group->m_Parent->RemoveChild(group);
    // Works on copies, since each destroyed timer or child removes itself from the group's own
    // containers.
    std::vector<CTimer*> timers(group->m_Timers.begin(), group->m_Timers.end());
    for (CTimer* timer : timers) DestroyTimer(timer);
    std::vector<CTimeGroup*> children(group->m_Children.begin(), group->m_Children.end());
    for (CTimeGroup* child : children) DestroyGroup(child);
    // Comes last, so that the children above still find their parent registered and unlink from
    // it.
    m_Groups.erase(group);
    delete group;
}

bool CTimeManager::IsKnownTimer(const CTimer* timer) const {
    return m_Timers.count(const_cast<CTimer*>(timer)) != 0;
}

bool CTimeManager::IsKnownTimer(const CTimer* timer, uint64_t serial) const {
    // The address check must come first: it ensures that the serial is read from a living timer.
    return IsKnownTimer(timer) && timer->m_Serial == serial;
}

bool CTimeManager::IsKnownGroup(const CTimeGroup* group) const {
    return m_Groups.count(const_cast<CTimeGroup*>(group)) != 0;
}

// ---- TimerHolder ----

bool TimerHolder::HoldsLiveTimer() const {
    return m_Timer && CTimeManager::Instance().IsKnownTimer(m_Timer, m_Serial);
}

TimerHolder& TimerHolder::operator=(const TimerHolder& other) {
    if (this == &other) return *this;
    // A timer whose group was destroyed is gone: nothing to clone.
    CTimer* copy = other.HoldsLiveTimer() ? other.m_Timer->Clone(other.m_Timer->GetGroup()) : nullptr;
    // The clone was made before this call destroys the timer held so far.
    Reset(copy);
    return *this;
}

TimerHolder& TimerHolder::operator=(TimerHolder&& other) noexcept {
    if (this != &other) {
        CTimer* timer = other.m_Timer;
        uint64_t serial = other.m_Serial;
        // Ownership moves without a clone. The serial moves with the pointer instead of being read
        // again, as the timer may already be gone.
        other.m_Timer = nullptr;
        Reset(nullptr);
        m_Timer = timer;
        m_Serial = serial;
    }
    return *this;
}

void TimerHolder::Reset(CTimer* timer) {
    // The holder owns its timer and destroys it on replacement, unless the same timer is handed in
    // again or it went with its group.
    if (m_Timer && m_Timer != timer && HoldsLiveTimer()) CTimeManager::Instance().DestroyTimer(m_Timer);
    m_Timer = timer;
    m_Serial = timer ? timer->GetSerial() : 0;
}

// ---- Date and time text ----

uint32_t GetTickCountMs() { return platform::TimeGetTime(); }

void TimeToText(int64_t seconds, std::string& out) {
    time_t t = static_cast<time_t>(seconds);
    tm local{};
    if (!platform::ToLocalTime(t, local)) {
        out.clear();
        return;
    }
    char text[64];
    // Fields are written just as they stand in tm, and TextToTime reads them back the same way. On
    // failure the text is empty.
    std::snprintf(text, sizeof text, "%04d.%02d.%02d.%02d.%02d.%02d", local.tm_year, local.tm_mon, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    out = text;
}

bool TextToTime(int64_t& seconds, const char* text) {
    if (!text) return false;
    tm local{};
    // The values go to mktime unadjusted, so years count from 1900 and months from 0:
    // 124.0.5.12.0.0 is noon on 5 January 2024.
    if (std::sscanf(text, "%d.%d.%d.%d.%d.%d", &local.tm_year, &local.tm_mon, &local.tm_mday, &local.tm_hour,
                    &local.tm_min, &local.tm_sec) != 6)
        return false;
    // The text has no daylight-saving mark; zero makes mktime take it as standard time.
    local.tm_isdst = 0;
    time_t t = mktime(&local);
    // mktime reports failure as -1, so the second before the epoch is refused too. The output is
    // left alone on failure.
    if (t == static_cast<time_t>(-1)) return false;
    seconds = static_cast<int64_t>(t);
    return true;
}

int64_t GetCurrentTimeValue(int64_t& seconds) {
    seconds = static_cast<int64_t>(time(nullptr));
    return seconds;
}

bool TimeToShortDate(uint32_t seconds, std::string& out) {
    time_t t = static_cast<time_t>(seconds);
    tm utc{};
    if (!platform::ToUtcTime(t, utc)) return false;
    char text[64];
    // Uses UTC, unlike TimeToText, and the date format of the current C locale, such as 01/05/24
    // in the default one. A length of 0 means that there was no usable result, and the output
    // stays unchanged.
    size_t length = strftime(text, sizeof text, "%x", &utc);
    if (length == 0) return false;
    out.assign(text, length);
    return true;
}

}  // namespace kw::core
