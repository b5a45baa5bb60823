/*
 * Writes a text report when a fatal signal arrives, and offers back-trace capture and naming for
 * normal code. The setup functions store ahead of time what the handler needs: the dump folder,
 * the local time offset, the log buffer and an alternate stack. The handler writes out the pending
 * log, builds a dated path, writes the signal details and call stack, then raises the signal
 * again. Its text is built in fixed buffers, since the heap may be unusable after a crash.
 * Handlers serve the whole process, but each thread needs its own alternate stack.
 */
#include "platform/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace kw::platform {

namespace {

constexpr size_t kFolderCapacity = 4096;
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

char g_Folder[kFolderCapacity];
volatile sig_atomic_t g_HasFolder = 0;
// Seconds east of UTC, worked out in advance because localtime_r is not async-signal-safe.
volatile long g_LocalOffset = 0;
bool g_Installed = false;
static_assert(std::atomic<size_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the crash handler reads these");
std::atomic<int> g_LogFd{-1};
std::atomic<const char*> g_LogData{nullptr};
std::atomic<const std::atomic<size_t>*> g_LogPending{nullptr};
thread_local char* t_AltStack = nullptr;

// Small async-signal-safe text building.
struct Text {
    char* p;
    size_t cap;
    // Length without the closing zero. Appending stops at cap - 1, so long text is cut silently;
    // cap must be at least 1.
    size_t len = 0;
    void Put(const char* s) {
        while (*s && len + 1 < cap) p[len++] = *s++;
        p[len] = 0;
    }
    // Digits are collected last first, padded, then copied in reverse: 7 with width 2 is stored as
    // "7", "0" and comes out as "07". The do loop makes 0 print one digit.
    void PutNumber(uint64_t v, int width = 0, int base = 10) {
        char tmp[24];
        int n = 0;
        do {
            unsigned d = static_cast<unsigned>(v % static_cast<unsigned>(base));
            tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            v /= static_cast<unsigned>(base);
        } while (v && n < 24);
        while (n < width && n < 24) tmp[n++] = '0';
        while (n > 0 && len + 1 < cap) p[len++] = tmp[--n];
        p[len] = 0;
    }
    void PutHex(uint64_t v) {
        Put("0x");
        PutNumber(v, 0, 16);
    }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Counts from 1 March of year 0, which puts the leap day at the end of the counted year. Day 0
    // becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, giving 1 January.
    z += 719468;
    // An era is 400 years or 146097 days; the subtraction makes negative days round down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year, so 1969 becomes 1970 in the example
    // above.
    y += m <= 2;
}

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return nullptr;
    }
}

void WriteAll(int fd, const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, s, n);
        // A partial write continues with the rest; an error gives up, so a crashing process cannot
        // loop here.
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

// The log's lines not yet written; once (a second fault finds none).
void WriteOutLog() {
    // The exchange lets just one caller take the descriptor.
    int fd = g_LogFd.exchange(-1);
    const char* data = g_LogData.load();
    const std::atomic<size_t>* pending = g_LogPending.load();
    if (fd < 0 || !data || !pending) return;
    size_t n = pending->load();
    if (n > 0) WriteAll(fd, data, n);
}

void OnCrash(int sig, siginfo_t* info, void*) {
    // Comes first so the log is saved even when no dump folder is set.
    WriteOutLog();
    char path[kFolderCapacity + 64];
    if (g_HasFolder && GetCrashDumpPath(path, sizeof(path)) > 0) {
        // The name is precise to the minute, so a second dump within the same minute replaces the
        // first.
        int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[512];
            Text t{line, sizeof(line)};
            const char* name = SignalName(sig);
            if (name) {
                t.Put("Exception '");
                t.Put(name);
                t.Put("' (signal ");
            } else {
                t.Put("Unknown exception (signal ");
            }
            t.PutNumber(static_cast<uint64_t>(sig));
            t.Put(", code ");
            // Negative codes print as unsigned 32-bit values: -6 shows as 4294967290.
            t.PutNumber(static_cast<uint64_t>(static_cast<uint32_t>(info ? info->si_code : 0)));
            t.Put(") at address ");
            t.PutHex(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr));
            t.Put(" in thread ");
            t.PutNumber(static_cast<uint64_t>(::syscall(SYS_gettid)), 0, 16);
            t.Put("\n\nCall stack:\n");
            WriteAll(fd, line, t.len);
            void* frames[128];
            // The names go straight to the descriptor, because backtrace_symbols would allocate
            // memory.
            int count = ::backtrace(frames, 128);
            ::backtrace_symbols_fd(frames, count, fd);
            WriteAll(fd, "\n", 1);
            ::close(fd);
        }
    }
    // The handler was reset to the default: the signal now ends the process.
    ::raise(sig);
}

}  // namespace

// Returns the length without the closing zero, or 0 with the buffer untouched if it does not fit.
// Time 0 with offset 0 gives "crashdump-1970-01-01-00-00.dmp", 30 characters, so it needs a
// capacity of 31.
size_t FormatCrashDumpName(char* buffer, size_t capacity, time_t now, long localOffsetSeconds) {
    int64_t t = static_cast<int64_t>(now) + localOffsetSeconds;
    // Rounds down before the epoch: t = -1 gives day -1 and second 86399, not day 0 with a
    // negative time.
    int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    int64_t secs = t - days * 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    char tmp[96];
    Text text{tmp, sizeof(tmp)};
    text.Put("crashdump-");
    if (y < 0) {
        text.Put("-");
        y = -y;
    }
    text.PutNumber(static_cast<uint64_t>(y));
    text.Put("-");
    text.PutNumber(m, 2);
    text.Put("-");
    text.PutNumber(d, 2);
    text.Put("-");
    text.PutNumber(static_cast<uint64_t>(secs / 3600), 2);
    text.Put("-");
    text.PutNumber(static_cast<uint64_t>((secs / 60) % 60), 2);
    text.Put(".dmp");
    if (text.len + 1 > capacity) return 0;
    std::memcpy(buffer, tmp, text.len + 1);
    return text.len;
}

size_t GetCrashDumpPath(char* buffer, size_t capacity) {
    if (capacity == 0) return 0;
    buffer[0] = 0;
    if (!g_HasFolder) return 0;
    Text text{buffer, capacity};
    text.Put(g_Folder);
    if (text.len > 0 && buffer[text.len - 1] != '/') text.Put("/");
    char name[96];
    if (FormatCrashDumpName(name, sizeof(name), ::time(nullptr), g_LocalOffset) == 0) return 0;
    size_t before = text.len;
    text.Put(name);
    // Put cuts without notice, so the growth is compared with the name's length; a path that was
    // cut is emptied rather than used.
    if (text.len - before != std::strlen(name)) {
        buffer[0] = 0;
        return 0;
    }
    return text.len;
}

void SetCrashLogBuffer(FILE* file, const char* data, const std::atomic<size_t>* pending) {
    // The descriptor is withdrawn first and published last, so a crash in between finds -1 and
    // skips the log. A null argument leaves the log detached.
    g_LogFd.store(-1);
    g_LogData.store(data);
    g_LogPending.store(pending);
    if (file && data && pending) g_LogFd.store(::fileno(file));
}

void SetCrashDumpFolder(const char* folder) {
    // Cleared while the folder changes. A null, empty or too long folder leaves dumps off.
    g_HasFolder = 0;
    if (!folder || !*folder || std::strlen(folder) >= kFolderCapacity) return;
    std::memcpy(g_Folder, folder, std::strlen(folder) + 1);
    time_t now = ::time(nullptr);
    struct tm local;
    // Taken once here, so a later change of the local offset does not show in dump names until the
    // folder is set again.
    if (::localtime_r(&now, &local)) g_LocalOffset = local.tm_gmtoff;
    g_HasFolder = 1;
}

namespace {

// Frees the thread's alternate stack when the thread ends.
struct AltStackOwner {
    ~AltStackOwner() {
        if (!t_AltStack) return;
        stack_t ss;
        std::memset(&ss, 0, sizeof(ss));
        // The kernel must let go of the stack before its memory is freed, or a later signal could
        // run on it.
        ss.ss_flags = SS_DISABLE;
        ::sigaltstack(&ss, nullptr);
        delete[] t_AltStack;
        t_AltStack = nullptr;
    }
};
thread_local AltStackOwner t_AltStackOwner;

}  // namespace

bool InstallCrashAltStackForThread() {
    if (t_AltStack) return true;
    // A stack overflow leaves no room on the thread's own stack, so the handler needs this
    // separate one.
    char* stack = new (std::nothrow) char[kAltStackSize];
    if (!stack) return false;
    stack_t ss;
    std::memset(&ss, 0, sizeof(ss));
    ss.ss_sp = stack;
    ss.ss_size = kAltStackSize;
    if (::sigaltstack(&ss, nullptr) != 0) {
        delete[] stack;
        return false;
    }
    t_AltStack = stack;
    // Touching the owner registers its destructor for this thread's exit.
    (void)&t_AltStackOwner;
    return true;
}

bool InstallCrashSignalHandlers() {
    // Runs before the check below, so each calling thread gets its stack even when the handlers
    // are already in place.
    InstallCrashAltStackForThread();
    if (g_Installed) return true;
    // The first back-trace loads the unwinder; do it now, not in a handler.
    void* frames[4];
    ::backtrace(frames, 4);
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = OnCrash;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action on entry, so the raise at the handler's end
    // terminates the process instead of entering the handler again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    bool ok = true;
    // The sigaction call stands before "&& ok", so the remaining signals are still tried after one
    // fails.
    for (int sig : kSignals) ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    g_Installed = ok;
    return ok;
}

// Never inlined, so the first frame is this function's own and can be dropped.
__attribute__((noinline)) int CaptureBackTrace(void** frames, int capacity) {
    if (!frames || capacity <= 0) return 0;
    // One extra slot for that own frame: a capacity of 4 asks for 5 and returns up to 4.
    std::vector<void*> all(static_cast<size_t>(capacity) + 1);
    int n = ::backtrace(all.data(), capacity + 1);
    if (n <= 1) return 0;
    for (int i = 1; i < n; ++i) frames[i - 1] = all[static_cast<size_t>(i)];
    return n - 1;
}

std::vector<std::string> DescribeBackTrace(void* const* frames, int count) {
    // The result has one entry per frame even when naming fails; unnamed frames stay empty.
    std::vector<std::string> texts(count > 0 ? static_cast<size_t>(count) : 0);
    if (count <= 0) return texts;
    char** names = ::backtrace_symbols(frames, count);
    if (!names) return texts;
    for (int i = 0; i < count; ++i)
        if (names[i]) texts[static_cast<size_t>(i)] = names[i];
    // The array and its strings are one block, so a single free releases both, after the texts are
    // copied.
    std::free(names);
    return texts;
}

}  // namespace kw::platform
