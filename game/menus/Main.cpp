// Entry point.
#include <cstring>

#include "core/CrashHandler.h"
#include "game/menus/GameApplication.h"
#include "graphics/ApplicationRenderer.h"
#include "gui/GuiManager.h"
#include "platform/Paths.h"
#include "platform/Window.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strstr(argv[i], "--version")) {
            kw::platform::ShowSystemMessageBox(
                "Version", "Orvane TAVO Engine 1.0\nVeldrin Framework Quest Engine 2.1.2:14090 (stable, branches)");
            return 0;
        }
    kw::core::InstallCrashHandler();
    std::string folder = kw::platform::GetExecutableFolder();
    if (!folder.empty()) kw::platform::SetCurrentFolder(folder);
    kw::core::SetApplicationLayers(&kw::gui::GetGuiLayer(), &kw::graphics::CreateApplicationRenderer);
    {
        game::CGameApplication application;
        if (application.Init()) application.Run();
        application.Shutdown();
    }
    return 0;
}
