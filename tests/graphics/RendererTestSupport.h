#pragma once
// Shared by the renderer tests: a host without a window, the recording device
// as back end, the log captured into a file of the test folder, and a
// renderer on the OpenGL device for pixel tests.

#include "core/Log.h"
#include "graphics/D3DDevice.h"
#include "graphics/ImageDecoders.h"
#include "graphics/Renderer.h"
#include "graphics/TextureSurface.h"
#include "platform/GlRenderDevice.h"
#include "platform/RecordingRenderDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kw::graphics::test {

struct TestHost : IRendererHost {
    void* Window = reinterpret_cast<void*>(1);
    CPoint ClientSize{1024, 768};
    CPoint Requested{800, 600};
    struct ModeRequest {
        bool Fullscreen, Is32Bit;
        int Width, Height;
    };
    std::vector<ModeRequest> ModeRequests;

    void* GetWindowHandle() override { return Window; }
    CPoint GetClientSize() override { return ClientSize; }
    void ChangeScreenMode(bool fullscreen, bool is32Bit, int width, int height) override {
        ModeRequests.push_back({fullscreen, is32Bit, width, height});
    }
    CPoint GetRequestedWindowSize() override { return Requested; }
    std::string GetUserFolder() override { return TestFolder(); }

    static std::string TestFolder() {
        const char* dir = std::getenv("KW_TEST_TMP");
        std::string path = dir && *dir ? dir : "/tmp";
        std::string cmd = "mkdir -p '" + path + "'";
        if (std::system(cmd.c_str()) != 0) return "/tmp";
        return path;
    }
};

// Sends the log to a file of its own and reads it back.
class LogCapture {
public:
    explicit LogCapture(const std::string& name) : m_Path(TestHost::TestFolder() + "/" + name + ".kwlog") {
        std::u16string wide(m_Path.begin(), m_Path.end());
        kw::core::CLog::Instance().Open(wide.c_str());
    }
    std::string Text() const {
        kw::core::CLog::Instance().Flush();
        std::ifstream in(m_Path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    int Count(const std::string& needle) const {
        std::string text = Text();
        int n = 0;
        for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
        return n;
    }

private:
    std::string m_Path;
};

// A renderer on the recording device with the game's design size.
class RecordingRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<kw::platform::CRecordingRenderDevice>();
        m_Device = device.get();
        CD3DDevice::Instance().SetBackEnd(std::move(device));
        m_Renderer = std::make_unique<CRenderer>();
        m_Renderer->SetHost(&m_Host);
        m_Renderer->EnumDisplayModes();
        m_Renderer->SetKeepAspect(true);
        m_Renderer->SetSourceSize(1024, 768);
    }
    void TearDown() override {
        m_Renderer.reset();
        CD3DDevice::Instance().SetBackEnd(nullptr);
    }
    // Starts a frame on a 1024 × 768 window with the log of the device cleared.
    void StartFrame() {
        ASSERT_TRUE(m_Renderer->SetScreenMode(false, true, 1024, 768));
        ASSERT_TRUE(m_Renderer->BeginFrame());
        m_Device->ClearLog();
    }
    // Vertices pushed into the batch and not yet drawn, by drawing them now.
    uint32_t FlushedVertices() {
        m_Renderer->Flush();
        uint32_t n = 0;
        for (const auto& d : m_Device->Draws()) n += d.VertexCount;
        return n;
    }
    std::vector<ScreenVertex> DrawnVertices() {
        m_Renderer->Flush();
        std::vector<ScreenVertex> out;
        for (const auto& d : m_Device->Draws()) {
            const auto* v = reinterpret_cast<const ScreenVertex*>(d.Bytes.data());
            out.insert(out.end(), v, v + d.VertexCount);
        }
        return out;
    }

    TestHost m_Host;
    kw::platform::CRecordingRenderDevice* m_Device = nullptr;
    std::unique_ptr<CRenderer> m_Renderer;
};

// Writes a read-back frame to <build>/<folder>/<name> (a PNG) for a look;
// false when it could not be encoded.
inline bool WriteFramePng(const std::vector<uint32_t>& pixels, int width, int height, const char* folder,
                          const std::string& name) {
    std::string png;
    if (!kw::misc::imagelib::EncodePng(pixels.data(), width, height, kw::misc::imagelib::PngEncodeOptions(), png))
        return false;
    const std::filesystem::path out = std::filesystem::path(KW_BIN_DIR).parent_path() / folder;
    std::filesystem::create_directories(out);
    std::ofstream(out / name, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
    return true;
}

// A drawn frame as the back buffer holds it.
struct DrawnFrame {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Clears to clearArgb, runs draw(renderer), reads the back buffer and ends
// the frame; a failed step is a test failure and leaves the frame empty.
template <class DrawFn>
DrawnFrame DrawFrame(CRenderer& renderer, uint32_t clearArgb, DrawFn draw) {
    DrawnFrame frame;
    EXPECT_TRUE(renderer.BeginFrame());
    renderer.Clear(kw::core::CColor::FromArgb(clearArgb));
    draw(renderer);
    EXPECT_TRUE(renderer.ReadBackBuffer(frame.pixels, frame.width, frame.height, kw::core::CRect()));
    renderer.EndFrame();
    return frame;
}

// A host over an SDL window: the client size is the GL drawable's.
struct GlHost : TestHost {
    SDL_Window* SdlWindow = nullptr;
    CPoint GetClientSize() override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(SdlWindow, &w, &h);
        return {w, h};
    }
};

// A CRenderer on the OpenGL device over a hidden window of SDL's offscreen
// driver (Mesa's software rasteriser where there is no GPU). Open gives an
// empty text on success, else why no GL context could be had (tests skip
// with it). Close, or the destructor, undoes it all.
class GlRenderHarness {
public:
    ~GlRenderHarness() { Close(); }

    std::string Open(int width, int height, int sourceWidth, int sourceHeight, const char* title = "pixels") {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("no SDL video driver: ") + SDL_GetError();
        m_VideoInit = true;
        m_Window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_Window) return std::string("no GL window: ") + SDL_GetError();
        m_Host.SdlWindow = m_Window;
        m_Host.Window = m_Window;
        CD3DDevice::Instance().SetBackEnd(std::make_unique<kw::platform::CGlRenderDevice>());
        m_Renderer = std::make_unique<CRenderer>();
        m_Renderer->SetHost(&m_Host);
        m_Renderer->SetKeepAspect(true);
        m_Renderer->SetSourceSize(sourceWidth, sourceHeight);
        if (!m_Renderer->SetScreenMode(false, true, width, height))
            return std::string("no GL 3.3 core context: ") + CD3DDevice::Instance().GetBackEnd()->GetErrorText();
        return {};
    }
    void Close() {
        m_Surfaces.clear();
        m_Renderer.reset();
        CD3DDevice::Instance().SetBackEnd(nullptr);
        if (m_Window) SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
        if (m_VideoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_VideoInit = false;
    }
    CRenderer* Renderer() const { return m_Renderer.get(); }
    GlHost& Host() { return m_Host; }

    // An image over a new texture of width × height words 0xAARRGGBB; the
    // harness keeps its surface until Close.
    CDrawableImage MakeImage(int width, int height, const std::vector<uint32_t>& texels) {
        auto* device = CD3DDevice::Instance().GetDevice();
        auto texture = device->CreateTexture(uint32_t(width), uint32_t(height), kw::platform::FmtA8R8G8B8,
                                             kw::platform::UsageNone, nullptr);
        EXPECT_NE(texture, nullptr);
        kw::platform::LockedRect r;
        EXPECT_EQ(texture->Lock(r), kw::platform::kDeviceOk);
        for (int row = 0; row < height; ++row)
            std::memcpy(static_cast<uint8_t*>(r.Bits) + row * r.Pitch, texels.data() + row * width, size_t(width) * 4);
        EXPECT_EQ(texture->Unlock(), kw::platform::kDeviceOk);
        auto surface = std::make_unique<CTextureSurface>(uint16_t(width), uint16_t(height), 0, "test");
        surface->SetTexture(std::move(texture));
        CDrawableImage image = CDrawableImage::FromSurface(surface.get());
        m_Surfaces.push_back(std::move(surface));
        return image;
    }

private:
    std::vector<std::unique_ptr<CTextureSurface>> m_Surfaces;
    GlHost m_Host;
    SDL_Window* m_Window = nullptr;
    bool m_VideoInit = false;
    std::unique_ptr<CRenderer> m_Renderer;
};

}  // namespace kw::graphics::test
