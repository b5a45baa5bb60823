// Two-phase input dispatch in the tree and through windows: hit-tested phase
// front to back until taken, broadcast phase to subscribed subtrees, modal
// child windows swallowing input, keys to the focus first.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

using namespace guitest;
using kw::gui::kEventKeyDown;
using kw::gui::kEventMouseMove;
using kw::gui::kEventMouseUp;

namespace {

// Builds small trees of logging probes in a 200 by 200 window, sends pointer and key calls to that
// window and compares the log with the expected order. For pointer calls the last argument picks
// the phase, and the log shows it as the digit after the event: false gives down0, true gives
// move1. The log is shared between tests, so the fixture empties it before building the window;
// entries left by an earlier test would break the comparison.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        win = MakeWindow("win", 200, 200);
    }
    boost::intrusive_ptr<EventWindow> win;
};

// One case for the front probe: topTakes is what it answers to the press, topFlags are added once
// it is in the window.
struct PhaseRow {
    const char* name;
    bool topTakes;
    uint32_t topFlags;
    std::vector<std::string> want;
};

class DispatchPhase0 : public DispatchTest, public ::testing::WithParamInterface<PhaseRow> {};

// Both probes cover the same rectangle, so the point (10, 10) hits both and only their order, 2
// over 1, and the state of the front one decide the log.
TEST_P(DispatchPhase0, OverlappingSiblingsAreTriedFrontToBack) {
    auto under = MakeProbe("under", 0, 0, 100, 100, 1);
    auto top = MakeProbe("top", 0, 0, 100, 100, 2, 0, GetParam().topTakes);
    win->AddChild(under);
    win->AddChild(top);
    top->AddFlags(GetParam().topFlags);
    win->OnMouseDown(CPoint(10, 10), 0, 0, false);
    EXPECT_EQ(Log(), GetParam().want);
}

// The flags differ in effect: a hidden probe is still hit, while a disabled or removed one lets
// the press through to the probe below, even though it would have taken it.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchPhase0,
    ::testing::Values(PhaseRow{"taken", true, 0, {"top:down0"}},
                      PhaseRow{"falls through on false", false, 0, {"top:down0", "under:down0"}},
                      PhaseRow{"hidden still takes it", true, kw::gui::kWidgetHidden, {"top:down0"}},
                      PhaseRow{"disabled is skipped", true, kw::gui::kWidgetDisabled, {"under:down0"}},
                      PhaseRow{"removed is skipped", true, kw::gui::kWidgetRemoved, {"under:down0"}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the
        // spaces are replaced.
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

// The parent sits at (50, 50), so window point (150, 150) becomes (100, 100) for the grandchild,
// far outside its 5 by 5 area.
TEST_F(DispatchTest, BroadcastReachesASubscribedGrandchildButNotItsUnsubscribedParent) {
    auto parent = MakeProbe("parent", 50, 50, 10, 10);
    auto grand = MakeProbe("grand", 0, 0, 5, 5, 0, kEventMouseMove);
    parent->AddChild(grand);
    win->AddChild(parent);
    win->OnMouseMove(CPoint(150, 150), 0, true);
    EXPECT_EQ(Log(), (std::vector<std::string>{"grand:move1"}));
    EXPECT_EQ(grand->last, CPoint(100, 100)) << "the point in the grandchild's space, no hit test";
}

TEST_F(DispatchTest, ReleaseOutsideEveryWidgetReachesReleaseSubscribers) {
    auto button = MakeProbe("button", 0, 0, 10, 10, 0, kEventMouseUp);
    auto other = MakeProbe("other", 20, 0, 10, 10);
    win->AddChild(button);
    win->AddChild(other);
    EXPECT_FALSE(win->OnMouseUp(CPoint(150, 150), 0, 0, false));
    EXPECT_TRUE(win->OnMouseUp(CPoint(150, 150), 0, 0, true));
    EXPECT_EQ(Log(), (std::vector<std::string>{"button:up1"}));
}

// The child spans 40 to 90, its parent ends at 50. At (60, 60) the parent is missed, so the child
// is not asked; at (45, 45) both are hit and the child logs first.
TEST_F(DispatchTest, PartOfAChildOutsideItsParentCannotBeHit) {
    auto parent = MakeProbe("parent", 0, 0, 50, 50, 0, 0, false);
    auto child = MakeProbe("child", 40, 40, 50, 50);
    parent->AddChild(child);
    win->AddChild(parent);
    win->OnMouseDown(CPoint(60, 60), 0, 0, false);
    EXPECT_TRUE(Log().empty());
    win->OnMouseDown(CPoint(45, 45), 0, 0, false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"child:down0", "parent:down0"}));
}

// One call runs both phases: the focus gets key0, then the subscribers get key1, the later added
// listener before the focus, which is thus told twice.
TEST_F(DispatchTest, KeysGoToTheFocusThenToSubscribersAndTheBaseReturnsFalse) {
    auto focus = MakeProbe("focus", 0, 0, 10, 10, 0, kEventKeyDown);
    auto listener = MakeProbe("listener", 0, 0, 10, 10, 0, kEventKeyDown);
    win->AddChild(focus);
    win->AddChild(listener);
    EXPECT_FALSE(win->OnKeyDown('A', 0, 0, false)) << "no focus: false";
    Log().clear();
    win->SetFocus(focus.get());
    EXPECT_TRUE(win->OnKeyDown('A', 0, 0, false));
    EXPECT_EQ(Log(), (std::vector<std::string>{"focus:key0", "listener:key1", "focus:key1"}));
    // The qualified call bypasses the probe's override to check the base class's own answer.
    EXPECT_FALSE(focus->CWidget::OnKeyDown('A', 0, 0, true));
}

// The widget below fills the window and subscribes to moves and releases, so a leak in either
// phase would show in the log. The dialog starts at (100, 100), which turns (110, 120) into (10,
// 20) for the probe inside it.
TEST_F(DispatchTest, ModalChildTakesBothPhasesAndTheParentsWidgetsGetNothing) {
    auto below = MakeProbe("below", 0, 0, 200, 200, 0, kEventMouseMove | kEventMouseUp);
    win->AddChild(below);
    auto dialog = MakeWindow("dialog", 50, 50);
    dialog->SetPosition(100, 100);
    auto inside = MakeProbe("inside", 0, 0, 50, 50, 0, kEventMouseMove);
    dialog->AddChild(inside);
    win->ShowChildWindow(dialog);
    EXPECT_TRUE(win->OnMouseMove(CPoint(110, 120), 0, false));
    EXPECT_TRUE(win->OnMouseMove(CPoint(110, 120), 0, true));
    EXPECT_TRUE(win->OnMouseDown(CPoint(5, 5), 0, 0, false)) << "a click beside the dialog is swallowed";
    EXPECT_TRUE(win->OnKeyDown('A', 0, 0, false));
    EXPECT_EQ(Log(), (std::vector<std::string>{"dialog:show", "inside:move0", "inside:move1"}));
    EXPECT_EQ(inside->last, CPoint(10, 20));
    Log().clear();
    dialog->AddFlags(kw::gui::kWidgetDisabled);
    EXPECT_TRUE(win->OnMouseUp(CPoint(5, 5), 0, 0, true)) << "a disabled dialog still swallows";
    EXPECT_TRUE(Log().empty());
}

}  // namespace
