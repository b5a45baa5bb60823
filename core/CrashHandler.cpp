#include "core/CrashHandler.h"

#include "platform/CrashHandler.h"

namespace kw::core {

// The application names the folder once it knows it (and forgets it when it
// goes); the handler itself only reads what was prepared.
bool InstallCrashHandler() { return kw::platform::InstallCrashSignalHandlers(); }

}  // namespace kw::core
