#pragma once
// Terminate, interrupt, hang-up and quit signals (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT) as close requests: the handler only sets a flag, which the
// message loop turns into a close message. SIGPIPE is ignored (a write to a
// closed socket or pipe fails with EPIPE instead). Install and take from
// the main thread.

namespace kw::platform {

// Installs the handlers once; later calls do nothing. False when sigaction fails.
bool InstallCloseSignalHandlers();
// True once for every batch of signals received since the last call.
bool TakeCloseSignal();

}  // namespace kw::platform
