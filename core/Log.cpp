/*
 * Collects log lines in a fixed buffer in front of one file, and builds message boxes and
 * assertion reports on that log. The print calls format their text outside the lock and hand it to
 * Emit, which holds lines in memory while no file is open and appends them to the buffer
 * otherwise. The buffer reaches the file when it fills, after an error line, on a flush, on
 * closing or reopening, and at normal exit. Boxes need the main thread and suppression lifted, and
 * their text is logged and flushed first.
 */
#include "core/Log.h"


#include <atomic>
#include <thread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/FileHelpers.h"
#include "core/TextConvert.h"
#include "core/WideFormat.h"
#include "platform/Clock.h"
#include "platform/CrashHandler.h"
#include "platform/Paths.h"

namespace kw::core {

CLog& CLog::Instance() {
    // Allocated once and not deleted, so code that runs during exit can still log.
    static CLog* log = [] {
        CLog* created = new CLog();
        // What the buffer holds at exit reaches the file.
        std::atexit([] { CLog::Instance().Flush(); });
        return created;
    }();
    return *log;
}

uint32_t CLog::Ticks() const { return platform::TimeGetTime(); }

void CLog::Open(const char16_t* path) {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (FILE* old = m_File.load()) {
        WriteOutLocked();
        // The crash handler gives up the file and buffer before the file is closed, so it is not
        // left with a closed stream.
        platform::SetCrashLogBuffer(nullptr, nullptr, nullptr);
        m_File.store(nullptr);
        std::fclose(old);
    }
    // Times count from the first held line, so held lines do not precede the start. With a line
    // held at tick 5000 and the log opened at 7000, that line shows 00:00:00:000 and "log created"
    // shows 00:00:02:000.
    m_StartTick = m_Held.empty() ? Ticks() : m_Held.front().tick;
    // A null path only closes the old log; later lines are held again, as they are when opening
    // fails.
    if (!path) return;
    m_Path = WideToUtf8(path);
    FILE* file = OpenFile(path, "wt");
    if (!file) {
        TellStderrOnce("open");
        return;
    }
    // The log buffers itself: every write goes straight to the file.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // Each file that opens may report one failure of its own.
    m_ToldStderr = false;
    m_Pending.store(0);
    m_File.store(file);
    platform::SetCrashLogBuffer(file, m_Buffer, &m_Pending);
    // Held lines keep their own ticks and go in before "log created", so the file stays in order.
    for (const HeldLine& line : m_Held) AppendLocked(line.category.c_str(), line.level, line.tick, line.text);
    if (m_HeldDropped)
        AppendLocked("log", kLogWarning, Ticks(), std::to_string(m_HeldDropped) + " lines made before the log opened were dropped");
    m_Held.clear();
    m_Held.shrink_to_fit();
    m_HeldBytes = 0;
    m_HeldDropped = 0;
    AppendLocked("log", kLogInfo, Ticks(), "log created");
    WriteOutLocked();
}

// Call it straight after the failed operation, while errno still belongs to it.
void CLog::TellStderrOnce(const char* what) {
    if (m_ToldStderr) return;
    m_ToldStderr = true;
    std::fprintf(stderr, "log: cannot %s %s: %s\n", what, m_Path.c_str(), std::strerror(errno));
}

// The caller holds m_Lock and the file is open. The unsigned difference stays right when the tick
// counter wraps; 3725042 ms after the start prints as 01:02:05:042.
void CLog::AppendLocked(const char* category, int level, uint32_t tick, const std::string& text) {
    uint32_t t = tick - m_StartTick;
    char prefix[96];
    int n = std::snprintf(prefix, sizeof prefix, "[%02i:%02i:%02i:%03i][%s][%i]: ", static_cast<int>(t / 3600000u),
                          static_cast<int>(t / 60000u % 60u), static_cast<int>(t / 1000u % 60u),
                          static_cast<int>(t % 1000u), category ? category : "", level);
    std::string line;
    if (n > 0 && static_cast<size_t>(n) < sizeof prefix) {
        line.assign(prefix, static_cast<size_t>(n));
    } else {
        // A category too long for the prefix array is kept whole, and the time is left out
        // instead.
        line = "[" + std::string(category ? category : "") + "][" + std::to_string(level) + "]: ";
    }
    line += text;
    line += '\n';
    size_t pending = m_Pending.load(std::memory_order_relaxed);
    if (pending + line.size() > kBufferSize) {
        WriteOutLocked();
        pending = 0;
    }
    // The step above has just emptied the buffer, so writing an oversized line directly keeps the
    // order.
    if (line.size() > kBufferSize) {
        FILE* file = m_File.load();
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) TellStderrOnce("write");
        return;
    }
    std::memcpy(m_Buffer + pending, line.data(), line.size());
    // The count is published after the characters are copied, so a reader that sees the new count
    // can also see the whole line.
    m_Pending.store(pending + line.size(), std::memory_order_release);
}

void CLog::WriteOutLocked() {
    FILE* file = m_File.load();
    size_t pending = m_Pending.load(std::memory_order_relaxed);
    if (!file || pending == 0) return;
    if (std::fwrite(m_Buffer, 1, pending, file) != pending) TellStderrOnce("write");
    // Written or lost (a full disk): the buffer starts over either way.
    m_Pending.store(0, std::memory_order_release);
}

void CLog::Emit(const char* category, int level, const std::string& text) {
    if (m_Quiet && level == kLogDetail) return;
    // Taken before waiting for the lock, so the line shows when it was made; lines from two
    // threads may therefore be slightly out of time order.
    uint32_t tick = Ticks();
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_File.load()) {
        // Held until the log opens.
        size_t size = text.size() + (category ? std::strlen(category) : 0) + 32;
        // At the limit the new line is dropped and the older ones stay; Open reports the number
        // dropped.
        if (m_HeldBytes + size > kMaxHeldBytes) {
            ++m_HeldDropped;
            return;
        }
        m_HeldBytes += size;
        m_Held.push_back(HeldLine{tick, level, category ? category : "", text});
        return;
    }
    AppendLocked(category, level, tick, text);
    // Errors go out at once in case the program dies soon after; lesser lines may wait in the
    // buffer.
    if (level >= kLogError) WriteOutLocked();
}

void CLog::Print(const char* category, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(category, level, format, args);
    va_end(args);
}

void CLog::PrintV(const char* category, int level, const char* format, va_list args) {
    // Emit makes the same test; making it here saves the formatting.
    if (m_Quiet && level == kLogDetail) return;
    std::string text;
    if (format) {
        char small[512];
        va_list again;
        // The first vsnprintf uses up args, so a second pass needs its own copy.
        va_copy(again, args);
        int n = std::vsnprintf(small, sizeof small, format, args);
        if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
            text.assign(small, static_cast<size_t>(n));
        } else if (n > 0) {
            // Room for the terminator, trimmed off afterwards: a text of 600 characters is
            // formatted into 601 and cut back to 600.
            text.resize(static_cast<size_t>(n) + 1);
            std::vsnprintf(text.data(), text.size(), format, again);
            text.resize(static_cast<size_t>(n));
        }
        va_end(again);
    }
    Emit(category, level, text);
}

void CLog::PrintW(const char* category, int level, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    PrintWV(category, level, format, args);
    va_end(args);
}

void CLog::PrintWV(const char* category, int level, const char16_t* format, va_list args) {
    if (m_Quiet && level == kLogDetail) return;
    Emit(category, level, WideToUtf8(FormatWideStringV(format, args)));
}

void CLog::Flush() {
    std::lock_guard<std::mutex> guard(m_Lock);
    WriteOutLocked();
}

void CLog::Close() {
    if (!IsOpen()) return;
    // Print takes m_Lock itself, so this must come before the guard. The file is then tested
    // again, since another thread may have closed it in between.
    Print("log", kLogInfo, "log destroyed");
    std::lock_guard<std::mutex> guard(m_Lock);
    if (FILE* file = m_File.load()) {
        WriteOutLocked();
        platform::SetCrashLogBuffer(nullptr, nullptr, nullptr);
        m_File.store(nullptr);
        std::fclose(file);
    }
}

namespace {
// No box appears until the program lifts the suppression.
std::atomic<bool> g_BoxesSuppressed{true};
// Used only after MayPresentBox has confirmed the main thread, so set it from that thread too.
MessageBoxPresenter g_Presenter = nullptr;
std::atomic<std::thread::id> g_MainThread{std::this_thread::get_id()};

// A box is shown only from the main thread and only when not suppressed.
bool MayPresentBox() { return IsMainThread() && !g_BoxesSuppressed.load(); }

int PresentBox(const char* caption, const char* text) {
    if (g_Presenter) return g_Presenter(caption, text);
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    return 1;  // OK
}
}  // namespace

// Returns 0 when no box may be shown, otherwise the presenter's answer. The flush comes first
// because a box can block for long.
int ShowMessageBox(const char* caption, const char* text) {
    if (!caption) caption = "";
    if (!text) text = "";
    CLog& log = CLog::Instance();
    log.Print("message", kLogInfo, "caption: %s\nmessage: %s", caption, text);
    log.Flush();
    if (!MayPresentBox()) return 0;
    return PresentBox(caption, text);
}

int ShowMessageBoxW(const char16_t* caption, const char16_t* text) {
    if (!caption) caption = u"";
    if (!text) text = u"";
    CLog& log = CLog::Instance();
    log.PrintW("message", kLogInfo, u"caption: %ls\nmessage: %ls", caption, text);
    log.Flush();
    if (!MayPresentBox()) return 0;
    return PresentBox(WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
}

// Text beyond 2047 characters is cut, in the log as well as in the box.
int ShowMessageBoxF(const char* caption, const char* format, ...) {
    char text[2048];
    text[0] = 0;
    va_list args;
    va_start(args, format);
    if (format) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return ShowMessageBox(caption, text);
}

int ShowMessageBoxWF(const char16_t* caption, const char16_t* format, ...) {
    char16_t text[2048];
    va_list args;
    va_start(args, format);
    FormatWideV(text, 2048, format, args);
    va_end(args);
    return ShowMessageBoxW(caption, text);
}

int ShowMessage(const char* text) { return ShowMessageBox("Message", text); }
int ShowMessageW(const char16_t* text) { return ShowMessageBoxW(u"Message", text); }

void SetMessageBoxesSuppressed(bool suppressed) { g_BoxesSuppressed.store(suppressed); }
bool AreMessageBoxesSuppressed() { return g_BoxesSuppressed.load(); }
void MarkMainThread() { g_MainThread.store(std::this_thread::get_id()); }
bool IsMainThread() { return g_MainThread.load() == std::this_thread::get_id(); }
void SetMessageBoxPresenter(MessageBoxPresenter presenter) { g_Presenter = presenter; }

// Logs and returns, with the message cut to 99 characters; the wide version also prints a
// backtrace and may end the program.
void ReportAssertion(const char* format, const char* file, int line, ...) {
    char message[100] = {};
    va_list args;
    va_start(args, line);
    if (format) std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    CLog& log = CLog::Instance();
    log.Print("assert", kLogError, "assertion failed \"%s\", file \"%s\" line %i", message, file ? file : "", line);
    log.Flush();
}

void ReportAssertionW(const char16_t* format, const char16_t* file, int line, ...) {
    char16_t message[200] = {};
    va_list args;
    va_start(args, line);
    FormatWideV(message, 200, format, args);
    va_end(args);
    PrintBacktrace();
    if (!file) file = u"";
    CLog& log = CLog::Instance();
    log.PrintW("assert", kLogError, u"assertion failed \"%ls\", file \"%ls\" line %i", message, file, line);
    log.Flush();
    // Without a box the caller simply carries on; the abort below follows only a presented box.
    // Since abort skips the atexit flush, the log had to be flushed above.
    if (!MayPresentBox()) return;
    std::string text = WideToUtf8(message) + "\nfile " + WideToUtf8(file) + " line " + std::to_string(line);
    PresentBox("Assertion failed", text.c_str());
    std::abort();
}

// Inlining would remove a frame and make the loop skip a useful one.
__attribute__((noinline)) void PrintBacktrace() {
    // The first frame is this function, the second its caller: both are left out.
    void* addresses[100];
    int n = platform::CaptureBackTrace(addresses, 100);
    if (n <= 0) return;
    const std::vector<std::string> names = platform::DescribeBackTrace(addresses, n);
    std::fprintf(stderr, "Backtrace() returned %d addresses:\n", n > 2 ? n - 2 : 0);
    // Numbers count down to 0 at the outermost captured frame: with 5 addresses, frames 2, 3 and 4
    // print as 2, 1 and 0.
    for (int i = 2; i < n; ++i) {
        if (!names[static_cast<size_t>(i)].empty())
            std::fprintf(stderr, "%d %s - 0x%0X\n", n - i - 1, names[static_cast<size_t>(i)].c_str(),
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(addresses[i])));
        else
            std::fprintf(stderr, "%d \"unknown address\"\n", n - i - 1);
    }
}

}  // namespace kw::core
