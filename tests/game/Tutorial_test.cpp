// The tutorial on synthetic events: the walk through its steps, steps done
// ahead of time being skipped, the hover at step 1, the click filter per
// step and difficulty, the music-box clicks, the saved record and loaded
// steps outside the table.

#include "game/window/Tutorial.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using game::CTutorial;

// Stands for one update of the game: the scene on top and the running mini-game, with an empty
// name for none. Many events are tested with a tick after them because the step may move on in the
// update and not in the event itself.
void Tick(CTutorial& t, const char* top = "Bedroom", const char* minigame = "") { t.Update(top, minigame); }

TEST(Tutorial, WalksThroughTheStepsOnTheirEvents) {
    CTutorial t;
    EXPECT_TRUE(t.IsShown("Bedroom", false));
    // Names are matched whole: "Rose" is a part of "Roses_inv" but does not finish step 0.
    t.OnTake("Rose");
    Tick(t);
    EXPECT_EQ(t.GetStep(), 0);
    t.OnTake("Roses_inv");
    Tick(t);
    EXPECT_EQ(t.GetStep(), 1);
    t.OnCloseScene("Bedroom_Letter");
    Tick(t);
    t.OnMouseMove({500, 740});  // free clicks were cleared by the close: the strip advances
    EXPECT_EQ(t.GetStep(), 2);
    EXPECT_FALSE(t.IsClickAllowed({100, 100})) << "step 2 lets only its rectangle through";
    EXPECT_TRUE(t.IsClickAllowed({800, 100}));
    t.OnOpenScene("Bedroom_Closeup_Table");
    Tick(t, "Bedroom_Closeup_Table");
    EXPECT_EQ(t.GetStep(), 3);
    t.OnRemove("Roses_inv");
    Tick(t, "Bedroom_Closeup_Table");
    EXPECT_EQ(t.GetStep(), 4);
    t.OnTake("Table_Ether_Oil_inv");
    Tick(t, "Bedroom_Closeup_Table");
    EXPECT_EQ(t.GetStep(), 5);
    t.OnOpenScene("Guestroom");
    // The step is read after two updates, so the test does not fix which of them moves it on.
    Tick(t, "Guestroom");
    Tick(t, "Guestroom");
    EXPECT_EQ(t.GetStep(), 6);
    t.OnOpenScene("HOG_Fireplace");
    Tick(t, "HOG_Fireplace");
    Tick(t, "HOG_Fireplace");
    EXPECT_EQ(t.GetStep(), 7);
    // This call is more than a question: inside the rectangle of step 7 it also moves the tutorial
    // to step 8, so calling it twice or leaving it out changes the checks that follow.
    EXPECT_TRUE(t.IsClickAllowed({10, 10}));
    EXPECT_EQ(t.GetStep(), 8) << "a click in step 7's rectangle advances it";
    t.OnHintUsed();
    EXPECT_EQ(t.GetStep(), 9);
    EXPECT_FALSE(t.IsShown("HOG_Fireplace", false));
    t.OnNotepadOpened();
    EXPECT_EQ(t.GetStep(), 10);
    EXPECT_FALSE(t.IsNotAtStep10());
    EXPECT_TRUE(t.IsShown("Gallery", true));
    EXPECT_FALSE(t.IsShown("Gallery", false));
    t.OnMapOpened();
    EXPECT_EQ(t.GetStep(), 11);
    t.OnOpenScene("Guestroom_Closeup_Musicbox");
    Tick(t, "Guestroom_Closeup_Musicbox", "minigame_musicbox");
    EXPECT_TRUE(t.GetStepRecord(11).done);
    // Step 11 is marked done by the music box but is left through NextStep. That leads to 12, one
    // past the last step, and the next update turns it into -1, the resting value for a finished
    // tutorial.
    t.NextStep();
    Tick(t);
    EXPECT_EQ(t.GetStep(), -1);
    EXPECT_TRUE(t.IsClickAllowed({0, 0}));
    t.NextStep();
    EXPECT_EQ(t.GetStep(), 0) << "a music-box click after the end starts at 0";
    t.SetMode(true, true);
    Tick(t);
    EXPECT_EQ(t.GetStep(), -1);
}

TEST(Tutorial, ScenesOpenedEarlyMarkTheirStepsDone) {
    CTutorial t;
    // Events are matched against later steps too. Here step 5 and then step 2 are done while the
    // tutorial still stands at step 0, and the current step does not jump because of it.
    t.OnOpenScene("Guestroom");
    EXPECT_TRUE(t.GetStepRecord(5).done);
    t.OnOpenScene("Bedroom_Closeup_Table");
    t.OnTake("Roses_inv");
    Tick(t);
    t.OnCloseScene("Bedroom_Letter");
    Tick(t);
    t.OnMouseMove({500, 740});
    EXPECT_EQ(t.GetStep(), 3) << "step 2 was done: the hover jumps to 3";
}

TEST(Tutorial, ClickFilterPerStepAndMode) {
    CTutorial t;
    EXPECT_FALSE(t.IsClickAllowed({600, 300})) << "step 0 outside its rectangle";
    // The point lies just inside the rectangle of step 0, which starts at (95, 455); (600, 300) is
    // far to the right of it.
    EXPECT_TRUE(t.IsClickAllowed({100, 460}));
    t.SetMode(false, false);
    EXPECT_TRUE(t.IsClickAllowed({600, 300})) << "the profile's tutorial is off";
    EXPECT_FALSE(t.IsShown("Bedroom", false));
    t.SetMode(true, true);
    EXPECT_TRUE(t.IsClickAllowed({600, 300})) << "challenge difficulty";
    EXPECT_FALSE(t.IsShown("Bedroom", false));
}

std::string Record(const CTutorial& t) {
    qe::CSaveWriter w;
    // The block gets its full size before the state is written, and the length check then demands
    // that SaveState fills it exactly. The bytes come back as a string with an explicit length,
    // since they contain zeros.
    w.GetBlock().Resize(CTutorial::kRecordSize);
    t.SaveState(w);
    EXPECT_TRUE(w.Ok());
    EXPECT_EQ(w.GetLength(), CTutorial::kRecordSize);
    return std::string(reinterpret_cast<const char*>(w.GetBuffer()), size_t(w.GetLength()));
}

// Writes the lowest byte first. The cast to unsigned makes the shifts well defined for negative
// steps: -2 becomes FE FF FF FF, and 1000 becomes E8 03 00 00.
void PutI32(std::string& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}

TEST(Tutorial, RecordRoundTripKeepsStepsAndLastEventNotNames) {
    CTutorial t;
    t.OnTake("Roses_inv");
    Tick(t);
    t.OnCloseScene("Bedroom_Letter");
    // Saved without an update after the close: step 1 is already marked done but is still the
    // current step, and both facts have to survive. Saving the loaded tutorial again must give the
    // same bytes.
    std::string saved = Record(t);
    CTutorial loaded;
    qe::CSaveReader r(saved.data(), int32_t(saved.size()));
    ASSERT_TRUE(loaded.LoadState(r));
    EXPECT_EQ(loaded.GetStep(), 1);
    EXPECT_EQ(loaded.GetLastEvent(), CTutorial::kCloseScene);
    EXPECT_TRUE(loaded.GetStepRecord(1).done);
    EXPECT_EQ(Record(loaded), saved);
}

// The game is saved as its script goes idle, right after the command that
// told the tutorial, before its next update; the names are not saved.
TEST(Tutorial, AStepItsEventFinishesIsSavedFinishedBeforeTheNextUpdate) {
    CTutorial t;
    t.OnTake("Roses_inv");
    t.OnCloseScene("Bedroom_Letter");
    Tick(t);
    t.OnMouseMove({500, 740});
    t.OnOpenScene("Bedroom_Closeup_Table");
    Tick(t, "Bedroom_Closeup_Table");
    ASSERT_EQ(t.GetStep(), 3);
    t.OnRemove("Roses_inv");
    std::string saved = Record(t);
    CTutorial loaded;
    qe::CSaveReader reader(saved.data(), int32_t(saved.size()));
    ASSERT_TRUE(loaded.LoadState(reader));
    EXPECT_EQ(loaded.GetStep(), 4) << "the roses' removal is not lost with the names";
    // Step 4 moves on inside the event too, with no tick in between.
    loaded.OnTake("Table_Ether_Oil_inv");
    EXPECT_EQ(loaded.GetStep(), 5);
}

// A damaged step never indexes the step table: far outside, the load is
// refused; -1 and 12 (the end, before the next update) load and stay off.
TEST(Tutorial, LoadedStepOutsideTheTableNeverIndexesIt) {
    for (int32_t step : {-1, 12, 13, 1000, -2, -100000}) {
        std::string saved = Record(CTutorial());
        // The current step is stored at byte 152 and the last event kind at byte 148, behind the
        // first 144 bytes of the record.
        PutI32(saved, 12 * 12 + 8, step);
        CTutorial t;
        qe::CSaveReader r(saved.data(), int32_t(saved.size()));
        bool ok = t.LoadState(r);
        EXPECT_EQ(ok, step == -1 || step == 12) << step;
        if (!ok) {
            // After a refused load the new tutorial still stands at its first step.
            EXPECT_EQ(t.GetStep(), 0);
            continue;
        }
        // Both accepted values switch the tutorial off: clicks pass everywhere, nothing is shown,
        // and a hover with an update settles 12 to -1 as well.
        EXPECT_TRUE(t.IsClickAllowed({600, 300}));
        EXPECT_FALSE(t.IsShown("Bedroom", true));
        t.OnMouseMove({500, 740});
        Tick(t);
        EXPECT_EQ(t.GetStep(), -1);
    }
    std::string saved = Record(CTutorial());
    PutI32(saved, 12 * 12 + 4, 9);
    CTutorial t;
    qe::CSaveReader r(saved.data(), int32_t(saved.size()));
    EXPECT_FALSE(t.LoadState(r)) << "an unknown last event kind";
    qe::CSaveReader cut(saved.data(), 100);
    EXPECT_FALSE(t.LoadState(cut));
}

}  // namespace
