// The music box through the mini-game harness: press sequences and the
// state they leave, the melody's note marks, the fades, the parameters,
// the skip button by difficulty, missing objects, and the tutorial step it
// advances.

#include "game/GameWindow.h"
#include "game/minigames/MusicBoxGame.h"
#include "game/window/Tutorial.h"
#include "MinigameHarness.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace {

using game::CMusicBoxGame;
using game::test::Argument;
using game::test::Box;
using game::test::Picture;

// Joins the element text of the sixteen objects the puzzle looks for: the replay area, four button
// areas, six note marks, four button pictures and the key picture. An object whose name equals
// skip is left out and the rest stay in place, so a missing-object case differs from the full
// scene in exactly one element.
std::string MusicBoxObjects(const std::string& skip = "") {
    std::string objects;
    auto add = [&](const std::string& name, const std::string& element) {
        if (name != skip) objects += element;
    };
    add("Replay_Button_Area", Box("Replay_Button_Area", 100, 100));
    // The areas stand at x = 200, 300, 400 and 500 with y = 300. Press computes its click from the
    // same formula, so the two must change together.
    for (int i = 1; i <= 4; ++i) {
        std::string n = std::to_string(i);
        add("Button_Area_" + n, Box("Button_Area_" + n, 100.0f + 100.0f * i, 300));
    }
    for (int i = 1; i <= 6; ++i) add("note_" + std::to_string(i), Picture("note_" + std::to_string(i)));
    for (int i = 1; i <= 4; ++i) add("button_" + std::to_string(i), Picture("button_" + std::to_string(i)));
    add("button_key", Picture("button_key"));
    return objects;
}

// No durations are given here, so tests built on this list run with the game's own: the
// expectations below fit 2000 ms for the melody and 500 ms for the fade after a wrong press. The
// short values b1 to b4 and tune are what the audio log shows when a sound is played.
const std::vector<Argument> kSounds = {{"button1_sound", "b1"}, {"button2_sound", "b2"}, {"button3_sound", "b3"},
                                       {"button4_sound", "b4"}, {"melody", "tune"}};

class MusicBoxTest : public game::test::MinigameTest {
protected:
    // Gives back the game wrapped in a probe, whose m_FinishCalls lets a test tell one finish from
    // two. Both parameters have defaults, so a test names just what it varies. The tests use the
    // pointer without deleting it.
    game::test::CProbe<CMusicBoxGame>* MakeBox(std::vector<Argument> args = kSounds,
                                               const std::string& objects = MusicBoxObjects()) {
        game::test::PuzzleScene scene{objects, std::move(args)};
        return Make<CMusicBoxGame>(scene, "minigame_musicbox");
    }
    bool Press(game::CMinigame* g, int button) { return Click(g, 100.0f + 100.0f * button, 300.0f); }
    bool Replay(game::CMinigame* g) { return Click(g, 100.0f, 100.0f); }
    float Note(int i) { return Object(("note_" + std::to_string(i)).c_str())->GetAlpha(); }
    // Inside the fixture this member hides the free function Picture, which builds element text
    // for MusicBoxObjects. Here the name reads the alpha of a live object instead.
    float Picture(const std::string& name) { return Object(name.c_str())->GetAlpha(); }
};

struct MusicCase {
    const char* name;
    // One digit per press, each the number of a button from 1 to 4.
    const char* presses;
    int frames;  // of 100 ms after the presses
    int32_t state;
    int progress;
    bool solved;
};

class MusicBoxMoves : public MusicBoxTest, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(MusicBoxMoves, LeaveTheState) {
    const MusicCase& c = GetParam();
    auto* box = MakeBox();
    Start(box);
    // Subtracting '0' turns a digit into its button, so "314" clicks at x = 400, 200 and 500. No
    // frame runs between the presses, which means a whole sequence can be entered before any fade
    // has advanced.
    for (const char* p = c.presses; *p; ++p) EXPECT_FALSE(Press(box, *p - '0')) << "clicks go on to the scene";
    Frames(box, c.frames, 100);
    EXPECT_EQ(box->GetState(), c.state);
    EXPECT_EQ(box->GetProgress(), c.progress);
    EXPECT_EQ(Solved(), c.solved);
    EXPECT_EQ(box->m_FinishCalls, c.solved ? 1 : 0);
    // The hint stays on the replay area in each unsolved state, the final fade and the finishing
    // state included, and goes away once the game is solved.
    EXPECT_EQ(HintName(box), c.solved ? "" : "Replay_Button_Area");
}

// The melody is 3, 1, 4, 2, 1, 4. Its last press starts the final fade, which still runs at 500
// ms; at 600 ms the state is kFinishing but the game is unsolved, and the seventh frame solves it.
// In "312" the 2 comes where 4 is due, so progress drops to 0 at once and the state stays kFading
// through 500 ms. The last case runs no frame, so its 4 arrives while that fade has just begun.
INSTANTIATE_TEST_SUITE_P(
    MusicBox, MusicBoxMoves,
    ::testing::Values(MusicCase{"TheMelodySolvesWithoutTheReplayKey", "314214", 7, CMusicBoxGame::kFinishing, 6, true},
                      MusicCase{"TheFinalFadeTakesItsDuration", "314214", 5, CMusicBoxGame::kFinalFade, 6, false},
                      MusicCase{"FinishingFollowsTheFinalFade", "314214", 6, CMusicBoxGame::kFinishing, 6, false},
                      MusicCase{"FiveRightPressesWait", "31421", 10, CMusicBoxGame::kWaiting, 5, false},
                      MusicCase{"AWrongPressFadesOut", "312", 5, CMusicBoxGame::kFading, 0, false},
                      MusicCase{"AfterTheFadeThePlayerStartsAgain", "312", 6, CMusicBoxGame::kWaiting, 0, false},
                      MusicCase{"PressesDuringTheFadeAreIgnored", "3124", 0, CMusicBoxGame::kFading, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MusicBoxTest, RightPressesLightMarksAndAWrongOneFadesThemOut) {
    auto* box = MakeBox();
    Start(box);
    Press(box, 3);
    EXPECT_EQ(m_Audio.m_Log, std::vector<std::string>{"b3"});
    EXPECT_EQ(Picture("button_3"), 0.0f) << "pressed";
    Frames(box, 1, 150);
    EXPECT_EQ(Picture("button_3"), 0.0f);
    // 150 and 60 make 210 ms, just past the 200 ms a pressed button stays hidden.
    Frames(box, 1, 60);
    EXPECT_EQ(Picture("button_3"), 1.0f) << "springs back after 200 ms";
    Press(box, 1);
    EXPECT_EQ(Note(1), 1.0f);
    EXPECT_EQ(Note(2), 1.0f);
    // After 3 and 1 the melody wants 4, so this press is the wrong one.
    Press(box, 2);
    EXPECT_EQ(box->GetState(), CMusicBoxGame::kFading);
    // Half of the 500 ms fade brings both lit marks to 0.5, while mark 3, never lit, stays at 0.
    // The 300 ms frame below takes the total to 550 ms, which ends the fade.
    Frames(box, 1, 250);
    EXPECT_FLOAT_EQ(Note(1), 0.5f);
    EXPECT_FLOAT_EQ(Note(2), 0.5f);
    EXPECT_EQ(Note(3), 0.0f);
    Frames(box, 1, 300);
    EXPECT_EQ(Note(1), 0.0f);
    EXPECT_EQ(box->GetState(), CMusicBoxGame::kWaiting);
}

TEST_F(MusicBoxTest, TheReplayKeyFadesTheMarksInOneAfterAnother) {
    auto* box = MakeBox();
    Start(box);
    Press(box, 3);
    // The replay key drops the progress made so far and hides the mark that the 3 had lit, so the
    // marks can fade in from nothing with the melody.
    EXPECT_FALSE(Replay(box));
    EXPECT_EQ(box->GetState(), CMusicBoxGame::kMelody);
    EXPECT_EQ(box->GetProgress(), 0);
    EXPECT_EQ(Note(1), 0.0f);
    EXPECT_EQ(Picture("button_key"), 0.0f);
    // A frame of no length adds no time, so the two frames after it put the melody at 100 ms and
    // then at 400 ms.
    Frames(box, 1, 0);
    Frames(box, 1, 100);
    // A sixth of 2000 ms is 333.3 ms, and 100 / 333.3 is 0.3. At 400 ms the second mark is 66.7 ms
    // into its own part, which gives 0.2.
    EXPECT_NEAR(Note(1), 0.3f, 1e-5f) << "each mark over a sixth of 2000 ms";
    Frames(box, 1, 300);
    EXPECT_NEAR(Note(2), 0.2f, 1e-5f) << "at 400 ms the second mark";
    EXPECT_FALSE(Replay(box));
    EXPECT_FALSE(Press(box, 3));
    EXPECT_EQ(m_Audio.m_Log, (std::vector<std::string>{"b3", "tune"})) << "no second melody, no press during it";
    // Sixteen frames bring the time from 400 to exactly 2000 ms, where the melody still holds; it
    // takes one more frame to leave it.
    Frames(box, 16, 100);
    EXPECT_EQ(box->GetState(), CMusicBoxGame::kMelody) << "at 2000 ms";
    Frames(box, 1, 100);
    EXPECT_EQ(box->GetState(), CMusicBoxGame::kFading) << "past the melody's 2000 ms";
    Frames(box, 6, 100);
    EXPECT_EQ(box->GetState(), CMusicBoxGame::kWaiting);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(Note(i), 0.0f) << i;
}

TEST_F(MusicBoxTest, ParametersMatchByPartOfTheKeyAndReadInTheCLocale) {
    // Each key merely contains the name it is matched by, such as "button2_sound" within
    // "button2_sound2". The last key contains both "final_duration" and "melody": it sets the
    // final duration, where "song" reads as 0 and replaces the 250, and it does not become the
    // melody sound.
    auto* box = MakeBox({{"the_music_duration", "1500.5"},
                         {"fade_duration_ms", "x"},
                         {"final_duration", " 250"},
                         {"button2_sound2", "two"},
                         {"melody_final_duration", "song"}});
    EXPECT_FLOAT_EQ(box->GetMelodyDuration(), 1500.5f);
    EXPECT_EQ(box->GetFadeDuration(), 0.0f) << "malformed text reads 0";
    EXPECT_FLOAT_EQ(box->GetFinalDuration(), 0.0f) << "the later key holding \"final_duration\" won";
    // The index counts from 0, so 1 is button 2.
    EXPECT_EQ(box->GetButtonSound(1), "two");
    EXPECT_EQ(box->GetMelodySound(), "");
    // A zero fade duration ends the fade in one frame.
    Start(box);
    // The melody begins with 3, so this press is wrong and starts the fade.
    Press(box, 1);
    Frames(box, 2, 16);
    EXPECT_EQ(box->GetState(), CMusicBoxGame::kWaiting);
}

struct SkipCase {
    unsigned difficulty;
    bool skips;
};
class MusicBoxSkip : public MusicBoxTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(MusicBoxSkip, SkipButtonWorksOnComfortOnly) {
    SetDifficulty(GetParam().difficulty);
    auto* box = MakeBox();
    Start(box);
    // At difficulty 0 the skip button takes this click and reports it as handled; at difficulty 1
    // the same click returns false and the game stays unsolved.
    EXPECT_EQ(Click(box, 958, 115), GetParam().skips);
    Frames(box, 1);
    EXPECT_EQ(Solved(), GetParam().skips);
    EXPECT_EQ(box->m_FinishCalls, GetParam().skips ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(MusicBox, MusicBoxSkip, ::testing::Values(SkipCase{0, true}, SkipCase{1, false}));

// A skip in the finishing frame, then the block's forced completion
// skipping again: one Finish.
TEST_F(MusicBoxTest, SkipDuringTheFinishingFrameFinishesOnce) {
    auto* box = MakeBox();
    Start(box);
    // A std::string is walked rather than the literal, because a literal's array includes its
    // closing zero, which would add a seventh press with a meaningless button number.
    for (char c : std::string("314214")) Press(box, c - '0');
    // Six frames stop in the one-frame gap between the end of the final fade and the solved state,
    // the moment at which a skip could finish the game a second time.
    Frames(box, 6, 100);
    ASSERT_EQ(box->GetState(), CMusicBoxGame::kFinishing);
    ASSERT_FALSE(Solved());
    box->Skip();
    Frames(box, 3);
    // By now the first skip has gone through, so this one meets a game that is already finished
    // and must add no call.
    box->Skip();
    EXPECT_EQ(box->m_FinishCalls, 1);
    EXPECT_EQ(box->GetTargetObject(), nullptr);
}

class MusicBoxMissing : public MusicBoxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MusicBoxMissing, ObjectIsReportedAndOnlyTheSkipWorks) {
    SetDifficulty(0);
    auto* box = MakeBox(kSounds, MusicBoxObjects(GetParam()));
    EXPECT_FALSE(box->IsReady());
    // Exactly one message is expected, and the assertion also guards the index on the next line.
    ASSERT_EQ(qe::test::g_Boxes.size(), 1u);
    // The quotes make the whole name match, not a part of a longer one.
    EXPECT_NE(qe::test::g_Boxes[0].find(std::string("'") + GetParam() + "'"), std::string::npos);
    Start(box);
    for (int b = 1; b <= 4; ++b) Press(box, b);
    Replay(box);
    Frames(box, 10, 100);
    EXPECT_TRUE(m_Audio.m_Log.empty());
    EXPECT_TRUE(Click(box, 958, 115));
    Frames(box, 1);
    EXPECT_TRUE(Solved());
}

// One object of each kind. Button_Area_4 and note_6 are the last of their series, so the check has
// to run to the end of both.
INSTANTIATE_TEST_SUITE_P(MusicBox, MusicBoxMissing,
                         ::testing::Values("Replay_Button_Area", "Button_Area_4", "note_6", "button_1", "button_key"));

// The game window's sounds, unheard.
struct SilentAudio : game::CGameAudio {
    int PlayInGroup(const char*, const char*) override { return 0; }
    void Stop(int, int) override {}
    bool IsPlaying(int) const override { return false; }
};

// Every music-box click used to advance the tutorial, at any step and after
// it had ended; only the step waiting for the music box moves on now.
TEST_F(MusicBoxTest, ClicksAdvanceTheTutorialOnlyAtItsMusicBoxStep) {
    SilentAudio audio;
    // Creating the window also makes it the one GetGameWindow returns, which the next line checks.
    // The audio object is declared first so that it outlives the window that points to it.
    boost::intrusive_ptr<game::CGameWindow> window(new game::CGameWindow(nullptr, &audio));
    ASSERT_EQ(game::GetGameWindow(), window.get());
    game::CTutorial& tutorial = window->GetTutorial();
    auto* box = MakeBox();
    Start(box);
    Press(box, 3);
    EXPECT_EQ(tutorial.GetStep(), 0) << "step 0 waits for other things";
    for (int i = 0; i < 11; ++i) tutorial.NextStep();
    ASSERT_EQ(tutorial.GetStep(), CMusicBoxGame::kTutorialStep);
    Click(box, 700, 700);
    EXPECT_EQ(tutorial.GetStep(), 12) << "any click on the puzzle at step 11";
    Press(box, 1);
    EXPECT_EQ(tutorial.GetStep(), 12);
    // With the close-up and puzzle named here, step 12 is completed and the tutorial ends, which
    // GetStep reports as -1.
    tutorial.Update("Guestroom_Closeup_Musicbox", "minigame_musicbox");
    ASSERT_EQ(tutorial.GetStep(), -1);
    Press(box, 4);
    EXPECT_EQ(tutorial.GetStep(), -1) << "an ended tutorial does not start again";
}

}  // namespace
