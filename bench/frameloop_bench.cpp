// The frame loop: its own cost per frame (message pump, update and render of
// an application with nothing to draw), and the spread of frame intervals
// that the frame timer gives against its 16 ms period.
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
#include "core/FrameTimer.h"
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

// One pass of the loop without the timer's wait: the loop's own work.
void BM_FrameLoopCost(benchmark::State& state) {
    PrepareEnvironment();
    auto app = std::make_unique<kw::core::CApplication>();
    app->SetSystemIntegration(std::make_unique<kw::core::CStandaloneApplicationWindows>(false));
    if (!app->Init()) {
        state.SkipWithError("no video driver");
        return;
    }
    app->ChangeScreenMode(false, true, 1024, 768);
    kw::core::CStandaloneApplicationWindows* windows = app->GetStandaloneWindows();
    for (auto _ : state) {
        windows->PumpOneMessage();
        app->Update();
        app->Render();
    }
    state.SetItemsProcessed(state.iterations());
    app->Shutdown();
}
BENCHMARK(BM_FrameLoopCost)->Unit(benchmark::kMicrosecond);

// Frame intervals at 60 frames per second: the timer's 16 ms period, the
// mean and spread of the gaps between ticks as the main loop sees them.
void BM_FrameIntervals(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    std::vector<double> gaps;
    for (auto _ : state) {
        kw::core::CFrameTimer timer;
        timer.Start(60);
        gaps.clear();
        timer.WaitTick();
        Clock::time_point last = Clock::now();
        for (int i = 0; i < frames; ++i) {
            timer.WaitTick();
            Clock::time_point now = Clock::now();
            gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        timer.Stop();
    }
    double sum = 0, sq = 0;
    for (double g : gaps) {
        sum += g;
        sq += (g - 16.0) * (g - 16.0);
    }
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    double n = static_cast<double>(gaps.size());
    state.counters["period_ms"] = 16.0;
    state.counters["mean_ms"] = sum / n;
    state.counters["rms_dev_ms"] = std::sqrt(sq / n);
    state.counters["min_ms"] = sorted.front();
    state.counters["p99_ms"] = sorted[static_cast<size_t>(0.99 * (n - 1))];
    state.counters["max_ms"] = sorted.back();
}
BENCHMARK(BM_FrameIntervals)->Arg(240)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
