// Windows: closing child windows (OnHide asked again each frame),
// replacement, tile-step sizes, drag clamps, tooltips (placement, delay in
// GUI time, hidden when a dialog opens) and loading from the GUI documents.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "core/TimeManager.h"
#include "graphics/DrawableImage.h"
#include "gui/GuiTime.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ToolTipHelperWidget.h"
#include "gui/WidgetFactory.h"

using namespace guitest;

namespace {

// Checks how windows own a child window, round their size, drag and show tooltips. Tooltip delays
// are measured in GUI time, which the tooltip tests replace by a clock that reads this variable,
// so a test moves time by assigning to it and then calls UpdateTree to let the window react. Show
// and hide calls of the test windows are collected in one shared log that has to be cleared before
// a test. The time source is global as well and is put back after each fixture test.
int32_t g_Now = 1000;
int32_t FakeNow() { return g_Now; }

class WindowTest : public ::testing::Test {
protected:
    // The widget kinds are registered before a test loads a window from its documents.
    void SetUp() override {
        Log().clear();
        kw::gui::RegisterStandardWidgets();
    }
    // Gives GUI time its normal source again; a later test would otherwise run on a fake clock
    // that stands still.
    void TearDown() override { kw::gui::SetGuiTimeSource(nullptr); }
};

// Setting the removed flag is just a request. Each UpdateTree asks the dialog once, so two
// refusals and one agreement give three "dialog:hide" entries, and the parent lets go after the
// third.
TEST_F(WindowTest, RemovedDialogIsAskedEveryFrameUntilItsOnHideAgrees) {
    auto root = MakeWindow("root", 300, 300);
    auto dialog = MakeWindow("dialog", 100, 100);
    dialog->allowHide = false;
    root->ShowChildWindow(dialog);
    dialog->AddFlags(kw::gui::kWidgetRemoved);
    root->UpdateTree();
    root->UpdateTree();
    EXPECT_EQ(root->GetChildWindowHandle().get(), dialog.get()) << "a refusing dialog stays";
    dialog->allowHide = true;
    root->UpdateTree();
    EXPECT_FALSE(root->GetChildWindowHandle());
    EXPECT_EQ(Log(), (std::vector<std::string>{"dialog:show", "dialog:hide", "dialog:hide", "dialog:hide"}));
    EXPECT_EQ(dialog->GetParentWindow(), nullptr);
}

// A replaced child is still told through OnHide, but its refusal does not count, unlike with the
// removed flag. The log shows the old window hidden before the new one is shown.
TEST_F(WindowTest, ShowingASecondChildReplacesTheFirstWhateverItsOnHideSays) {
    auto root = MakeWindow("root", 300, 300);
    auto first = MakeWindow("first", 10, 10), second = MakeWindow("second", 10, 10);
    first->allowHide = false;
    root->ShowChildWindow(first);
    root->ShowChildWindow(second);
    // Showing no window is not a way to close the child: the second one stays and nothing is
    // logged.
    root->ShowChildWindow(nullptr);
    EXPECT_EQ(root->GetChildWindowHandle().get(), second.get());
    EXPECT_EQ(Log(), (std::vector<std::string>{"first:show", "first:hide", "second:show"}));
    EXPECT_EQ(second->GetAbsolutePosition(false), kw::core::CVector2(0, 0));
    second->SetPosition(5, 6);
    // A child window moves with its parent, so its absolute position is the sum, (10 + 5, 10 + 6).
    root->SetPosition(10, 10);
    EXPECT_EQ(second->GetAbsolutePosition(true), kw::core::CVector2(15, 16));
}

// The image's 96 pixels make three slices of 32. Width 600 leaves 600 - 64 = 536 for the middle,
// which needs 11 steps of 50, or 550, and 550 + 64 is 614. Step 0 leaves the height alone.
TEST_F(WindowTest, TileStepsRoundTheNineSliceMiddleUp) {
    kw::graphics::CDrawableImage frame(nullptr, 96, 96, {kw::graphics::UVRect{0, 0, 1, 1}});
    boost::intrusive_ptr<kw::gui::CWindow> win(
        new kw::gui::CWindow(kw::graphics::CImageInstance(&frame), CFixedString("w")));
    EXPECT_EQ(win->GetSize(), kw::core::CVector2(96, 96));
    win->SetTileSteps(50, 0);
    win->SetSize(600, 100);
    EXPECT_FLOAT_EQ(win->GetSize().X, 614);  // corner 32, middle 536 -> 550
    EXPECT_FLOAT_EQ(win->GetSize().Y, 100);
    EXPECT_FLOAT_EQ(win->GetBackground()->GetSize().X, 614) << "the background follows by its anchors";
}

struct DragRow {
    // The point the mouse is dragged to, after a press at (10, 10).
    int toX, toY;
    // The window position expected after the drag.
    float wantX, wantY;
};

class WindowDrag : public WindowTest, public ::testing::WithParamInterface<DragRow> {};

// The window moves by the distance from the grab point: from (100, 100) a drag to (30, 40) adds
// (20, 30). The result is then clamped so that the whole window stays visible.
TEST_P(WindowDrag, DraggedWindowStaysInsideTheDesignSpace) {
    auto win = MakeWindow("w", 300, 200);
    win->SetPosition(100, 100);
    EXPECT_TRUE(win->OnMouseDown(CPoint(10, 10), 1, 0, false)) << "any button on the bare window starts a drag";
    win->OnMouseMove(CPoint(GetParam().toX, GetParam().toY), 0, false);
    EXPECT_FLOAT_EQ(win->GetPosition().X, GetParam().wantX);
    EXPECT_FLOAT_EQ(win->GetPosition().Y, GetParam().wantY);
    win->OnMouseUp(CPoint(0, 0), 1, 0, false);
    EXPECT_FALSE(win->IsDragging());
}

// The upper limits are the 1024 x 768 design space less the window, 1024 - 300 = 724 and 768 - 200
// = 568; the lower ones are 0.
INSTANTIATE_TEST_SUITE_P(Table, WindowDrag,
                         ::testing::Values(DragRow{-500, -500, 0, 0}, DragRow{2000, 2000, 724, 568},
                                           DragRow{30, 40, 120, 130}));

// The return value tells whether the press was used, not whether a drag began: the child's press
// returns true without a drag. A fixed window leaves a press on its bare area unused and returns
// false.
TEST_F(WindowTest, PressTakenByAWidgetOrOnAFixedWindowStartsNoDrag) {
    auto win = MakeWindow("w", 300, 200);
    win->AddChild(MakeProbe("button", 0, 0, 50, 50));
    EXPECT_TRUE(win->OnMouseDown(CPoint(10, 10), 0, 0, false));
    EXPECT_FALSE(win->IsDragging());
    win->SetMoveable(false);
    EXPECT_FALSE(win->OnMouseDown(CPoint(100, 100), 0, 0, false));
    EXPECT_FALSE(win->IsDragging());
}

// A window with a tooltip label and a background 100 wider than the label
// (insets -50), loaded from a template.
class ToolTipTest : public WindowTest {
protected:
    // Builds two windows from one set of templates: "main" with a tooltip label and background,
    // and "bare", whose template names neither.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(docs.ParseXmlString(R"(<?xml version="1.0" encoding="UTF-8"?>
<GUITemplates>
  <window_template id="tips" label_template="tip_label" tool_tip_background="gui_tooltip">
    <named_object name="tool_tip_background_insets"><insets left="-50" right="-50" top="-5" bottom="-5"/></named_object>
  </window_template>
  <window_template id="plain"/>
</GUITemplates>)"));
        templates = docs.GetChild(CFixedString("GUITemplates"));
        ASSERT_TRUE(nodes.ParseXmlString(R"(<?xml version="1.0" encoding="UTF-8"?>
<GUI><window id="main" window_template="tips" width="400" height="300"/>
<window id="bare" window_template="plain" width="400" height="300"/></GUI>)"));
        win = new EventWindow();
        ASSERT_TRUE(win->LoadFrom(*nodes.GetChild(CFixedString("GUI")), *templates, "main"));
        target = MakeProbe("target", 100, 100, 50, 50);
        target->SetToolTip(u"hello");
        win->AddChild(target);
        // Installed after loading, so the tests alone decide when time passes.
        kw::gui::SetGuiTimeSource(&FakeNow);
    }
    void Hover(int x, int y) {
        win->OnMouseMove(CPoint(x, y), 0, false);
        win->OnMouseMove(CPoint(x, y), 0, true);
    }
    kw::core::CSettings docs, nodes;
    // Points into docs and is not owned; it is valid as long as that document is neither parsed
    // again nor destroyed.
    kw::core::CSettingsGroup* templates = nullptr;
    boost::intrusive_ptr<EventWindow> win;
    ProbeHandle target;
};

// The hover starts at 1000, so 1400 is 400 ms and too early, while 1501 is the first millisecond
// beyond 500. The label then stands at the pointer's x and 30 below its y, 120 + 30 = 150.
TEST_F(ToolTipTest, ShownAfterMoreThan500MsBelowThePointerAndHiddenOnLeaving) {
    ASSERT_TRUE(win->GetToolTipLabel());
    g_Now = 1000;
    Hover(110, 120);
    g_Now = 1400;
    win->UpdateTree();
    EXPECT_FALSE(win->IsToolTipShown()) << "400 ms is too early";
    g_Now = 1501;
    win->UpdateTree();
    ASSERT_TRUE(win->IsToolTipShown());
    EXPECT_EQ(win->GetToolTipLabel()->GetText(), u"hello");
    EXPECT_FLOAT_EQ(win->GetToolTipLabel()->GetPosition().X, 110);
    EXPECT_FLOAT_EQ(win->GetToolTipLabel()->GetPosition().Y, 150) << "30 below the pointer";
    Hover(130, 130);
    EXPECT_FLOAT_EQ(win->GetToolTipLabel()->GetPosition().X, 110) << "moves inside do not move it";
    // Outside the target, which covers 100 to 150 in both directions; the tooltip goes at once,
    // without an UpdateTree.
    Hover(300, 290);
    EXPECT_FALSE(win->IsToolTipShown());
}

// The background reaches 50 beyond the label on both sides. At the left the label is moved from 10
// to 50, at the right from 390 to 350, so that 350 + 50 ends at the window's width of 400.
TEST_F(ToolTipTest, PlacementKeepsTheBackgroundInsideTheWindow) {
    win->ShowToolTip(CPoint(10, 100), u"x");
    EXPECT_FLOAT_EQ(win->GetToolTipLabel()->GetPosition().X, 50) << "the background (label - 50) starts at 0";
    win->ShowToolTip(CPoint(390, 100), u"x");
    EXPECT_FLOAT_EQ(win->GetToolTipLabel()->GetPosition().X, 350);
}

// Two rules in one: opening a dialog hides the tooltip at once, and while the dialog is open a new
// delay runs out without effect.
TEST_F(ToolTipTest, ADialogOpenedLaterHidesTheShownTooltipAndBlocksNewOnes) {
    win->ShowToolTip(CPoint(100, 100), u"x");
    ASSERT_TRUE(win->IsToolTipShown());
    win->ShowChildWindow(MakeWindow("dialog", 50, 50));
    EXPECT_FALSE(win->IsToolTipShown()) << "the tooltip would be drawn over the dialog";
    g_Now = 5000;
    // The move goes straight to the widget, so the hover begins even though a dialog is open. The
    // 1000 ms that follow are twice the delay, so time is not what keeps the tooltip away.
    target->OnMouseMove(CPoint(5, 5), 0, false);
    g_Now = 6000;
    win->UpdateTree();
    EXPECT_FALSE(win->IsToolTipShown()) << "the window is not the top window";
}

// Without a label there is nothing to show, so a direct ShowToolTip call must do nothing rather
// than use a null label.
TEST_F(ToolTipTest, AWindowWithoutALabelTemplateShowsNoTooltips) {
    boost::intrusive_ptr<EventWindow> bare(new EventWindow());
    bare->LoadFrom(*nodes.GetChild(CFixedString("GUI")), *templates, "bare");
    EXPECT_FALSE(bare->GetToolTipLabel());
    bare->ShowToolTip(CPoint(1, 1), u"x");
    EXPECT_FALSE(bare->IsToolTipShown());
    EXPECT_FLOAT_EQ(bare->GetSize().X, 400) << "the instance's width is the window's minimum size";
}

// GUI time follows game time by default. The manager's own clock runs on while paused, so the test
// waits on that clock and expects GUI time not to move.
TEST(GuiTime, RootGroupTimeStandsStillWhileGameTimeIsPaused) {
    kw::gui::SetGuiTimeSource(nullptr);
    kw::core::CTimeManager& tm = kw::core::CTimeManager::Instance();
    tm.Update();
    tm.SetPaused(true);
    const int32_t before = kw::gui::GetGuiTime();
    // Spins for 20 ms of clock time and keeps updating the manager, so time leaking into the
    // paused game time would show up.
    const double start = tm.GetClockMs();
    while (tm.GetClockMs() - start < 20) tm.Update();
    EXPECT_EQ(kw::gui::GetGuiTime(), before) << "a tooltip delay must not elapse while paused";
    // The time manager is shared, so the pause must not be left on for other tests.
    tm.SetPaused(false);
}

}  // namespace
