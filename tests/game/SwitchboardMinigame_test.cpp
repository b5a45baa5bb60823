// The switchboard through the mini-game harness: press sequences and the
// lamps and hint they leave, the reset button's spring-back, the saved
// record and its load (after which the hint still leads to the solution from
// every reachable position), finishing once, and a scene with too few
// objects.

#include "game/minigames/SwitchboardMinigame.h"
#include "MinigameHarness.h"

#include <set>
#include <string>
#include <vector>

namespace {

using game::CSwitchboardMinigame;
using game::test::Box;
using game::test::Picture;

// Stands for the reset button in the press lists; being negative, it cannot be taken for a switch
// number.
constexpr int kReset = -1;
// Switch s is an area centred on (100 + 80 s, 600); the reset button's on (500, 400).
float SwitchX(int s) { return 100.0f + 80.0f * float(s); }
constexpr float kSwitchY = 600.0f;
constexpr float kResetX = 500.0f, kResetY = 400.0f;

// Switches, lamps, the reset button, then extra objects; the first `count` of them.
std::string BoardObjects(int count = CSwitchboardMinigame::kObjects + 2) {
    // The order matters, since the board takes its objects by position: switches from 0, lamps
    // from 9, the reset button at 18. The two pictures after it are extras the board has to
    // tolerate.
    std::vector<std::string> objects;
    for (int s = 0; s < CSwitchboardMinigame::kSwitches; ++s) objects.push_back(Box("switch" + std::to_string(s), SwitchX(s), kSwitchY));
    for (int l = 0; l < CSwitchboardMinigame::kLamps; ++l) objects.push_back(Picture("lamp" + std::to_string(l)));
    objects.push_back(Box("reset", kResetX, kResetY));
    objects.push_back(Picture("panel"));
    objects.push_back(Picture("frame"));
    std::string text;
    // Cutting the list short drops objects from its end, so 18 leaves out the reset button and 9
    // leaves the switches alone.
    for (int i = 0; i < count; ++i) text += objects[size_t(i)];
    return text;
}

// Works out the lamps without a board, as a reference for the tests. Bit s of presses stands for
// switch s. Each press flips a fixed set of lamps, so the order does not matter and a second press
// of a switch undoes the first; one bit per switch is therefore enough.
uint16_t LampsAfter(uint16_t presses) {
    uint16_t lamps = CSwitchboardMinigame::kStartLamps;
    for (int s = 0; s < CSwitchboardMinigame::kSwitches; ++s)
        if (presses >> s & 1) lamps ^= CSwitchboardMinigame::kSwitchLamps[size_t(s)];
    return lamps;
}

class SwitchboardTest : public game::test::MinigameTest {
protected:
    game::test::CProbe<CSwitchboardMinigame>* MakeBoard(int count = CSwitchboardMinigame::kObjects + 2) {
        auto* board = Make<CSwitchboardMinigame>(game::test::PuzzleScene{BoardObjects(count), {}}, "minigame_switchboard");
        if (board) Start(board);
        return board;
    }
    // Checks on the way that the board takes the click, for the reset button as for a switch.
    void Press(CSwitchboardMinigame* board, int s) {
        if (s == kReset)
            EXPECT_TRUE(Click(board, kResetX, kResetY));
        else
            EXPECT_TRUE(Click(board, SwitchX(s), kSwitchY)) << s;
    }
    // Returns the lit lamps as bits and also compares each picture's alpha with the board's own
    // state, so every call checks that the two agree.
    uint16_t Lamps(CSwitchboardMinigame* board) {
        uint16_t bits = 0;
        for (int l = 0; l < CSwitchboardMinigame::kLamps; ++l) {
            qe::CSceneObject* lamp = Object(("lamp" + std::to_string(l)).c_str());
            EXPECT_EQ(lamp->GetAlpha(), board->IsLampOn(l) ? 100.0f : 0.0f) << "lamp " << l;
            if (board->IsLampOn(l)) bits = uint16_t(bits | 1u << l);
        }
        return bits;
    }
    // The switch the hint names; -1 for none.
    int HintSwitch(CSwitchboardMinigame* board) {
        // The name has to begin with "switch"; the number after those six letters is the result,
        // so "switch8" gives 8. Another name, or none, gives -1.
        std::string name = HintName(board);
        return name.rfind("switch", 0) == 0 ? std::stoi(name.substr(6)) : -1;
    }
};

TEST_F(SwitchboardTest, ObjectsAreTakenByTheirPlaceInTheScene) {
    auto* board = MakeBoard();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(Scene()->GetObjectCount(), CSwitchboardMinigame::kObjects + 2);
    EXPECT_EQ(Name(Scene()->GetObject(0)), "switch0");
    EXPECT_EQ(Name(Scene()->GetObject(9)), "lamp0");
    EXPECT_EQ(Name(Scene()->GetObject(18)), "reset");
    EXPECT_TRUE(qe::test::g_Boxes.empty());
}

struct BoardCase {
    const char* name;
    std::vector<int> presses;  // switches, kReset for the reset button
    uint16_t lamps;
    int hint;
};

class SwitchboardMoves : public SwitchboardTest, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(SwitchboardMoves, LeaveTheLampsAndHint) {
    const BoardCase& c = GetParam();
    auto* board = MakeBoard();
    ASSERT_NE(board, nullptr);
    for (int s : c.presses) Press(board, s);
    EXPECT_EQ(Lamps(board), c.lamps);
    EXPECT_EQ(HintSwitch(board), c.hint);
    // The board counts as solved when no lamp is lit, whichever presses led there.
    const bool solved = c.lamps == 0;
    Frames(board, 2);
    EXPECT_EQ(board->m_FinishCalls, 0) << "two updates are not enough";
    Frames(board, 1);
    EXPECT_EQ(board->m_FinishCalls, solved ? 1 : 0) << "the third update after the last press finishes";
    EXPECT_EQ(Solved(), solved);
}

// The expected hints fit one rule: the first of switches 0, 4, 5, 6 and 7 that is not pressed, and
// 8 once all five are. After {0, 4} that is 5, and after the other solution, which lacks switch 0,
// it is 0. Switch 7 flips all nine lamps, so 0x112 is the exact complement of the start lamps.
INSTANTIATE_TEST_SUITE_P(
    Switchboard, SwitchboardMoves,
    ::testing::Values(BoardCase{"StartLampsPointAtSwitch0", {}, CSwitchboardMinigame::kStartLamps, 0},
                      BoardCase{"SolutionTurnsEveryLampOff", {0, 4, 5, 6, 7}, 0, 8},
                      BoardCase{"SolutionInAnyOrder", {7, 6, 5, 4, 0}, 0, 8},
                      BoardCase{"OtherSolution", {1, 3, 4, 6, 8}, 0, 0},
                      BoardCase{"Switch7TogglesAllNine", {7}, 0x112, 0},
                      BoardCase{"PressedTwiceCancels", {2, 2}, CSwitchboardMinigame::kStartLamps, 0},
                      BoardCase{"PartWayPointsAtTheNextSwitch", {0, 4}, 0x0FF, 5},
                      BoardCase{"ResetRestoresTheStart", {0, 4, kReset}, CSwitchboardMinigame::kStartLamps, 0},
                      BoardCase{"SolutionAfterAReset", {3, kReset, 0, 4, 5, 6, 7}, 0, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwitchboardTest, EachToggledLampSoundsAndTheWinSoundsOnce) {
    auto* board = MakeBoard();
    ASSERT_NE(board, nullptr);
    Press(board, 7);
    // Of the nine lamps, the three in 0x112 (1, 4 and 8) go on and the six lit at the start go
    // off.
    EXPECT_EQ(m_Audio.Count("lamp_on@sound"), 3);
    EXPECT_EQ(m_Audio.Count("lamp_off@sound"), 6);
    EXPECT_EQ(m_Audio.m_Log.size(), 9u) << "nine lamp sounds in one click";
    m_Audio.m_Log.clear();
    Press(board, kReset);
    EXPECT_EQ(m_Audio.m_Log, (std::vector<std::string>{"click@sound"})) << "the reset lights the lamps silently";
    m_Audio.m_Log.clear();
    for (int s : {0, 4, 5, 6, 7}) Press(board, s);
    // Forgets the lamp sounds of the solving presses, so that the win sound stands alone. Five
    // updates are more than the three needed, which shows that it does not repeat.
    m_Audio.m_Log.clear();
    Frames(board, 5);
    EXPECT_EQ(m_Audio.m_Log, (std::vector<std::string>{"win@sound"}));
}

TEST_F(SwitchboardTest, ResetButtonSpringsBackAfterTenUpdates) {
    auto* board = MakeBoard();
    ASSERT_NE(board, nullptr);
    qe::CSceneObject* reset = Object("reset");
    // Gives the reset something to undo, in the lamps as well as in the press record.
    Press(board, 1);
    Press(board, kReset);
    EXPECT_EQ(reset->GetAlpha(), 0.0f);
    EXPECT_EQ(Lamps(board), CSwitchboardMinigame::kStartLamps);
    EXPECT_EQ(board->GetPressRecord(), 0);
    // The button stays hidden through nine updates and comes back with the tenth.
    Frames(board, 9);
    EXPECT_EQ(reset->GetAlpha(), 0.0f);
    Frames(board, 1);
    EXPECT_EQ(reset->GetAlpha(), 100.0f);
    EXPECT_TRUE(Move(board, 5, 5)) << "the board takes every mouse move";
    EXPECT_FALSE(Click(board, 5, 5)) << "a click on nothing is not taken";
}

TEST_F(SwitchboardTest, RecordRoundTripKeepsTheLamps) {
    auto* board = MakeBoard();
    ASSERT_NE(board, nullptr);
    Press(board, 0);
    Press(board, 3);
    // Switches 0 and 3 make the press bits 1 + 8 = 9.
    const uint16_t lamps = LampsAfter(1 << 0 | 1 << 3);
    ASSERT_EQ(Lamps(board), lamps);
    std::vector<uint8_t> record = Record(board);
    ASSERT_EQ(record.size(), 136u);
    ASSERT_EQ(int(record.size()), CSwitchboardMinigame::kRecordSize);
    // The name starts at byte 8 and is 19 characters long.
    std::string name(reinterpret_cast<const char*>(record.data()) + 8, 19);
    EXPECT_EQ(name, "SwitchboardMinigame");
    EXPECT_EQ(record[96], 18);
    // The lamps follow from byte 100, four bytes each, so the ninth ends at 100 + 4 * 9 = 136, the
    // size of the record.
    for (int l = 0; l < CSwitchboardMinigame::kLamps; ++l) EXPECT_EQ(record[size_t(100 + 4 * l)], lamps >> l & 1) << l;

    bool loaded = false;
    auto* fresh = SaveAndReload<CSwitchboardMinigame>(board, &loaded);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Lamps(fresh), lamps) << "after loading, the lamps stand as saved";
    // Switches 1, 5, 7 and 8 would leave the same lamps as 0 and 3, so this also fixes which of
    // the two answers the load picks.
    EXPECT_EQ(fresh->GetPressRecord(), (1 << 0 | 1 << 3)) << "the presses are worked out again";

    // Another tag, another name, a short record: refused, the lamps untouched.
    std::vector<uint8_t> tag = record;
    tag[96] = 19;
    std::vector<uint8_t> renamed = record;
    renamed[8] = 'X';
    // Four bytes less cuts off the last lamp.
    std::vector<uint8_t> shortened(record.begin(), record.end() - 4);
    // The same board takes all three in turn, so a refused load that changed any lamp would show
    // at once.
    for (const auto& bad : {tag, renamed, shortened}) {
        EXPECT_FALSE(LoadRecord(fresh, bad));
        EXPECT_EQ(Lamps(fresh), lamps);
    }
}

// The press record is not in the record: a hint that counted from a cleared
// record after a load cycled on switch 8 and never solved most positions.
// The presses are worked out from the lamps on load.
TEST_F(SwitchboardTest, HintSolvesAfterALoadFromEveryReachablePosition) {
    std::set<uint16_t> positions;
    for (uint16_t presses = 0; presses < (1u << CSwitchboardMinigame::kSwitches); ++presses) {
        uint16_t lamps = LampsAfter(presses);
        // Different presses can leave the same lamps. Each position is played once, with the first
        // presses that reach it.
        if (!positions.insert(lamps).second) continue;
        auto* board = MakeBoard();
        ASSERT_NE(board, nullptr);
        for (int s = 0; s < CSwitchboardMinigame::kSwitches; ++s)
            if (presses >> s & 1) Press(board, s);
        ASSERT_EQ(Lamps(board), lamps);
        bool loaded = false;
        auto* fresh = SaveAndReload<CSwitchboardMinigame>(board, &loaded);
        ASSERT_NE(fresh, nullptr);
        ASSERT_TRUE(loaded);
        Start(fresh);
        int clicks = 0;
        // Follows the hint click by click. The limit of 20 ends the loop if the hints go in
        // circles, and the check after it then fails.
        for (; clicks < 20 && Lamps(fresh) != 0; ++clicks) {
            int s = HintSwitch(fresh);
            ASSERT_GE(s, 0);
            Press(fresh, s);
        }
        EXPECT_EQ(Lamps(fresh), 0) << "from lamps 0x" << std::hex << lamps;
        // Nine switches and no need to press one twice, so nine clicks are enough from any
        // position.
        EXPECT_LE(clicks, 9);
        Frames(fresh, 3);
        EXPECT_TRUE(Solved());
    }
    // Both solutions turn every lamp off, so pressing the switches in which they differ, 0, 1, 3,
    // 5, 7 and 8, changes nothing. Each position is thus reached by two sets of presses, and 512
    // sets give 256 positions.
    EXPECT_EQ(positions.size(), 256u) << "the nine switches reach 2^8 positions";
}

// Here lamps means the lamps to be flipped, not the lit ones; SolvePresses takes the difference
// from the start, hence the XOR with kStartLamps on both sides. Its answer is compared with a
// search through all 512 sets of presses.
TEST(SwitchboardPresses, EveryReachablePositionHasPressesAndNoOtherHas) {
    for (uint16_t lamps = 0; lamps < (1u << CSwitchboardMinigame::kLamps); ++lamps) {
        uint16_t presses = 0xFFFF;
        bool found = CSwitchboardMinigame::SolvePresses(lamps, presses);
        bool reachable = false;
        for (uint16_t x = 0; x < (1u << CSwitchboardMinigame::kSwitches) && !reachable; ++x)
            reachable = (LampsAfter(x) ^ CSwitchboardMinigame::kStartLamps) == lamps;
        ASSERT_EQ(found, reachable) << lamps;
        if (found) {
            // Checks what the presses do and not their exact bits, since two sets fit each
            // reachable pattern.
            EXPECT_EQ(LampsAfter(presses) ^ CSwitchboardMinigame::kStartLamps, lamps);
        }
    }
}

TEST_F(SwitchboardTest, UnreachableSavedLampsAreRefused) {
    auto* board = MakeBoard();
    ASSERT_NE(board, nullptr);
    std::vector<uint8_t> record = Record(board);
    // Find lamps that no presses reach from the start.
    uint16_t unreachable = 0;
    // Goes through lit lamps and turns each into a difference from the start for SolvePresses. The
    // value 0 can mean that none was found, because all lamps off is reachable.
    for (uint16_t lamps = 0; lamps < 512 && !unreachable; ++lamps) {
        uint16_t presses = 0;
        if (!CSwitchboardMinigame::SolvePresses(lamps ^ CSwitchboardMinigame::kStartLamps, presses)) unreachable = lamps;
    }
    ASSERT_NE(unreachable, 0);
    // Only the lamps are replaced; the name and the tag stay valid, so the refusal can come from
    // the lamps alone.
    for (int l = 0; l < CSwitchboardMinigame::kLamps; ++l) record[size_t(100 + 4 * l)] = unreachable >> l & 1;
    EXPECT_FALSE(LoadRecord(board, record));
    EXPECT_EQ(Lamps(board), CSwitchboardMinigame::kStartLamps);
    EXPECT_TRUE(LogHas("no presses lead to the saved lamps"));
}

// A skip in the finishing frame called Finish a second time; Skip now
// marks the board finished.
TEST_F(SwitchboardTest, SkipInTheFinishingFrameFinishesOnce) {
    auto* board = MakeBoard();
    ASSERT_NE(board, nullptr);
    for (int s : {0, 4, 5, 6, 7}) Press(board, s);
    // Two updates after the last press bring the board to the finishing state; the third would
    // finish it, so the skip has to come here.
    board->Update();
    board->Update();
    ASSERT_EQ(board->GetState(), CSwitchboardMinigame::kFinishing);
    board->Skip();
    Frames(board, 3);
    EXPECT_EQ(board->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
}

TEST_F(SwitchboardTest, SkipButtonOnComfortMarksTheBoardFinished) {
    auto* board = MakeBoard();
    ASSERT_NE(board, nullptr);
    SetDifficulty(1);
    EXPECT_FALSE(Click(board, 958, 115)) << "no skip button on challenge";
    EXPECT_EQ(board->m_FinishCalls, 0);
    SetDifficulty(0);
    EXPECT_TRUE(Click(board, 958, 115));
    EXPECT_EQ(board->m_FinishCalls, 1);
    // Solving after the skip finishes nothing more.
    for (int s : {0, 4, 5, 6, 7}) Press(board, s);
    Frames(board, 4);
    // The button still takes the click on a finished board, without a second finish.
    EXPECT_TRUE(Click(board, 958, 115));
    EXPECT_EQ(board->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
}

class SwitchboardObjectCount : public SwitchboardTest, public ::testing::WithParamInterface<int> {};

TEST_P(SwitchboardObjectCount, TooFewObjectsAreReportedAndLeaveTheBoardInert) {
    const int count = GetParam();
    auto* board = MakeBoard(count);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(Scene()->GetObjectCount(), count);
    // The reset button at index 18 is the last object needed, so 19 is the smallest count that
    // works.
    if (count < CSwitchboardMinigame::kObjects) {
        ASSERT_EQ(qe::test::g_Boxes.size(), 1u);
        EXPECT_NE(qe::test::g_Boxes[0].find("fewer than 19 objects"), std::string::npos) << qe::test::g_Boxes[0];
        EXPECT_FALSE(Click(board, SwitchX(0), kSwitchY));
        // A working board takes every mouse move, so an inert one has to refuse it or it would
        // block what lies under it.
        EXPECT_FALSE(Move(board, 5, 5)) << "the scene beneath gets the mouse";
        EXPECT_EQ(board->GetHintObject(""), nullptr);
        Frames(board, 3);
        EXPECT_EQ(board->m_FinishCalls, 0);
        // Saving has to work on an inert board too, with the full size and not an empty record.
        EXPECT_EQ(Record(board).size(), 136u) << "the record keeps its size for the host";
        board->Skip();
        Frames(board, 1);
        EXPECT_TRUE(Solved()) << "a skip still completes the block";
    } else {
        EXPECT_TRUE(qe::test::g_Boxes.empty());
        EXPECT_TRUE(Click(board, SwitchX(0), kSwitchY));
    }
}

// 9 gives switches without lamps, 18 lacks just the reset button, and 19 is exactly enough without
// the extras.
INSTANTIATE_TEST_SUITE_P(Switchboard, SwitchboardObjectCount, ::testing::Values(9, 18, 19));

}  // namespace
