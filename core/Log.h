#pragma once
// The log file ("log.kwlog" in the per-user folder) and message boxes.
// Any thread may print; a line stays whole. Lines gather in the log's own
// buffer and reach the file at level 3 and above, at Flush, when the buffer
// is full and at exit; a crash writes out what the buffer holds before its
// report. Lines made before the log opens are held (up to 64 KB) and
// written, with their times, when it opens. Boxes pass one switch that
// starts set (suppressed): a suppressed box is only logged under the
// category "message".

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace kw::core {

// The level of a log line: details are dropped while the log is quiet, an
// error flushes the file.
enum LogLevel : int { kLogDetail = 0, kLogInfo = 1, kLogWarning = 2, kLogError = 3 };

class CLog {
public:
    static constexpr size_t kBufferSize = 16 * 1024;
    static constexpr size_t kMaxHeldBytes = 64 * 1024;

    // Created closed on first use; never destroyed.
    static CLog& Instance();

    // Opens (truncating) the file at a UTF-16 path, writes the held lines,
    // then prints "log created". The log's clock starts at the first held
    // line, else now. A failed open leaves the log closed and the lines
    // held; it is said on stderr, once until an open succeeds. Failed writes
    // are said once per opened file.
    void Open(const char16_t* path);
    bool IsOpen() const { return m_File.load() != nullptr; }

    // One line: "[hh:mm:ss:mmm][category][level]: " + text (the level as a
    // number).
    // Narrow formats are the C library's: "%ls" there means wchar_t, so
    // print UTF-16 texts with PrintW.
    void Print(const char* category, int level, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void PrintV(const char* category, int level, const char* format, va_list args);
    // Wide format and wide arguments (%s and %ls take const char16_t*, %c a
    // UTF-16 unit, %hs a narrow text); written to the file as UTF-8.
    void PrintW(const char* category, int level, const char16_t* format, ...);
    void PrintWV(const char* category, int level, const char16_t* format, va_list args);

    void Flush();
    void Close();  // an open log prints "log destroyed"; nothing in the game calls it

    bool IsQuiet() const { return m_Quiet; }
    void SetQuiet(bool quiet) { m_Quiet = quiet; }

private:
    struct HeldLine {
        uint32_t tick;
        int level;
        std::string category;
        std::string text;
    };

    CLog() = default;
    uint32_t Ticks() const;
    void Emit(const char* category, int level, const std::string& text);
    void AppendLocked(const char* category, int level, uint32_t tick, const std::string& text);
    void WriteOutLocked();
    void TellStderrOnce(const char* what);

    std::mutex m_Lock;
    std::atomic<FILE*> m_File{nullptr};
    std::string m_Path;
    char m_Buffer[kBufferSize];
    std::atomic<size_t> m_Pending{0};
    std::vector<HeldLine> m_Held;
    size_t m_HeldBytes = 0;
    uint32_t m_HeldDropped = 0;
    bool m_ToldStderr = false;
    bool m_Quiet = false;
    uint32_t m_StartTick = 0;
};

// Message boxes (free functions). Each logs "caption: ...\nmessage: ..."
// (category "message", level 1), flushes, then shows the box unless boxes
// are suppressed. Return the box result (0 when not shown).
int ShowMessageBox(const char* caption, const char* text);
int ShowMessageBoxW(const char16_t* caption, const char16_t* text);
int ShowMessageBoxF(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ShowMessageBoxWF(const char16_t* caption, const char16_t* format, ...);
int ShowMessage(const char* text);
int ShowMessageW(const char16_t* text);
void SetMessageBoxesSuppressed(bool suppressed);
bool AreMessageBoxesSuppressed();

// Boxes open only on the main thread; one asked for on another thread is
// logged and not shown (result 0). The main thread is the one that loaded
// the program until MarkMainThread names the calling thread instead.
void MarkMainThread();
bool IsMainThread();

// How a shown box reaches the screen: set by the window layer; stderr when
// none is set (no display).
using MessageBoxPresenter = int (*)(const char* caption, const char* textUtf8);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Diagnostics offered for debugging.
void ReportAssertion(const char* format, const char* file, int line, ...);
void ReportAssertionW(const char16_t* format, const char16_t* file, int line, ...);
void PrintBacktrace();

}  // namespace kw::core
