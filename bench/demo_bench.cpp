// The demo as the game runs it, on the offscreen video driver with software
// OpenGL and no sound device, in one process: the application from its
// object to the first frame of the main menu; the level's load (the quest
// and script images read again, a new game on the first level and its first
// scene drawn, which loads that scene's textures); the main thread's CPU time
// per frame in the bedroom, split into the update and the draw submission
// (the GUI's draw calls into the renderer; the flush and swap, where the
// software rasteriser works, are printed apart), once the intro is stopped;
// the autosave (the fill of the save buffer and the file written with its
// backup); and the resident memory at the main menu and in the level. Each
// is printed against its goal.
//
// Run from anywhere: the program's folder (game.pack) is the build's bin.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Application.h"
#include "core/TextConvert.h"
#include "game/GameWindow.h"
#include "game/menus/GameApplication.h"
#include "game/menus/MainMenuWindow.h"
#include "game/menus/ProfileManager.h"
#include "graphics/ApplicationRenderer.h"
#include "gui/GuiManager.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/ScriptData.h"

namespace fs = std::filesystem;

namespace {

double WallMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The calling thread's CPU time in ms.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return double(std::atoll(line.c_str() + 6)) / 1024.0;
    return -1;
}

// The resident part of the software OpenGL driver's code (Mesa's llvmpipe
// and the LLVM it compiles its shaders with), which a hardware driver does
// not bring.
double SoftwareDriverMb() {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool driver = false;
    long long kb = 0;
    while (std::getline(maps, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
            driver = line.find("libLLVM") != std::string::npos || line.find("/dri/") != std::string::npos;
        } else if (driver && line.rfind("Rss:", 0) == 0) {
            kb += std::atoll(line.c_str() + 4);
        }
    }
    return double(kb) / 1024.0;
}

void Report(benchmark::State& state, const char* what, const char* counter, double value, const char* unit,
            double goal) {
    state.counters[counter] = value;
    std::printf("  %-44s %9.3f %s   goal <= %g %s: %s\n", what, value, unit, goal, unit,
                value <= goal ? "met" : "NOT met");
}

struct Median {
    std::vector<double> values;
    double Get() {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
};

void BM_DemoRun(benchmark::State& state) {
    const fs::path bin = KW_BIN_DIR;
    if (!fs::exists(bin / "game.pack")) {
        state.SkipWithError("game.pack not built (the demo_data target)");
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    const fs::path user = fs::temp_directory_path() / ("demo_bench_" + std::to_string(::getpid()));
    fs::remove_all(user);
    fs::create_directories(user / "run");
    fs::permissions(user / "run", fs::perms::owner_all);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (user / "run").c_str(), 1);
    const fs::path old = fs::current_path();

    for (auto _ : state) {
        std::printf("demo on the offscreen driver (software OpenGL):\n");
        const double processMb = ResidentMb();
        // Start to the first main-menu frame.
        auto start = std::chrono::steady_clock::now();
        fs::current_path(bin);
        kw::core::SetApplicationLayers(&kw::gui::GetGuiLayer(), &kw::graphics::CreateApplicationRenderer);
        game::CGameApplication application;
        if (!application.Init()) {
            state.SkipWithError("the application did not start");
            break;
        }
        application.Update();
        application.Render();
        const double toMenu = WallMs(start);
        if (!dynamic_cast<game::CMainMenuWindow*>(application.GetActiveWindow().get())) {
            state.SkipWithError("the main menu did not come up");
            application.Shutdown();
            break;
        }
        for (int i = 0; i < 30; ++i) {
            application.Update();
            application.Render();
        }
        const double menuMb = ResidentMb(), menuDriverMb = SoftwareDriverMb();

        // The level: a player, the quest and script images, a new game and
        // its first scene drawn.
        game::CProfileManager& profiles = *game::CProfileManager::GetInstance();
        profiles.SetCurrentProfile(profiles.AddProfile(u"Bench"));
        auto load = std::chrono::steady_clock::now();
        qe::CQuestData::GetInstance().Free();
        qe::scripts::CScriptData::Instance().Release();
        qe::CQuestData::GetInstance().Load();
        qe::scripts::CScriptData::Instance().Load();
        boost::intrusive_ptr<game::CGameWindow> window(new game::CGameWindow());
        const bool started = window->NewGame();
        application.SetActiveWindow(kw::core::GuiWindowHandle(window.get()));
        application.Update();
        // The intro would cover the room: stopped, so the frame is the room's.
        window->StopCutscene();
        application.Update();
        application.Render();
        const double levelLoad = WallMs(load);
        qe::CScene* scene = window->GetSceneStack().GetTopView().GetScene();
        if (!started || !scene || application.GetActiveWindow().get() != window.get()) {
            state.SkipWithError("the level did not start");
            application.Shutdown();
            break;
        }
        std::printf("  (the first scene: %s)\n", scene->GetName().c_str());
        // The script is left to finish its reaction to the intro, so the
        // autosave has an idle script to fill from.
        for (int i = 0; i < 600 && window->GetQuestWorld()->IsScriptBusy(); ++i) {
            application.Update();
            application.Render();
        }
        if (window->GetQuestWorld()->IsScriptBusy()) {
            state.SkipWithError("the level's script stays busy");
            application.Shutdown();
            break;
        }

        // Frames in the scene: the mouse moves over it as a player's does.
        kw::core::IRenderer& renderer = *application.GetRenderer();
        kw::core::IGuiManager& gui = *application.GetGuiManager();
        Median update, draw, present, wall;
        for (int i = 0; i < 240; ++i) {
            gui.OnMouseMove({(i * 37) % 1024, 200 + (i * 13) % 400}, 0, 0);
            double t0 = ThreadCpuMs();
            application.Update();
            const auto drawStart = std::chrono::steady_clock::now();
            double t1 = ThreadCpuMs();
            if (!renderer.BeginFrame()) continue;
            double t2 = ThreadCpuMs();
            gui.Render(renderer);
            double t3 = ThreadCpuMs();
            renderer.EndFrame();
            double t4 = ThreadCpuMs();
            if (i < 40) continue;  // settled: textures in, clips running
            update.values.push_back(t1 - t0);
            draw.values.push_back(t3 - t2);
            present.values.push_back(t4 - t3 + t2 - t1);
            wall.values.push_back(WallMs(drawStart));
        }
        const double levelMb = ResidentMb(), levelDriverMb = SoftwareDriverMb();

        // The autosave: fill and write (with the backup of the last file).
        Median autosave, fill, write;
        for (int i = 0; i < 20; ++i) {
            auto t = std::chrono::steady_clock::now();
            window->SaveState();
            auto filled = std::chrono::steady_clock::now();
            window->WriteSaveFile();
            autosave.values.push_back(WallMs(t));
            fill.values.push_back(std::chrono::duration<double, std::milli>(filled - t).count());
            write.values.push_back(WallMs(filled));
        }

        const double updateMs = update.Get(), drawMs = draw.Get();
        Report(state, "start to the first main-menu frame", "start_to_menu_ms", toMenu, "ms", 500);
        Report(state, "level load (quest, script, first scene drawn)", "level_load_ms", levelLoad, "ms", 300);
        Report(state, "CPU per frame in the scene: update + draw", "frame_cpu_ms", updateMs + drawMs, "ms", 1.0);
        std::printf("    update %.3f ms, draw submission %.3f ms (median of 200 frames); flush and swap %.3f ms\n",
                    updateMs, drawMs, present.Get());
        std::printf("    the draw on the wall clock until the rasteriser has finished it: %.3f ms (median; a frame "
                    "lasts 16 ms)\n",
                    wall.Get());
        state.counters["draw_wall_ms"] = wall.Get();
        state.counters["update_ms"] = updateMs;
        state.counters["draw_ms"] = drawMs;
        Report(state, "autosave on the main thread (fill + write)", "autosave_ms", autosave.Get(), "ms", 5);
        std::printf("    fill %.3f ms, write with backup and fsync %.3f ms (median of 20); %d bytes\n", fill.Get(),
                    write.Get(), window->GetSaveSize());
        Report(state, "resident memory at the main menu", "menu_MB", menuMb, "MB", 100);
        Report(state, "resident memory in the level", "level_MB", levelMb, "MB", 100);
        std::printf("    of which the software GL driver's code: %.1f MB at the menu, %.1f MB in the level; the game's "
                    "share %.1f MB and %.1f MB (the process before the application: %.1f MB)\n",
                    menuDriverMb, levelDriverMb, menuMb - menuDriverMb, levelMb - levelDriverMb, processMb);
        state.counters["menu_without_driver_MB"] = menuMb - menuDriverMb;
        state.counters["level_without_driver_MB"] = levelMb - levelDriverMb;
        std::fflush(stdout);

        application.SetActiveWindow(kw::core::GuiWindowHandle());
        application.Update();
        window.reset();
        application.Shutdown();
    }
    fs::current_path(old);
    fs::remove_all(user);
}
BENCHMARK(BM_DemoRun)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
