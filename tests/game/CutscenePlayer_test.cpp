// The cut-scene player over a fake video: the skip label per video, the
// music group silenced while one plays and given back the profile's volume
// on every way out (the end, a skip past the last video, Stop, the
// destructor, an undeclared id, a cut-scene without videos, videos that do
// not load), the eighth video refused, and the pointer over the label.

#include "../graphics/DemoPackSupport.h"
#include "../quest/QuestTestSupport.h"
#include "core/Log.h"
#include "game/window/CutscenePlayer.h"
#include "gui/CursorManager.h"
#include "tests/game/RecordingSoundCalls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using kw::core::CPoint;

// Kept outside the fake, because the player owns the fake and the tests read and change these
// values while it plays and after it is gone.
struct FakeVideoState {
    std::map<std::string, uint32_t> durations;  // the paths that load
    std::string loaded;
    uint32_t position = 0;
    uint32_t step = 40;
    int closes = 0;
    std::vector<std::string> attempts;
};

class FakeVideo : public game::CCutsceneVideo {
public:
    explicit FakeVideo(FakeVideoState& state) : m_State(state) {}
    bool Load(const char* path) override {
        m_State.attempts.push_back(path);
        // The position goes back to 0 also when the load fails, while the loaded path changes only
        // on success.
        m_State.position = 0;
        auto it = m_State.durations.find(path);
        if (it == m_State.durations.end()) return false;
        m_State.loaded = path;
        return true;
    }
    void Close() override {
        ++m_State.closes;
        m_State.loaded.clear();
    }
    // Each update moves on by a fixed step, whatever the clock says, so lengths can be counted in
    // updates: 600 ms at 40 ms is 15.
    void Update() override { m_State.position += m_State.step; }
    uint32_t GetPosition() override { return m_State.position; }
    uint32_t GetDuration() override {
        auto it = m_State.durations.find(m_State.loaded);
        return it == m_State.durations.end() ? 0 : it->second;
    }
    void Draw(kw::graphics::CRenderer&, const kw::core::CRectF&) override {}

private:
    FakeVideoState& m_State;
};

struct Host : game::CCutsceneHost {
    int bubbleClears = 0;
    // A volume that cannot be mistaken for the silenced 0; ExpectIdleWithMusicBack looks for it.
    unsigned music = 73;
    void ClearSayBubble() override { ++bubbleClears; }
    unsigned GetMusicVolume() const override { return music; }
};

std::string Videos(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "<video path=\"a.webm\" enable_skip=\"true\"/>";
    return out;
}

// The root element is left open: SetUp adds the "long" cut-scene and the closing tag. The note
// elements carry a path too, to show that they are not taken for videos, and "nested" sits one
// level too deep to be found.
const char* kDocument =
    "<?xml version=\"1.0\"?><cutscenes>"
    "<cutscene id=\"intro\">"
    "<video path=\"a.webm\" sound=\"voice_a\" subtitles=\"\" enable_skip=\"true\"/>"
    "<note path=\"c.webm\"/>"
    "<video path=\"b.webm\" sound=\"voice_b\" enable_skip=\"false\"/>"
    "</cutscene>"
    "<cutscene id=\"single\"><video path=\"a.webm\" sound=\"voice_a\" enable_skip=\"true\"/></cutscene>"
    "<cutscene id=\"empty\"><note path=\"a.webm\"/></cutscene>"
    "<cutscene id=\"broken\"><video path=\"missing.webm\" sound=\"voice_a\" enable_skip=\"true\"/></cutscene>"
    "<cutscene id=\"partly\"><video path=\"missing.webm\"/><video path=\"b.webm\"/></cutscene>"
    "<group><cutscene id=\"nested\"><video path=\"a.webm\"/></cutscene></group>";

class CutscenePlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kw::core::SetMessageBoxesSuppressed(true);
        // Once for every suite of the program: the pack's pictures stay declared.
        static kw::platform::CSteppedClock* clock = nullptr;
        static const bool ready = kw::graphics::test::OpenDemoPack(clock);
        s_PackReady = ready;
    }
    void SetUp() override {
        if (!s_PackReady) GTEST_SKIP() << "game.pack not built (build the demo_data target)";
        // Loose files are read from the current folder.
        m_Old = std::filesystem::current_path();
        std::filesystem::current_path(qe::test::TestFolder());
        // One file per process: ctest runs the cases side by side.
        m_Path = "cutscenes_test_" + std::to_string(::getpid()) + ".xml";
        // The temporary stream is destroyed at the end of this statement, so the file is written
        // out and closed before the player gets its path. Nine videos are two more than the player
        // keeps.
        std::ofstream(m_Path) << kDocument << "<cutscene id=\"long\">" << Videos(9) << "</cutscene></cutscenes>";
        m_Video.durations = {{"a.webm", 1000}, {"b.webm", 600}};
        m_Player = std::make_unique<game::CCutscenePlayer>(m_Host, m_Audio, std::make_unique<FakeVideo>(m_Video),
                                                           m_Path.c_str());
    }
    void TearDown() override {
        // The player goes first, since it still uses the host, the sound calls and the video
        // state. The file has a relative name, so it must be removed before the folder changes
        // back. The checks on empty cover a skipped SetUp, after which TearDown runs too.
        m_Player.reset();
        if (!m_Path.empty()) std::filesystem::remove(m_Path);
        if (!m_Old.empty()) std::filesystem::current_path(m_Old);
    }
    CPoint OnSkip() const {
        const kw::core::CRect& r = m_Player->GetSkipRect();
        return {r.X + r.Width / 2, r.Y + r.Height / 2};
    }
    // Updates until the player stops or the frame budget runs out.
    int RunToEnd(int frames = 1000) {
        int n = 0;
        while (m_Player->IsPlaying() && n < frames) {
            m_Player->Update();
            ++n;
        }
        return n;
    }
    void ExpectIdleWithMusicBack() const {
        // Idle means no entries and index -1, with the host's 73 as the last volume sent to the
        // music group.
        EXPECT_FALSE(m_Player->IsPlaying());
        EXPECT_EQ(m_Player->GetEntryCount(), 0);
        EXPECT_EQ(m_Player->GetCurrentIndex(), -1);
        EXPECT_FLOAT_EQ(m_Audio.LastGroupVolume("music"), 73.0f) << "the music stays silent";
    }

    static bool s_PackReady;
    std::filesystem::path m_Old;
    std::string m_Path;
    Host m_Host;
    game::test::RecordingSoundCalls m_Audio;
    FakeVideoState m_Video;
    std::unique_ptr<game::CCutscenePlayer> m_Player;
};
bool CutscenePlayerTest::s_PackReady = false;

TEST_F(CutscenePlayerTest, SkipLabelMovesOnPerVideoAndTheUnskippableOneTakesClicksOnly) {
    ASSERT_GT(m_Player->GetSkipRect().Width, 0) << "the skip label is measured with its font";
    m_Player->Start("intro");
    ASSERT_TRUE(m_Player->IsPlaying());
    EXPECT_EQ(m_Player->GetEntryCount(), 2) << "only \"video\" children are entries";
    EXPECT_FLOAT_EQ(m_Audio.LastGroupVolume("music"), 0.0f);
    EXPECT_EQ(m_Host.bubbleClears, 1);
    EXPECT_EQ(m_Video.loaded, "a.webm");
    EXPECT_TRUE(m_Player->IsSkipShown());
    const int voiceA = m_Player->GetSoundHandle();
    ASSERT_NE(voiceA, 0);

    EXPECT_TRUE(m_Player->OnClick({5, 700})) << "a click beside the label is swallowed";
    EXPECT_EQ(m_Player->GetCurrentIndex(), 0);
    EXPECT_TRUE(m_Player->OnClick(OnSkip()));
    EXPECT_EQ(m_Player->GetCurrentIndex(), 1) << "a skip moves to the next video, not to the end";
    EXPECT_EQ(m_Video.loaded, "b.webm");
    // One stop, with the first sound's handle: the second video's sound is left playing by the
    // skip.
    EXPECT_EQ(m_Audio.stops, std::vector<int>{voiceA});
    EXPECT_EQ(m_Audio.CountPlays("voice_b"), 1);
    EXPECT_FALSE(m_Player->IsSkipShown());
    EXPECT_FLOAT_EQ(m_Audio.LastGroupVolume("music"), 0.0f) << "the music came back between videos";

    EXPECT_TRUE(m_Player->OnClick(OnSkip())) << "the click on the hidden label is still taken";
    EXPECT_EQ(m_Player->GetCurrentIndex(), 1);
    EXPECT_EQ(RunToEnd(), 15) << "600 ms at 40 ms a frame";
    ExpectIdleWithMusicBack();
    // An idle player takes neither clicks nor moves, while a playing one takes them also beside
    // the label.
    EXPECT_FALSE(m_Player->OnClick(OnSkip()));
    EXPECT_FALSE(m_Player->OnMouseMove(OnSkip()));
}

TEST_F(CutscenePlayerTest, SubtitlesFollowTheVideoPositionAndTheNextVideoStartsInTheSameFrame) {
    m_Player->Start("intro");
    m_Video.step = 250;
    m_Player->Update();
    EXPECT_EQ(m_Player->GetSubtitlesTime(), 250);
    m_Video.position = 990;  // the video jumped ahead of the game clock
    // 990 + 250 = 1240 passes the 1000 of the first video. The next one loads within this update
    // and starts from 0: the 240 left over are not carried on.
    m_Player->Update();
    EXPECT_EQ(m_Player->GetCurrentIndex(), 1) << "the first video ended at its duration";
    EXPECT_EQ(m_Video.loaded, "b.webm");
    EXPECT_EQ(m_Player->GetSubtitlesTime(), 0);
}

TEST_F(CutscenePlayerTest, PointerShowsTheHandOnlyOverTheLabelOfASkippableVideo) {
    kw::gui::CCursorManager& cursors = kw::gui::CCursorManager::Instance();
    m_Player->Start("intro");
    EXPECT_TRUE(m_Player->OnMouseMove(OnSkip()));
    EXPECT_EQ(cursors.GetCursor(), kw::gui::CCursorManager::kHand);
    EXPECT_TRUE(m_Player->IsHovered());
    EXPECT_TRUE(m_Player->OnMouseMove({10, 10}));
    EXPECT_EQ(cursors.GetCursor(), kw::gui::CCursorManager::kPointer);
    m_Player->OnClick(OnSkip());
    // The pointer has not left its place, but the video under it has changed; the next move must
    // take the hand away.
    EXPECT_TRUE(m_Player->OnMouseMove(OnSkip()));
    EXPECT_EQ(cursors.GetCursor(), kw::gui::CCursorManager::kPointer) << "the second video has no label";
    EXPECT_FALSE(m_Player->IsHovered());
}

TEST_F(CutscenePlayerTest, StartingAnotherStopsTheFirstAndKeepsTheMusicSilent) {
    m_Player->Start("intro");
    const int voiceA = m_Player->GetSoundHandle();
    m_Player->Start("single");
    EXPECT_TRUE(m_Player->IsPlaying());
    EXPECT_EQ(m_Player->GetEntryCount(), 1);
    EXPECT_EQ(m_Audio.stops, std::vector<int>{voiceA});
    // Just the last volume is compared, so the group may be given back and silenced again within
    // Start.
    EXPECT_FLOAT_EQ(m_Audio.LastGroupVolume("music"), 0.0f);
}

TEST_F(CutscenePlayerTest, EighthVideoIsRefusedWithAMessage) {
    qe::test::LogCapture log("cutscene_long");
    m_Player->Start("long");
    EXPECT_EQ(m_Player->GetEntryCount(), game::CCutscenePlayer::kMaxVideos);
    EXPECT_TRUE(log.Has("Cutscene 'long' contains more than 7 video definitions. See properties\\cutscenes.xml."));
    // The seventh click ends the cut-scene, so IsPlaying stops the loop; the two videos beyond the
    // limit were dropped and not kept for later.
    int clicks = 0;
    while (m_Player->IsPlaying() && m_Player->OnClick(OnSkip())) ++clicks;
    EXPECT_EQ(clicks, 7) << "one skip per video";
    ExpectIdleWithMusicBack();
}

// Every way a cut-scene ends, or fails to start, gives the music back.
struct Exit {
    // Also used as the test's name, so it may hold only letters, digits and underscores; the test
    // body compares it with "destructor".
    const char* name;
    const char* id;
    // Null when nothing is left to do after Start: the start itself failed, or the test destroys
    // the player.
    std::function<void(game::CCutscenePlayer&, CPoint skip)> end;
    const char* message;  // logged, or null
};

// Found by GoogleTest through the namespace of Exit; without it a failing case would print the raw
// bytes of the struct.
void PrintTo(const Exit& exit, std::ostream* os) { *os << exit.name; }

class CutsceneExit : public CutscenePlayerTest, public ::testing::WithParamInterface<Exit> {};

TEST_P(CutsceneExit, MusicVolumeOfTheProfileComesBack) {
    // Opened before Start, because the messages under test are logged while it runs.
    qe::test::LogCapture log(std::string("cutscene_") + GetParam().name);
    m_Player->Start(GetParam().id);
    if (GetParam().end) GetParam().end(*m_Player, OnSkip());
    // Picked by name here, because the end function gets a reference and cannot reset the
    // fixture's pointer. The sound log belongs to the fixture and outlives the player, so it can
    // still be read below.
    if (std::string(GetParam().name) == "destructor") m_Player.reset();
    EXPECT_FLOAT_EQ(m_Audio.LastGroupVolume("music"), 73.0f) << "the music stays silent";
    if (m_Player) ExpectIdleWithMusicBack();
    // Handle 0 stands for no sound, so it must not reach a stop; equal counts of plays and stops
    // then mean that no sound was left running.
    for (int handle : m_Audio.stops) EXPECT_NE(handle, 0);
    EXPECT_EQ(m_Audio.plays.size(), m_Audio.stops.size()) << "a video's sound goes on";
    if (GetParam().message) {
        EXPECT_TRUE(log.Has(GetParam().message)) << log.Text();
    }
}

// The cases fall in two groups: four end a running cut-scene by its duration, a skip, Stop or the
// destructor, and four fail inside Start with a message. "nested" gives the same message as an id
// that is not declared.
INSTANTIATE_TEST_SUITE_P(
    Exits, CutsceneExit,
    ::testing::Values(
        Exit{"end", "single", [](game::CCutscenePlayer& p, CPoint) { while (p.IsPlaying()) p.Update(); }, nullptr},
        Exit{"skip_last", "single", [](game::CCutscenePlayer& p, CPoint skip) { EXPECT_TRUE(p.OnClick(skip)); },
             nullptr},
        Exit{"stop", "intro", [](game::CCutscenePlayer& p, CPoint) { p.Stop(); }, nullptr},
        Exit{"destructor", "intro", nullptr, nullptr},
        Exit{"undeclared", "nowhere", nullptr, "Can't find 'nowhere' cutscene in properties/cutscenes.xml."},
        Exit{"nested", "nested", nullptr, "Can't find 'nested' cutscene in properties/cutscenes.xml."},
        Exit{"no_videos", "empty", nullptr,
             "Cutscene 'empty' contains no video definitions. See properties\\cutscenes.xml."},
        Exit{"not_loaded", "broken", nullptr, "Can't load video 'missing.webm'."}),
    [](const ::testing::TestParamInfo<Exit>& info) { return std::string(info.param.name); });

TEST_F(CutscenePlayerTest, VideoThatFailsToLoadEndsAtOnceAndTheNextOnePlays) {
    m_Player->Start("broken");
    EXPECT_FALSE(m_Player->IsPlaying()) << "a video that did not load keeps the cut-scene busy";
    EXPECT_EQ(m_Audio.plays.size(), 0u) << "the sound of a video that did not load played";

    m_Player->Start("partly");
    EXPECT_TRUE(m_Player->IsPlaying());
    // Index 1 straight after Start, without an update: the video that did not load was passed over
    // within the call.
    EXPECT_EQ(m_Player->GetCurrentIndex(), 1);
    EXPECT_EQ(m_Video.loaded, "b.webm");
    EXPECT_EQ(RunToEnd(), 15);
    ExpectIdleWithMusicBack();
}

}  // namespace
