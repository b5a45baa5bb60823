// Particles simulated per millisecond (one system of 10,000 particles and
// 100 systems of 100), particles drawn into the vertex batch per
// millisecond, and the cost of updating and drawing 200 clips per frame on
// the recording render device.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NoWindowHost.h"
#include "anim/clips/Clip.h"
#include "anim/clips/ClipsLoader.h"
#include "anim/particles/ParticleSystem.h"
#include "core/Log.h"
#include "graphics/D3DDevice.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "graphics/TextureSurface.h"
#include "platform/AudioDevice.h"
#include "platform/RecordingRenderDevice.h"

using namespace kw::misc::anim;
namespace fs = std::filesystem;

namespace {

// Equal life_time_min and life_time_max give the particles one common lifetime. It is far longer
// than the single step of 1 that fills a cloud, so the population does not thin out while it is
// being set up.
const char* kParticles = R"(<?xml version="1.0"?>
<particles>
  <particle id="cloud" flags="1069056" emission="1000000" life_time_min="60000" life_time_max="60000"
            max_life_particles="512" start_speed_min="10" start_speed_max="40" spread="6.29" rad_acc_min="-5"
            rad_acc_max="5" tang_acc_min="-3" tang_acc_max="3" grav_min="5" grav_max="10" wind_min="1" wind_max="2"
            emiter_size="100 100" size="1 1 1"/>
</particles>)";

// Google Benchmark may call a benchmark function several times while it settles the iteration
// count, and two benchmarks here share these declarations, so the static flag keeps the parse to
// once per process.
void EnsureParticles() {
    static bool done = false;
    if (done) return;
    CParticleDeclarations::Instance().BuildFromXmlText(kParticles, std::strlen(kParticles));
    done = true;
}

// A burst of exactly n particles that all live through the benchmark.
CParticleSystem MakeCloud(int n) {
    CParticleSystem s(nullptr);
    s.Load("cloud");
    // The capacity and emission set here are per system and come after Load, so that the
    // declaration's own 512 and 1000000 do not decide the size of the cloud.
    s.SetCapacity(n);
    s.SetEmission(float(n));
    s.Restart();
    s.MoveTo(512, 384);
    // The burst happens in this step, before the caller's timed loop, so filling the cloud is not
    // measured.
    s.Step(1);
    return s;
}

void BM_ParticlesOneSystem10000(benchmark::State& state) {
    EnsureParticles();
    CParticleSystem s = MakeCloud(10000);
    // Skipping does not leave the function: the timed loop below then runs zero iterations and the
    // rest still executes.
    if (s.GetParticleCount() != 10000) state.SkipWithError("cloud did not fill");
    for (auto _ : state) s.Step(1);
    // The count is read once after the loop and multiplied by the iterations, which is right only
    // while the population stays constant.
    state.SetItemsProcessed(int64_t(state.iterations()) * s.GetParticleCount());
    // kIsRate divides by the elapsed seconds, and the 1000 turns that into milliseconds. For
    // example, 100 iterations over 10000 particles in 0.5 s give 1000000 / 1000 / 0.5 = 2000
    // particles/ms.
    state.counters["particles/ms"] =
        benchmark::Counter(double(state.iterations()) * s.GetParticleCount() / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParticlesOneSystem10000);

void BM_ParticlesHundredSystemsOf100(benchmark::State& state) {
    EnsureParticles();
    std::vector<CParticleSystem> systems;
    // 100 systems of 100 make the same 10000 particles per iteration as the single-system
    // benchmark, so the difference between the two rates shows the cost per system.
    for (int i = 0; i < 100; ++i) systems.push_back(MakeCloud(100));
    for (auto _ : state)
        for (CParticleSystem& s : systems) s.Step(1);
    state.SetItemsProcessed(int64_t(state.iterations()) * 100 * 100);
    state.counters["particles/ms"] =
        benchmark::Counter(double(state.iterations()) * 10000 / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParticlesHundredSystemsOf100);

using Host = kw::bench::NoWindowHost;

// The demo clips from the source tree (XML), the demo textures drawn on the
// recording device.
void BM_ClipsUpdateAndDraw200(benchmark::State& state) {
    kw::core::CLog::Instance().SetQuiet(true);
    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
    fs::path old = fs::current_path();
    // The loads below use paths relative to the data pack; the old directory comes back once the
    // last clip is loaded.
    fs::current_path(fs::path(KW_SOURCE_DIR) / "data" / "pack");
    static bool loaded = false;  // the image table keeps pointers into the declarations
    if (!loaded) {
        kw::graphics::CTextureDeclarations::Instance().Load();
        CParticleDeclarations::Instance().BuildFromXmlFiles({"particles/effects.xml"});
        ClipsLoader::Instance().Load();
        loaded = true;
    }
    auto device = std::make_unique<kw::platform::CRecordingRenderDevice>();
    // Ownership moves to CD3DDevice two lines down, so this plain pointer may be used only until
    // the back end is replaced at the end.
    auto* recording = device.get();
    kw::graphics::CD3DDevice::Instance().SetBackEnd(std::move(device));
    Host host;
    auto renderer = std::make_unique<kw::graphics::CRenderer>();
    renderer->SetHost(&host);
    renderer->EnumDisplayModes();
    renderer->SetSourceSize(1024, 768);
    if (!renderer->SetScreenMode(false, true, 1024, 768)) state.SkipWithError("no recording device mode");
    auto& textures = kw::graphics::CTextureManager::Instance();
    if (!textures.IsInfoCreated()) textures.CreateTextureInfo(kw::graphics::CTextureDeclarations::Instance());
    std::vector<CClip> clips(200);
    const char* names[] = {"demo_modes", "demo_path"};
    for (size_t i = 0; i < clips.size(); ++i) {
        if (!clips[i].Load(names[i % 2])) state.SkipWithError("demo clips missing");
        // Spreads the clips in a repeatable way: x stays in 100..899 and y in 100..659. Clip 50
        // lands at 100 + 1850 % 800 = 350 and 100 + 2650 % 560 = 510.
        clips[i].SetPosition({float(100 + (i * 37) % 800), float(100 + (i * 53) % 560)});
        clips[i].SetSize({200, 150});
    }
    fs::current_path(old);
    auto& time = kw::core::CTimeManager::Instance();
    for (auto _ : state) {
        time.Update();
        renderer->BeginFrame();
        for (CClip& c : clips) {
            c.Update();
            c.Draw(*renderer);
        }
        renderer->EndFrame();
        // Without this the log of draw calls would grow with every frame. The clearing is part of
        // the measured time.
        recording->ClearLog();
    }
    state.counters["clips/frame"] = 200;
    // Teardown runs from user to provider: clips, then renderer, then the device they drew on. The
    // host is a local declared before the renderer and outlives it.
    clips.clear();
    renderer.reset();
    kw::graphics::CD3DDevice::Instance().SetBackEnd(nullptr);
}
BENCHMARK(BM_ClipsUpdateAndDraw200)->Unit(benchmark::kMillisecond);

// One system of 10,000 particles pushed into the batch each iteration; the
// device keeps only its counters.
void BM_ParticlesDraw10000(benchmark::State& state) {
    EnsureParticles();
    auto device = std::make_unique<kw::platform::CRecordingRenderDevice>();
    auto* recording = device.get();
    recording->SetLogging(false);
    kw::graphics::CD3DDevice::Instance().SetBackEnd(std::move(device));
    Host host;
    auto renderer = std::make_unique<kw::graphics::CRenderer>();
    renderer->SetHost(&host);
    renderer->EnumDisplayModes();
    renderer->SetSourceSize(1024, 768);
    if (!renderer->SetScreenMode(false, true, 1024, 768)) state.SkipWithError("no recording device mode");
    auto surface = std::make_unique<kw::graphics::CTextureSurface>(16, 16, 0, "spark.png");
    surface->SetTexture(recording->CreateTexture(16, 16, kw::platform::FmtA8R8G8B8, kw::platform::UsageNone, nullptr));
    kw::graphics::CDrawableImage image = kw::graphics::CDrawableImage::FromSurface(surface.get());
    CParticleSystem s = MakeCloud(10000);
    s.SetTexture(&image);
    // The frame is opened once around the whole loop, so the cost of beginning and ending it stays
    // out of the timing.
    renderer->BeginFrame();
    for (auto _ : state) {
        s.Draw(*renderer);
        // Submits the batch in each iteration, so its cost is counted and vertices do not pile up
        // from one iteration to the next.
        renderer->Flush();
    }
    renderer->EndFrame();
    // Nothing steps the system inside the loop, so each iteration draws the same number of
    // particles.
    state.counters["particles/ms"] = benchmark::Counter(double(state.iterations()) * s.GetParticleCount() / 1000.0,
                                                        benchmark::Counter::kIsRate);
    // The system was given the address of the local image, and the image was made from the
    // surface, so each link is dropped before the thing it refers to goes away.
    s.SetTexture(nullptr);
    image = kw::graphics::CDrawableImage();
    surface.reset();
    renderer.reset();
    kw::graphics::CD3DDevice::Instance().SetBackEnd(nullptr);
}
BENCHMARK(BM_ParticlesDraw10000);

}  // namespace

BENCHMARK_MAIN();
