// Textured quads through CRenderer into the batch on the recording device
// (no clip, rectangle clip, rotated clip), and frames of 10,000 sprites drawn
// end to end on the GL device by our renderer and by SDL2's own 2D renderer
// (its OpenGL driver) on the same software rasteriser, interleaved after a
// warm-up; the ratio of the median frame times is printed at the end.

#include "graphics/D3DDevice.h"
#include "graphics/DrawableImage.h"
#include "graphics/Renderer.h"
#include "platform/GlRenderDevice.h"
#include "platform/RecordingRenderDevice.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kw::graphics;
using kw::core::CColor;
using kw::core::CQuad;
using kw::core::Matrix3;

namespace {

constexpr int kSprites = 10000;
constexpr int kSpriteSize = 32;
constexpr int kWidth = 1024, kHeight = 768;

struct BenchHost : IRendererHost {
    SDL_Window* Window = nullptr;
    void* GetWindowHandle() override { return Window ? static_cast<void*>(Window) : reinterpret_cast<void*>(1); }
    kw::core::CPoint GetClientSize() override { return {kWidth, kHeight}; }
    void ChangeScreenMode(bool, bool, int, int) override {}
    kw::core::CPoint GetRequestedWindowSize() override { return {kWidth, kHeight}; }
    std::string GetUserFolder() override { return "/tmp"; }
};

std::vector<uint32_t> SpriteTexels() {
    std::vector<uint32_t> t(size_t(kSpriteSize) * kSpriteSize);
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x)
            t[size_t(y) * kSpriteSize + x] = 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x80u;
    return t;
}

std::unique_ptr<CTextureSurface> MakeSurface() {
    auto* device = CD3DDevice::Instance().GetDevice();
    auto texture = device->CreateTexture(kSpriteSize, kSpriteSize, kw::platform::FmtA8R8G8B8,
                                         kw::platform::UsageNone, nullptr);
    kw::platform::LockedRect r;
    texture->Lock(r);
    auto texels = SpriteTexels();
    for (int row = 0; row < kSpriteSize; ++row)
        std::memcpy(static_cast<uint8_t*>(r.Bits) + row * r.Pitch, texels.data() + row * kSpriteSize, kSpriteSize * 4);
    texture->Unlock();
    auto surface = std::make_unique<CTextureSurface>(kSpriteSize, kSpriteSize, 0, "sprite");
    surface->SetTexture(std::move(texture));
    return surface;
}

// shift: the frame's number; each frame differs from the one before, so
// that neither renderer finds it already drawn.
float SpriteX(int i, int shift = 0) { return float((i * 37 + shift) % (kWidth - kSpriteSize)); }
float SpriteY(int i) { return float((i * 91) % (kHeight - kSpriteSize)); }

enum ClipKind { NoClip = 0, RectClip = 1, RotatedClip = 2 };

void BM_QuadsIntoBatch(benchmark::State& state) {
    auto device = std::make_unique<kw::platform::CRecordingRenderDevice>();
    device->SetLogging(false);
    CD3DDevice::Instance().SetBackEnd(std::move(device));
    BenchHost host;
    {
        CRenderer renderer;
        renderer.SetHost(&host);
        renderer.SetSourceSize(kWidth, kHeight);
        renderer.SetScreenMode(false, true, kWidth, kHeight);
        auto surface = MakeSurface();
        CDrawableImage image = CDrawableImage::FromSurface(surface.get());
        const auto clip = ClipKind(state.range(0));
        int64_t quads = 0;
        for (auto _ : state) {
            renderer.BeginFrame();
            if (clip == RectClip) renderer.IntersectClip(CQuad::FromRect(100, 100, 800, 500));
            if (clip == RotatedClip) {
                renderer.PushTransform();
                renderer.MultiplyTransform(Matrix3::MakeRotationAbout(0.3f, 512, 384));
                renderer.IntersectClip(CQuad::FromRect(150, 150, 700, 450));
                renderer.PopTransform();
            }
            for (int i = 0; i < 1000; ++i) renderer.DrawImage(&image, SpriteX(i), SpriteY(i), 0, CColor());
            renderer.EndFrame();
            quads += 1000;
        }
        state.SetItemsProcessed(quads);
        state.counters["quads/s"] = benchmark::Counter(double(quads), benchmark::Counter::kIsRate);
    }
    CD3DDevice::Instance().SetBackEnd(nullptr);
}
BENCHMARK(BM_QuadsIntoBatch)->Arg(NoClip)->Arg(RectClip)->Arg(RotatedClip)->ArgName("clip");

SDL_Window* OpenWindow(const char* title) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return SDL_CreateWindow(title, 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Our renderer on the GL device and SDL2's own 2D renderer (its OpenGL
// driver) side by side on the same software rasteriser, each on a window and
// GL context of its own.
class SpriteScenes {
public:
    ~SpriteScenes() {
        m_Image = CDrawableImage();
        m_Surface.reset();
        m_Renderer.reset();
        CD3DDevice::Instance().SetBackEnd(nullptr);
        if (m_SdlTexture) SDL_DestroyTexture(m_SdlTexture);
        if (m_Sdl) SDL_DestroyRenderer(m_Sdl);
        if (m_SdlWindow) SDL_DestroyWindow(m_SdlWindow);
        if (m_KwWindow) SDL_DestroyWindow(m_KwWindow);
    }
    // Empty on success, else why not.
    std::string Open() {
        m_KwWindow = OpenWindow("kw");
        m_SdlWindow = OpenWindow("sdl");
        if (!m_KwWindow || !m_SdlWindow) return "no SDL window";
        CD3DDevice::Instance().SetBackEnd(std::make_unique<kw::platform::CGlRenderDevice>());
        m_Host.Window = m_KwWindow;
        m_Renderer = std::make_unique<CRenderer>();
        m_Renderer->SetHost(&m_Host);
        m_Renderer->SetSourceSize(kWidth, kHeight);
        if (!m_Renderer->SetScreenMode(false, true, kWidth, kHeight)) return "no GL context";
        m_KwContext = SDL_GL_GetCurrentContext();
        m_Surface = MakeSurface();
        m_Image = CDrawableImage::FromSurface(m_Surface.get());

        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // our sampler filters linearly too
        m_Sdl = SDL_CreateRenderer(m_SdlWindow, -1, SDL_RENDERER_ACCELERATED);
        if (!m_Sdl) return "no SDL OpenGL renderer";
        auto texels = SpriteTexels();
        m_SdlTexture =
            SDL_CreateTexture(m_Sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSpriteSize, kSpriteSize);
        SDL_UpdateTexture(m_SdlTexture, nullptr, texels.data(), kSpriteSize * 4);
        SDL_SetTextureBlendMode(m_SdlTexture, SDL_BLENDMODE_BLEND);
        return {};
    }
    double KwFrame() {
        auto start = std::chrono::steady_clock::now();
        SDL_GL_MakeCurrent(m_KwWindow, m_KwContext);
        m_Renderer->BeginFrame();
        const int shift = m_KwFrames++;
        for (int i = 0; i < kSprites; ++i)
            m_Renderer->DrawImage(&m_Image, SpriteX(i, shift), SpriteY(i), 0, CColor());
        m_Renderer->EndFrame();  // presents and waits for the frame's commands
        return Seconds(start);
    }
    double SdlFrame() {
        auto start = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(m_Sdl, 0, 0, 0, 255);
        SDL_RenderClear(m_Sdl);
        const int shift = m_SdlFrames++;
        for (int i = 0; i < kSprites; ++i) {
            SDL_FRect dst{SpriteX(i, shift), SpriteY(i), float(kSpriteSize), float(kSpriteSize)};
            SDL_RenderCopyF(m_Sdl, m_SdlTexture, nullptr, &dst);
        }
        // Reading a pixel waits for the frame's commands, as our fence does.
        uint32_t pixel = 0;
        SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(m_Sdl, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        SDL_RenderPresent(m_Sdl);
        return Seconds(start);
    }

private:
    SDL_Window* m_KwWindow = nullptr;
    SDL_Window* m_SdlWindow = nullptr;
    SDL_GLContext m_KwContext = nullptr;
    BenchHost m_Host;
    std::unique_ptr<CRenderer> m_Renderer;
    std::unique_ptr<CTextureSurface> m_Surface;
    CDrawableImage m_Image;
    SDL_Renderer* m_Sdl = nullptr;
    SDL_Texture* m_SdlTexture = nullptr;
    int m_KwFrames = 0, m_SdlFrames = 0;
};

// Median seconds per 10,000-sprite frame of each renderer, for the ratio.
double g_KwFrame = 0, g_SdlFrame = 0;
constexpr int kWarmFrames = 10;

// One iteration draws one frame with each renderer, in alternating order, so
// that load on a shared machine falls on both; shader compilation and first
// uploads happen in warm-up frames before timing.
void BM_SpriteFrame_Interleaved(benchmark::State& state) {
    SpriteScenes scenes;
    const std::string why = scenes.Open();
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (int i = 0; i < kWarmFrames; ++i) {
        scenes.KwFrame();
        scenes.SdlFrame();
    }
    std::vector<double> kw, sdl;
    bool kwFirst = true;
    for (auto _ : state) {
        if (kwFirst) {
            kw.push_back(scenes.KwFrame());
            sdl.push_back(scenes.SdlFrame());
        } else {
            sdl.push_back(scenes.SdlFrame());
            kw.push_back(scenes.KwFrame());
        }
        kwFirst = !kwFirst;
    }
    g_KwFrame = Median(kw);
    g_SdlFrame = Median(sdl);
    state.counters["kw_ms"] = g_KwFrame * 1e3;
    state.counters["sdl_ms"] = g_SdlFrame * 1e3;
    state.counters["kw_speed_vs_sdl"] = g_KwFrame > 0 ? g_SdlFrame / g_KwFrame : 0;
    state.SetItemsProcessed(int64_t(kw.size()) * kSprites);
}
BENCHMARK(BM_SpriteFrame_Interleaved)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_KwFrame > 0 && g_SdlFrame > 0)
        std::printf("10000-sprite frame (interleaved, warmed, medians): ours %.2f ms, SDL_Renderer %.2f ms, "
                    "ours/SDL_Renderer speed %.2f\n",
                    g_KwFrame * 1e3, g_SdlFrame * 1e3, g_SdlFrame / g_KwFrame);
    SDL_Quit();
    return 0;
}
