// The sliding stones through the mini-game harness: click sequences and the
// board they leave (moves only to a neighbouring cell in the same row or
// column), the eased slide, the signs fading in at home and out before a
// stone leaves, the skip button, missing objects and a reload.

#include "game/minigames/StonesGame.h"
#include "MinigameHarness.h"

#include <string>
#include <vector>

namespace {

using game::CStonesGame;
using game::test::Box;
using game::test::Group;
using game::test::Picture;

// Cell c's centre on a 110 px grid.
float CellX(int c) { return 200.0f + 110.0f * float((c - 1) % 5); }
// Cells count from 1, five to a row. Cell 12 has index 11, which is column 1 and row 2, so its
// centre is (310, 370).
float CellY(int c) { return 150.0f + 110.0f * float((c - 1) / 5); }

// Stone s: a picture that moves and an area that stays where the stone
// started (areas have a fixed place), so a click on the area names the stone.
std::string StonesObjects(const char* leaveOut = "") {
    std::string objects;
    for (const char* sign : {"sign_white", "sign_black", "sign_yellow"})
        if (std::string(sign) != leaveOut) objects += Picture(sign);
    for (int s = 1; s <= CStonesGame::kCells; ++s) {
        // The hole is counted as a stone on the board, so CellOf answers for it too, but it has no
        // object in the scene.
        if (s == CStonesGame::kHoleStone) continue;
        std::string name = "stone_" + std::to_string(s);
        // Areas 100 px wide on a 110 px grid leave a gap of 10 px, so a click on one centre cannot
        // hit the neighbouring area.
        if (name != leaveOut) objects += Group(name, Picture("face", CellX(s), CellY(s)) + Box("hit", CellX(s), CellY(s), 100, 100));
    }
    return objects;
}

class StonesTest : public game::test::MinigameTest {
protected:
    game::test::CProbe<CStonesGame>* MakeStones(const std::string& objects = StonesObjects()) {
        // With frames of 50 ms a move lasts four frames and a fade two, and the frame counts in
        // the tests below rest on that.
        game::test::PuzzleScene scene{objects,
                                      {{"move_duration", "200"}, {"fade_duration", "100"}, {"move_sound", "stone_move"}, {"fade_sound", "sign_fade"}}};
        auto* stones = Make<CStonesGame>(scene, "minigame_stones");
        // A failed creation is passed on as null, so each test asserts the pointer before using
        // it.
        if (stones) Start(stones);
        return stones;
    }
    qe::CSceneObject* Stone(int s) { return Object(("stone_" + std::to_string(s)).c_str()); }
    // A click on the stone that stands in the cell, then the frames of what it starts.
    void ClickCell(CStonesGame* stones, int cell, bool settle = true) {
        // Stones count from 1, so 0 can mean that none was found, which is also what happens when
        // the cell is the hole. The assert below leaves only this helper, not the calling test.
        int stone = 0;
        for (int s = 1; s <= CStonesGame::kCells; ++s)
            if (s != CStonesGame::kHoleStone && stones->CellOf(s) == cell) stone = s;
        ASSERT_NE(stone, 0) << "no stone in cell " << cell;
        // The click goes to the stone's starting place, not to the cell it stands in. After stone
        // 11 has slid to cell 12, asking for cell 12 clicks at the centre of cell 11, where its
        // area still is.
        EXPECT_FALSE(Click(stones, CellX(stone), CellY(stone))) << "a stone click is not taken";
        // Runs until the slide and any fades are over. A solved board ends the wait as well, and
        // the limit of 100 frames keeps a stuck board from hanging the test.
        if (settle)
            for (int i = 0; i < 100 && stones->GetState() != CStonesGame::kWaiting && !Solved(); ++i) Frames(stones, 1, 50);
    }
};

struct StonesCase {
    const char* name;
    std::vector<int> cells;  // cells whose stone is clicked, in order
    // The cell where the hole should end up. It starts in cell 12, so 12 means that nothing moved.
    int hole;
    bool solved;
};

class StonesMoves : public StonesTest, public ::testing::WithParamInterface<StonesCase> {};

TEST_P(StonesMoves, LeaveTheBoard) {
    const StonesCase& c = GetParam();
    auto* stones = MakeStones();
    ASSERT_NE(stones, nullptr);
    for (int cell : c.cells) ClickCell(stones, cell);
    Frames(stones, 2, 50);
    EXPECT_EQ(stones->CellOf(CStonesGame::kHoleStone), c.hole);
    EXPECT_EQ(Solved(), c.solved);
    EXPECT_EQ(stones->m_FinishCalls, c.solved ? 1 : 0);
    EXPECT_EQ(stones->GetHintObject(""), nullptr);
    EXPECT_EQ(stones->GetTargetObject(), nullptr);
    // Every stone stands in its cell.
    for (int s = 1; s <= CStonesGame::kCells; ++s) {
        if (s == CStonesGame::kHoleStone) continue;
        int cell = stones->CellOf(s);
        // Compared exactly, not within a tolerance: a finished slide must put the stone on the
        // centre of its cell, or small errors would add up over a long click sequence.
        EXPECT_EQ(Stone(s)->GetPos().X, CellX(cell)) << "stone " << s;
        EXPECT_EQ(Stone(s)->GetPos().Y, CellY(cell)) << "stone " << s;
    }
    for (const char* sign : {"sign_white", "sign_black", "sign_yellow"}) {
        // Unsolved boards are left out because a sign may be lit there too: stone 7 moved down to
        // cell 12 already shows sign_yellow.
        if (c.solved) {
            EXPECT_NEAR(Object(sign)->GetAlpha(), 1.0f, 1e-5f) << sign;
        }
    }
}

// The row cases first bring the hole to a row's edge. With {11, 10} stone 11 slides right and the
// hole stands in cell 11; cell 10 is one less but ends the row above, so its stone stays. The long
// sequence leaves stone 7 in cell 12 and exchanges stones 5 and 23; its last click moves stone 23
// from cell 10 up into cell 5, which finishes the board.
INSTANTIATE_TEST_SUITE_P(
    Stones, StonesMoves,
    ::testing::Values(StonesCase{"StoneLeftOfTheHoleSlidesRight", {11}, 11, false},
                      StonesCase{"StoneAwayFromTheHoleStays", {1}, 12, false},
                      StonesCase{"StoneAboveSlidesDown", {7}, 7, false},
                      StonesCase{"StoneBelowSlidesUp", {17}, 17, false},
                      StonesCase{"RowEndDoesNotJumpToTheNextRowsStart", {11, 10}, 11, false},
                      StonesCase{"RowStartDoesNotJumpToTheRowAbovesEnd", {13, 14, 15, 16}, 15, false},
                      StonesCase{"StoneAboveARowStartSlidesDown", {11, 6}, 6, false},
                      StonesCase{"SignedStonesHomeFinish",
                                 {7,  8,  9,  10, 5,  4,  9,  10, 15, 14, 9,  8,  13, 14, 19, 18, 23, 24,
                                  19, 18, 13, 14, 19, 24, 23, 18, 13, 8,  9,  14, 15, 10, 9,  4,  5,  10},
                                 10,
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StonesNeighbours, SameRowOrColumnOnly) {
    EXPECT_TRUE(CStonesGame::AreNeighbours(11, 12));
    EXPECT_TRUE(CStonesGame::AreNeighbours(7, 12));
    EXPECT_TRUE(CStonesGame::AreNeighbours(20, 25));
    // The numbers differ by one, but 10 ends the second row and 11 begins the third, so a test on
    // the difference alone would be wrong.
    EXPECT_FALSE(CStonesGame::AreNeighbours(10, 11));
    EXPECT_FALSE(CStonesGame::AreNeighbours(5, 6));
    EXPECT_FALSE(CStonesGame::AreNeighbours(15, 16));
    EXPECT_FALSE(CStonesGame::AreNeighbours(12, 12));
    // One row and one column apart is a diagonal step, which does not count.
    EXPECT_FALSE(CStonesGame::AreNeighbours(6, 12));
}

TEST_F(StonesTest, SlideEasesAcrossTheMoveDuration) {
    auto* stones = MakeStones();
    ASSERT_NE(stones, nullptr);
    EXPECT_FALSE(Click(stones, CellX(11), CellY(11)));
    EXPECT_EQ(stones->GetState(), CStonesGame::kMoving);
    // The board changes at the click, while the picture is still at its old place and only starts
    // to slide.
    EXPECT_EQ(stones->CellOf(11), 12);
    EXPECT_FALSE(Click(stones, CellX(7), CellY(7))) << "clicks wait for the move";
    std::vector<float> xs;
    for (int i = 0; i < 4; ++i) {
        Frames(stones, 1, 50);
        xs.push_back(Stone(11)->GetPos().X - CellX(11));
    }
    // The frames stand at 1/4, 1/2, 3/4 and all of the 200 ms. The expected parts fit (1 - cos(pi
    // t)) / 2: at t = 1/4 that is (1 - 0.7071) / 2 = 0.1464 of the 110 px.
    EXPECT_NEAR(xs[0], 110.0f * 0.1464466f, 1e-3f);
    EXPECT_NEAR(xs[1], 55.0f, 1e-3f);
    EXPECT_NEAR(xs[2], 110.0f * 0.8535534f, 1e-3f);
    EXPECT_EQ(xs[3], 110.0f);
    EXPECT_EQ(Stone(11)->GetPos().Y, CellY(11));
    EXPECT_EQ(stones->GetState(), CStonesGame::kWaiting);
    EXPECT_EQ(stones->CellOf(7), 7) << "the click during the move was ignored";
}

// A key matches a parameter when it contains its name; the parameters are
// tried in order (move, fade, ...), so a key holding both names sets the move.
TEST_F(StonesTest, ArgumentKeysMatchByTheNameTheyContainInParameterOrder) {
    // The value " 400x" has to be read as 400 in spite of the leading space and the trailing
    // letter.
    game::test::PuzzleScene scene{StonesObjects(), {{"fade_duration then move_duration", " 400x"}, {"my_fade_duration2", "100"}}};
    auto* stones = Make<CStonesGame>(scene, "minigame_stones");
    ASSERT_NE(stones, nullptr);
    Start(stones);
    Click(stones, CellX(7), CellY(7));
    // Seven frames make 350 ms, short of the 400. The eighth brings stone 7 into cell 12, its
    // home, so the sign starts to fade in.
    Frames(stones, 7, 50);
    EXPECT_EQ(stones->GetState(), CStonesGame::kMoving) << "the move takes 400 ms";
    Frames(stones, 1, 50);
    ASSERT_EQ(stones->GetState(), CStonesGame::kSignIn);
    Frames(stones, 1, 50);
    EXPECT_NEAR(Object("sign_yellow")->GetAlpha(), 0.5f, 1e-5f) << "the fade takes 100 ms";
    Frames(stones, 1, 50);
    EXPECT_EQ(stones->GetState(), CStonesGame::kWaiting);
}

TEST_F(StonesTest, SignFadesInAtHomeAndOutBeforeTheStoneLeaves) {
    auto* stones = MakeStones();
    ASSERT_NE(stones, nullptr);
    qe::CSceneObject* yellow = Object("sign_yellow");
    EXPECT_EQ(yellow->GetAlpha(), 0.0f);
    Click(stones, CellX(7), CellY(7));
    Frames(stones, 4, 50);
    EXPECT_EQ(stones->GetState(), CStonesGame::kSignIn);
    Frames(stones, 1, 50);
    EXPECT_NEAR(yellow->GetAlpha(), 0.5f, 1e-5f);
    Frames(stones, 1, 50);
    EXPECT_NEAR(yellow->GetAlpha(), 1.0f, 1e-5f);
    EXPECT_EQ(stones->GetState(), CStonesGame::kWaiting);
    EXPECT_EQ(Object("sign_white")->GetAlpha(), 0.0f);

    // Leaving home: the sign fades out while the stone waits, then it moves.
    Click(stones, CellX(7), CellY(7));
    EXPECT_EQ(stones->GetState(), CStonesGame::kSignOut);
    // The board already has the stone in cell 7 when the fade out begins, though its picture stays
    // at cell 12 until the sign is gone. Code that asks CellOf during the fade gets the
    // destination.
    EXPECT_EQ(stones->CellOf(7), 7);
    Frames(stones, 1, 50);
    EXPECT_NEAR(yellow->GetAlpha(), 0.5f, 1e-5f);
    EXPECT_EQ(Stone(7)->GetPos().Y, CellY(12));
    Frames(stones, 1, 50);
    EXPECT_EQ(yellow->GetAlpha(), 0.0f);
    EXPECT_EQ(stones->GetState(), CStonesGame::kMoving);
    Frames(stones, 4, 50);
    EXPECT_EQ(Stone(7)->GetPos().Y, CellY(7));
    // Cell 7 is not this stone's home, so the move ends in waiting directly, with no fade in
    // between.
    EXPECT_EQ(stones->GetState(), CStonesGame::kWaiting);
    EXPECT_EQ(yellow->GetAlpha(), 0.0f);
    EXPECT_EQ(m_Audio.m_Log, (std::vector<std::string>{"stone_move", "sign_fade", "stone_move"}))
        << "one sound per slide and per fade in; the fade out is silent";
}

TEST_F(StonesTest, SkipFinishesOnceAndAReloadStartsAgain) {
    auto* stones = MakeStones();
    ASSERT_NE(stones, nullptr);
    // Changes the layout first, so that a reload which kept it would show in the check of the
    // cells.
    ClickCell(stones, 11);
    EXPECT_TRUE(Record(stones).empty()) << "no saved record";
    auto* fresh = SaveAndReload<CStonesGame>(stones);
    ASSERT_NE(fresh, nullptr);
    for (int s = 1; s <= CStonesGame::kCells; ++s) EXPECT_EQ(fresh->CellOf(s), s) << "the start layout again";
    Start(fresh);

    SetDifficulty(1);
    EXPECT_FALSE(Click(fresh, 958, 115)) << "no skip button on challenge";
    SetDifficulty(0);
    EXPECT_TRUE(Click(fresh, 958, 115));
    // The button has already skipped the puzzle; this second skip must not add another finish.
    fresh->Skip();
    Frames(fresh, 2);
    EXPECT_TRUE(Solved());
    EXPECT_EQ(fresh->m_FinishCalls, 1);
}

TEST_F(StonesTest, SkipInTheFinishingFrameFinishesOnce) {
    auto* stones = MakeStones();
    ASSERT_NE(stones, nullptr);
    std::vector<int> path = {7,  8,  9,  10, 5,  4,  9,  10, 15, 14, 9,  8,  13, 14, 19, 18, 23, 24,
                             19, 18, 13, 14, 19, 24, 23, 18, 13, 8,  9,  14, 15, 10, 9,  4,  5};
    for (int cell : path) ClickCell(stones, cell);
    // The last click is not settled, because the test has to catch the board between the last fade
    // and the finish.
    ClickCell(stones, 10, false);
    for (int i = 0; i < 20 && stones->GetState() != CStonesGame::kFinishing; ++i) {
        // One update at a time, with the state looked at after each, so the loop stops in the
        // finishing state before a further update can finish the block.
        qe::test::g_FrameDelta = 50;
        stones->Update();
    }
    ASSERT_EQ(stones->GetState(), CStonesGame::kFinishing);
    stones->Skip();
    Frames(stones, 3);
    EXPECT_EQ(stones->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
}

class StonesMissing : public StonesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StonesMissing, ObjectIsReportedOnceAndTheBoardStaysInert) {
    auto* stones = MakeStones(StonesObjects(GetParam()));
    ASSERT_NE(stones, nullptr);
    ASSERT_EQ(qe::test::g_Boxes.size(), 1u);
    EXPECT_NE(qe::test::g_Boxes[0].find(GetParam()), std::string::npos) << qe::test::g_Boxes[0];
    // Stone 11 stands beside the hole and would slide on a complete board, so an unchanged state
    // shows that clicks are ignored.
    EXPECT_FALSE(Click(stones, CellX(11), CellY(11)));
    Frames(stones, 3);
    EXPECT_EQ(stones->GetState(), CStonesGame::kWaiting);
    stones->Skip();
    Frames(stones, 1);
    EXPECT_TRUE(Solved()) << "a skip still completes the block";
}

// One sign and one stone, so both kinds of required object are covered.
INSTANTIATE_TEST_SUITE_P(Stones, StonesMissing, ::testing::Values("sign_black", "stone_25"));

}  // namespace
