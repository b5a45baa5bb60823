// Background sounds by scene: an endless sound never restarted, random
// pauses from a seeded generator within min..max-1, an overlay whose record
// silences a sound and its clearing starting it again from its start delay,
// scene changes, enable and disable, the saved states applied at the next
// load, and a level the file does not have.

#include "../quest/QuestTestSupport.h"
#include "core/Log.h"
#include "game/window/BackgroundSounds.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneView.h"
#include "tests/game/RecordingSoundCalls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// Level 'Other' stands first and has a wind of its own at volume 1, so a load that took the wrong
// level would play at 100 and not 50. The tag 'birds' in place of 'sound' shows that a child is
// taken whatever its tag. Wind has both delays at 0 and is the endless sound; broken has a start
// delay that is not a number.
const char* kSounds =
    "<?xml version=\"1.0\"?><background_sounds>"
    "<level id=\"Other\"><sound id=\"wind\" start_delay=\"0\" min_delay=\"0\" max_delay=\"0\" play_from_start=\"true\">"
    "<scene id=\"hall\" vol=\"1\"/></sound></level>"
    "<level id=\"L\">"
    "<sound id=\"wind\" start_delay=\"0\" min_delay=\"0\" max_delay=\"0\" play_from_start=\"true\">"
    "<scene id=\"hall\" vol=\"0.5\"/><scene id=\"closeup\" vol=\"0.8\"/><scene id=\"quiet\" vol=\"0\"/></sound>"
    "<birds id=\"birds\" start_delay=\"1000\" min_delay=\"5000\" max_delay=\"9000\" play_from_start=\"true\">"
    "<scene id=\"hall\" vol=\"0.2\"/><scene id=\"yard\" vol=\"0.3\"/><scene id=\"quiet\" vol=\"0.0005\"/></birds>"
    "<sound id=\"bell\" start_delay=\"200\" min_delay=\"-1\" max_delay=\"-1\" play_from_start=\"false\">"
    "<scene id=\"hall\" vol=\"1\"/></sound>"
    "<sound id=\"broken\" start_delay=\"soon\" min_delay=\"0\" max_delay=\"0\" play_from_start=\"true\">"
    "<scene id=\"hall\" vol=\"1\"/></sound>"
    "</level></background_sounds>";

// Gives each case a quest world, a sound file and a recorder in place of real playback, so a test
// can read plays, volumes and stops. m_World is declared after m_Data, from which it is made, and
// so is destroyed before it.
class BackgroundSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kw::core::SetMessageBoxesSuppressed(true);
        std::string scenes;
        for (const char* name : {"hall", "yard", "closeup", "quiet"})
            scenes += std::string("<scene id=\"") + name + "\" guid=\"G" + name + "\" size=\"1024 768\"/>";
        ASSERT_TRUE(m_Data.CompileXmlText("<q><Structure><level id=\"L\">" + scenes + "</level>"
                                          "<level id=\"M\"><scene id=\"m1\" guid=\"Gm1\" size=\"1024 768\"/></level></Structure></q>"));
        m_World.reset(m_Data.CreateQuestWorld("L", nullptr, nullptr));
        ASSERT_NE(m_World, nullptr);
        // Loose files are read from the current folder.
        m_Old = std::filesystem::current_path();
        std::filesystem::current_path(qe::test::TestFolder());
        // One file per process: ctest runs the cases side by side.
        m_Path = "background_sounds_test_" + std::to_string(::getpid()) + ".xml";
        // The temporary stream closes at the end of the statement, so the text is written out
        // before a test loads it.
        std::ofstream(m_Path) << kSounds;
    }
    // m_Path is relative, so the file must go before the old folder is restored.
    void TearDown() override {
        std::filesystem::remove(m_Path);
        std::filesystem::current_path(m_Old);
    }
    qe::CScene* Scene(const char* name) { return m_World->FindScene(name); }
    // Needs a list that is not empty: an unknown id is recorded as a failure, and the first sound
    // is returned only because a reference must refer to something.
    const game::CBackgroundSound& Sound(game::CBackgroundSounds& sounds, const char* id) {
        for (const game::CBackgroundSound& s : sounds.GetSounds())
            if (s.id == kw::core::CFixedString(id)) return s;
        ADD_FAILURE() << id;
        return sounds.GetSounds().front();
    }
    void Frames(game::CBackgroundSounds& sounds, int count, int ms = 1) {
        for (int i = 0; i < count; ++i) sounds.Update(ms);
    }

    qe::CQuestData m_Data;
    std::unique_ptr<qe::CQuestWorld> m_World;
    std::filesystem::path m_Old;
    std::string m_Path;
    game::test::RecordingSoundCalls m_Audio;
};

TEST_F(BackgroundSoundsTest, LoadTakesTheLevelsSoundsAndAnEndlessOneIsNeverRestarted) {
    qe::test::LogCapture log("background_load");
    game::CBackgroundSounds sounds(m_Audio);
    sounds.Load(m_Path.c_str(), *m_World, Scene("hall"));
    ASSERT_EQ(sounds.GetSounds().size(), 3u) << "the sound with a bad number is left out, every other child kept";
    EXPECT_TRUE(log.Has("background sound 'broken'"));
    const game::CBackgroundSound& wind = Sound(sounds, "wind");
    ASSERT_EQ(m_Audio.plays.size(), 1u);
    EXPECT_EQ(m_Audio.plays[0].id, "wind");
    EXPECT_FLOAT_EQ(m_Audio.plays[0].volume, 50.0f);
    EXPECT_EQ(m_Audio.plays[0].repeat, -1);
    EXPECT_EQ(Sound(sounds, "birds").timer, 1000);
    EXPECT_FALSE(Sound(sounds, "bell").active) << "not playing from the start";

    // The same signal makes birds draw a pause in the next case; for wind, 20000 updates of 1 ms
    // must pass without a second play.
    m_Audio.finished.insert(wind.handle);
    Frames(sounds, 20000, 1);
    EXPECT_EQ(m_Audio.CountPlays("wind"), 1) << "an endless sound restarted";
}

// Two generators with one seed run in step: the sounds draw from the first, and the test works out
// each pause from the second. That holds only while a pause takes exactly one number and nothing
// else, such as the start delay, takes any.
TEST_F(BackgroundSoundsTest, PausesFromTheSeededGeneratorLieBetweenMinAndMaxBelow) {
    std::mt19937 generator(20261227u), expected(20261227u);
    game::CBackgroundSounds sounds(m_Audio, [&generator] { return int(generator() >> 1); });
    sounds.Load(m_Path.c_str(), *m_World, Scene("hall"));
    Frames(sounds, 999);
    EXPECT_EQ(m_Audio.CountPlays("birds"), 0);
    Frames(sounds, 1);
    ASSERT_EQ(m_Audio.CountPlays("birds"), 1) << "the start delay is 1000 ms";
    EXPECT_FLOAT_EQ(m_Audio.plays.back().volume, 20.0f);
    EXPECT_EQ(m_Audio.plays.back().repeat, 1);
    for (int cycle = 0; cycle < 6; ++cycle) {
        m_Audio.finished.insert(Sound(sounds, "birds").handle);
        // The shift makes a 32-bit number fit a non-negative int. The span is 9000 - 5000 = 4000,
        // so the remainder is 0 to 3999 and the pause 5000 to 8999 ms.
        const int wait = 5000 + int((expected() >> 1) % 4000);
        sounds.Update(1);  // sees the end and draws the pause
        // The countdown begins after the update that drew the pause: for a pause of 5000, 4999
        // more updates stay silent and the next one plays.
        Frames(sounds, wait - 1);
        EXPECT_EQ(m_Audio.CountPlays("birds"), cycle + 1) << "played early in cycle " << cycle;
        Frames(sounds, 1);
        EXPECT_EQ(m_Audio.CountPlays("birds"), cycle + 2) << "pause of " << wait << " ms not kept";
        EXPECT_GE(wait, 5000);
        EXPECT_LE(wait, 8999);
    }
}

TEST_F(BackgroundSoundsTest, OverlayRecordBelowAThousandthSilencesAndClearingStartsFromTheStartDelay) {
    game::CBackgroundSounds sounds(m_Audio);
    sounds.Load(m_Path.c_str(), *m_World, Scene("hall"));
    Frames(sounds, 1000);
    const int wind = Sound(sounds, "wind").handle, birds = Sound(sounds, "birds").handle;
    ASSERT_NE(wind, 0);
    ASSERT_NE(birds, 0);

    sounds.SetOverlayScene(Scene("closeup"));
    EXPECT_FLOAT_EQ(m_Audio.volumes[wind], 80.0f) << "the close-up's record gives the volume";
    EXPECT_TRUE(Sound(sounds, "birds").active) << "the main scene still has it";

    // The overlay's record wins over the main scene's: hall alone would keep both playing, but 0
    // and 0.0005 are below the limit of a thousandth. The stops come in the order of the sounds in
    // the file.
    sounds.SetOverlayScene(Scene("quiet"));
    EXPECT_FALSE(Sound(sounds, "wind").active);
    EXPECT_FALSE(Sound(sounds, "birds").active) << "a volume of 0.0005 silences";
    EXPECT_EQ(m_Audio.stops, (std::vector<int>{wind, birds}));

    // This view was never handed to the sounds, yet closing it clears the overlay, after which the
    // records of hall count again.
    qe::CSceneView view;
    sounds.OnViewClosed(view);
    EXPECT_EQ(sounds.GetOverlayScene(), nullptr);
    EXPECT_EQ(m_Audio.CountPlays("wind"), 2) << "no start delay: at once";
    EXPECT_EQ(Sound(sounds, "birds").timer, 1000) << "started again from its start delay";
    Frames(sounds, 1000);
    EXPECT_EQ(m_Audio.CountPlays("birds"), 2);
}

TEST_F(BackgroundSoundsTest, SceneChangesStopSoundsWithoutARecordAndKeepTheOthers) {
    game::CBackgroundSounds sounds(m_Audio);
    sounds.Load(m_Path.c_str(), *m_World, Scene("hall"));
    Frames(sounds, 1000);
    const int birds = Sound(sounds, "birds").handle;
    sounds.SetOverlayScene(Scene("closeup"));
    // Yard has a record for birds but none for wind: wind stops, while birds keeps its handle and
    // only goes from volume 20 to 30.
    sounds.SetMainScene(Scene("yard"));
    EXPECT_EQ(sounds.GetOverlayScene(), nullptr) << "a new main scene clears the overlay";
    EXPECT_FALSE(Sound(sounds, "wind").active);
    EXPECT_EQ(Sound(sounds, "birds").handle, birds) << "a sound heard in both scenes restarted";
    EXPECT_FLOAT_EQ(m_Audio.volumes[birds], 30.0f);
    const size_t stops = m_Audio.stops.size();
    sounds.SetMainScene(Scene("yard"));
    EXPECT_EQ(m_Audio.stops.size(), stops) << "the same main scene again changes nothing";

    sounds.SetScenesActive(true);
    EXPECT_FALSE(Sound(sounds, "birds").active) << "the flag true silences the shown scenes' sounds";
    sounds.SetScenesActive(false);
    EXPECT_TRUE(Sound(sounds, "birds").active);
}

TEST_F(BackgroundSoundsTest, EnabledFlagsSaveAndApplyAtTheNextLoad) {
    game::CBackgroundSounds sounds(m_Audio);
    sounds.Load(m_Path.c_str(), *m_World, Scene("hall"));
    EXPECT_TRUE(sounds.DisableSound("wind"));
    EXPECT_FALSE(Sound(sounds, "wind").active);
    EXPECT_TRUE(sounds.EnableSound("bell"));
    EXPECT_EQ(Sound(sounds, "bell").timer, 200);
    EXPECT_FALSE(sounds.EnableSound("thunder"));
    EXPECT_FALSE(sounds.DisableSound("thunder"));

    qe::CSaveWriter writer;
    // The block gets its full size before SaveState writes into it: 100 bytes for each of the
    // three sounds and 4 more, 304 in all.
    writer.GetBlock().Resize(sounds.GetStateSize());
    sounds.SaveState(writer);
    ASSERT_TRUE(writer.Ok());
    EXPECT_EQ(writer.GetLength(), 3 * 100 + 4);
    EXPECT_EQ(sounds.GetStateId(), 25504);

    game::test::RecordingSoundCalls audio;
    game::CBackgroundSounds loaded(audio);
    qe::CSaveReader reader(writer.GetBuffer(), writer.GetLength());
    ASSERT_TRUE(loaded.LoadState(reader));
    EXPECT_TRUE(loaded.GetSounds().empty()) << "states wait for the next load";
    // The file lets wind play from the start, but the saved state wins, so no play is recorded.
    // The separate recorder keeps the first object's plays out of this count.
    loaded.Load(m_Path.c_str(), *m_World, Scene("hall"));
    EXPECT_FALSE(Sound(loaded, "wind").enabled);
    EXPECT_TRUE(Sound(loaded, "bell").enabled);
    EXPECT_EQ(audio.CountPlays("wind"), 0);

    // One missing byte is enough to refuse the whole save, and no part of it stays behind for a
    // later load.
    qe::CSaveReader truncated(writer.GetBuffer(), writer.GetLength() - 1);
    EXPECT_FALSE(loaded.LoadState(truncated));
    EXPECT_TRUE(loaded.GetSavedStates().empty());
    const int32_t negative = -1;
    qe::CSaveReader bad(&negative, 4);
    EXPECT_FALSE(loaded.LoadState(bad));
}

TEST_F(BackgroundSoundsTest, LevelMissingFromTheFileLoadsNothing) {
    qe::test::LogCapture log("background_missing");
    std::unique_ptr<qe::CQuestWorld> other(m_Data.CreateQuestWorld("M", nullptr, nullptr));
    ASSERT_NE(other, nullptr);
    game::CBackgroundSounds sounds(m_Audio);
    // A null main scene is accepted here. The logged text carries a fixed file name rather than
    // m_Path, so the check below can't look for the path that was loaded.
    sounds.Load(m_Path.c_str(), *other, nullptr);
    EXPECT_TRUE(sounds.GetSounds().empty());
    EXPECT_TRUE(log.Has("Can't find level 'M' in background_sounds.xml"));
    sounds.Update(100);
    EXPECT_TRUE(m_Audio.plays.empty());
}

}  // namespace
