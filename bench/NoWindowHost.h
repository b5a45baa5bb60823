#pragma once
// The renderer host of the benchmarks that draw into the recording device:
// no window, a 1024 × 768 client area.
#include <string>

#include "graphics/Renderer.h"

namespace kw::bench {

struct NoWindowHost : kw::graphics::IRendererHost {
    void* GetWindowHandle() override { return reinterpret_cast<void*>(1); }
    kw::core::CPoint GetClientSize() override { return {1024, 768}; }
    void ChangeScreenMode(bool, bool, int, int) override {}
    kw::core::CPoint GetRequestedWindowSize() override { return {1024, 768}; }
    std::string GetUserFolder() override { return "/tmp"; }
};

}  // namespace kw::bench
