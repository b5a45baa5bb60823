// The held item: hiding the taken object and showing it again, the pointer
// and the custom cursors switched for a take and back, a group's picture,
// the record of two names and its load, and the picture point kept inside
// the letterboxed viewport.

#include "core/Log.h"
#include "game/window/HeldItem.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/SceneObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One scene with an object for each case: plain images, a group with an "__inv" child, a group
// without one, and an area, which has no picture.
const char* kLevel =
    "<q><Structure><level id=\"L\"><scene id=\"room\" guid=\"R\" flags=\"1\"/></level></Structure>"
    "<scene_content guid=\"R\"><objects>"
    "<image id=\"key\" guid=\"A\" image_id=\"none\"/><image id=\"rose\" guid=\"B\" image_id=\"none\"/>"
    "<group id=\"box\" guid=\"C\"><image id=\"__inv\" guid=\"D\" image_id=\"none\"/></group>"
    "<group id=\"bare\" guid=\"E\"><image id=\"part\" guid=\"F\" image_id=\"none\"/></group>"
    "<area id=\"spot\" guid=\"G\"/>"
    "</objects></scene_content></q>";

// Records what the held item asks of the cursors, in place of switching real ones.
struct Cursors : game::CHeldItemCursors {
    bool hidden = false;
    bool custom = false;
    // Counts calls, not changes of value, so a needless switch to the same setting is noticed as
    // well.
    int customChanges = 0;
    void SetPointerHidden(bool h) override { hidden = h; }
    bool GetCustomCursors() const override { return custom; }
    void SetCustomCursors(bool on) override {
        custom = on;
        ++customChanges;
    }
};

struct HeldItemTest : ::testing::Test {
    qe::CQuestData data;
    std::unique_ptr<qe::CQuestWorld> world;
    Cursors cursors;
    // Declared after the cursors it refers to, so it is built after them and destroyed before
    // them.
    game::CHeldItem held{cursors};
    void SetUp() override {
        kw::core::SetMessageBoxesSuppressed(true);
        ASSERT_TRUE(data.CompileXmlText(kLevel));
        world.reset(data.CreateQuestWorld("L", nullptr, nullptr));
        ASSERT_NE(world, nullptr);
    }
    qe::CSceneObject* O(const char* path) { return world->FindObject(path); }
    // The path must name an object of kLevel, as the result of the lookup is used unchecked.
    bool Hidden(const char* path) { return (O(path)->GetFlags() & game::CHeldItem::kHiddenFlag) != 0; }
};

TEST_F(HeldItemTest, TakeHidesTheObjectAndSwitchesCursorsUntilCleared) {
    ASSERT_TRUE(held.Take(O("room/key"), true));
    EXPECT_TRUE(Hidden("room/key"));
    EXPECT_TRUE(cursors.hidden);
    EXPECT_TRUE(cursors.custom);
    kw::core::CFixedString name;
    held.GetName(name);
    EXPECT_EQ(name, "room/key");
    held.Clear();
    EXPECT_FALSE(Hidden("room/key"));
    EXPECT_FALSE(cursors.hidden);
    EXPECT_FALSE(cursors.custom) << "custom cursors switched on by the take stay on";
    held.GetName(name);
    EXPECT_TRUE(name.IsEmpty());

    // Cursors the player had on stay on.
    cursors.custom = true;
    // Set back to zero because the first half of the test has already switched the cursors on and
    // off. From here even one call means the player's own setting was touched.
    cursors.customChanges = 0;
    ASSERT_TRUE(held.Take(O("room/key"), false));
    held.Clear();
    EXPECT_TRUE(cursors.custom);
    EXPECT_EQ(cursors.customChanges, 0);
}

TEST_F(HeldItemTest, PickingAnotherItemReleasesTheFirstAndGroupsShowTheirInvChild) {
    // The first argument is the object held, the second the one whose picture is shown, and the
    // last says whether to hide the held one.
    ASSERT_TRUE(held.Set(O("room/key"), O("room/key"), true));
    ASSERT_TRUE(held.Set(O("room/box"), O("room/box"), false));
    EXPECT_FALSE(Hidden("room/key")) << "the first item was not let go";
    // For a group the picture is its "__inv" child, not the group itself.
    EXPECT_EQ(held.GetShownObject(), static_cast<qe::CGroupObject*>(O("room/box"))->FindChild("__inv"));
    EXPECT_FALSE(cursors.hidden) << "Set alone leaves the pointer";

    // No picture: a group without "__inv" or an object that draws nothing.
    EXPECT_FALSE(held.Set(O("room/rose"), O("room/bare"), true));
    EXPECT_FALSE(held.Set(O("room/rose"), O("room/spot"), true));
    // A refused Set must leave everything alone: the rose stays visible and the box taken earlier
    // is still held.
    EXPECT_FALSE(Hidden("room/rose")) << "hidden with nothing held to show it again";
    EXPECT_EQ(held.GetObject(), O("room/box"));

    // Dropping works only for the object really held; any other leaves the hold as it is.
    EXPECT_FALSE(held.DropIfHolding(O("room/key")));
    EXPECT_TRUE(held.DropIfHolding(O("room/box")));
    EXPECT_TRUE(held.IsEmpty());
}

TEST_F(HeldItemTest, RecordStoresOnlyHiddenTakesAndLoadShowsTheObjectAgain) {
    auto record = [&] {
        qe::CSaveWriter w;
        // The block gets its full size before saving, and the length check then shows that the
        // record fills exactly 192 bytes.
        w.GetBlock().Resize(192);
        held.SaveState(w);
        EXPECT_TRUE(w.Ok());
        EXPECT_EQ(w.GetLength(), 192);
        return std::string(reinterpret_cast<const char*>(w.GetBuffer()), 192);
    };
    // Nothing is hidden here, so a load would have nothing to show again, and the record holds no
    // names.
    ASSERT_TRUE(held.Set(O("room/rose"), O("room/rose"), false));
    std::string pick = record();
    qe::CSaveReader names(pick.data(), 192);
    kw::core::CFixedString a, b;
    ASSERT_TRUE(names.ReadName(a) && names.ReadName(b));
    EXPECT_TRUE(a.IsEmpty() && b.IsEmpty()) << "an inventory pick saves two empty names";
    ASSERT_TRUE(held.Take(O("room/key"), true));
    std::string saved = record();
    // The characters of the first name start at byte 8; the replacement further down relies on
    // this offset.
    EXPECT_EQ(saved.substr(8, 8), std::string("room/key"));

    // The key is still hidden in the world by the first holder's take. Loading must show it again
    // and leave the new holder empty.
    game::CHeldItem loaded(cursors);
    qe::CSaveReader r(saved.data(), 192);
    ASSERT_TRUE(loaded.LoadState(r, *world));
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_FALSE(Hidden("room/key"));

    std::string unknown = saved;
    // Same length as the real name, so the record stays well formed and fails only because no such
    // object exists.
    unknown.replace(8, 8, "room/kex");
    qe::CSaveReader bad(unknown.data(), 192);
    EXPECT_FALSE(loaded.LoadState(bad, *world));
    // Shorter than the 192-byte record, so reading runs out of data and the load must report it.
    qe::CSaveReader cut(saved.data(), 150);
    EXPECT_FALSE(loaded.LoadState(cut, *world));
}

TEST(HeldItemPoint, StaysInsideTheViewportAndIsInDesignUnits) {
    kw::core::CRect viewport{128, 0, 1536, 1152};  // 1.5 times 1024 x 768, letterboxed
    // The left bar is taken off before scaling: (278 - 128) / 1.5 = 100 and 300 / 1.5 = 200.
    EXPECT_EQ(game::HeldItemPoint({128 + 150, 300}, viewport, 1.5f), kw::core::CPoint(100, 200));
    EXPECT_EQ(game::HeldItemPoint({0, -50}, viewport, 1.5f), kw::core::CPoint(0, 0));
    // Held to the viewport's last pixel, 1535 across and 1151 down from its corner; divided by 1.5
    // and cut to whole numbers that is 1023 and 767, still inside the design area.
    EXPECT_EQ(game::HeldItemPoint({5000, 5000}, viewport, 1.5f), kw::core::CPoint(1023, 767));
}

}  // namespace
