/*
 * Holds one factory pointer and a loaded flag for the process: loading succeeds only while a
 * factory is set, and taking the factory away clears the flag too.
 */
#include "platform/FlashPlayer.h"

namespace kw::platform {

namespace {
FlashControlFactory g_Factory = nullptr;
bool g_ModuleLoaded = false;
}  // namespace

bool LoadFlashModule() {
    if (!g_Factory) return false;
    g_ModuleLoaded = true;
    return true;
}

void FreeFlashModule() { g_ModuleLoaded = false; }

bool IsFlashModuleLoaded() { return g_ModuleLoaded; }

std::unique_ptr<IFlashControl> CreateFlashControl() { return g_Factory ? g_Factory() : nullptr; }

void SetFlashControlFactory(FlashControlFactory factory) {
    g_Factory = factory;
    if (!factory) g_ModuleLoaded = false;
}

}  // namespace kw::platform
