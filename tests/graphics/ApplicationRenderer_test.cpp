// The application object driving the renderer on the GL device through SDL's
// offscreen driver: every frame is cleared and presented, the design space is
// letterboxed in a window of another aspect, and window and full screen
// switch. Skipped with a message where no GL context can be had.

#include "core/Application.h"
#include "core/Log.h"
#include "core/SystemIntegration.h"
#include "graphics/ApplicationRenderer.h"
#include "graphics/D3DDevice.h"
#include "platform/GlRenderDevice.h"
#include "platform/RecordingRenderDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace kw::core;
using kw::graphics::CRenderer;

namespace {

// Counts its frames and fills them with red, so a test can tell drawn picture from black bar. The
// count goes up before the assertion, which means a frame without a renderer is still counted.
class DrawingApplication : public CApplication {
public:
    int frames = 0;
    void OnRender(IRenderer& renderer) override {
        ++frames;
        CRenderer* r = kw::graphics::GetRenderer(&renderer);
        ASSERT_NE(r, nullptr);
        // The whole design space, slightly larger so the letterbox bars must cover the rest.
        r->FillQuad(CQuad::FromRect(-50, -50, 1124, 868), CColor::FromArgb(0xFFFF0000u));
    }
};

class ApplicationRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment is set before the application starts SDL and GL, which read these
        // variables when they start.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        const char* base = std::getenv("KW_TEST_TMP");
        m_Root = std::string(base ? base : "/tmp") + "/app_renderer_" + std::to_string(getpid());
        std::string cmd = "rm -rf '" + m_Root + "' && mkdir -p '" + m_Root + "/cwd' '" + m_Root + "/data' '" + m_Root + "/run'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // The XDG rules want the runtime folder to be open to its owner alone.
        chmod((m_Root + "/run").c_str(), 0700);
        setenv("XDG_DATA_HOME", (m_Root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_Root + "/run").c_str(), 1);
        std::ofstream(m_Root + "/cwd/game.xml")
            << "<?xml version=\"1.0\"?>\n<settings company=\"TestCo\" product=\"KwRendererApp\" version=\"1\"/>\n";
        ASSERT_EQ(chdir((m_Root + "/cwd").c_str()), 0);
        SetMessageBoxesSuppressed(true);
        // The layers must be registered before the application is constructed, because its
        // renderer is already used below, ahead of Init.
        SetApplicationLayers(nullptr, &kw::graphics::CreateApplicationRenderer);
        // A virtual call, made in SetUp and not in a constructor, so a derived fixture can put in
        // its own device.
        kw::graphics::CD3DDevice::Instance().SetBackEnd(MakeBackEnd());
        m_App = std::make_unique<DrawingApplication>();
        m_App->SetSystemIntegration(std::make_unique<CStandaloneApplicationWindows>(false));
        m_App->GetRenderer()->SetKeepAspect(true);
        m_App->GetRenderer()->SetSourceSize(1024, 768);
        ASSERT_TRUE(m_App->Init());
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a failed SetUp, so the application may be null here.
        // It is shut down and destroyed before its device is taken away.
        if (m_App) m_App->Shutdown();
        m_App.reset();
        kw::graphics::CD3DDevice::Instance().SetBackEnd(nullptr);
        SetApplicationLayers(nullptr, nullptr);
        if (chdir("/") == 0 && std::system(("rm -rf '" + m_Root + "'").c_str()) != 0) {
        }
    }
    virtual std::unique_ptr<kw::platform::IRenderDevice> MakeBackEnd() {
        return std::make_unique<kw::platform::CGlRenderDevice>();
    }
    CRenderer& Renderer() { return *kw::graphics::GetRenderer(m_App->GetRenderer()); }
    uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(Renderer().ReadBackBuffer(px, w, h, CRect()));
        // Zero stands for no pixel. It differs from the opaque black of the bars, 0xFF000000, so a
        // failed read cannot pass as a bar. Coordinates must not be negative.
        if (px.empty() || x >= w || y >= h) return 0;
        return px[size_t(y) * size_t(w) + size_t(x)];
    }
    bool HaveDevice() { return kw::graphics::CD3DDevice::Instance().GetDevice() != nullptr; }

    std::string m_Root;
    std::unique_ptr<DrawingApplication> m_App;
};

TEST_F(ApplicationRendererTest, FramesDrawDesignSpaceLetterboxedInWiderWindow) {
    m_App->ChangeScreenMode(false, true, 800, 450);  // fits the offscreen desktop of 1024 x 768
    if (!HaveDevice())
        GTEST_SKIP() << "no GL device: " << kw::graphics::CD3DDevice::Instance().GetBackEnd()->GetErrorText();
    int w = Renderer().GetWidth(), h = Renderer().GetHeight();
    ASSERT_GT(w, 0);
    for (int i = 0; i < 3; ++i) m_App->Render();
    EXPECT_EQ(m_App->frames, 3);
    // With a window of 800 x 450 the height sets the scale, 450 / 768, and the picture becomes 600
    // wide. That leaves bars of 100, with the picture from x = 100 to 700.
    CRectF view = Renderer().GetViewportRect();
    ASSERT_GT(view.X, 1.0f) << "window " << w << "x" << h;  // pillarbox bars left and right
    int left = int(view.X), right = int(view.X + view.Width);
    // The samples lie next to the edges, one on each side, to catch a view shifted by as little as
    // a pixel or two. The red quad is wider than the view, so black here proves that the bars
    // cover it.
    EXPECT_EQ(Pixel(left - 1, h / 2), 0xFF000000u);
    EXPECT_EQ(Pixel(left + 1, h / 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(right - 1, h / 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(right + 1, h / 2), 0xFF000000u);
    EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
}

TEST_F(ApplicationRendererTest, SwitchesToFullScreenAndBack) {
    m_App->ChangeScreenMode(false, true, 800, 600);
    if (!HaveDevice())
        GTEST_SKIP() << "no GL device: " << kw::graphics::CD3DDevice::Instance().GetBackEnd()->GetErrorText();
    m_App->Render();
    m_App->ChangeScreenMode(true, true, 0, 0);
    EXPECT_TRUE(Renderer().IsFullscreen());
    m_App->Render();
    EXPECT_TRUE(HaveDevice());
    m_App->ChangeScreenMode(false, true, 800, 600);
    EXPECT_FALSE(Renderer().IsFullscreen());
    m_App->Render();
    // One frame was rendered in each of the three modes, so no switch draws a frame of its own or
    // loses one.
    EXPECT_EQ(m_App->frames, 3);
    EXPECT_EQ(Pixel(Renderer().GetWidth() / 2, Renderer().GetHeight() / 2), 0xFFFF0000u);
}

// A device whose back buffer is twice the window, as the GL device's on a
// display scaled by 2: the renderer draws into all of it while the
// application (mouse, cursor clip, saved window size) keeps window points.
class ScaledWindowTest : public ApplicationRendererTest {
protected:
    std::unique_ptr<kw::platform::IRenderDevice> MakeBackEnd() override {
        // The recording device needs no GL context, which is why the test below asserts the device
        // where the others skip.
        auto device = std::make_unique<kw::platform::CRecordingRenderDevice>();
        device->SetLogging(false);
        device->SetWindowedScale(2);
        return device;
    }
};

TEST_F(ScaledWindowTest, RendererDrawsTheDrawableWhileTheApplicationKeepsWindowPoints) {
    m_App->ChangeScreenMode(false, true, 800, 600);
    ASSERT_TRUE(HaveDevice());
    CRect client;
    m_App->GetSystemIntegration()->GetClientRect(client);
    ASSERT_GT(client.Width, 0);
    // A client area of 800 x 600 gives a back buffer of 1600 x 1200.
    EXPECT_EQ(Renderer().GetWidth(), 2 * client.Width);
    EXPECT_EQ(Renderer().GetHeight(), 2 * client.Height);
    // The same renderer is asked through two interfaces: the graphics one answers in pixels, the
    // application's in window points. Mixing them up would put mouse positions off by the scale of
    // 2.
    IRenderer& app = *m_App->GetRenderer();
    EXPECT_EQ(app.GetWidth(), client.Width);
    EXPECT_EQ(app.GetHeight(), client.Height);
    // Size, viewport, aspect factor and offset must differ by the same scale; if one stayed
    // behind, points and pixels would no longer map onto each other.
    const CRectF pixels = Renderer().GetViewportRect(), points = app.GetViewportRect();
    EXPECT_FLOAT_EQ(points.X * 2, pixels.X);
    EXPECT_FLOAT_EQ(points.Width * 2, pixels.Width);
    EXPECT_FLOAT_EQ(points.Height * 2, pixels.Height);
    EXPECT_FLOAT_EQ(app.GetAspectK().X * 2, Renderer().GetAspectK().X);
    EXPECT_FLOAT_EQ(app.GetAspectOffset().X * 2, Renderer().GetAspectOffset().X);
}

}  // namespace
