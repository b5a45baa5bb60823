// The scene stack: close-ups stacking up to five (a sixth ignored), a main
// scene clearing them, closing from the middle keeping the order, the
// 400 x 300 close-up's place, a click outside the frame or on the close
// button closing the top one, and the draw start over frameless close-ups.

#include "core/Log.h"
#include "game/window/SceneStack.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs CSceneStack on a small level with two main scenes, six framed close-ups and a frameless
// one. The owner only counts the calls it gets and keeps the names of closed scenes, which shows
// what the stack tells its window and how often. The fixture gives the stack its world, owner and
// button size and then opens the hall, so tests start with a main scene and no close-ups. Because
// opening the hall also reaches the owner, tests set the counters they need back to 0 first.
struct Owner : game::CSceneStackOwner {
    int changes = 0, clicks = 0, closed = 0;
    std::vector<std::string> tutorial;
    void OnSceneChanged() override { ++changes; }
    void OnCloseScene(const char* name) override { tutorial.push_back(name); }
    void OnCloseupClosed() override { ++closed; }
    void PlayClick() override { ++clicks; }
};

struct SceneStackTest : ::testing::Test {
    qe::CQuestData data;
    std::unique_ptr<qe::CQuestWorld> world;
    Owner owner;
    game::CSceneStack stack;
    void SetUp() override {
        // Asking to close a main scene raises a message box, which would wait for a person and
        // hang the run.
        kw::core::SetMessageBoxesSuppressed(true);
        // The flags choose the kind of scene: 0 and 1 open as main scenes here, 2 as a framed
        // close-up, and 6 as a close-up without a frame.
        std::string scenes = "<scene id=\"hall\" guid=\"H\" flags=\"1\" size=\"1024 768\"/>"
                             "<scene id=\"yard\" guid=\"Y\" flags=\"0\" size=\"1024 768\"/>"
                             "<scene id=\"plain\" guid=\"P\" flags=\"6\" size=\"200 100\"/>";
        // Six close-ups are one more than the stack holds, so the last can be used to go over the
        // limit.
        for (int i = 1; i <= 6; ++i)
            scenes += "<scene id=\"c" + std::to_string(i) + "\" guid=\"C" + std::to_string(i) +
                      "\" flags=\"2\" size=\"400 300\"/>";
        ASSERT_TRUE(data.CompileXmlText("<q><Structure><level id=\"L\">" + scenes + "</level></Structure></q>"));
        world.reset(data.CreateQuestWorld("L", nullptr, nullptr));
        ASSERT_NE(world, nullptr);
        stack.SetWorld(world.get(), &owner);
        stack.SetButtonSize(32, 30);
        stack.OpenScene("hall");
    }
    // An empty string stands for no scene on top, so a comparison fails with a readable message
    // instead of following a null pointer.
    std::string Top() { return stack.GetTopView().GetScene() ? stack.GetTopView().GetScene()->GetName().c_str() : ""; }
};

TEST_F(SceneStackTest, FiveCloseupsStackAndASixthIsIgnored) {
    owner.changes = 0;
    for (int i = 1; i <= 6; ++i) stack.OpenScene(("c" + std::to_string(i)).c_str());
    EXPECT_EQ(stack.GetOpenCount(), 5);
    EXPECT_EQ(Top(), "c5");
    EXPECT_EQ(owner.changes, 5) << "the ignored sixth told the window";
    // An unknown name leaves the open close-ups alone.
    stack.OpenScene("nowhere");
    EXPECT_EQ(stack.GetOpenCount(), 5);

    owner.clicks = 0;
    // The yard is a main scene, so it takes the place of the hall and closes the five close-ups
    // above it.
    stack.OpenScene("yard");
    EXPECT_EQ(stack.GetOpenCount(), 0);
    EXPECT_EQ(Top(), "yard");
    EXPECT_EQ(owner.clicks, 5) << "one click per close-up cleared";
}

TEST_F(SceneStackTest, ClosingFromTheMiddleKeepsTheOrderAndTheTop) {
    stack.OpenScene("c1");
    stack.OpenScene("c2");
    stack.OpenScene("c3");
    qe::CScene* c3 = world->FindScene("c3");
    owner.changes = 0;
    // c3 moves down from place 2 to place 1, and the place it left must be emptied, or the same
    // scene would be open twice.
    stack.CloseScene("c2");
    ASSERT_EQ(stack.GetOpenCount(), 2);
    EXPECT_EQ(stack.GetCloseup(0).GetScene(), world->FindScene("c1"));
    EXPECT_EQ(stack.GetCloseup(1).GetScene(), c3);
    EXPECT_EQ(stack.GetCloseup(2).GetScene(), nullptr);
    // The rectangle has to move along with its scene.
    EXPECT_EQ(stack.GetCloseup(1).GetViewRect(), (kw::core::CRect{312, 209, 400, 300}));
    EXPECT_EQ(owner.changes, 0) << "the top did not change";
    // The two counters differ on purpose: closed rises for a close-up closed anywhere in the
    // stack, changes only when another scene comes to the top.
    EXPECT_EQ(owner.closed, 1);
    EXPECT_EQ(Top(), "c3");
    stack.CloseScene("hall");  // a main scene: a box, nothing closes
    stack.CloseScene("c5");    // not open
    EXPECT_EQ(stack.GetOpenCount(), 2);
    stack.CloseScene("c3");
    EXPECT_EQ(owner.changes, 1);
    EXPECT_EQ(Top(), "c1");
}

TEST_F(SceneStackTest, CloseupIsPlacedAboveTheBandAndClosesOnAClickOutsideOrOnItsButton) {
    stack.OpenScene("c1");
    const game::CMinisceneView& view = stack.GetCloseup(0);
    // X centres the picture: (1024 - 400) / 2 = 312. Y is (718 - 300) / 2 = 209, which is 25 above
    // the middle of the full 768.
    EXPECT_EQ(view.GetViewRect(), (kw::core::CRect{312, 209, 400, 300}));
    // The frame reaches 50 pixels past the picture on the left and right, 58 above and 40 below:
    // 58 + 300 + 40 = 398.
    EXPECT_EQ(view.GetFrameRect(), (kw::core::CRect{262, 151, 500, 398}));
    // The button hangs from the frame's top-right corner, 29 pixels in and 27 down, at (701, 178).
    // Its 32 by 30 is the size set in SetUp.
    EXPECT_EQ(view.GetCloseRect(), (kw::core::CRect{262 + 500 - 32 - 29, 151 + 27, 32, 30}));
    // View coordinates lose the picture's corner: 412 - 312 = 100 and 259 - 209 = 50.
    kw::core::CVector2 p = stack.GetTopView().ViewToScene({412, 259});
    EXPECT_EQ(p.X, 100.0f);
    EXPECT_EQ(p.Y, 50.0f);

    // False leaves the click to the scene. True, as for the click at (10, 10) below, means the
    // stack has used it to close the top close-up.
    EXPECT_FALSE(stack.OnClick({400, 300}, "")) << "inside the frame the scene gets the click";
    EXPECT_EQ(stack.GetOpenCount(), 1);
    owner.tutorial.clear();
    EXPECT_TRUE(stack.OnClick({10, 10}, ""));
    EXPECT_EQ(stack.GetOpenCount(), 0);
    EXPECT_EQ(owner.tutorial, std::vector<std::string>{"c1"});

    stack.OpenScene("c2");
    kw::core::CRect close = stack.GetCloseup(0).GetCloseRect();
    // The point lies one pixel inside the button, which is itself inside the frame, so it is the
    // button that closes c2 and not the rule for clicks outside.
    EXPECT_TRUE(stack.OnMouseMove({close.X + 1, close.Y + 1}, ""));
    EXPECT_EQ(stack.GetCloseup(0).GetButtonState(), 1);
    EXPECT_TRUE(stack.OnClick({close.X + 1, close.Y + 1}, ""));
    EXPECT_EQ(stack.GetOpenCount(), 0);
    EXPECT_EQ(owner.closed, 2);
}

TEST_F(SceneStackTest, DrawStartsAtTheTopmostFramedCloseup) {
    // With no close-up open there is no index to start from, and -1 says so.
    EXPECT_EQ(stack.GetDrawStart(), -1);
    stack.OpenScene("c1");
    stack.OpenScene("c2");
    stack.OpenScene("plain");
    // c2 at index 1 is the highest with a frame. c1 below it need not be drawn, while the
    // frameless one above is drawn over c2.
    EXPECT_EQ(stack.GetDrawStart(), 1);
    // The main scene clears the stack, so the frameless close-up opened next is alone at index 0.
    stack.OpenScene("yard");
    stack.OpenScene("plain");
    EXPECT_EQ(stack.GetDrawStart(), 0) << "all frameless: the top one";
}

}  // namespace
