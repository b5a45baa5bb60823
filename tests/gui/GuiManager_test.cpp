// The GUI manager's message routing: which window messages reach its input
// entry points, in which space, and what the cursor manager's block drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/CursorManager.h"
#include "gui/GuiManager.h"
#include "platform/Window.h"

using namespace kw::platform;
using kw::core::CPoint;

namespace {

struct Call {
    std::string what;
    int a = 0;
    int x = 0, y = 0;
};

class RecordingManager : public kw::gui::CGuiManager {
public:
    std::vector<Call> calls;
    void OnMouseDown(const CPoint& p, int b, int, uint32_t) override { calls.push_back({"down", b, p.X, p.Y}); }
    void OnMouseUp(const CPoint& p, int b, int, uint32_t) override { calls.push_back({"up", b, p.X, p.Y}); }
    void OnMouseMove(const CPoint& p, int, uint32_t) override { calls.push_back({"move", 0, p.X, p.Y}); }
    void OnMouseDoubleClick(const CPoint& p, int) override { calls.push_back({"double", 0, p.X, p.Y}); }
    void OnMouseWheel(const CPoint& p, int n, int) override { calls.push_back({"wheel", n, p.X, p.Y}); }
    void OnKeyDown(int k, int, uint32_t) override { calls.push_back({"keydown", k}); }
    void OnKeyUp(int k, int, uint32_t) override { calls.push_back({"keyup", k}); }
    void OnChar(char16_t c, int, uint32_t) override { calls.push_back({"char", c}); }
};

class GuiMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ClearWindowMessages();
        kw::gui::CCursorManager::Instance().SetInputBlocked(false);
        // Design space 1024 x 768 shown at half size, 10 pixels in.
        gui.SetViewport(kw::core::CRectF(10.0f, 0.0f, 512.0f, 384.0f), kw::core::CVector2(0.5f, 0.5f));
    }
    void TearDown() override { kw::gui::CCursorManager::Instance().SetInputBlocked(false); }
    void SendAll() {
        gui.HandleMessage(nullptr, WM_MOUSEMOVE, 0, MakeLParam(110, 50));
        gui.HandleMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(110, 50));
        gui.HandleMessage(nullptr, WM_LBUTTONUP, 0, MakeLParam(110, 50));
        gui.HandleMessage(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(110, 50));
        gui.HandleMessage(nullptr, WM_MOUSEWHEEL, MakeWParam(0, -240), MakeLParam(110, 50));
        gui.HandleMessage(nullptr, WM_KEYDOWN, 'A', 0);
        gui.HandleMessage(nullptr, WM_CHAR, 'a', 0);
        gui.HandleMessage(nullptr, WM_KEYUP, 'A', 0);
    }
    RecordingManager gui;
};

TEST_F(GuiMessages, MouseMessagesReachTheEntryPointsInDesignSpace) {
    SendAll();
    std::vector<std::string> want = {"move", "down", "up", "down", "wheel", "keydown", "char", "keyup"};
    ASSERT_EQ(gui.calls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(gui.calls[i].what, want[i]) << i;
    EXPECT_EQ(gui.calls[1].x, 200);
    EXPECT_EQ(gui.calls[1].y, 100);
    EXPECT_EQ(gui.calls[3].a, 1) << "right button";
    EXPECT_EQ(gui.calls[4].a, -2) << "wheel notches";
}

TEST_F(GuiMessages, BlockedInputDropsMouseMessagesButNotKeys) {
    kw::gui::CCursorManager::Instance().SetInputBlocked(true);
    SendAll();
    std::vector<std::string> want = {"keydown", "char", "keyup"};
    ASSERT_EQ(gui.calls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(gui.calls[i].what, want[i]) << i;
    EXPECT_EQ(gui.GetCaptureCount(), 0) << "a blocked press must not capture the mouse";
}

TEST_F(GuiMessages, ReleaseWithoutItsPressLeavesNoNegativeCaptureCount) {
    gui.HandleMessage(nullptr, WM_LBUTTONUP, 0, MakeLParam(20, 20));
    EXPECT_EQ(gui.GetCaptureCount(), 0);
    gui.HandleMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(20, 20));
    EXPECT_EQ(gui.GetCaptureCount(), 1) << "the next press must capture again";
}

}  // namespace
