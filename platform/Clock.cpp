/*
 * Gives the time system its milliseconds through an atomic function pointer, with CLOCK_MONOTONIC
 * used while that pointer is null. The stepped clock installs a source that reads one shared value
 * and puts the previous source back when destroyed. CPU time and the calendar conversions do not
 * go through that source.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace kw::platform {

namespace {

std::atomic<ClockSource> g_Source{nullptr};
std::atomic<double> g_SteppedMs{0.0};

double SteppedMs() { return g_SteppedMs.load(std::memory_order_relaxed); }

}  // namespace

double MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

void SetClockSource(ClockSource source) { g_Source.store(source); }

ClockSource GetClockSource() { return g_Source.load(); }

int64_t ThreadCpuTimeNs() {
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) != 0) return -1;
    return int64_t(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
}

bool ToLocalTime(std::time_t seconds, std::tm& out) { return localtime_r(&seconds, &out) != nullptr; }

bool ToUtcTime(std::time_t seconds, std::tm& out) { return gmtime_r(&seconds, &out) != nullptr; }

bool LocalTimeText(std::time_t seconds, char* buffer, size_t capacity) {
    // The text takes 24 characters, a newline and the closing zero.
    if (!buffer || capacity < 26) return false;
    return ctime_r(&seconds, buffer) != nullptr;
}

double ClockMs() {
    ClockSource source = g_Source.load(std::memory_order_acquire);
    return source ? source() : MonotonicMs();
}

uint32_t TimeGetTime() {
    double ms = ClockMs();
    // Written as a negation so that NaN gives 0 too, not just negative times.
    if (!(ms > 0.0)) return 0;
    // Goes through 64 bits to wrap: 4294967301.7 becomes 5. Casting such a double straight to 32
    // bits would be undefined.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

bool TimeBeginPeriod(uint32_t) { return true; }

bool TimeEndPeriod(uint32_t) { return true; }

CSteppedClock::CSteppedClock(double startMs) : m_Previous(GetClockSource()) {
    // Set before the source is installed, so the first read already sees startMs.
    g_SteppedMs.store(startMs);
    SetClockSource(&SteppedMs);
}

CSteppedClock::~CSteppedClock() { SetClockSource(m_Previous); }

void CSteppedClock::Advance(double ms) { g_SteppedMs.store(g_SteppedMs.load() + ms); }

void CSteppedClock::Set(double ms) { g_SteppedMs.store(ms); }

double CSteppedClock::Now() const { return g_SteppedMs.load(); }

}  // namespace kw::platform
