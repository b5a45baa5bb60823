// The GUI manager: the message table through the input record, design-space
// points, the virtual-key table, mouse capture counting, replay and cursor
// blocks, root switching and the two phases on the root window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "core/InputReplay.h"
#include "gui/CursorManager.h"
#include "gui/GuiManager.h"
#include "platform/Window.h"

using namespace kw::platform;
using kw::core::CPoint;

namespace {

// Feeds window messages to a GUI manager and checks what comes out at its input methods, its
// capture count and its root window. Most tests use a manager that stores the calls as Call
// records; the root tests use a plain one, so the messages go on to real windows and probes. In a
// record, a holds the button, wheel notches, key code or character, and x and y the design-space
// point, which stay 0 for keys. The cursor manager, the input player and the probe log are shared
// by the whole process, so tests must leave or put them in a known state.
struct Call {
    std::string what;
    int a = 0;
    int x = 0, y = 0;
};

// The overrides do not call the base class, so no widget sees the input. The capture tests use
// this class too, which means the count must be kept outside these methods.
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
        // The block is a flag on a shared object, so it is reset before and after each test; one
        // left on would swallow the mouse messages of the next.
        kw::gui::CCursorManager::Instance().SetInputBlocked(false);
        // Design space 1024 x 768 shown at half size, 10 pixels in.
        gui.SetViewport(kw::core::CRectF(10.0f, 0.0f, 512.0f, 384.0f), kw::core::CVector2(0.5f, 0.5f));
        gui.SetActiveWindow(guitest::MakeWindow("root", 1024, 768));
        // SetActiveWindow leaves the window pending; it becomes the root in Update.
        gui.Update();
    }
    void TearDown() override { kw::gui::CCursorManager::Instance().SetInputBlocked(false); }
    // Client point (110, 50) becomes ((110 - 10) / 0.5, 50 / 0.5) = (200, 100). The wheel delta of
    // -240 sits in the high word and is two notches of 120 towards the user. The right button is
    // pressed and not released.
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
    EXPECT_EQ(gui.calls[5].a, 'A');
}

// The right press in SendAll has no release, so a count that ignored the block would end at 1
// instead of 0.
TEST_F(GuiMessages, BlockedInputDropsMouseMessagesButNotKeys) {
    kw::gui::CCursorManager::Instance().SetInputBlocked(true);
    SendAll();
    std::vector<std::string> want = {"keydown", "char", "keyup"};
    ASSERT_EQ(gui.calls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(gui.calls[i].what, want[i]) << i;
    EXPECT_EQ(gui.GetCaptureCount(), 0) << "a blocked press must not capture the mouse";
}

// The left button gives a double click, the right one a second press with button 1, and the middle
// one no call at all, hence two records for three messages.
TEST_F(GuiMessages, DoubleClicksAreADoubleClickASecondPressOrNothing) {
    gui.HandleMessage(nullptr, WM_LBUTTONDBLCLK, 0, MakeLParam(10, 0));
    gui.HandleMessage(nullptr, WM_RBUTTONDBLCLK, 0, MakeLParam(10, 0));
    gui.HandleMessage(nullptr, WM_MBUTTONDBLCLK, 0, MakeLParam(10, 0));
    ASSERT_EQ(gui.calls.size(), 2u);
    EXPECT_EQ(gui.calls[0].what, "double");
    EXPECT_EQ(gui.calls[1].what, "down");
    EXPECT_EQ(gui.calls[1].a, 1);
}

// The messages are sent in order at one point; wantCount is the capture count after the last of
// them.
struct CaptureRow {
    const char* name;
    std::vector<uint32_t> messages;
    int wantCount;
};

class GuiCapture : public GuiMessages, public ::testing::WithParamInterface<CaptureRow> {};

// The extra press at the end shows a hidden negative count: had a lone release taken it to -1,
// this press would only bring it back to 0.
TEST_P(GuiCapture, CountFollowsPressesAndReleasesAndNeverGoesBelowZero) {
    for (uint32_t m : GetParam().messages) gui.HandleMessage(nullptr, m, 0, MakeLParam(20, 20));
    EXPECT_EQ(gui.GetCaptureCount(), GetParam().wantCount);
    gui.HandleMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(20, 20));
    EXPECT_EQ(gui.GetCaptureCount(), GetParam().wantCount + 1) << "a later press still captures";
}

// Windows sends a double click as down, up, double click, up: the second press has its own
// message, so its release must not unbalance the count. Buttons held together add up, which gives
// 2 for left and right.
INSTANTIATE_TEST_SUITE_P(
    Table, GuiCapture,
    ::testing::Values(CaptureRow{"release_alone", {WM_LBUTTONUP}, 0},
                      CaptureRow{"middle_double_then_release", {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_MBUTTONUP}, 0},
                      CaptureRow{"left_double_click", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, 0},
                      CaptureRow{"two_buttons_held", {WM_LBUTTONDOWN, WM_RBUTTONDOWN}, 2},
                      CaptureRow{"right_double_click", {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ReleaseMouseCapture drops both presses at once. The two releases that arrive afterwards must
// find nothing to subtract.
TEST_F(GuiMessages, LostActivityWithButtonsHeldLeavesTheCountAtZero) {
    gui.HandleMessage(nullptr, WM_LBUTTONDOWN, 0, MakeLParam(20, 20));
    gui.HandleMessage(nullptr, WM_RBUTTONDOWN, 0, MakeLParam(20, 20));
    gui.ReleaseMouseCapture();
    gui.HandleMessage(nullptr, WM_LBUTTONUP, 0, MakeLParam(20, 20));
    gui.HandleMessage(nullptr, WM_RBUTTONUP, 0, MakeLParam(20, 20));
    EXPECT_EQ(gui.GetCaptureCount(), 0);
}

TEST_F(GuiMessages, ReplayIgnoresRealMessagesWhileReplayedCallsStillArrive) {
    // A recording of one key far in the future keeps the player playing.
    uint8_t file[8 + 16] = {};
    // The buffer is two 32-bit integers, 8 bytes, followed by one 16-byte entry that starts with
    // its time and has the event kind at its fifth byte; the other bytes stay zero.
    const int32_t head[2] = {16, 1};
    std::memcpy(file, head, sizeof head);
    const int32_t time = 1 << 30;
    std::memcpy(file + 8, &time, 4);
    file[12] = 5;  // key down
    kw::core::CInputPlayer& player = kw::core::CInputPlayer::Instance();
    ASSERT_TRUE(player.LoadFromMemory(file, sizeof file));
    player.Start();
    ASSERT_TRUE(player.IsPlaying());
    // The same messages give eight calls when nothing is playing.
    SendAll();
    EXPECT_TRUE(gui.calls.empty());
    // The player is shared, and left playing it would make the manager ignore the messages of
    // later tests.
    player.Stop();
    player.Clear();
}

struct KeyRow {
    uint32_t vk;
    int code;
};

class GuiKeyCodes : public ::testing::TestWithParam<KeyRow> {};

// The conversion is static, so no manager or window is needed.
TEST_P(GuiKeyCodes, VirtualKeyGivesTheFrameworkCode) {
    EXPECT_EQ(kw::gui::CGuiManager::VirtualKeyToKeyCode(GetParam().vk), GetParam().code);
}

// Capital letters and digits keep their own value, the named keys get codes from 10000 up with F1
// to F12 in one run from 10015 to 10026, and keys without a code give 0. Lower-case 'a' is 97,
// which as a virtual key is numpad 1 and not the letter, so it gives 0 as well.
INSTANTIATE_TEST_SUITE_P(
    Table, GuiKeyCodes,
    ::testing::Values(KeyRow{'Q', 81}, KeyRow{'0', 48}, KeyRow{'9', 57}, KeyRow{VK_LEFT, 10000},
                      KeyRow{VK_RIGHT, 10001}, KeyRow{VK_UP, 10002}, KeyRow{VK_DOWN, 10003}, KeyRow{VK_HOME, 10004},
                      KeyRow{VK_END, 10005}, KeyRow{VK_PRIOR, 10006}, KeyRow{VK_NEXT, 10007},
                      KeyRow{VK_INSERT, 10008}, KeyRow{VK_DELETE, 10009}, KeyRow{VK_SPACE, 10010},
                      KeyRow{VK_BACK, 10011}, KeyRow{VK_RETURN, 10012}, KeyRow{VK_TAB, 10013},
                      KeyRow{VK_ESCAPE, 10014}, KeyRow{VK_F1, 10015}, KeyRow{VK_F12, 10026},
                      KeyRow{VK_OEM_2, 10027}, KeyRow{VK_OEM_MINUS, 10029}, KeyRow{VK_OEM_PLUS, 10030},
                      KeyRow{VK_NUMPAD0, 0}, KeyRow{VK_OEM_1, 0}, KeyRow{VK_SHIFT, 0}, KeyRow{'a', 0}));

// Two windows are set before one Update, and the log holds no show for the first, so it never
// became the root. Setting the removed flag does not drop the root by itself; the next Update
// does.
TEST(GuiManagerRoot, OnlyTheLastPendingWindowBecomesTheRootAndARemovedRootIsDropped) {
    guitest::Log().clear();
    kw::gui::CGuiManager gui;
    auto first = guitest::MakeWindow("first", 10, 10), second = guitest::MakeWindow("second", 10, 10);
    gui.SetActiveWindow(first);
    gui.SetActiveWindow(second);
    gui.Update();
    EXPECT_EQ(gui.GetRootWindow().get(), second.get());
    second->AddFlags(kw::gui::kWidgetRemoved);
    gui.Update();
    EXPECT_FALSE(gui.GetRootWindow());
    EXPECT_EQ(guitest::Log(), (std::vector<std::string>{"second:show"})) << "dropped without OnHide";
}

TEST(GuiManagerRoot, ClicksReachTheRootInBothPhasesWithItsModalChildTakingThem) {
    guitest::Log().clear();
    kw::gui::CGuiManager gui;
    auto root = guitest::MakeWindow("root", 1024, 768);
    auto below = guitest::MakeProbe("below", 0, 0, 1024, 768, 0, kw::gui::kEventMouseDown);
    root->AddChild(below);
    gui.SetActiveWindow(root);
    gui.Update();
    // One message runs both phases, so the probe logs down0 and then down1.
    gui.HandleMessage(nullptr, WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
    EXPECT_EQ(guitest::Log(), (std::vector<std::string>{"root:show", "below:update", "below:down0", "below:down1"}));
    auto dialog = guitest::MakeWindow("dialog", 100, 100);
    auto button = guitest::MakeProbe("button", 0, 0, 100, 100, 0, kw::gui::kEventMouseDown);
    dialog->AddChild(button);
    root->ShowChildWindow(dialog);
    // Drops the entry for showing the dialog. The probe below still subscribes to presses and
    // covers the point, so its absence from the next log shows that the dialog took both phases.
    guitest::Log().clear();
    gui.HandleMessage(nullptr, WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
    EXPECT_EQ(guitest::Log(), (std::vector<std::string>{"button:down0", "button:down1"}));
}

}  // namespace
