// Start-up: the whole game from its application object to the first frame
// of the main menu (under the splash); and its pieces, loading ten profiles
// and "settings.xml" from the saves folder, and digesting and decoding the
// five splash logos of the demo.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <chrono>
#include <cstdlib>

#include "core/TextConvert.h"
#include "game/menus/GameApplication.h"
#include "game/menus/MainMenuWindow.h"
#include "graphics/ApplicationRenderer.h"
#include "gui/GuiManager.h"
#include "game/menus/Branch.h"
#include "game/menus/ProfileManager.h"
#include "graphics/ImageDecoders.h"

namespace fs = std::filesystem;

namespace {

fs::path MakeSaves() {
    fs::path folder = fs::temp_directory_path() / ("startup_bench_" + std::to_string(::getpid())) / "saves";
    fs::remove_all(folder);
    game::CProfileManager::DestroyInstanceForTests();
    game::CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
    game::CProfileManager& manager = *game::CProfileManager::GetInstance();
    for (int i = 0; i < 10; ++i) manager.AddProfile(kw::core::Utf8ToWide("Player " + std::to_string(i)).c_str());
    manager.SetCurrentProfile(manager.GetProfile(3));
    manager.Save();
    return folder;
}

// One run per process: the application and its singletons exist once. The
// saves go to a folder of its own; the program's folder is KW_BIN.
void BM_StartUpToFirstMainMenuFrame(benchmark::State& state) {
    const char* dir = std::getenv("KW_BIN");
    if (!dir || !fs::exists(fs::path(dir) / "game.pack")) {
        state.SkipWithError("set KW_BIN to the folder of the built program (game.pack)");
        return;
    }
    fs::path old = fs::current_path();
    fs::path user = fs::temp_directory_path() / ("startup_bench_app_" + std::to_string(::getpid()));
    fs::remove_all(user);
    ::setenv("XDG_DATA_HOME", user.c_str(), 1);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        fs::current_path(dir);
        game::CProfileManager::DestroyInstanceForTests();
        kw::core::SetApplicationLayers(&kw::gui::GetGuiLayer(), &kw::graphics::CreateApplicationRenderer);
        game::CGameApplication application;
        bool started = application.Init();
        // The pending main menu becomes current at the first update.
        if (started) {
            application.Update();
            application.Render();
        }
        bool menu = dynamic_cast<game::CMainMenuWindow*>(application.GetActiveWindow().get()) != nullptr;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        application.Shutdown();
        if (!started || !menu) state.SkipWithError("the main menu did not come up");
    }
    fs::current_path(old);
    fs::remove_all(user);
}
BENCHMARK(BM_StartUpToFirstMainMenuFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadTenProfiles(benchmark::State& state) {
    fs::path folder = MakeSaves();
    game::CProfileManager& manager = *game::CProfileManager::GetInstance();
    for (auto _ : state) {
        manager.Load();
        benchmark::DoNotOptimize(manager.GetProfileCount());
    }
    if (manager.GetProfileCount() != 10) state.SkipWithError("the profiles did not load");
    fs::remove_all(folder.parent_path());
}
BENCHMARK(BM_LoadTenProfiles)->Unit(benchmark::kMicrosecond);

// The logos beside the built program: digests in the splash's order, then
// each picture decoded.
void BM_DigestAndDecodeLogos(benchmark::State& state) {
    fs::path old = fs::current_path();
    const char* dir = std::getenv("KW_BIN");
    if (dir) fs::current_path(dir);
    if (!fs::exists(game::LogoPath(1))) {
        state.SkipWithError("set KW_BIN to the folder of the built program (branch/logo1.jpg)");
        fs::current_path(old);
        return;
    }
    for (auto _ : state) {
        int number = game::GetBranchNumber();
        for (int logo : game::LogoOrder(number)) {
            kw::misc::imagelib::DecodedImage picture;
            benchmark::DoNotOptimize(kw::misc::imagelib::DecodeImageFile(game::LogoPath(logo).c_str(), &picture));
        }
    }
    fs::current_path(old);
}
BENCHMARK(BM_DigestAndDecodeLogos)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
