#pragma once
// The process-wide crash handler: a fault (segmentation fault, bus error,
// illegal instruction, floating-point error, abort) on any thread writes a
// crash report into the per-user folder of the application, then the
// process ends as the signal says. Without an application nothing is written.

namespace kw::core {

// Installs the handlers; call first thing in main, before the application.
bool InstallCrashHandler();

}  // namespace kw::core
