#pragma once
// Crash reports. Handlers for the fault signals (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT) run on an alternate stack and write, async-signal-safe,
// a text report with a back-trace to "<folder>/crashdump-Y-MM-DD-hh-mm.dmp",
// then let the signal end the process as it would have. Before that the
// log's unwritten lines go to its file. Without a folder (no application
// yet, or after it) no report is written.

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace kw::platform {

// Installs the handlers once for the process and the alternate stack for
// the calling thread. False when a handler could not be set.
bool InstallCrashSignalHandlers();
// Gives another thread its own alternate stack (a stack overflow there is
// then reported too), freed when the thread ends. Call on that thread; safe
// to call twice.
bool InstallCrashAltStackForThread();
// The folder (UTF-8, copied) where reports go; null or "" stops reports.
// Also takes the current local-time offset used to name the file.
void SetCrashDumpFolder(const char* folder);
// Writes "crashdump-%i-%02i-%02i-%02i-%02i.dmp" for the time (seconds since
// the epoch, shifted by the offset to local time) into the buffer; returns
// the length, 0 when it does not fit. Async-signal-safe.
size_t FormatCrashDumpName(char* buffer, size_t capacity, time_t now, long localOffsetSeconds);
// The path the next report would go to ("" without a folder).
size_t GetCrashDumpPath(char* buffer, size_t capacity);
// The log's file and the buffer of lines not yet in it (the first
// `*pending` bytes of `data`): a crash writes them to the file before its
// report. Null stops that. The log's owner keeps them alive while set.
void SetCrashLogBuffer(FILE* file, const char* data, const std::atomic<size_t>* pending);

// The back-trace of the calling thread outside a signal handler: up to
// capacity return addresses, its caller first (this function is left out).
int CaptureBackTrace(void** frames, int capacity);
// A text for each address ("module(function+offset) [address]"); an empty
// one where nothing is known.
std::vector<std::string> DescribeBackTrace(void* const* frames, int count);

}  // namespace kw::platform
