// The tumba's rings through the mini-game harness: click sequences and the
// angles and hint they leave, a turn frame by frame with its partner, the
// last full turn home, the skip, input in the finishing states, the saved
// record and a scene without a ring.

#include "game/minigames/TumbaMinigame.h"
#include "MinigameHarness.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using game::CTumbaMinigame;
using game::test::Box;
using game::test::Group;
using game::test::Picture;

// Ring i: a picture that turns and an area (areas do not turn) centred on
// (200 + 150 i, 400) that takes its clicks.
float RingX(int i) { return 200.0f + 150.0f * float(i); }
constexpr float kRingY = 400.0f;

// The default of -1 matches no ring, so nothing is left out; leaving a ring out drops both its
// "oval" group and its "hint" picture. The areas are 100 wide and 150 apart, so a click at
// RingX(i) meets one of them: ring 0 reaches from 150 to 250, ring 1 from 300 to 400.
std::string TumbaObjects(int leaveOut = -1) {
    std::string objects;
    for (int i = 0; i < CTumbaMinigame::kRings; ++i) {
        if (i == leaveOut) continue;
        std::string n = std::to_string(i);
        objects += Group("oval" + n, Picture("ring") + Box("hit", RingX(i), kRingY, 100, 100)) + Picture("hint" + n);
    }
    return objects;
}

using Angles = std::vector<int>;

// Rings are read in two ways: Rest() gives the angles the puzzle itself holds, Shown() the
// rotation of the scene objects. The two can differ by a full turn, 0 against 360, so a test has
// to pick the one it means.
class TumbaTest : public game::test::MinigameTest {
protected:
    // Returns null when the game could not be made, so the tests assert the pointer before they
    // use it. The game is already started here, while one loaded from a record needs its own
    // Start.
    game::test::CProbe<CTumbaMinigame>* MakeTumba(int leaveOut = -1) {
        auto* tumba = Make<CTumbaMinigame>(game::test::PuzzleScene{TumbaObjects(leaveOut), {}}, "minigame_tumba");
        if (tumba) Start(tumba);
        return tumba;
    }
    // A click on a ring and the frames of its turn.
    void Turn(CTumbaMinigame* tumba, int ring) {
        EXPECT_TRUE(Click(tumba, RingX(ring), kRingY)) << ring;
        EXPECT_EQ(tumba->GetState(), CTumbaMinigame::kTurning);
        // A turn lasts 72 frames; the limit of 100 leaves room for that and keeps a ring that does
        // not stop from hanging the test.
        for (int i = 0; i < 100 && tumba->GetState() == CTumbaMinigame::kTurning; ++i) Frames(tumba, 1);
    }
    Angles Rest(CTumbaMinigame* tumba) {
        Angles a;
        for (int i = 0; i < CTumbaMinigame::kRings; ++i) a.push_back(tumba->GetRestAngle(i));
        return a;
    }
    // The rings' objects in whole degrees.
    Angles Shown() {
        Angles a;
        // The object holds its angle in radians as a float, so the way back to degrees can land
        // slightly off. Rounding turns 287.9999 into 288, where a plain cast would give 287.
        for (int i = 0; i < CTumbaMinigame::kRings; ++i)
            a.push_back(int(std::lround(CTumbaMinigame::ToDegrees(Object(("oval" + std::to_string(i)).c_str())->GetAngle()))));
        return a;
    }
    // Updates until the state is reached (at most n).
    void UpdateUntil(CTumbaMinigame* tumba, int state, int n = 400) {
        // Homing from a solved puzzle takes 180 updates, well inside the default limit. Running
        // out of updates is not reported here, so a test that depends on the state asserts it
        // afterwards.
        for (int i = 0; i < n && tumba->GetState() != state; ++i) tumba->Update();
    }
};

TEST(TumbaAngles, RingStopsSurviveTheRadianRoundTripAndSnapWithinOneDegree) {
    // The comparison is exact, which float conversions alone do not promise; Snap removes the
    // small error they leave. Both 0 and 360 count as stops, so a finished full turn is not folded
    // back to 0 here.
    for (int v = 0; v <= 360; v += 72)
        EXPECT_EQ(CTumbaMinigame::Snap(CTumbaMinigame::ToDegrees(CTumbaMinigame::ToRadians(float(v)))), float(v)) << v;
    // Stops are 72 degrees apart. 71.5 and 359.5 are half a degree from one and move to it, 1.0 is
    // exactly one degree away and stays, and 100 is 28 degrees from the nearest and passes through
    // unchanged.
    EXPECT_EQ(CTumbaMinigame::Snap(0.99f), 0.0f);
    EXPECT_EQ(CTumbaMinigame::Snap(-0.5f), 0.0f);
    EXPECT_EQ(CTumbaMinigame::Snap(1.0f), 1.0f) << "strictly within one degree";
    EXPECT_EQ(CTumbaMinigame::Snap(71.5f), 72.0f);
    EXPECT_EQ(CTumbaMinigame::Snap(359.5f), 360.0f);
    EXPECT_EQ(CTumbaMinigame::Snap(100.0f), 100.0f);
    EXPECT_FLOAT_EQ(CTumbaMinigame::ToRadians(180.0f), 3.1415925f);
}

// One row of the table: rings clicked in order, each turn finished before the next click, and what
// that leaves. The rest angles must be written as 0 to 359, because the shown angles are reduced
// modulo 360 before they are compared with them.
struct TumbaCase {
    const char* name;
    std::vector<int> clicks;
    Angles rest;
    const char* hint;
};

class TumbaMoves : public TumbaTest, public ::testing::WithParamInterface<TumbaCase> {};

TEST_P(TumbaMoves, LeaveTheRingsAndHint) {
    const TumbaCase& c = GetParam();
    auto* tumba = MakeTumba();
    ASSERT_NE(tumba, nullptr);
    for (int ring : c.clicks) Turn(tumba, ring);
    EXPECT_EQ(Rest(tumba), c.rest);
    Angles shown = Shown();
    // A ring that turns up to a full circle is left drawn at 360 while its rest angle is 0, as
    // ring 1 is after one click from 288.
    for (int& a : shown) a %= 360;
    EXPECT_EQ(shown, c.rest);
    EXPECT_EQ(HintName(tumba), c.hint);
    const bool solved = c.rest == Angles{0, 0, 0, 0};
    // Enough for the whole ending of a solved puzzle: one frame to start homing, 180 to turn and
    // one to finish, 182 in all. An unsolved one must still be unfinished after the same wait.
    Frames(tumba, 200);
    EXPECT_EQ(Solved(), solved);
    EXPECT_EQ(tumba->m_FinishCalls, solved ? 1 : 0);
}

// A click adds 72 to its ring, except that ring 2 loses 72; ring 1 also takes 72 from ring 3, and
// rings 2 and 3 add 72 to ring 0. In the first solution ring 0 goes 144, 288 after two clicks on
// ring 2, 504 or 144 after three on ring 3, then 360 or 0 after its own three. These are plain
// sums, so the order of clicks does not matter.
INSTANTIATE_TEST_SUITE_P(
    Tumba, TumbaMoves,
    ::testing::Values(TumbaCase{"StartPointsAtTheShortestTurn", {}, {144, 288, 144, 216}, "hint1"},
                      TumbaCase{"Ring1DragsRing3Backwards", {1}, {144, 0, 144, 144}, "hint2"},
                      TumbaCase{"Ring2DragsRing0Along", {2}, {216, 288, 72, 216}, "hint1"},
                      TumbaCase{"Ring3DragsRing0Along", {3}, {216, 288, 144, 288}, "hint1"},
                      TumbaCase{"Ring0TurnsAlone", {0}, {216, 288, 144, 216}, "hint1"},
                      TumbaCase{"FullTurnComesBackToTheStart", {0, 0, 0, 0, 0}, {144, 288, 144, 216}, "hint1"},
                      TumbaCase{"SolutionInOrder", {1, 2, 2, 3, 3, 3, 0, 0, 0}, {0, 0, 0, 0}, ""},
                      TumbaCase{"SolutionInAnotherOrder", {0, 0, 0, 3, 3, 3, 2, 2, 1}, {0, 0, 0, 0}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TumbaTest, TurnTakesSeventyTwoFramesAndIgnoresClicks) {
    auto* tumba = MakeTumba();
    ASSERT_NE(tumba, nullptr);
    EXPECT_TRUE(Move(tumba, 0, 0)) << "the tumba takes every mouse move";
    EXPECT_FALSE(Click(tumba, 10, 10)) << "a click beside the rings is not taken";
    EXPECT_TRUE(Click(tumba, RingX(1), kRingY));
    Frames(tumba, 1);
    // Both rings move one degree a frame, the clicked ring 1 up from 288 and its partner ring 3
    // down from 216.
    EXPECT_EQ(Shown(), (Angles{144, 289, 144, 215}));
    EXPECT_FALSE(Click(tumba, RingX(0), kRingY)) << "a click during a turn is ignored";
    Frames(tumba, 70);
    EXPECT_EQ(Shown(), (Angles{144, 359, 144, 145}));
    EXPECT_EQ(tumba->GetState(), CTumbaMinigame::kTurning);
    Frames(tumba, 1);
    EXPECT_EQ(Shown(), (Angles{144, 360, 144, 144}));
    // The rest angle wraps to 0 although the object still stands at 360; the next turn of ring 1
    // counts from the wrapped value.
    EXPECT_EQ(Rest(tumba), (Angles{144, 0, 144, 144}));
    EXPECT_EQ(tumba->GetState(), CTumbaMinigame::kWaiting);
}

TEST_F(TumbaTest, SolvedRingsMakeALastTurnInAlternatingDirections) {
    auto* tumba = MakeTumba();
    ASSERT_NE(tumba, nullptr);
    for (int ring : {1, 2, 2, 3, 3, 3, 0, 0, 0}) Turn(tumba, ring);
    EXPECT_EQ(m_Audio.Count("povorot@sound"), 9) << "a turning sound per click";
    m_Audio.m_Log.clear();
    // The last turn ends in the waiting state. It takes one more update to find the rings home and
    // begin homing, and that update does not move them yet.
    Frames(tumba, 1);
    ASSERT_EQ(tumba->GetState(), CTumbaMinigame::kHoming);
    Frames(tumba, 1);
    // Homing goes two degrees a frame. Rings 0 and 2 climb from 0 to 360, rings 1 and 3 fall from
    // 360 to 0, so the full circle takes 180 frames: the two checked here and the 178 below.
    EXPECT_EQ(Shown(), (Angles{2, 358, 2, 358}));
    Frames(tumba, 1);
    EXPECT_EQ(Shown(), (Angles{4, 356, 4, 356}));
    Frames(tumba, 178);
    EXPECT_EQ(Shown(), (Angles{360, 0, 360, 0}));
    EXPECT_EQ(tumba->GetState(), CTumbaMinigame::kFinishing);
    EXPECT_EQ(tumba->m_FinishCalls, 0);
    Frames(tumba, 1);
    EXPECT_EQ(tumba->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
    EXPECT_EQ(m_Audio.Count("povorot@sound"), 4) << "on the first of the 180 homing frames and every 50 after";
}

TEST_F(TumbaTest, SkipTurnsEachRingTheShorterWayHome) {
    auto* tumba = MakeTumba();
    ASSERT_NE(tumba, nullptr);
    SetDifficulty(1);
    EXPECT_FALSE(Click(tumba, 958, 115)) << "no skip button on challenge";
    SetDifficulty(0);
    EXPECT_TRUE(Click(tumba, 958, 115));
    EXPECT_EQ(tumba->GetState(), CTumbaMinigame::kHoming);
    Frames(tumba, 1);
    // A skip homes from where the rings stand: 144 is nearer to 0, 288 and 216 are nearer to 360.
    EXPECT_EQ(Shown(), (Angles{142, 290, 142, 218}));
    // The longest way is 144 degrees, 72 frames at two degrees each. Ring 1 has just 72 degrees to
    // go, arrives after 36 frames and must wait at 360 without overshooting.
    Frames(tumba, 71);
    EXPECT_EQ(Shown(), (Angles{0, 360, 0, 360}));
    EXPECT_EQ(tumba->m_FinishCalls, 0);
    Frames(tumba, 1);
    EXPECT_EQ(tumba->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
}

// A click in the finishing state turned a ring of the solved puzzle, which
// then never finished; homing and finishing take no input now.
TEST_F(TumbaTest, InputIsIgnoredWhileHomingAndFinishing) {
    auto* tumba = MakeTumba();
    ASSERT_NE(tumba, nullptr);
    SetDifficulty(0);
    for (int ring : {1, 2, 2, 3, 3, 3, 0, 0, 0}) Turn(tumba, ring);
    UpdateUntil(tumba, CTumbaMinigame::kHoming);
    tumba->Update();
    EXPECT_FALSE(Click(tumba, RingX(0), kRingY));
    EXPECT_FALSE(Click(tumba, 958, 115)) << "not even the skip button";
    UpdateUntil(tumba, CTumbaMinigame::kFinishing);
    ASSERT_EQ(tumba->GetState(), CTumbaMinigame::kFinishing);
    EXPECT_FALSE(Click(tumba, RingX(2), kRingY));
    EXPECT_FALSE(Click(tumba, 958, 115));
    // Longer than a complete homing, so a second ending set off by one of the ignored clicks would
    // show up as another finish call or as moved rings.
    Frames(tumba, 200);
    EXPECT_EQ(tumba->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
    EXPECT_EQ(Shown(), (Angles{360, 0, 360, 0}));
}

TEST_F(TumbaTest, SkipInTheFinishingFrameFinishesOnce) {
    auto* tumba = MakeTumba();
    ASSERT_NE(tumba, nullptr);
    tumba->Skip();
    UpdateUntil(tumba, CTumbaMinigame::kFinishing);
    ASSERT_EQ(tumba->GetState(), CTumbaMinigame::kFinishing);
    // Skip is called directly, past the button, once before the finish is reported and once after
    // it. Neither call may start homing again or report a second finish.
    tumba->Skip();
    Frames(tumba, 3);
    tumba->Skip();
    Frames(tumba, 3);
    EXPECT_EQ(tumba->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
}

TEST_F(TumbaTest, RecordRoundTripKeepsTheRestAngles) {
    auto* tumba = MakeTumba();
    ASSERT_NE(tumba, nullptr);
    Turn(tumba, 1);
    std::vector<uint8_t> record = Record(tumba);
    // The ring angles are four floats from byte 100 on, which makes 100 + 4 * 4 = 116 bytes.
    ASSERT_EQ(record.size(), 116u);
    ASSERT_EQ(int(record.size()), CTumbaMinigame::kRecordSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 8, 13), "TumbaMinigame");
    EXPECT_EQ(record[96], 18);
    float third = 0;
    std::memcpy(&third, record.data() + 100 + 4 * 3, 4);
    EXPECT_EQ(third, 144.0f);

    bool loaded = false;
    auto* fresh = SaveAndReload<CTumbaMinigame>(tumba, &loaded);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Rest(fresh), (Angles{144, 0, 144, 144}));
    EXPECT_EQ(Shown(), (Angles{144, 0, 144, 144})) << "after loading, the rings stand at their saved angles";
    // The reloaded game must also be playable: ring 2 goes from 144 to 72 and takes ring 0 from
    // 144 to 216. Those angles differ from the record's, so the refusals below can show that
    // nothing was overwritten.
    Start(fresh);
    Turn(fresh, 2);
    EXPECT_EQ(Rest(fresh), (Angles{216, 0, 72, 144}));

    auto withAngle = [&](float angle) {
        std::vector<uint8_t> bad = record;
        std::memcpy(bad.data() + 100, &angle, 4);
        return bad;
    };
    std::vector<uint8_t> tag = record;
    tag[96] = 17;
    std::vector<uint8_t> renamed = record;
    renamed[8] = 'X';
    std::vector<uint8_t> shortened(record.begin(), record.end() - 1);
    // Each copy is damaged in one place, so each check has to refuse by itself. NaN needs care,
    // because it compares false with both ends of a range.
    for (const auto& bad : {tag, renamed, shortened, withAngle(std::numeric_limits<float>::quiet_NaN()),
                            withAngle(1e30f), withAngle(-72.0f)}) {
        EXPECT_FALSE(LoadRecord(fresh, bad));
        EXPECT_EQ(Rest(fresh), (Angles{216, 0, 72, 144})) << "a refused record changes nothing";
    }
    EXPECT_TRUE(LogHas("a saved ring angle is not 0 to 360"));
    EXPECT_TRUE(LoadRecord(fresh, withAngle(72.9f)));
    EXPECT_EQ(fresh->GetRestAngle(0), 72) << "truncated to whole degrees";
}

TEST_F(TumbaTest, MissingRingIsReportedOnceAndTheTumbaStaysInert) {
    // Ring 2 is left out of the scene, and the single message box has to name it.
    auto* tumba = MakeTumba(2);
    ASSERT_NE(tumba, nullptr);
    ASSERT_EQ(qe::test::g_Boxes.size(), 1u);
    EXPECT_NE(qe::test::g_Boxes[0].find("oval2"), std::string::npos) << qe::test::g_Boxes[0];
    EXPECT_FALSE(Click(tumba, RingX(0), kRingY));
    EXPECT_FALSE(Move(tumba, 0, 0)) << "the scene beneath gets the mouse";
    EXPECT_EQ(tumba->GetHintObject(""), nullptr);
    Frames(tumba, 5);
    EXPECT_EQ(tumba->m_FinishCalls, 0);
    EXPECT_EQ(Record(tumba).size(), 116u) << "the record keeps its size for the host";
    // Without its rings there is nothing to turn home, so one frame after the skip is enough to
    // finish.
    tumba->Skip();
    Frames(tumba, 1);
    EXPECT_TRUE(Solved()) << "a skip still completes the block";
}

}  // namespace
