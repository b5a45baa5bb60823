// Faults on purpose so the tests can look at the crash report it leaves.
// Usage: crash_program segv|abort|fpe|thread|none
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/Application.h"
#include "core/CrashHandler.h"

namespace {

// Out of the sanitizers' sight: the fault must reach the crash handler.
__attribute__((no_sanitize("address", "undefined"))) void Fault() {
    volatile int* volatile p = reinterpret_cast<int*>(static_cast<uintptr_t>(16));
    *p = 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "segv";
    kw::core::InstallCrashHandler();
    if (std::strcmp(mode, "before") == 0) Fault();  // no application yet: no report
    kw::core::CApplication application;
    if (std::strcmp(mode, "segv") == 0) Fault();
    if (std::strcmp(mode, "abort") == 0) std::abort();
    if (std::strcmp(mode, "fpe") == 0) std::raise(SIGFPE);
    if (std::strcmp(mode, "thread") == 0) {
        std::thread worker(Fault);
        worker.join();
    }
    return 0;
}
