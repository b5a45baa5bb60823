#pragma once
// The millisecond clock behind the time system: CLOCK_MONOTONIC in double
// precision, replaceable by a stepped source so tests decide how time moves.
// Any thread may read it; swap the source only while nothing else reads it.

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace kw::platform {

// Milliseconds of CLOCK_MONOTONIC (arbitrary origin), with sub-ms fraction.
double MonotonicMs();

// The source ClockMs reads. Null restores MonotonicMs.
using ClockSource = double (*)();
void SetClockSource(ClockSource source);
ClockSource GetClockSource();
double ClockMs();

// Multimedia-timer stand-ins. The monotonic clock already has millisecond
// resolution, so asking for a 1 ms period always succeeds.
uint32_t TimeGetTime();  // ClockMs truncated, wrapping at 32 bits
bool TimeBeginPeriod(uint32_t periodMs);
bool TimeEndPeriod(uint32_t periodMs);

// CPU time the calling thread has used, in nanoseconds; -1 when unknown.
int64_t ThreadCpuTimeNs();

// Calendar conversions of seconds since the epoch, safe on any thread;
// false when the time does not convert.
bool ToLocalTime(std::time_t seconds, std::tm& out);
bool ToUtcTime(std::time_t seconds, std::tm& out);
// The local time as ctime writes it ("Www Mmm dd hh:mm:ss yyyy\n") into a
// buffer of at least 26 bytes; false when it does not convert.
bool LocalTimeText(std::time_t seconds, char* buffer, size_t capacity);

// A clock that moves only when told to. Constructing one installs it as the
// source; destroying it restores the previous source. One at a time.
class CSteppedClock {
public:
    explicit CSteppedClock(double startMs = 0.0);
    ~CSteppedClock();
    CSteppedClock(const CSteppedClock&) = delete;
    CSteppedClock& operator=(const CSteppedClock&) = delete;

    void Advance(double ms);
    void Set(double ms);
    double Now() const;

private:
    ClockSource m_Previous;
};

}  // namespace kw::platform
