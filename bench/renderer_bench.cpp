// Textured quads through CRenderer into the batch on the recording device
// (no clip, rectangle clip, rotated clip), and one frame of 10,000 sprites
// drawn end to end on the GL device by our renderer and by SDL2's own 2D
// renderer (its OpenGL driver) on the same software rasteriser; the ratio of
// the two frame times is printed at the end.

#include "graphics/D3DDevice.h"
#include "graphics/DrawableImage.h"
#include "graphics/Renderer.h"
#include "platform/GlRenderDevice.h"
#include "platform/RecordingRenderDevice.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    void OnViewportChanged(const kw::core::CRectF&, const kw::core::CVector2&) override {}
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

float SpriteX(int i) { return float((i * 37) % (kWidth - kSpriteSize)); }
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

// Seconds per 10,000-sprite frame of each renderer, for the ratio.
double g_KwFrame = 0, g_SdlFrame = 0;

SDL_Window* OpenWindow(const char* title) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return SDL_CreateWindow(title, 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

void BM_SpriteFrame_KwRenderer(benchmark::State& state) {
    SDL_Window* window = OpenWindow("kw");
    if (!window) {
        state.SkipWithError("no SDL window");
        return;
    }
    CD3DDevice::Instance().SetBackEnd(std::make_unique<kw::platform::CGlRenderDevice>());
    BenchHost host;
    host.Window = window;
    {
        CRenderer renderer;
        renderer.SetHost(&host);
        renderer.SetSourceSize(kWidth, kHeight);
        if (!renderer.SetScreenMode(false, true, kWidth, kHeight)) {
            state.SkipWithError("no GL context");
        } else {
            auto surface = MakeSurface();
            CDrawableImage image = CDrawableImage::FromSurface(surface.get());
            double seconds = 0;
            int64_t frames = 0;
            for (auto _ : state) {
                auto start = std::chrono::steady_clock::now();
                renderer.BeginFrame();
                for (int i = 0; i < kSprites; ++i) renderer.DrawImage(&image, SpriteX(i), SpriteY(i), 0, CColor());
                renderer.EndFrame();  // presents and waits for the frame's commands
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ++frames;
            }
            g_KwFrame = seconds / double(frames);
            state.SetItemsProcessed(frames * kSprites);
        }
    }
    CD3DDevice::Instance().SetBackEnd(nullptr);
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_SpriteFrame_KwRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpriteFrame_SdlRenderer(benchmark::State& state) {
    SDL_Window* window = OpenWindow("sdl");
    if (!window) {
        state.SkipWithError("no SDL window");
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // our sampler filters linearly too
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) {
        state.SkipWithError("no SDL OpenGL renderer");
        SDL_DestroyWindow(window);
        return;
    }
    auto texels = SpriteTexels();
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSpriteSize, kSpriteSize);
    SDL_UpdateTexture(texture, nullptr, texels.data(), kSpriteSize * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    double seconds = 0;
    int64_t frames = 0;
    uint32_t pixel = 0;
    SDL_Rect one{0, 0, 1, 1};
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < kSprites; ++i) {
            SDL_FRect dst{SpriteX(i), SpriteY(i), float(kSpriteSize), float(kSpriteSize)};
            SDL_RenderCopyF(renderer, texture, nullptr, &dst);
        }
        // Reading a pixel waits for the frame's commands, as our fence does.
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        SDL_RenderPresent(renderer);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    g_SdlFrame = seconds / double(frames);
    state.SetItemsProcessed(frames * kSprites);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_SpriteFrame_SdlRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_KwFrame > 0 && g_SdlFrame > 0)
        std::printf("10000-sprite frame: kw %.2f ms, SDL_Renderer %.2f ms, SDL/kw time ratio %.2f\n", g_KwFrame * 1e3,
                    g_SdlFrame * 1e3, g_SdlFrame / g_KwFrame);
    SDL_Quit();
    return 0;
}
