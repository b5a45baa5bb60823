// Developer cheat markers: where markers sit and move aside, their order
// by block index, red and white lists as blocks change state, mini-game
// markers, hidden markers passing everything through, clicks and the
// missing "cheatfont", and their squares on the recording device.

#include "quest/CheatMarkers.h"
#include "quest/SceneObject.h"
#include "../graphics/RendererTestSupport.h"
#include "QuestTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace qe::test;
using qe::scripts::CCheatMarkers;

namespace {

// Stands in for a script block and counts how often a click runs it. The index is passed in, so a
// test can set it apart from the order of creation.
struct Block : qe::scripts::ICheatBlock {
    int index;
    std::string name;
    int runs = 0;
    Block(int i, std::string n) : index(i), name(std::move(n)) {}
    int GetBlockIndex() const override { return index; }
    const char* GetBlockName() const override { return name.c_str(); }
    void Run() override { ++runs; }
};

// Targets with known positions: the area's four corners average to (50, 25), and the group is
// given no place at all.
struct Objects {
    qe::CImageObject image{nullptr};
    qe::CAreaObject area{nullptr};
    qe::CGroupObject group{nullptr};
    Objects() {
        image.SetPos(200.7f, 300.2f);
        area.SetPoints({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    }
};

// Keeps the list's order, so comparing the result checks the order of the markers as well as their
// places.
std::vector<kw::core::CPoint> Corners(const CCheatMarkers::List& list) {
    std::vector<kw::core::CPoint> out;
    for (const auto& c : list) out.push_back({c->rect.X, c->rect.Y});
    return out;
}

// Markers on the same object try the centre, then left, right, up and down in steps of 27, the
// marker's 25 and a gap of 2: x 188 becomes 161 or 215, y 288 becomes 261 or 315. The sixth finds
// no further place and lies on the first.
TEST(CheatMarkers, MarkersOnOneObjectMoveAsideInTurn) {
    Objects o;
    // Each block has its own allocation because markers point to their block, and a growing vector
    // of plain blocks would move them.
    std::vector<std::unique_ptr<Block>> blocks;
    CCheatMarkers markers;
    for (int i = 0; i < 6; ++i) {
        blocks.push_back(std::make_unique<Block>(i, "b" + std::to_string(i)));
        markers.ReportBlock(blocks.back().get(), &o.image, false);
    }
    // The image's centre (200.7, 300.2) less 12, truncated: (188, 288).
    EXPECT_EQ(Corners(markers.GetInactive()),
              (std::vector<kw::core::CPoint>{{188, 288}, {161, 288}, {215, 288}, {188, 261}, {188, 315}, {188, 288}}));
    for (const auto& c : markers.GetInactive()) {
        EXPECT_EQ(c->rect.Width, 25);
        EXPECT_EQ(c->rect.Height, 25);
    }
    CCheatMarkers other;
    Block a(0, "a"), g(1, "g");
    other.ReportBlock(&a, &o.area, true);
    other.ReportBlock(&g, &o.group, true);
    // The area's mean (50, 25) less 12 gives (38, 13). The group's marker is put at (0, 0) without
    // that shift.
    EXPECT_EQ(Corners(other.GetActive()), (std::vector<kw::core::CPoint>{{38, 13}, {0, 0}})) << "an area's mean point; a group's corner";
}

TEST(CheatMarkers, ABlockTurningActiveTradesItsRedMarkerForAWhiteOne) {
    Objects o;
    Block first(0, "first"), second(1, "second");
    CCheatMarkers markers;
    markers.ReportBlock(&first, &o.image, false);
    markers.ReportBlock(&second, &o.image, false);
    // The red marker of this block is removed before the white one is placed, so just one other
    // marker counts on the object and the new one moves a single step left. It counts markers, not
    // free places: the second block's red marker was put at that same spot.
    markers.ReportBlock(&first, &o.image, true);
    ASSERT_EQ(markers.GetInactive().size(), 1u);
    ASSERT_EQ(markers.GetActive().size(), 1u);
    EXPECT_EQ(markers.GetActive()[0]->block, &first);
    EXPECT_TRUE(markers.GetActive()[0]->active);
    EXPECT_EQ(Corners(markers.GetActive()), (std::vector<kw::core::CPoint>{{161, 288}})) << "one other marker on the object";
    // Reporting an unchanged state again must not add a marker, so blocks can be reported
    // repeatedly.
    markers.ReportBlock(&first, &o.image, true);
    EXPECT_EQ(markers.GetActive().size(), 1u) << "one marker per block";
}

TEST(CheatMarkers, ListsFollowTheBlockIndexNotWhereBlocksLie) {
    Objects o;
    std::vector<std::unique_ptr<Block>> blocks;
    // Reported as 3, 1, 2, 0, and each block sits in its own allocation, so neither the order of
    // reporting nor the addresses can give the sorted result by chance.
    for (int i : {3, 1, 2, 0}) blocks.push_back(std::make_unique<Block>(i, "b"));
    CCheatMarkers markers;
    for (auto& b : blocks) markers.ReportBlock(b.get(), &o.area, true);
    std::vector<int> order;
    for (const auto& c : markers.GetActive()) order.push_back(c->block->GetBlockIndex());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(CheatMarkers, MiniGameBlocksMarkTheirTargetInRed) {
    Objects o;
    Block game(0, "game");
    CCheatMarkers markers;
    // Without a target no marker is made, unlike an ordinary block, which is then marked at the
    // corner.
    markers.ReportMinigameBlock(&game, nullptr, true);
    EXPECT_TRUE(markers.GetInactive().empty());
    markers.ReportMinigameBlock(&game, &o.image, true);
    ASSERT_EQ(markers.GetInactive().size(), 1u);
    // The marker goes into the red list even though the block is reported with true; reporting
    // false takes it away again.
    EXPECT_FALSE(markers.GetInactive()[0]->active);
    markers.ReportMinigameBlock(&game, &o.image, false);
    EXPECT_TRUE(markers.GetInactive().empty());
}

TEST(CheatMarkers, ABlockWithoutItsObjectIsReportedAndMarkedAtTheCorner) {
    LogCapture log("quest_cheat_no_object");
    Block lost(0, "open_door");
    CCheatMarkers markers;
    // The missing object is logged with the block's name, and the marker still appears, at (0, 0),
    // so the block can be run by a click.
    markers.ReportBlock(&lost, nullptr, false);
    EXPECT_EQ(Corners(markers.GetInactive()), (std::vector<kw::core::CPoint>{{0, 0}}));
    EXPECT_TRUE(log.Has("Can't find scene object in block 'open_door'!"));
}

TEST(CheatMarkers, HiddenMarkersLetEverythingThroughAndShownOnesRunTheRedBlockFirst) {
    LogCapture log("quest_cheat_click");
    Objects o;
    Block red(0, "red"), white(1, "white");
    CCheatMarkers markers;
    // White is reported first and so gets the unshifted place at the centre; red comes second and
    // moves aside.
    markers.ReportBlock(&white, &o.image, true);
    markers.ReportBlock(&red, &o.image, false);
    // white at (188, 288), red moved left to (161, 288): both cover x 188.
    EXPECT_FALSE(markers.Click({190, 290}));
    EXPECT_FALSE(markers.OnMouseMove({190, 290}));
    // While hidden, a click on a marker is neither taken nor run, so it stays free for the scene
    // below.
    EXPECT_EQ(red.runs + white.runs, 0);
    markers.SetVisible(true);
    // The white square spans x 188 to 212 and the red one 161 to 185, so 200 hits only white and
    // 170 only red. A click that hits no marker returns false even while they are shown.
    EXPECT_TRUE(markers.Click({200, 300}));
    EXPECT_EQ(white.runs, 1);
    EXPECT_TRUE(markers.Click({170, 300}));
    EXPECT_EQ(red.runs, 1);
    EXPECT_FALSE(markers.Click({500, 500}));
    // No "cheatfont" in the demo fonts: hovering is off, with one warning.
    EXPECT_FALSE(markers.OnMouseMove({200, 300}));
    // Hovering a second time checks that the missing font is reported once and not on every mouse
    // move; the search below starts just past the first report to find a repeat.
    EXPECT_FALSE(markers.OnMouseMove({200, 300}));
    std::string text = log.Text();
    size_t first = text.find("Font 'cheatfont' is not found. Cheat's tooltips are disabled.");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("Font 'cheatfont' is not found", first + 1), std::string::npos);
}

class CheatMarkersDraw : public kw::graphics::test::RecordingRendererTest {};

TEST_F(CheatMarkersDraw, RedSquaresFirstThenWhiteOnlyWhileVisible) {
    Objects o;
    // Red has the higher index on purpose: were the squares drawn by index alone, white would come
    // first.
    Block red(1, "red"), white(0, "white");
    CCheatMarkers markers;
    markers.ReportBlock(&white, &o.area, true);
    markers.ReportBlock(&red, &o.image, false);
    StartFrame();
    markers.Draw(*m_Renderer);
    // Drawing while hidden adds no vertices. The second Draw falls in the same frame, so what is
    // recorded below comes from it alone.
    EXPECT_TRUE(DrawnVertices().empty());
    markers.SetVisible(true);
    markers.Draw(*m_Renderer);
    std::vector<uint32_t> colours;
    // Runs of vertices with the same colour shrink to one entry, which leaves the sequence of
    // colours as drawn.
    for (const auto& v : DrawnVertices())
        if (colours.empty() || colours.back() != v.diffuse) colours.push_back(v.diffuse);
    std::vector<uint32_t> fills;
    for (uint32_t c : colours)
        if (c != 0xFF000000u) fills.push_back(c);
    // With the black of the outlines taken out, the fills are left in order: red 0xFFC80000 for
    // the inactive block, then white for the active one.
    EXPECT_EQ(fills, (std::vector<uint32_t>{0xFFC80000u, 0xFFFFFFFFu}));
    EXPECT_NE(std::find(colours.begin(), colours.end(), 0xFF000000u), colours.end()) << "black outlines";
    m_Renderer->EndFrame();
}

}  // namespace
