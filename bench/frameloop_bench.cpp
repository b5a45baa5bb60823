// The frame loop: its own cost per frame (message pump, update and render of
// an application with nothing to draw), and the spread of the intervals
// between the application's frames against the frame timer's 16 ms period.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/Application.h"
#include "core/Log.h"

namespace {

using Clock = std::chrono::steady_clock;

void PrepareEnvironment() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string root = "/tmp/kw_frameloop_bench_" + std::to_string(getpid());
    mkdir(root.c_str(), 0700);
    mkdir((root + "/data").c_str(), 0700);
    mkdir((root + "/run").c_str(), 0700);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    kw::core::SetMessageBoxesSuppressed(true);
}

// An application with its window on the offscreen driver, ready to run
// frames; null (and the state told why) when it cannot start.
std::unique_ptr<kw::core::CApplication> StartApplication(benchmark::State& state) {
    PrepareEnvironment();
    auto app = std::make_unique<kw::core::CApplication>();
    app->SetSystemIntegration(std::make_unique<kw::core::CStandaloneApplicationWindows>(false));
    if (!app->Init()) {
        state.SkipWithError("no video driver");
        return nullptr;
    }
    app->ChangeScreenMode(false, true, 1024, 768);
    return app;
}

// One pass of the loop as the message loop runs it.
void RunPass(kw::core::CApplication& app, kw::core::CStandaloneApplicationWindows& windows) {
    windows.PumpOneMessage();
    app.Update();
    app.Render();
}

// One pass of the loop without the timer's wait: the loop's own work.
void BM_FrameLoopCost(benchmark::State& state) {
    auto app = StartApplication(state);
    if (!app) return;
    kw::core::CStandaloneApplicationWindows& windows = *app->GetStandaloneWindows();
    // The window's first events and the first frames are start-up, not the loop.
    for (int i = 0; i < 100; ++i) RunPass(*app, windows);
    for (auto _ : state) RunPass(*app, windows);
    state.SetItemsProcessed(state.iterations());
    app->Shutdown();
}
// Long enough for many thousand frames: the per-frame cost, not the start.
BENCHMARK(BM_FrameLoopCost)->MinTime(2.0)->Unit(benchmark::kMicrosecond);

// Frame intervals of the application's own loop at 60 frames per second:
// the timer's 16 ms period, the mean and spread of the gaps between the
// passes (pump, update with its wait for the tick, render).
void BM_FrameIntervals(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    auto app = StartApplication(state);
    if (!app) return;
    kw::core::CStandaloneApplicationWindows& windows = *app->GetStandaloneWindows();
    app->SetFrameRate(60);
    for (int i = 0; i < 10; ++i) RunPass(*app, windows);
    std::vector<double> gaps;
    for (auto _ : state) {
        gaps.clear();
        RunPass(*app, windows);
        Clock::time_point last = Clock::now();
        for (int i = 0; i < frames; ++i) {
            RunPass(*app, windows);
            Clock::time_point now = Clock::now();
            gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
    }
    const double period = static_cast<double>(app->GetFrameTimer().GetPeriod());
    app->SetFrameRate(0);
    app->Shutdown();
    if (gaps.empty()) return;
    double sum = 0, sq = 0;
    for (double g : gaps) {
        sum += g;
        sq += (g - period) * (g - period);
    }
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    double n = static_cast<double>(gaps.size());
    state.counters["period_ms"] = period;
    state.counters["mean_ms"] = sum / n;
    state.counters["rms_dev_ms"] = std::sqrt(sq / n);
    state.counters["min_ms"] = sorted.front();
    state.counters["p99_ms"] = sorted[static_cast<size_t>(0.99 * (n - 1))];
    state.counters["max_ms"] = sorted.back();
}
BENCHMARK(BM_FrameIntervals)->Arg(240)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
