// Start-up pieces: loading ten profiles and "settings.xml" from the saves
// folder, and digesting and decoding the five splash logos of the demo.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/TextConvert.h"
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
