/*
 * Lets process signals end the program through its message loop: InstallCloseSignalHandlers routes
 * them to a handler that stores a flag, and TakeCloseSignal reads and clears it.
 */
#include "platform/Signals.h"

#include <csignal>
#include <cstring>
#include <initializer_list>

namespace kw::platform {

namespace {

// The type that a handler may store to while the main thread reads it.
volatile sig_atomic_t g_CloseSignal = 0;
bool g_Installed = false;

void OnCloseSignal(int) { g_CloseSignal = 1; }

}  // namespace

bool InstallCloseSignalHandlers() {
    if (g_Installed) return true;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        if (sigaction(sig, &action, nullptr) != 0) return false;
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof(ignore));
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, &ignore, nullptr) != 0) return false;
    // Set only after every sigaction succeeded, so a failed install is tried again in full.
    g_Installed = true;
    return true;
}

bool TakeCloseSignal() {
    if (!g_CloseSignal) return false;
    g_CloseSignal = 0;
    return true;
}

}  // namespace kw::platform
