// The pointer outside the viewport: in full screen the system pointer is put
// back at the nearest viewport point and no widget sees the move; in a window
// the point is clamped into the viewport and never warped. Driven through
// the application's renderer on the recording device and the system
// integration on SDL's offscreen driver.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "core/Application.h"
#include "core/Log.h"
#include "core/SystemIntegration.h"
#include "graphics/ApplicationRenderer.h"
#include "graphics/D3DDevice.h"
#include "gui/CursorManager.h"
#include "gui/GuiManager.h"
#include "platform/RecordingRenderDevice.h"
#include "platform/Window.h"

using namespace kw::platform;
using kw::core::CPoint;

namespace {

// Keeps the warps instead of moving the desktop's pointer.
class WarpRecordingWindows : public kw::core::CStandaloneApplicationWindows {
public:
    WarpRecordingWindows() : CStandaloneApplicationWindows(false) {}
    void SetCursorPosition(const CPoint& screen) override { warps.push_back(screen); }
    std::vector<CPoint> warps;
};

class MoveRecordingManager : public kw::gui::CGuiManager {
public:
    std::vector<CPoint> moves;
    void OnMouseMove(const CPoint& p, int, uint32_t) override { moves.push_back(p); }
};

std::string g_Root;
std::unique_ptr<kw::core::CApplication> g_App;
WarpRecordingWindows* g_Windows = nullptr;

struct WarpRow {
    const char* name;
    int edgeX, dx;  // anchor: 0 the viewport's left edge, 1 its right edge; then pixels from it
    int edgeY, dy;
    bool outside;
};

class GuiWarp : public ::testing::TestWithParam<WarpRow> {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const char* base = std::getenv("KW_TEST_TMP");
        g_Root = std::string(base ? base : "/tmp") + "/gui_warp_" + std::to_string(getpid());
        const std::string cmd =
            "rm -rf '" + g_Root + "' && mkdir -p '" + g_Root + "/cwd' '" + g_Root + "/data' '" + g_Root + "/run'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        chmod((g_Root + "/run").c_str(), 0700);
        setenv("XDG_DATA_HOME", (g_Root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (g_Root + "/run").c_str(), 1);
        std::ofstream(g_Root + "/cwd/game.xml")
            << "<?xml version=\"1.0\"?>\n<settings company=\"TestCo\" product=\"KwGuiWarp\" version=\"1\"/>\n";
        ASSERT_EQ(chdir((g_Root + "/cwd").c_str()), 0);
        kw::core::SetMessageBoxesSuppressed(true);
        kw::core::SetApplicationLayers(nullptr, &kw::graphics::CreateApplicationRenderer);
        auto device = std::make_unique<CRecordingRenderDevice>();
        device->SetLogging(false);
        kw::graphics::CD3DDevice::Instance().SetBackEnd(std::move(device));
        g_App = std::make_unique<kw::core::CApplication>();
        auto windows = std::make_unique<WarpRecordingWindows>();
        g_Windows = windows.get();
        g_App->SetSystemIntegration(std::move(windows));
        // A design space wider than the display: bars above and below.
        g_App->GetRenderer()->SetKeepAspect(true);
        g_App->GetRenderer()->SetSourceSize(1024, 600);
        ASSERT_TRUE(g_App->Init());
    }
    static void TearDownTestSuite() {
        if (g_App) g_App->Shutdown();
        g_App.reset();
        g_Windows = nullptr;
        kw::graphics::CD3DDevice::Instance().SetBackEnd(nullptr);
        kw::core::SetApplicationLayers(nullptr, nullptr);
        if (chdir("/") == 0 && std::system(("rm -rf '" + g_Root + "'").c_str()) != 0) {
        }
    }
    void SetUp() override {
        ASSERT_TRUE(g_App && g_Windows);
        kw::gui::CCursorManager::Instance().SetInputBlocked(false);
    }
    // Sends the row's move in the given screen mode; the clamped client point.
    CPoint Move(bool fullscreen) {
        EXPECT_TRUE(g_App->ChangeScreenMode(fullscreen, true, 800, 600));
        EXPECT_EQ(g_App->GetRenderer()->IsFullscreen(), fullscreen);
        const kw::core::CRectF vp = g_App->GetRenderer()->GetViewportRect();
        EXPECT_GT(vp.Width, 0.0f);
        gui.SetActiveWindow(guitest::MakeWindow("root", 1024, 600));
        gui.Update();
        const WarpRow& row = GetParam();
        const int left = kw::core::TruncateToInt(vp.X), top = kw::core::TruncateToInt(vp.Y);
        const int right = kw::core::TruncateToInt(vp.X + vp.Width), bottom = kw::core::TruncateToInt(vp.Y + vp.Height);
        const int x = (row.edgeX ? right : left) + row.dx, y = (row.edgeY ? bottom : top) + row.dy;
        g_Windows->warps.clear();
        gui.HandleMessage(nullptr, WM_MOUSEMOVE, 0, MakeLParam(x, y));
        return CPoint(std::clamp(x, left, right), std::clamp(y, top, bottom));
    }
    MoveRecordingManager gui;
};

TEST_P(GuiWarp, FullScreenPutsAnOutsidePointerBackAndAWindowOnlyClampsIt) {
    const CPoint clamped = Move(true);
    if (GetParam().outside) {
        CPoint screen = clamped;
        g_Windows->ClientToScreen(screen);
        ASSERT_EQ(g_Windows->warps.size(), 1u) << "full screen: the pointer is put back";
        EXPECT_EQ(g_Windows->warps[0].X, screen.X);
        EXPECT_EQ(g_Windows->warps[0].Y, screen.Y);
        EXPECT_TRUE(gui.moves.empty()) << "no widget sees the move";
    } else {
        EXPECT_TRUE(g_Windows->warps.empty());
        ASSERT_EQ(gui.moves.size(), 1u);
        EXPECT_EQ(gui.moves[0].X, gui.ScreenToGui(clamped).X);
        EXPECT_EQ(gui.moves[0].Y, gui.ScreenToGui(clamped).Y);
    }
    gui.moves.clear();
    const CPoint inWindow = Move(false);
    EXPECT_TRUE(g_Windows->warps.empty()) << "a window never warps";
    ASSERT_EQ(gui.moves.size(), 1u) << "a window sees the clamped move";
    EXPECT_EQ(gui.moves[0].X, gui.ScreenToGui(inWindow).X);
    EXPECT_EQ(gui.moves[0].Y, gui.ScreenToGui(inWindow).Y);
}

INSTANTIATE_TEST_SUITE_P(Table, GuiWarp,
                         ::testing::Values(WarpRow{"inside", 0, 10, 0, 10, false},
                                           WarpRow{"left_edge", 0, 0, 0, 30, false},
                                           WarpRow{"right_edge", 1, 0, 1, 0, false},
                                           WarpRow{"one_left", 0, -1, 0, 40, true},
                                           WarpRow{"above", 0, 50, 0, -5, true},
                                           WarpRow{"one_right", 1, 1, 0, 20, true},
                                           WarpRow{"below_right", 1, 7, 1, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Nobody hands the GUI the viewport: it asks the application's renderer, so
// a letterbox change shows at once in the mapping of client points.
class GuiFollowsRenderer : public GuiWarp {};

TEST_F(GuiFollowsRenderer, ViewportChangeReachesTheMappingWithoutBeingTold) {
    ASSERT_TRUE(g_App->ChangeScreenMode(false, true, 800, 600));
    gui.SetActiveWindow(guitest::MakeWindow("root", 1024, 600));
    gui.Update();
    // 1024 x 600 kept in 800 x 600: scale 0.78125, a bar of 66 above.
    CPoint p = gui.ScreenToGui(CPoint(400, 100));
    EXPECT_EQ(p.X, 512);
    EXPECT_EQ(p.Y, 43);
    // Stretched: the whole client area, 0.78125 across and 1 down.
    g_App->GetRenderer()->SetKeepAspect(false);
    p = gui.ScreenToGui(CPoint(400, 100));
    EXPECT_EQ(p.X, 512);
    EXPECT_EQ(p.Y, 100);
    EXPECT_EQ(gui.GuiToScreen(CPoint(512, 100)).Y, 100);
    g_App->GetRenderer()->SetKeepAspect(true);
    EXPECT_EQ(gui.ScreenToGui(CPoint(400, 100)).Y, 43);
}

}  // namespace
