#pragma once
// The renderer host of the benchmarks that draw into the recording device:
// no window, a 1024 × 768 client area.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "graphics/D3DDevice.h"
#include "graphics/Renderer.h"
#include "platform/RecordingRenderDevice.h"

namespace kw::bench {

struct NoWindowHost : kw::graphics::IRendererHost {
    void* GetWindowHandle() override { return reinterpret_cast<void*>(1); }
    kw::core::CPoint GetClientSize() override { return {1024, 768}; }
    void ChangeScreenMode(bool, bool, int, int) override {}
    kw::core::CPoint GetRequestedWindowSize() override { return {1024, 768}; }
    std::string GetUserFolder() override { return "/tmp"; }
};

// Times draw(renderer) inside one frame of a 1024 × 768 renderer on the
// recording device (the caller's own cost, no rasterising).
template <class Draw>
void TimeRecordedDraw(benchmark::State& state, Draw draw) {
    kw::graphics::CD3DDevice::Instance().SetBackEnd(std::make_unique<kw::platform::CRecordingRenderDevice>());
    NoWindowHost host;
    {
        kw::graphics::CRenderer renderer;
        renderer.SetHost(&host);
        renderer.EnumDisplayModes();
        renderer.SetSourceSize(1024, 768);
        if (renderer.SetScreenMode(false, true, 1024, 768) && renderer.BeginFrame()) {
            for (auto _ : state) draw(renderer);
            renderer.EndFrame();
        } else {
            state.SkipWithError("no recording device");
        }
    }
    kw::graphics::CD3DDevice::Instance().SetBackEnd(nullptr);
}

}  // namespace kw::bench
