#include "core/Log.h"

#include <execinfo.h>

#include <atomic>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/FileHelpers.h"
#include "core/TextConvert.h"
#include "core/WideFormat.h"
#include "platform/Paths.h"

namespace kw::core {

CLog& CLog::Instance() {
    static CLog* log = new CLog();
    return *log;
}

uint32_t CLog::Ticks() const { return m_TickSource ? m_TickSource() : platform::GetTickCount(); }

void CLog::Open(const char16_t* path) {
    if (m_File) {
        std::fclose(m_File);
        m_File = nullptr;
    }
    m_StartTick = Ticks();
    if (!path) return;
    m_File = OpenFile(path, "wt");
    if (!m_File) return;
    Print("log", kLogInfo, "log created");
}

void CLog::WritePrefix(const char* category, int level) {
    uint32_t t = Ticks() - m_StartTick;
    std::fprintf(m_File, "[%02i:%02i:%02i:%03i][%s][%i]: ", static_cast<int>(t / 3600000u),
                 static_cast<int>(t / 60000u % 60u), static_cast<int>(t / 1000u % 60u), static_cast<int>(t % 1000u),
                 category ? category : "", level);
}

void CLog::Print(const char* category, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(category, level, format, args);
    va_end(args);
}

void CLog::PrintV(const char* category, int level, const char* format, va_list args) {
    FILE* file = m_File;
    if (!file || (m_Quiet && level == kLogDetail)) return;
    // One line stays whole when another thread prints at the same time.
    flockfile(file);
    WritePrefix(category, level);
    if (format) std::vfprintf(file, format, args);
    std::fputc('\n', file);
    if (level >= kLogError) std::fflush(file);
    funlockfile(file);
}

void CLog::PrintW(const char* category, int level, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    PrintWV(category, level, format, args);
    va_end(args);
}

void CLog::PrintWV(const char* category, int level, const char16_t* format, va_list args) {
    FILE* file = m_File;
    if (!file || (m_Quiet && level == kLogDetail)) return;
    std::string text = WideToUtf8(FormatWideStringV(format, args));
    flockfile(file);
    WritePrefix(category, level);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    if (level >= kLogError) std::fflush(file);
    funlockfile(file);
}

void CLog::Flush() {
    if (m_File) std::fflush(m_File);
}

void CLog::Close() {
    Print("log", kLogInfo, "log destroyed");
    if (m_File) {
        std::fclose(m_File);
        m_File = nullptr;
    }
}

namespace {
std::atomic<bool> g_BoxesSuppressed{true};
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
    if (!MayPresentBox()) return;
    std::string text = WideToUtf8(message) + "\nfile " + WideToUtf8(file) + " line " + std::to_string(line);
    PresentBox("Assertion failed", text.c_str());
    std::abort();
}

void PrintBacktrace() {
    void* addresses[100];
    int n = backtrace(addresses, 100);
    if (n <= 0) return;
    char** names = backtrace_symbols(addresses, n);
    std::fprintf(stderr, "Backtrace() returned %d addresses:\n", n > 2 ? n - 2 : 0);
    for (int i = 2; i < n; ++i) {
        if (names && names[i])
            std::fprintf(stderr, "%d %s - 0x%0X\n", n - i - 1, names[i],
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(addresses[i])));
        else
            std::fprintf(stderr, "%d \"unknown address\"\n", n - i - 1);
    }
    std::free(names);
}

}  // namespace kw::core
