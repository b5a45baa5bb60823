// VP8 playback at 1024x768 through our video class (decode and colour
// conversion per frame, on the main thread) against `vpxdec --noblit` on the
// same file (counter vpxdec_ratio: our frames per second over vpxdec's), and
// our YUV to BGRA conversion against libyuv's I420ToARGB (the same byte
// layout).
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "anim/video/WebmVideo.h"
#include "anim/video/YuvConvert.h"
#include "core/TimeManager.h"
#include "platform/Clock.h"

namespace {

const std::string kVideo = std::string(KW_BIN_DIR) + "/videos/bench1024.webm";
constexpr int kFrames = 100;  // the file's length at 25 frames a second

// Frames per second of vpxdec decoding the whole file without output.
double VpxdecFramesPerSecond() {
    static const double fps = [] {
        const std::string command = std::string(KW_VPXDEC) + " --noblit '" + kVideo + "' >/dev/null 2>&1";
        double best = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            if (std::system(command.c_str()) != 0) return 0.0;
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = std::max(best, kFrames / s);
        }
        return best;
    }();
    return fps;
}

void BM_WebMOpaqueVideo1024(benchmark::State& state) {
    kw::platform::CSteppedClock clock(1000.0);
    kw::core::CTimeManager& time = kw::core::CTimeManager::Instance();
    for (int i = 0; i < 3; ++i) {
        clock.Advance(40);
        time.Update();
    }
    kw::graphics::CWebMOpaqueVideo video;
    if (!video.Load(kVideo.c_str())) {
        state.SkipWithError("cannot load the benchmark video");
        return;
    }
    video.SetLooping(true);
    int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        clock.Advance(40);
        time.Update();
        video.Update();
        benchmark::DoNotOptimize(video.GetFrameBuffer());
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(frames);
    // Wall-clock frames per second, as vpxdec's are measured; both are
    // plain values, not rates over the benchmark's time.
    const double fps = seconds > 0 ? double(frames) / seconds : 0.0;
    state.counters["fps"] = fps;
    const double vpxdec = VpxdecFramesPerSecond();
    state.counters["vpxdec_fps"] = vpxdec;
    state.counters["vpxdec_ratio"] = vpxdec > 0 ? fps / vpxdec : 0.0;
}
BENCHMARK(BM_WebMOpaqueVideo1024)->Unit(benchmark::kMillisecond)->Iterations(3 * kFrames);

struct Planes {
    static constexpr int kW = 1024, kH = 768;
    std::vector<uint8_t> y, u, v, out;
    Planes() : y(size_t(kW) * kH), u(size_t(kW / 2) * (kH / 2)), v(u.size()), out(size_t(kW) * kH * 4) {
        std::mt19937 rng(7);
        for (auto* p : {&y, &u, &v})
            for (auto& b : *p) b = uint8_t(rng());
    }
};

void BM_ConvertOurs(benchmark::State& state) {
    Planes p;
    for (auto _ : state) {
        kw::graphics::ConvertYuvToBgra(p.out.data(), Planes::kW, Planes::kH, Planes::kW, Planes::kW / 2,
                                       Planes::kW / 2, p.y.data(), p.u.data(), p.v.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Planes::kW * Planes::kH);
}
BENCHMARK(BM_ConvertOurs)->Unit(benchmark::kMicrosecond);

void BM_ConvertLibyuv(benchmark::State& state) {
    Planes p;
    for (auto _ : state) {
        libyuv::I420ToARGB(p.y.data(), Planes::kW, p.u.data(), Planes::kW / 2, p.v.data(), Planes::kW / 2,
                           p.out.data(), Planes::kW * 4, Planes::kW, Planes::kH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Planes::kW * Planes::kH);
}
BENCHMARK(BM_ConvertLibyuv)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
