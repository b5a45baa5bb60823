// The safe door through the mini-game harness: the buttons' lines, press
// sequences and whether they open the door, the hint, the flip pictures
// frame by frame, the coin slot, the skip button and missing objects.

#include "game/minigames/SafeGame.h"
#include "MinigameHarness.h"

#include <string>
#include <vector>

namespace {

using game::CSafeGame;
using game::test::Box;
using game::test::Group;
using game::test::Picture;

// Button b's raised picture is an area centred on (50 + 60 b, 600).
float ButtonX(int b) { return 50.0f + 60.0f * float(b); }
// Raised buttons share this row; clicks aim at their centres.
constexpr float kButtonY = 600.0f;
constexpr float kCoinX = 500.0f, kCoinY = 400.0f;
// The tokens that must be flipped, and no others, for the door to open.
const char* kPattern = "5 8 9 11 12 13 15 16 19";

// By default this is a complete door. Leaving out the coin slot or passing fewer tokens drops
// objects from the end, which is how the missing-object cases are made: 24 tokens lack circle_24.
std::string SafeObjects(bool coinSlot = true, int tokens = CSafeGame::kTokens) {
    std::string objects;
    for (int b = 0; b < CSafeGame::kButtons; ++b)
        objects += Group("button_" + std::to_string(b), Box("up", ButtonX(b), kButtonY) + Picture("down"));
    for (int t = 0; t < tokens; ++t) {
        std::string pictures;
        for (int p = 0; p < CSafeGame::kPictures; ++p) pictures += Picture("state_" + std::to_string(p));
        objects += Group("circle_" + std::to_string(t), pictures + Picture("light"));
    }
    if (coinSlot) objects += Box("coin_slot", kCoinX, kCoinY);
    return objects;
}

class SafeTest : public game::test::MinigameTest {
protected:
    // Builds and starts a safe with short, round times that the frame-by-frame tests count on: 100
    // ms per picture and 50 ms between neighbouring tokens of a line. Returns null when the game
    // could not be made, so callers check before use.
    game::test::CProbe<CSafeGame>* MakeSafe(const std::string& objects = SafeObjects(), const char* pattern = kPattern) {
        game::test::PuzzleScene scene{objects,
                                      {{"frame_duration", "100"},
                                       {"pause_duration", "50"},
                                       {"fade_duration", "300"},
                                       {"move_sound", "safe_move"},
                                       {"fade_sound", "safe_fade"},
                                       {"right_sequence", pattern}}};
        auto* safe = Make<CSafeGame>(scene, "minigame_safe");
        if (safe) Start(safe);
        return safe;
    }
    // The cast is unchecked: the name must be one of the groups that SafeObjects builds.
    qe::CGroupObject* GroupOf(const std::string& name) { return static_cast<qe::CGroupObject*>(Object(name.c_str())); }
    qe::CSceneObject* Up(int b) { return GroupOf("button_" + std::to_string(b))->FindChild("up"); }
    qe::CSceneObject* Down(int b) { return GroupOf("button_" + std::to_string(b))->FindChild("down"); }
    qe::CSceneObject* Light(int t) { return GroupOf("circle_" + std::to_string(t))->FindChild("light"); }
    // The one picture of a token that shows; -1 for none or several.
    int Shown(int t) {
        int shown = -1;
        // A second visible picture sets -2, not -1, so that a third one can't be taken for the
        // first.
        for (int p = 0; p < CSafeGame::kPictures; ++p)
            if (GroupOf("circle_" + std::to_string(t))->FindChild(("state_" + std::to_string(p)).c_str())->IsVisible())
                shown = shown == -1 ? p : -2;
        return shown < 0 ? -1 : shown;
    }
    // The button whose raised picture the hint names; -1 for none.
    int HintButton(CSafeGame* safe) {
        qe::CSceneObject* hint = safe->GetHintObject("");
        for (int b = 0; b < CSafeGame::kButtons; ++b)
            if (hint == Up(b)) return b;
        // A hint that is no button's raised picture gives -2, which matches no expected value and
        // so fails the test instead of passing as no hint.
        return hint ? -2 : -1;
    }
    // A press and the frames of its flip (50 ms each).
    void Press(CSafeGame* safe, int b) {
        // The safe must be waiting, or the click is ignored and the state check fails. The limit
        // of 100 frames keeps a flip that never ends from hanging the test; the longest line,
        // seven tokens, needs about 600 ms.
        EXPECT_FALSE(Click(safe, ButtonX(b), kButtonY)) << "a button press is not taken";
        EXPECT_EQ(safe->GetState(), CSafeGame::kFlipping) << b;
        for (int i = 0; i < 100 && safe->GetState() == CSafeGame::kFlipping; ++i) Frames(safe, 1, 50);
    }
};

// Two lines per token means that pressing all the buttons flips everything twice and changes
// nothing. A set of buttons and the set of all the others therefore give the same door, which the
// Complement case relies on.
TEST(SafeLines, EveryButtonFlipsItsDiagonalAndEveryTokenLiesOnTwoLines) {
    const std::vector<std::vector<int>> table = {
        {0, 4, 8, 12, 16, 20, 24}, {0}, {1, 5, 9, 13, 17}, {1, 4, 7}, {2, 6, 10}, {2, 5, 8, 11, 14}, {3},
        {3, 6, 9, 12, 15, 18, 21}, {7, 11, 15, 19, 23}, {10, 13, 16, 19, 22}, {14, 18, 22}, {17, 20, 23}, {21}, {24}};
    int lines[CSafeGame::kTokens] = {};
    for (int b = 0; b < CSafeGame::kButtons; ++b) {
        EXPECT_EQ(CSafeGame::LineOf(b), table[size_t(b)]) << "button " << b;
        for (int t : CSafeGame::LineOf(b)) ++lines[t];
    }
    for (int t = 0; t < CSafeGame::kTokens; ++t) EXPECT_EQ(lines[t], 2) << "token " << t;
}

// One row: the buttons pressed in order, the pattern, and whether the door opens.
struct SafeCase {
    const char* name;
    std::vector<int> presses;
    const char* pattern;
    bool opens;
    int hint;  // button, -1 for none
};

class SafeMoves : public SafeTest, public ::testing::WithParamInterface<SafeCase> {};

TEST_P(SafeMoves, OpenTheDoorOnlyForThePattern) {
    const SafeCase& c = GetParam();
    auto* safe = MakeSafe(SafeObjects(), c.pattern);
    ASSERT_NE(safe, nullptr);
    for (int b : c.presses) Press(safe, b);
    // The hint is read before more frames run, straight after the last flip has settled.
    EXPECT_EQ(HintButton(safe), c.hint);
    EXPECT_EQ(safe->GetState(), c.opens ? CSafeGame::kOpening : CSafeGame::kWaiting);
    // 500 ms, enough for the 300 ms fade of the lights and the finish after it.
    Frames(safe, 10, 50);
    EXPECT_EQ(m_Audio.Count("safe_move"), int(c.presses.size()));
    EXPECT_EQ(m_Audio.Count("safe_fade"), c.opens ? 1 : 0);
    EXPECT_EQ(Solved(), c.opens);
    EXPECT_EQ(safe->m_FinishCalls, c.opens ? 1 : 0);
    // These are the tokens of kPattern, also for the case with a shorter pattern, where they must
    // all stay dark.
    for (int t : {5, 8, 9, 11, 12, 13, 15, 16, 19}) {
        EXPECT_EQ(Light(t)->IsVisible(), c.opens) << t;
        if (c.opens) {
            EXPECT_NEAR(Light(t)->GetAlpha(), 1.0f, 1e-5f) << t;
        }
    }
    EXPECT_FALSE(Light(0)->IsVisible()) << "lights off the pattern stay dark";
}

// Worked through for the solution: buttons 4, 5, 6, 7, 9, 10 and 12 cover tokens 2, 3, 6, 10, 14,
// 18, 21 and 22 twice, which cancels, and leave 5, 8, 9, 11, 12, 13, 15, 16 and 19 flipped. The
// hint aims at the nearer of the two solutions: after button 1 it names 0 from the complement, and
// with 3 too many it names 3. Reading stops at the x, so the 0 behind it doesn't count, and 25 is
// past the last token, 24.
INSTANTIATE_TEST_SUITE_P(
    Safe, SafeMoves,
    ::testing::Values(SafeCase{"SolutionInOrder", {4, 5, 6, 7, 9, 10, 12}, kPattern, true, -1},
                      SafeCase{"SolutionShuffled", {12, 4, 10, 6, 9, 5, 7}, kPattern, true, -1},
                      SafeCase{"Complement", {0, 1, 2, 3, 8, 11, 13}, kPattern, true, -1},
                      SafeCase{"OneButtonPointsIntoTheComplement", {1}, kPattern, false, 0},
                      SafeCase{"PressedTwiceCancels", {1, 1}, kPattern, false, 0},
                      SafeCase{"OneShortPointsAtTheMissingButton", {4, 5, 6, 7, 9, 10}, kPattern, false, 12},
                      SafeCase{"OneTooManyPointsAtTheExtraButton", {3, 4, 5, 6, 7, 9, 10, 12}, kPattern, false, 3},
                      SafeCase{"PatternReadUpToANonNumber", {4, 5, 6, 7, 9, 10, 12}, "5 8 9 11 12 13 15 16 19 x 0",
                               true, -1},
                      SafeCase{"TokenOffTheDoorIsIgnored", {4, 5, 6, 7, 9, 10, 12}, "5 8 9 11 12 13 15 16 19 25",
                               true, -1},
                      SafeCase{"OtherPatternStaysShut", {4, 5, 6, 7, 9, 10, 12}, "5 8 9", false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeTest, FlipRunsThePicturesAlongTheLineAndBack) {
    auto* safe = MakeSafe();
    ASSERT_NE(safe, nullptr);
    ASSERT_EQ(Shown(0), 0);
    EXPECT_FALSE(Down(1)->IsVisible());
    EXPECT_FALSE(Click(safe, ButtonX(1), kButtonY));
    EXPECT_TRUE(Down(1)->IsVisible());
    EXPECT_FALSE(Up(1)->IsVisible()) << "the button shows pressed during the flip";
    std::vector<int> seen;
    // Picture 1 shows from the first frame, then the picture changes at 100, 200 and 300 ms. Six
    // frames of 50 ms are the whole flip of a one-token line.
    for (int i = 0; i < 6; ++i) {
        Frames(safe, 1, 50);
        seen.push_back(Shown(0));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2, 3, 3, 4}));
    EXPECT_EQ(m_Audio.m_Log, (std::vector<std::string>{"safe_move"})) << "one move sound per flip";
    EXPECT_TRUE(safe->IsFlipped(0));
    EXPECT_EQ(safe->GetState(), CSafeGame::kWaiting);
    EXPECT_TRUE(Up(1)->IsVisible());
    EXPECT_FALSE(Down(1)->IsVisible());

    // Back again: the same times, the pictures in reverse order.
    Click(safe, ButtonX(1), kButtonY);
    seen.clear();
    for (int i = 0; i < 6; ++i) {
        Frames(safe, 1, 50);
        seen.push_back(Shown(0));
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 2, 1, 1, 0}));
    EXPECT_FALSE(safe->IsFlipped(0));

    // A long line: each token starts 50 ms after the one before it.
    Click(safe, ButtonX(0), kButtonY);
    Frames(safe, 1, 50);
    // Button 0's line starts 0, 4, 8: at 50 ms token 4 has just begun, while token 8 waits until
    // 100.
    EXPECT_EQ(Shown(0), 1);
    EXPECT_EQ(Shown(4), 1);
    EXPECT_EQ(Shown(8), 0);
    EXPECT_EQ(Shown(24), 0);
    // A click on another button during the flip is ignored.
    EXPECT_FALSE(Click(safe, ButtonX(13), kButtonY));
    EXPECT_TRUE(Up(13)->IsVisible());
    // Seven tokens need 6 * 50 ms of delays plus 300 ms for the last flip, 600 in all; 20 frames
    // allow 1000.
    for (int i = 0; i < 20 && safe->GetState() != CSafeGame::kWaiting; ++i) Frames(safe, 1, 50);
    // Token 24 is on button 13's line as well, so a press taken during the flip would have turned
    // it back.
    for (int t : CSafeGame::LineOf(0)) {
        EXPECT_TRUE(safe->IsFlipped(t)) << t;
        EXPECT_EQ(Shown(t), 4) << t;
    }
    EXPECT_FALSE(safe->IsFlipped(22)) << "button 13's press was ignored";
}

TEST_F(SafeTest, CoinSlotTurnsEveryTokenBackAndClearsTheRecord) {
    auto* safe = MakeSafe();
    ASSERT_NE(safe, nullptr);
    // Button 1 flips token 0 and button 4 flips 2, 6 and 10, so tokens from two lines are up when
    // the coin slot is clicked.
    Press(safe, 1);
    Press(safe, 4);
    ASSERT_TRUE(safe->IsFlipped(0));
    ASSERT_TRUE(safe->IsFlipped(6));
    EXPECT_FALSE(Click(safe, kCoinX, kCoinY)) << "the coin slot is not taken";
    EXPECT_EQ(safe->GetState(), CSafeGame::kTurningBack);
    // Cleared after the click, so the one safe_move found below was played during the frames of
    // turning back.
    m_Audio.m_Log.clear();
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        Frames(safe, 1, 50);
        seen.push_back(Shown(6));
    }
    // All tokens turn back together, without the delay along a line: the whole door is done in the
    // 300 ms of one flip.
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 2, 1, 1, 0}));
    EXPECT_EQ(m_Audio.m_Log, (std::vector<std::string>{"safe_move"}));
    EXPECT_EQ(Shown(7), 0) << "tokens that were not flipped keep their first picture";
    EXPECT_EQ(safe->GetState(), CSafeGame::kWaiting);
    for (int t = 0; t < CSafeGame::kTokens; ++t) EXPECT_FALSE(safe->IsFlipped(t)) << t;
    // The same hint as on an untouched door.
    EXPECT_EQ(HintButton(safe), 0);
    // The record is clear: the solution now opens the door.
    for (int b : {4, 5, 6, 7, 9, 10, 12}) Press(safe, b);
    EXPECT_EQ(safe->GetState(), CSafeGame::kOpening);
}

TEST_F(SafeTest, SkipButtonOnComfortFinishesOnce) {
    auto* safe = MakeSafe();
    ASSERT_NE(safe, nullptr);
    SetDifficulty(1);
    EXPECT_FALSE(Click(safe, 958, 115)) << "no skip button on challenge";
    Frames(safe, 2);
    EXPECT_FALSE(Solved());
    SetDifficulty(0);
    EXPECT_TRUE(Click(safe, 958, 115));
    // A second skip on top of the button's own must not finish the game again.
    safe->Skip();
    Frames(safe, 2);
    EXPECT_TRUE(Solved());
    EXPECT_EQ(safe->m_FinishCalls, 1);
    // Once solved, the buttons are dead: the state stays at waiting instead of going to flipping.
    EXPECT_FALSE(Click(safe, ButtonX(1), kButtonY));
    EXPECT_EQ(safe->GetState(), CSafeGame::kWaiting);
    EXPECT_TRUE(Record(safe).empty()) << "no saved record";
}

TEST_F(SafeTest, SkipInTheFinishingFrameFinishesOnce) {
    auto* safe = MakeSafe();
    ASSERT_NE(safe, nullptr);
    for (int b : {4, 5, 6, 7, 9, 10, 12}) Press(safe, b);
    // Steps one update at a time to stop exactly in the finishing state, before the game has
    // reported its end. The skip then competes with the normal finish, and only one of them may
    // count.
    for (int i = 0; i < 20 && safe->GetState() != CSafeGame::kFinishing; ++i) safe->Update();
    ASSERT_EQ(safe->GetState(), CSafeGame::kFinishing);
    safe->Skip();
    Frames(safe, 3);
    EXPECT_EQ(safe->m_FinishCalls, 1);
    EXPECT_TRUE(Solved());
}

// One row: what is left out or wrong, and the name that the error box must contain.
struct MissingCase {
    const char* name;
    bool coinSlot;
    int tokens;
    const char* pattern;
    const char* reported;
};

class SafeMissing : public SafeTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(SafeMissing, DataIsReportedOnceAndTheSafeStaysInert) {
    const MissingCase& c = GetParam();
    auto* safe = MakeSafe(SafeObjects(c.coinSlot, c.tokens), c.pattern);
    ASSERT_NE(safe, nullptr);
    ASSERT_EQ(qe::test::g_Boxes.size(), 1u);
    EXPECT_NE(qe::test::g_Boxes[0].find(c.reported), std::string::npos) << qe::test::g_Boxes[0];
    // Clicks and 500 ms of frames, twice over, must neither start a flip nor bring up another box.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(Click(safe, ButtonX(1), kButtonY));
        EXPECT_EQ(safe->GetState(), CSafeGame::kWaiting);
        Frames(safe, 10, 50);
    }
    EXPECT_EQ(safe->m_FinishCalls, 0);
    EXPECT_EQ(safe->GetHintObject(""), nullptr);
    EXPECT_EQ(qe::test::g_Boxes.size(), 1u);
    safe->Skip();
    Frames(safe, 1);
    EXPECT_TRUE(Solved()) << "a skip still completes the block";
}

// The pattern "25 -1" has numbers but none from 0 to 24, so it's reported just like an empty one.
INSTANTIATE_TEST_SUITE_P(Safe, SafeMissing,
                         ::testing::Values(MissingCase{"CoinSlot", false, 25, kPattern, "coin_slot"},
                                           MissingCase{"Token", true, 24, kPattern, "circle_24"},
                                           MissingCase{"Pattern", true, 25, "", "right_sequence"},
                                           MissingCase{"PatternOffTheDoor", true, 25, "25 -1", "right_sequence"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
