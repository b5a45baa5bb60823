// Faults on purpose so the tests can look at the crash report it leaves.
// Usage: crash_program segv|abort|fpe|bus|ill|overflow|thread|thread_overflow|before|none
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Application.h"
#include "core/CrashHandler.h"
#include "core/Thread.h"

namespace {

// Out of the sanitizers' sight: the fault must reach the crash handler.
#define KW_UNCHECKED __attribute__((no_sanitize("address", "undefined"), noinline))

KW_UNCHECKED void Fault() {
    volatile int* volatile p = reinterpret_cast<int*>(static_cast<uintptr_t>(16));
    *p = 1;
}

KW_UNCHECKED void DivideByZero() {
    volatile int numerator = 1;
    volatile int denominator = 0;
    volatile int quotient = numerator / denominator;
    (void)quotient;
}

// Reads a shared mapping past the end of its (empty) file.
KW_UNCHECKED void BusError() {
    char name[] = "crash_bus_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return;
    unlink(name);
    void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return;
    volatile const char* p = static_cast<const char*>(map);
    volatile char c = p[0];
    (void)c;
}

KW_UNCHECKED void IllegalInstruction() { __builtin_trap(); }

volatile int g_NoEnd = -1;

// Deep recursion that the compiler can neither fold nor turn into a loop.
KW_UNCHECKED int Recurse(int depth) {
    if (depth == g_NoEnd) return 0;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    frame[sizeof(frame) - 1] = 0;
    return Recurse(depth + 1) + frame[0] + frame[sizeof(frame) - 1];
}

void OverflowStack(void*) { Recurse(0); }
void FaultOnWorker(void*) { Fault(); }

void OnWorker(kw::mt::Thread::Function function) {
    kw::mt::Thread worker;
    if (!worker.Start(function, nullptr)) return;
    worker.Join();
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "segv";
    kw::core::InstallCrashHandler();
    if (std::strcmp(mode, "before") == 0) Fault();  // no application yet: no report
    kw::core::CApplication application;
    if (std::strcmp(mode, "segv") == 0) Fault();
    if (std::strcmp(mode, "abort") == 0) std::abort();
    if (std::strcmp(mode, "fpe") == 0) DivideByZero();
    if (std::strcmp(mode, "bus") == 0) BusError();
    if (std::strcmp(mode, "ill") == 0) IllegalInstruction();
    if (std::strcmp(mode, "overflow") == 0) OverflowStack(nullptr);
    if (std::strcmp(mode, "thread") == 0) OnWorker(FaultOnWorker);
    if (std::strcmp(mode, "thread_overflow") == 0) OnWorker(OverflowStack);
    return 0;
}
