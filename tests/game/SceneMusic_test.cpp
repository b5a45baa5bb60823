// Scene music and the screen-mode stack: rows of the music table (the same
// id still playing is not restarted, a new row fades the old music out),
// ambience restarted per scene, close-ups keeping both, and the mode stack
// bounded at both ends.

#include "game/window/SceneMusic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives CSceneMusic through a fake audio object that plays nothing and writes each play and stop
// as a line of text, so the tests can check which calls came and in what order. Handles count up
// from 1 and are never used again, which lets a test work out the handle of a given sound. A
// handle counts as playing until it is in the stopped list, and a test may add one there itself to
// act as a sound that ended. The row table and the mode stack are tested without audio.
struct RecordingAudio : game::CGameAudio {
    std::vector<std::string> log;
    int next = 1;
    std::vector<int> stopped;
    int PlayInGroup(const char* name, const char* group) override {
        log.push_back(std::string(group) + ":" + name);
        return next++;
    }
    void Stop(int handle, int fadeMs) override {
        log.push_back("stop " + std::to_string(handle) + " " + std::to_string(fadeMs));
        stopped.push_back(handle);
    }
    bool IsPlaying(int handle) const override {
        // Handles that were never given out also count as playing; only an entry in stopped ends
        // one.
        for (int h : stopped)
            if (h == handle) return false;
        return true;
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 looks only at the start of the string, so the name matches as a
        // prefix and not somewhere inside the line.
        for (const std::string& s : log) n += s.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST(SceneMusic, RowsKeepARunningMusicAndRestartTheAmbiencePerScene) {
    RecordingAudio audio;
    game::CSceneMusic music(audio);
    music.OnSceneChanged("Bedroom");
    EXPECT_EQ(audio.log[0], "sound:steps");
    EXPECT_EQ(audio.log[1], "music:corvia_dream_music");
    EXPECT_EQ(audio.log[2], "music:Bedroom_back_1");
    EXPECT_EQ(audio.log.back(), "music:Bedroom_back_15");
    // One step sound, one music and 15 ambience sounds make 17 lines. They take handles 1, 2 and 3
    // to 17, so the music is handle 2.
    EXPECT_EQ(audio.log.size(), 17u);

    audio.log.clear();
    music.OnSceneChanged("Guestroom");
    EXPECT_EQ(audio.Count("music:corvia"), 0) << "the same music restarted";
    // The 15 stops are the bedroom's ambience. The music is not among them, since a sixteenth stop
    // would break the count.
    EXPECT_EQ(audio.Count("stop "), 15);
    EXPECT_EQ(audio.Count("music:Guestroom_back_"), 15);

    audio.log.clear();
    music.OnSceneChanged("Bedroom_Closeup_Table");
    EXPECT_EQ(audio.log, std::vector<std::string>{"sound:steps"}) << "a close-up changes neither";

    audio.log.clear();
    music.OnSceneChanged("Pagoda");
    ASSERT_GE(audio.log.size(), 3u);
    // Handle 2 is still the music started for the bedroom, kept through two scene changes. It
    // fades over 500 milliseconds before the new music starts.
    EXPECT_EQ(audio.log[1], "stop 2 500");
    EXPECT_EQ(audio.log[2], "music:japan_music");
    EXPECT_EQ(music.GetMusicId(), "japan_music");

    // The same id that stopped meanwhile starts again.
    audio.stopped.push_back(audio.next - 16);
    audio.log.clear();
    music.PlayMusic("japan_music");
    EXPECT_EQ(audio.Count("music:japan_music"), 1);
}

struct MusicRow {
    const char* scene;
    const char* music;
};
class SceneMusicTable : public ::testing::TestWithParam<MusicRow> {};
// The name must match in full and in case: "bedroom" finds nothing although "Bedroom" has a row,
// and an empty name gives null too.
TEST_P(SceneMusicTable, SceneNameGivesItsRowExactly) {
    const char* found = game::FindSceneMusic(GetParam().scene);
    if (!GetParam().music)
        EXPECT_EQ(found, nullptr);
    else
        EXPECT_STREQ(found, GetParam().music);
}
INSTANTIATE_TEST_SUITE_P(Rows, SceneMusicTable,
                         ::testing::Values(MusicRow{"Salon", "corvia_dream_music"}, MusicRow{"HOG_Well", "desert_music"},
                                           MusicRow{"Garderob", "desert_music"}, MusicRow{"Secretcorridor_Kotel", "Kotel"},
                                           MusicRow{"Tent", "ciganka"}, MusicRow{"Operacionka", "palata"},
                                           MusicRow{"bedroom", nullptr}, MusicRow{"", nullptr}));

TEST(ModeStack, PushesAndPopsStayWithinFiveEntries) {
    game::CModeStack modes;
    EXPECT_EQ(modes.GetMode(), 1);
    // Pushing the mode already on top reports success but adds nothing, so a caller cannot take
    // true to mean that a pop is now owed.
    EXPECT_TRUE(modes.PushMode(1));
    EXPECT_EQ(modes.GetDepth(), 1) << "the mode on top is not pushed again";
    // The stack starts with mode 1 in it, so four pushes fill the five places.
    for (int mode : {3, 4, 5, 6}) EXPECT_TRUE(modes.PushMode(mode));
    EXPECT_EQ(modes.GetDepth(), 5);
    EXPECT_FALSE(modes.PushMode(2)) << "a sixth entry written past the stack";
    EXPECT_EQ(modes.GetMode(), 6);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(modes.PopMode());
    EXPECT_EQ(modes.GetMode(), 1);
    EXPECT_FALSE(modes.PopMode()) << "the last entry popped";
    EXPECT_EQ(modes.GetMode(), 1);
    // The refused pop must leave the stack usable, so that a push still lands on top of the first
    // entry.
    EXPECT_TRUE(modes.PushMode(5));
    EXPECT_EQ(modes.GetMode(), 5);
}

}  // namespace
