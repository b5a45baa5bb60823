// The saved game of the demo level: the fill with its CRC, the write of
// the profile's ".save" (the old file checked and kept as ".bp", the new
// one written beside it, synced and renamed over it, the folder synced),
// the load into a fresh game window, and a thousand autosaving child
// processes killed with SIGKILL at random moments, each followed by a load.
// Prints the times and the kill count.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KillWhileSaving.h"
#include "core/TextConvert.h"
#include "game/GameWindow.h"
#include "game/menus/ProfileManager.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct QuietAudio : game::CGameAudio {
    int PlayInGroup(const char*, const char*) override { return 1; }
    void Stop(int, int) override {}
    bool IsPlaying(int) const override { return true; }
};

// The demo level in a game window whose profile saves under a temporary
// folder; a new game has started (and written its first save).
struct DemoGame {
    fs::path folder;
    qe::CQuestData data;
    QuietAudio audio;
    boost::intrusive_ptr<game::CGameWindow> window;
    std::vector<qe::CSceneObject*> objects;
    std::string error;

    DemoGame() {
        folder = fs::temp_directory_path() / ("save_bench_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        game::CProfileManager::DestroyInstanceForTests();
        game::CProfileManager::CreateInstance(kw::core::Utf8ToWide((folder / "saves").string()).c_str());
        game::CProfileManager& profiles = *game::CProfileManager::GetInstance();
        profiles.SetCurrentProfile(profiles.AddProfile(u"Player"));
        profiles.Save();
        if (!data.CompileXmlFile(KW_SOURCE_DIR "/data/pack/properties/quest.xml")) {
            error = "the demo level did not compile";
            return;
        }
        window = NewWindow();
        if (!window->NewGame()) {
            error = "no new game";
            return;
        }
        qe::CQuestWorld& world = *window->GetQuestWorld();
        for (int s = 0; s < world.GetSceneCount(); ++s)
            for (int i = 0; i < world.GetScene(s)->GetObjectCount(); ++i) objects.push_back(world.GetScene(s)->GetObject(i));
        if (objects.empty()) error = "the demo level has no objects";
    }
    ~DemoGame() {
        window.reset();
        game::CProfileManager::DestroyInstanceForTests();
        fs::remove_all(folder);
    }
    boost::intrusive_ptr<game::CGameWindow> NewWindow() { return new game::CGameWindow(&data, &audio); }
    fs::path SavePath() const {
        char16_t path[game::kMaxSavePathLength];
        game::CProfileManager& profiles = *game::CProfileManager::GetInstance();
        if (!profiles.GetSavePath(profiles.GetCurrentProfile(), path, game::kMaxSavePathLength)) return {};
        return fs::path(kw::core::WideToUtf8(path));
    }
    // A changed state: the n-th item taken, the inventory emptied when full.
    void Step(int n) {
        game::CInventory& inventory = window->GetGameScreen().GetInventory();
        if (!inventory.AddItem(objects[size_t(n) % objects.size()], false)) inventory.Reset();
    }
    // Something in the inventory, as in a game under way.
    void TakeItems(int count) {
        for (int i = 0; i < count; ++i) Step(i);
    }
    std::string Buffer() const {
        const game::CSavedGame& saved = window->GetSavedGame();
        return std::string(reinterpret_cast<const char*>(saved.GetBuffer()), size_t(saved.GetBufferSize()));
    }
    bool Filled() const { return window->GetSavedGame().IsFilled(); }
};

void BM_SaveFillAndCrc(benchmark::State& state) {
    DemoGame demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    demo.TakeItems(7);
    demo.window->SaveState();
    std::string before = demo.Buffer();
    demo.Step(7);
    for (auto _ : state) {
        demo.window->SaveState();
        benchmark::DoNotOptimize(demo.window->GetSavedGame().GetBuffer());
    }
    if (demo.Buffer() == before) state.SkipWithError("the fill was refused");
    state.counters["bytes"] = double(demo.window->GetSaveSize());
}
BENCHMARK(BM_SaveFillAndCrc)->Unit(benchmark::kMicrosecond);

// Every write after the first checks the old file and keeps it as ".bp".
void BM_WriteSaveFileWithBackupAndFsync(benchmark::State& state) {
    DemoGame demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    demo.TakeItems(8);
    demo.window->SaveState();
    demo.window->WriteSaveFile();
    for (auto _ : state) demo.window->WriteSaveFile();
    fs::path save = demo.SavePath();
    std::error_code ec;
    if (!fs::exists(save, ec) || !fs::exists(save.string() + ".bp", ec) ||
        int64_t(fs::file_size(save, ec)) != int64_t(demo.window->GetSaveSize()))
        state.SkipWithError("the save and its backup were not written");
}
BENCHMARK(BM_WriteSaveFileWithBackupAndFsync)->Unit(benchmark::kMillisecond);

// The window is made and dropped outside the timing.
void BM_LoadGameIntoAFreshWindow(benchmark::State& state) {
    DemoGame demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    demo.TakeItems(8);
    demo.window->SaveState();
    demo.window->WriteSaveFile();
    demo.window.reset();
    bool loaded = true;
    for (auto _ : state) {
        state.PauseTiming();
        boost::intrusive_ptr<game::CGameWindow> fresh = demo.NewWindow();
        state.ResumeTiming();
        loaded = fresh->LoadSavedGame() == game::LoadResult::Loaded && loaded;
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    if (!loaded) state.SkipWithError("the saved game did not load");
}
BENCHMARK(BM_LoadGameIntoAFreshWindow)->Unit(benchmark::kMicrosecond);

// A child autosaves in a loop until killed; after each kill a fresh game
// window loads the saved game or its backup.
void BM_KillWhileAutosaving(benchmark::State& state) {
    DemoGame demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    const int rounds = int(state.range(0));
    const fs::path save = demo.SavePath();
    std::string last = ReadBytes(save);
    int changed = 0;
    int duringWrite = 0;
    kw::test::KillRounds result;
    for (auto _ : state) {
        result = kw::test::KillWhileSaving(
            rounds, 20261227,
            [&] {
                for (int n = 0;; ++n) {
                    demo.Step(n);
                    demo.window->SaveState();
                    if (!demo.Filled()) return;
                    demo.window->WriteSaveFile();
                }
            },
            [&] {
                boost::intrusive_ptr<game::CGameWindow> fresh = demo.NewWindow();
                if (fresh->LoadSavedGame() != game::LoadResult::Loaded) return false;
                std::string now = ReadBytes(save);
                changed += now != last;
                last = now;
                // A temporary file left behind: the kill came during a write.
                bool during = false;
                std::error_code ec;
                for (const fs::directory_entry& entry : fs::directory_iterator(save.parent_path(), ec))
                    if (entry.path().filename().string().find(".tmp") != std::string::npos) {
                        during = true;
                        fs::remove(entry.path(), ec);
                    }
                duringWrite += during;
                return true;
            });
    }
    state.counters["kills"] = result.kills;
    state.counters["loaded"] = result.loaded;
    state.counters["changed"] = changed;
    state.counters["during_write"] = duringWrite;
    std::printf("killed %d autosaving children with SIGKILL (%d during a write); the saved game or its backup loaded "
                "after %d of them; the file had changed after %d\n",
                result.kills, duringWrite, result.loaded, changed);
    if (!result.failure.empty()) state.SkipWithError(result.failure.c_str());
    else if (result.loaded != rounds) state.SkipWithError("not every round loaded");
}
BENCHMARK(BM_KillWhileAutosaving)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
