// The clock through the mini-game harness: press counts and the state,
// angles and hint they leave (16 against 17 presses decided by the reading
// snap), clicks during a move, the saved record and its load (refused for
// another name, version, length or an angle that is no number), clicks in
// the finishing state, a skip in that state, and missing objects.

#include "game/minigames/ClockMinigame.h"
#include "MinigameHarness.h"

#include <cmath>
#include <string>

namespace {

using game::CClockMinigame;
using game::test::Box;
using game::test::Picture;

// "right" centred on (100, 100), "left" on (300, 100), "both" an area that
// covers neither; the scene sits at (256, 103) in design space.
std::string ClockObjects(const std::string& skip = "") {
    // The argument names one object to leave out, so ClockMissing can build a clock that lacks it;
    // the empty default matches no name and keeps all four.
    std::string objects;
    if (skip != "right") objects += Box("right", 100, 100);
    if (skip != "left") objects += Box("left", 300, 100);
    if (skip != "hour") objects += Picture("hour", 200, 200);
    if (skip != "minute") objects += Picture("minute", 200, 200);
    return objects;
}

class ClockTest : public game::test::MinigameTest {
protected:
    game::test::CProbe<CClockMinigame>* MakeClock(const std::string& objects = ClockObjects()) {
        game::test::PuzzleScene scene{objects, {}, 512, 512, "2"};
        return Make<CClockMinigame>(scene, "minigame_clock");
    }
    bool ClickScene(game::CMinigame* g, float x, float y) { return Click(g, 256.0f + x, 103.0f + y); }
    // One press and its whole move, then the update that tests the hands.
    void Press(CClockMinigame* clock, char button) {
        // 'R' clicks the centre of "right", any other letter that of "left". A failed assert
        // leaves this helper but not the test that called it, so ClockMoves asks HasFatalFailure
        // between presses.
        ASSERT_TRUE(ClickScene(clock, button == 'R' ? 100.0f : 300.0f, 100.0f));
        ASSERT_EQ(clock->GetState(), CClockMinigame::kTurning);
        int frames = 0;
        // The cap of 100 lets a clock that never leaves kTurning fail at the assert below instead
        // of hanging the test.
        while (clock->GetState() == CClockMinigame::kTurning && frames < 100) {
            Frames(clock, 1);
            ++frames;
        }
        ASSERT_LE(frames, 32) << "a move is 30 steps and the closing one";
        Frames(clock, 1);
    }
    static float Degrees(const qe::CSceneObject* o) { return CClockMinigame::ReadDegrees(o); }
};

struct ClockCase {
    const char* name;
    char button;
    int presses;
    bool solved;
    // Expected angles in degrees, counted on past a full turn and below 0: 16 presses of 30
    // degrees leave the minute hand at 480, not at 120.
    float hour, minute;
    const char* hint;
    // Below 0 the reading is not snapped: the hour hand drifts a little
    // with every backward move (the set test allows for it).
    float drift = 0.0f;
};

class ClockMoves : public ClockTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockMoves, LeaveTheStateAnglesAndHint) {
    const ClockCase& c = GetParam();
    auto* clock = MakeClock();
    Start(clock);
    EXPECT_EQ(HintName(clock), "right");
    EXPECT_FLOAT_EQ(Degrees(Object("hour")), 60.0f);
    for (int i = 0; i < c.presses && !HasFatalFailure(); ++i) Press(clock, c.button);
    // The last Press leaves a solved clock in kSolved; within these two frames it goes on through
    // kFinishing to its Finish, which the count below relies on.
    Frames(clock, 2);
    EXPECT_EQ(Solved(), c.solved);
    EXPECT_EQ(clock->m_FinishCalls, c.solved ? 1 : 0);
    if (c.drift == 0.0f) {
        EXPECT_FLOAT_EQ(Degrees(Object("hour")), c.hour);
        EXPECT_FLOAT_EQ(Degrees(Object("minute")), c.minute);
    } else {
        EXPECT_NEAR(Degrees(Object("hour")), c.hour, c.drift);
        EXPECT_NEAR(Degrees(Object("minute")), c.minute, 0.01f);
    }
    EXPECT_EQ(HintName(clock), c.hint);
}

// 17 forward and 127 backward presses end on the same dial: 60 + 17 * 2.5 = 102.5 and 60 - 127 *
// 2.5 = -257.5 lie 360 apart, and the minute hand at 510 and -3810 stands at 150 both times. In
// the unsolved rows the hint names the button with the shorter way left: after 40 backward presses
// 57 forward ones remain against 87 backward, after 70 it is 87 against 57.
INSTANTIATE_TEST_SUITE_P(
    Clock, ClockMoves,
    ::testing::Values(ClockCase{"SixteenRightAreNotEnough", 'R', 16, false, 100.0f, 480.0f, "right"},
                      ClockCase{"SeventeenRightSetTheClock", 'R', 17, true, 102.5f, 510.0f, "right"},
                      ClockCase{"TwentyFourLeftStandAtZero", 'L', 24, false, 0.0f, -720.0f, "right"},
                      ClockCase{"FortyLeftStillHintRight", 'L', 40, false, -40.0f, -1200.0f, "right", 1.0f},
                      ClockCase{"SeventyLeftHintLeft", 'L', 70, false, -115.0f, -2100.0f, "left", 3.0f},
                      ClockCase{"HundredTwentySixLeftAreNotEnough", 'L', 126, false, -255.0f, -3780.0f, "left", 6.0f},
                      ClockCase{"HundredTwentySevenLeftSetTheClock", 'L', 127, true, -257.5f, -3810.0f, "left", 6.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockTest, ClicksDuringAMoveAreSwallowedAndBothButtonsTurnBack) {
    auto* clock = MakeClock(ClockObjects() + Box("cover", 200, 100, 400, 40));
    EXPECT_FALSE(ClickScene(clock, 100, 100)) << "no view kept yet";
    Start(clock);
    EXPECT_TRUE(Move(clock, 0, 0));
    EXPECT_FALSE(ClickScene(clock, 200, 300));
    ASSERT_TRUE(ClickScene(clock, 100, 100));
    EXPECT_EQ(m_Audio.m_Log, std::vector<std::string>{"click@sound"});
    EXPECT_EQ(Object("right")->GetAlpha(), 0.0f);
    // Five frames are well inside the 30 steps of a move, so the next click arrives while the
    // hands turn.
    Frames(clock, 5);
    EXPECT_TRUE(ClickScene(clock, 300, 100)) << "taken";
    EXPECT_EQ(Object("left")->GetAlpha(), -1.0f) << "and ignored";
    while (clock->GetState() == CClockMinigame::kTurning) Frames(clock, 1);
    Frames(clock, 1);
    EXPECT_FLOAT_EQ(Degrees(Object("hour")), 62.5f) << "one move, none queued";
    EXPECT_FLOAT_EQ(Degrees(Object("minute")), 30.0f);
    EXPECT_EQ(Object("right")->GetAlpha(), 100.0f);
    EXPECT_EQ(Object("left")->GetAlpha(), 100.0f);
}

TEST_F(ClockTest, APointOnBothButtonsTurnsBackwards) {
    // "left" laid over "right".
    auto* clock = MakeClock(Box("right", 100, 100) + Box("left", 100, 100) + Picture("hour") + Picture("minute"));
    Start(clock);
    ASSERT_TRUE(ClickScene(clock, 100, 100));
    // Both buttons take the click and sound, but one move follows and it is the backward one: 60 -
    // 2.5 for the hour hand, 0 - 30 for the minute hand.
    EXPECT_EQ(m_Audio.Count("click@sound"), 2);
    while (clock->GetState() == CClockMinigame::kTurning) Frames(clock, 1);
    EXPECT_FLOAT_EQ(Degrees(Object("hour")), 57.5f);
    EXPECT_FLOAT_EQ(Degrees(Object("minute")), -30.0f);
}

TEST_F(ClockTest, SavedRecordRestoresTheHandsAndTheNextPressContinues) {
    auto* clock = MakeClock();
    Start(clock);
    for (int i = 0; i < 5; ++i) Press(clock, 'R');
    std::vector<uint8_t> record = Record(clock);
    ASSERT_EQ(record.size(), size_t(CClockMinigame::kRecordSize));
    // The name starts at byte 8 and needs its closing zero byte for this string constructor to
    // stop; the version is the four-byte number at byte 96.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 8), "ClockMinigame");
    EXPECT_EQ(qe::test::U32At(std::string(record.begin(), record.end()), 96), 8u);

    bool loaded = false;
    auto* again = SaveAndReload<CClockMinigame>(clock, &loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(loaded);
    // Read before Start, so it is the load that puts the hands back: 60 + 5 * 2.5 and 5 * 30.
    EXPECT_FLOAT_EQ(Degrees(Object("hour")), 72.5f);
    EXPECT_FLOAT_EQ(Degrees(Object("minute")), 150.0f);
    Start(again);
    // Start must not set loaded hands back to the opening angles: the sixth press goes on from
    // 72.5 and 150.
    Press(again, 'R');
    EXPECT_FLOAT_EQ(Degrees(Object("hour")), 75.0f);
    EXPECT_FLOAT_EQ(Degrees(Object("minute")), 180.0f);
    for (int i = 0; i < 11; ++i) Press(again, 'R');
    Frames(again, 2);
    EXPECT_TRUE(Solved()) << "17 presses in all across the load";
}

TEST_F(ClockTest, RecordWithAnotherNameVersionOrLengthIsRefused) {
    auto* clock = MakeClock();
    std::vector<uint8_t> good = Record(clock);
    std::string text(good.begin(), good.end());
    std::vector<uint8_t> version = good;
    version[96] = 9;
    std::vector<uint8_t> name = good;
    name[8] = 'K';  // "KlockMinigame" (the name record's hash then mismatches too)
    std::vector<uint8_t> shortRecord(good.begin(), good.end() - 1);
    // A hand angle that is no number (it would turn for ever).
    std::vector<uint8_t> nan = good;
    // The bytes at 100 to 103, lowest first, make the float 0x7FC00000, a quiet NaN, in the place
    // of the first value after the version.
    nan[103] = 0x7F, nan[102] = 0xC0, nan[101] = 0, nan[100] = 0;
    // A mark that differs from the angle in the record, so a refused load that wrote the hand
    // before its checks would show.
    Object("hour")->SetAngle(1.0f);
    EXPECT_FALSE(LoadRecord(clock, version));
    EXPECT_FALSE(LoadRecord(clock, name));
    EXPECT_FALSE(LoadRecord(clock, shortRecord));
    EXPECT_FALSE(LoadRecord(clock, nan));
    EXPECT_FLOAT_EQ(Object("hour")->GetAngle(), 1.0f) << "a refused record changes no hand";
    EXPECT_TRUE(LoadRecord(clock, good));
    EXPECT_FLOAT_EQ(Degrees(Object("hour")), 60.0f);
}

// A click in the finishing state once reopened the solved clock and lost
// its Finish.
TEST_F(ClockTest, ClickInTheFinishingStateIsIgnored) {
    auto* clock = MakeClock();
    Start(clock);
    for (int i = 0; i < 16; ++i) Press(clock, 'R');
    // The 17th press is driven by single updates and not through Press, so that the test can stop
    // at each state on the way: kTurning, kSolved, kFinishing.
    ASSERT_TRUE(ClickScene(clock, 100, 100));
    while (clock->GetState() == CClockMinigame::kTurning) clock->Update();
    clock->Update();
    ASSERT_EQ(clock->GetState(), CClockMinigame::kSolved);
    clock->Update();
    ASSERT_EQ(clock->GetState(), CClockMinigame::kFinishing);
    // Taken but without effect: a click that started a move would put the state back to kTurning
    // and the hands off the solution.
    EXPECT_TRUE(ClickScene(clock, 300, 100));
    EXPECT_EQ(clock->GetState(), CClockMinigame::kFinishing);
    Frames(clock, 2);
    EXPECT_EQ(clock->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
    EXPECT_TRUE(ClickScene(clock, 300, 100)) << "the finished clock swallows clicks";
    EXPECT_EQ(clock->GetState(), CClockMinigame::kFinishing);
}

TEST_F(ClockTest, SkipInTheFinishingStateFinishesOnce) {
    auto* clock = MakeClock();
    Start(clock);
    for (int i = 0; i < 17; ++i) Press(clock, 'R');
    ASSERT_EQ(clock->GetState(), CClockMinigame::kSolved);
    clock->Update();
    ASSERT_EQ(clock->GetState(), CClockMinigame::kFinishing);
    // The skip and the finish that was already due must together give a single Finish call, also
    // over the frames that follow.
    clock->Skip();
    Frames(clock, 3);
    EXPECT_EQ(clock->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
}

class ClockMissing : public ClockTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClockMissing, ObjectIsReportedAndTheClockStaysInert) {
    auto* clock = MakeClock(ClockObjects(GetParam()));
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->IsReady());
    ASSERT_EQ(qe::test::g_Boxes.size(), 1u);
    EXPECT_NE(qe::test::g_Boxes[0].find(std::string("'") + GetParam() + "'"), std::string::npos) << qe::test::g_Boxes[0];
    Start(clock);
    // A ready clock takes a click on a button; this one reports false for both, even for a button
    // that exists.
    EXPECT_FALSE(ClickScene(clock, 100, 100));
    EXPECT_FALSE(ClickScene(clock, 300, 100));
    Frames(clock, 40);
    EXPECT_EQ(Record(clock).size(), size_t(CClockMinigame::kRecordSize));
    EXPECT_FALSE(Solved());
}

INSTANTIATE_TEST_SUITE_P(Clock, ClockMissing, ::testing::Values("right", "left", "hour", "minute"));

TEST(ClockAngles, ReadingSnapsToTheQuarterMarksAndMovesToTheThirties) {
    EXPECT_FLOAT_EQ(CClockMinigame::SnapReading(99.71f), 100.0f);
    EXPECT_FLOAT_EQ(CClockMinigame::SnapReading(99.7f), 99.7f) << "the window is open at 2.5k - 0.3";
    EXPECT_FLOAT_EQ(CClockMinigame::SnapReading(100.89f), 100.0f);
    EXPECT_FLOAT_EQ(CClockMinigame::SnapReading(-1.0f), -1.0f);
    EXPECT_FLOAT_EQ(CClockMinigame::SnapReading(7498.0f), 7497.5f);
    EXPECT_FLOAT_EQ(CClockMinigame::SnapReading(7500.0f), 7500.0f) << "k stops at 2999";
    EXPECT_FLOAT_EQ(CClockMinigame::SnapToThirty(330.3f), 330.0f);
    EXPECT_FLOAT_EQ(CClockMinigame::SnapToThirty(29.65f), 29.65f);
    EXPECT_FLOAT_EQ(CClockMinigame::SnapToThirty(360.1f), 360.1f) << "only 0 to 330";
    // Copied into a local first, because EXPECT_EQ binds its arguments by reference and a static
    // class constant may then need a definition of its own. The expected value is one float step
    // below the float nearest to pi.
    float pi = CClockMinigame::kPi;
    EXPECT_EQ(pi, std::nextafter(3.14159265358979f, 0.0f));
}

}  // namespace
