// Entry point.
#include "core/CrashHandler.h"
#include "game/menus/CommandLine.h"
#include "game/menus/GameApplication.h"
#include "graphics/ApplicationRenderer.h"
#include "gui/GuiManager.h"
#include "platform/Paths.h"
#include "platform/Window.h"

// Starts the program: a version request is answered with a message box and ends it, otherwise the
// crash handler, current folder and application layers are set up before the application object
// exists.
int main(int argc, char** argv) {
    const std::string commandLine = game::JoinCommandLine(argc, argv);
    if (game::AsksForVersion(commandLine)) {
        kw::platform::ShowSystemMessageBox(
            "Version", "Orvane TAVO Engine 1.0\nVeldrin Framework Quest Engine 2.1.2:14090 (stable, branches)");
        return 0;
    }
    game::SetCommandLine(commandLine);
    kw::core::InstallCrashHandler();
    std::string folder = kw::platform::GetExecutableFolder();
    if (!folder.empty()) kw::platform::SetCurrentFolder(folder);
    kw::core::SetApplicationLayers(&kw::gui::GetGuiLayer(), &kw::graphics::CreateApplicationRenderer);
    {
        // Shutdown runs even when Init fails, and the inner block destroys the application before
        // main returns.
        game::CGameApplication application;
        if (application.Init()) application.Run();
        application.Shutdown();
    }
    return 0;
}
