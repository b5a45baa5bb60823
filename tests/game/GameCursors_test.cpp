// Game cursors: the set added once per run however many game windows are
// made, and the cursor for each hover kind, the passage names matched with
// their case, a close-up with or without an active mini-game.

#include "game/window/GameCursors.h"
#include "gui/CursorManager.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using kw::gui::CCursorManager;

TEST(GameCursors, SecondGameWindowAddsNoSecondSet) {
    CCursorManager& m = CCursorManager::Instance();
    // Counted relative to what the table already holds. As the set is added once per process, this
    // only works while no earlier test in the run has made a CGameCursors.
    int before = m.GetTable().GetCount();
    { game::CGameCursors first; }
    // The first object is already destroyed here, so the four entries belong to the manager's
    // table and outlive whoever added them.
    EXPECT_EQ(m.GetTable().GetCount(), before + 4);
    game::CGameCursors second;
    EXPECT_EQ(m.GetTable().GetCount(), before + 4);
    ASSERT_NE(m.FindEntry(3), nullptr);
    EXPECT_EQ(m.FindEntry(3)->imageName, "gui_cursors_magnifier_puzzle");
    EXPECT_EQ(m.FindEntry(1)->iconName, "gui_cursors_icon_gear_anim");
}

struct Row {
    int32_t kind;
    const char* object;
    // What the mini-game host answers for the shelf scene.
    bool activeThere;
    int32_t cursor;
};

class GameCursorChoice : public ::testing::TestWithParam<Row> {
protected:
    // The world is built once and shared by all rows, which only read it.
    static void SetUpTestSuite() {
        data = new qe::CQuestData;
        ASSERT_TRUE(data->CompileXmlText(
            "<q><Structure><level id=\"L\"><scene id=\"room\" guid=\"R\" flags=\"1\"/><scene id=\"shelf\" guid=\"S\"/>"
            "</level></Structure><scene_content guid=\"R\"><objects><area id=\"polka_area\" guid=\"A\"/>"
            "<area id=\"Polka_area\" guid=\"B\"/><area id=\"area_HOG\" guid=\"C\"/><area id=\"Kotel_area\" guid=\"D\"/>"
            "<area id=\"door\" guid=\"E\"/></objects></scene_content></q>"));
        world = data->CreateQuestWorld("L", nullptr, nullptr);
    }
    static void TearDownTestSuite() {
        // The world was created from the data, so it goes first.
        delete world;
        delete data;
    }
    static qe::CQuestData* data;
    static qe::CQuestWorld* world;
};
qe::CQuestData* GameCursorChoice::data = nullptr;
qe::CQuestWorld* GameCursorChoice::world = nullptr;

TEST_P(GameCursorChoice, CursorFollowsTheHoverKind) {
    const Row& row = GetParam();
    game::CGameCursors cursors;
    const qe::CScene* shelf = world->FindScene("shelf");
    // Answers true for the shelf alone, so a row expecting the puzzle cursor also proves that the
    // host is asked about the scene the hover opens.
    cursors.SetMinigameHost([&](const qe::CScene* scene) { return row.activeThere && scene == shelf; });
    game::HoverInfo hover;
    hover.kind = row.kind;
    hover.object = row.object ? world->FindObject((std::string("room/") + row.object).c_str()) : nullptr;
    hover.opens = shelf;
    // Starts every row from the hourglass, so a cursor left by the previous row cannot pass for
    // this one's result.
    CCursorManager::Instance().SetCursor(CCursorManager::kHourglass);
    cursors.UpdateCursor(hover);
    EXPECT_EQ(CCursorManager::Instance().GetCursor(), row.cursor);
}

// With kind 4 the object's name decides: polka_area gives 2, while Polka_area, differing only in
// its capital, gives 0 like the plain door. With kind 5 the host decides: 2 without an active
// mini-game, 3 with one.
INSTANTIATE_TEST_SUITE_P(
    Table, GameCursorChoice,
    ::testing::Values(Row{0, nullptr, false, 100}, Row{1, "door", false, 2}, Row{2, "door", false, 1},
                      Row{3, "door", false, 101}, Row{4, "door", false, 0}, Row{4, "polka_area", false, 2},
                      Row{4, "Polka_area", false, 0}, Row{4, "area_HOG", false, 2}, Row{4, "Kotel_area", false, 2},
                      Row{5, "door", false, 2}, Row{5, "door", true, 3}, Row{9, "door", true, 103}));

}  // namespace
