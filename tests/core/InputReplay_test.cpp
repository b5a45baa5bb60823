// Input record and replay: the "replay" file is outside input, and the
// player delivers its events into the GUI entry points on their schedule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppTestSupport.h"
#include "core/InputReplay.h"
#include "core/Log.h"
#include "core/TextConvert.h"

using namespace kw::core;

namespace {

// Fake clock in milliseconds, shared by the player, the recorder and the recording GUI through
// Now(). Nothing advances it but the tests, so elapsed time is g_Now minus its value when Start()
// was called.
int32_t g_Now = 0;
int32_t Now() { return g_Now; }

// Packs the kind into the low four bits and the modifiers into the high four: MouseMove (2) with
// modifiers 1 becomes 0x12. Modifiers above 15 would lose their upper bits in the cast, and value,
// x and y must fit in 16 signed bits.
InputEventRecord Mouse(int32_t time, InputEventKind kind, int value, int x, int y, int mods = 0) {
    InputEventRecord e;
    e.time = time;
    e.kindAndModifiers = static_cast<uint8_t>(static_cast<int>(kind) | (mods << 4));
    e.value = static_cast<int16_t>(value);
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    return e;
}

// Same packing as Mouse(), but the payload is the 32-bit extra word and no position is set.
InputEventRecord Key(int32_t time, InputEventKind kind, int value, uint32_t extra, int mods = 0) {
    InputEventRecord e;
    e.time = time;
    e.kindAndModifiers = static_cast<uint8_t>(static_cast<int>(kind) | (mods << 4));
    e.value = static_cast<int16_t>(value);
    e.extra = extra;
    return e;
}

// The result of mkdir is deliberately dropped, so a folder that cannot be made shows up later,
// when a file in it is opened for writing.
std::u16string TempPath(const char* name) {
    const char* base = std::getenv("KW_TEST_TMP");
    std::string folder = base ? base : "/tmp";
    std::string cmd = "mkdir -p '" + folder + "'";
    if (std::system(cmd.c_str()) != 0) {}
    return Utf8ToWide(folder + "/" + name);
}

// A failed ASSERT leaves only this helper; the calling test carries on. Binary mode matters
// because the replay bytes are compared by exact size.
void WriteBytes(const std::u16string& path, const std::string& bytes) {
    FILE* f = std::fopen(WideToUtf8(path).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Player and recorder are process-wide singletons, so SetUp must stop and empty both, or events
// and playing state would leak from one test into the next. The GUI manager is a plain member and
// starts fresh for each test.
class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxesSuppressed(true);
        g_Now = 1000;
        player().Clear();
        player().Stop();
        player().SetTimeSource(&Now);
        recorder().Stop();
        recorder().Clear();
        recorder().SetTimeSource(&Now);
        gui.clock = &Now;
    }
    static CInputPlayer& player() { return CInputPlayer::Instance(); }
    static CInputRecorder& recorder() { return CInputRecorder::Instance(); }
    kwtest::RecordingGuiManager gui;
};

TEST_F(Replay, MalformedFilesAreRefusedAndLeaveNoEventsOfAnEarlierLoad) {
    std::string good = BuildReplayFile({Mouse(0, InputEventKind::MouseDown, 0, 1, 2)});
    // The first four bytes hold the record size. Taking them from a valid file lets the count be
    // the only damaged field in the cases built by withCount.
    std::string header16 = good.substr(0, 4);
    // Builds an 8-byte header with the given count, followed by an independent number of zeroed
    // 16-byte records. withCount(2, 1) gives 24 bytes where two records would need 40, hence
    // SizeMismatch.
    auto withCount = [&](int32_t count, size_t records) {
        std::string s = header16;
        s.append(reinterpret_cast<const char*>(&count), 4);
        s.append(records * 16, '\0');
        return s;
    };
    // The wrong-size case passes its length explicitly because the literal contains zeros and
    // would otherwise end at the first. In the huge-count case the claimed records would take
    // nearly 32 GiB, so it has to be refused by comparing sizes.
    struct Case {
        const char* name;
        std::string bytes;
        ReplayLoadError error;
    } cases[] = {
        {"empty", "", ReplayLoadError::TooShort},
        {"header cut", good.substr(0, 6), ReplayLoadError::TooShort},
        {"wrong record size", std::string("\x0C\0\0\0\0\0\0\0", 8), ReplayLoadError::BadRecordSize},
        {"negative count", withCount(-1, 0), ReplayLoadError::BadCount},
        {"count past the end", withCount(2, 1), ReplayLoadError::SizeMismatch},
        {"huge count", withCount(0x7FFFFFFF, 1), ReplayLoadError::SizeMismatch},
        {"record cut", good.substr(0, good.size() - 1), ReplayLoadError::SizeMismatch},
        {"trailing bytes", good + "x", ReplayLoadError::SizeMismatch},
    };
    std::u16string path = TempPath("replay_bad");
    for (const Case& c : cases) {
        std::vector<InputEventRecord> out;
        EXPECT_EQ(ParseReplayFile(c.bytes.data(), c.bytes.size(), out), c.error) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        // Puts one event back into the player before each bad load. Without it the list would
        // already be empty and the last check would prove nothing.
        ASSERT_TRUE(player().LoadFromMemory(good.data(), good.size()));
        ASSERT_EQ(player().GetEvents().size(), 1u);
        WriteBytes(path, c.bytes);
        EXPECT_FALSE(player().Load(path.c_str())) << c.name;
        EXPECT_TRUE(player().GetEvents().empty()) << c.name << ": events of the earlier load would be replayed";
    }
}

TEST_F(Replay, MissingFileLoadsNothingAndPlayingEndsAtTheNextStep) {
    std::string good = BuildReplayFile({Mouse(0, InputEventKind::MouseDown, 0, 1, 2)});
    ASSERT_TRUE(player().LoadFromMemory(good.data(), good.size()));
    EXPECT_FALSE(player().Load(TempPath("no_such_replay").c_str()));
    EXPECT_TRUE(player().GetEvents().empty());
    // Start() after a failed load still has to be harmless: the first Step() finds no events, ends
    // playing and calls nothing in the GUI.
    player().Start();
    g_Now += 100;
    player().Step(gui);
    EXPECT_FALSE(player().IsPlaying());
    EXPECT_TRUE(gui.calls.empty());
}

TEST_F(Replay, EventsArriveAtTheirTimesThroughTheGuiEntryPoints) {
    std::vector<InputEventRecord> events = {
        Mouse(0, InputEventKind::MouseMove, 0, 100, 200, 1),
        Mouse(0, InputEventKind::MouseDown, 0, 100, 200),
        Mouse(40, InputEventKind::MouseUp, 0, 101, 201),
        Mouse(50, InputEventKind::DoubleClick, 0, 5, 6, 2),
        Mouse(60, InputEventKind::Wheel, -2, 7, 8),
        Key(70, InputEventKind::KeyDown, 10014, 0x00010001u, 4),
        Key(70, InputEventKind::KeyUp, 10014, 0xC0010001u),
        Key(80, InputEventKind::Char, 0x0436, 1),
    };
    // 9 still fits in the four kind bits, so it reaches the player as a kind it does not deliver.
    // It must be passed over without blocking the record at 90 behind it.
    events.push_back(Mouse(85, static_cast<InputEventKind>(9), 0, 0, 0));  // skipped kind
    events.push_back(Mouse(90, InputEventKind::MouseMove, 0, -3, 4));
    std::u16string path = TempPath("replay_good");
    WriteBytes(path, BuildReplayFile(events));
    ASSERT_TRUE(player().Load(path.c_str()));
    player().Start();  // at 1000

    player().Step(gui);  // elapsed 0: a record at 0 waits for time to pass
    EXPECT_TRUE(gui.calls.empty());
    // Elapsed 1 is greater than 0, so both records at time 0 go out in this one step.
    g_Now = 1001;
    player().Step(gui);
    ASSERT_EQ(gui.calls.size(), 2u);
    g_Now = 1040;
    // Elapsed is exactly 40 here, and the comparison is strict, so the MouseUp stays queued.
    player().Step(gui);
    EXPECT_EQ(gui.calls.size(), 2u) << "time 40 is delivered only once more than 40 ms passed";
    // Elapsed 75 releases the five records at 40, 50, 60, 70 and 70 together; those at 80 and
    // later wait for the step at 1200, which also ends playing.
    g_Now = 1075;
    player().Step(gui);
    g_Now = 1200;
    player().Step(gui);
    EXPECT_FALSE(player().IsPlaying());

    // The time column is the clock when the GUI call was made, not the record's own time: the
    // MouseUp recorded for 40 is seen at 1075.
    struct Want {
        const char* what;
        int a, x, y, mods;
        uint32_t extra;
        int32_t time;
    } want[] = {
        {"move", 0, 100, 200, 1, 0, 1001},    {"down", 0, 100, 200, 0, 0, 1001}, {"up", 0, 101, 201, 0, 0, 1075},
        {"double", 0, 5, 6, 2, 0, 1075},      {"wheel", -2, 7, 8, 0, 0, 1075},
        {"keydown", 10014, 0, 0, 4, 0x00010001u, 1075}, {"keyup", 10014, 0, 0, 0, 0xC0010001u, 1075},
        {"char", 0x0436, 0, 0, 0, 1, 1200},    {"move", 0, -3, 4, 0, 0, 1200},
    };
    ASSERT_EQ(gui.calls.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const kwtest::GuiCall& c = gui.calls[i];
        EXPECT_EQ(c.what, want[i].what) << i;
        EXPECT_EQ(c.a, want[i].a) << i;
        EXPECT_EQ(c.x, want[i].x) << i;
        EXPECT_EQ(c.y, want[i].y) << i;
        EXPECT_EQ(c.mods, want[i].mods) << i;
        EXPECT_EQ(c.extra, want[i].extra) << i;
        EXPECT_EQ(c.time, want[i].time) << i;
    }
    // Ten records give nine calls, so the index is compared with the number of events and not with
    // the calls.
    EXPECT_EQ(player().GetNextIndex(), events.size()) << "skipped kinds are still consumed";
}

TEST_F(Replay, EventsAllDueAtOnceAreSpreadOverFramesInFileOrder) {
    // A file of moves all at time 0: one frame delivering them all froze the
    // program (and the close requests behind it) for minutes.
    const size_t count = 20000;
    std::vector<InputEventRecord> events;
    // Position encodes the index: event 12345 sits at x 345, y 12. This keeps both within 16 bits
    // and lets the order be checked afterwards.
    for (size_t i = 0; i < count; ++i)
        events.push_back(Mouse(0, InputEventKind::MouseMove, 0, static_cast<int>(i % 1000), static_cast<int>(i / 1000)));
    std::string file = BuildReplayFile(events);
    ASSERT_TRUE(player().LoadFromMemory(file.data(), file.size()));
    player().Start();
    g_Now = 1001;
    player().Step(gui);
    EXPECT_EQ(gui.calls.size(), CInputPlayer::kMaxEventsPerStep) << "one frame delivered more than its share";
    EXPECT_TRUE(player().IsPlaying());
    size_t frames = 1;
    // The clock stands still from here on, so only the per-step cap holds events back. The frame
    // bound stops the loop if a step ever makes no progress.
    while (player().IsPlaying() && frames < count) {
        player().Step(gui);
        ++frames;
        ASSERT_LE(gui.calls.size(), frames * CInputPlayer::kMaxEventsPerStep);
    }
    ASSERT_EQ(gui.calls.size(), count);
    // Rounded-up division: with a cap of 256, 20000 events would need 79 frames. Equality also
    // requires the step that delivers the last event to end playing, with no extra empty frame.
    EXPECT_EQ(frames, (count + CInputPlayer::kMaxEventsPerStep - 1) / CInputPlayer::kMaxEventsPerStep);
    // A stride of 997 samples the list while changing both coordinates: 997 gives (997, 0), 1994
    // gives (994, 1).
    for (size_t i = 0; i < count; i += 997) {
        EXPECT_EQ(gui.calls[i].x, static_cast<int>(i % 1000)) << i;
        EXPECT_EQ(gui.calls[i].y, static_cast<int>(i / 1000)) << i;
    }
}

TEST_F(Replay, EmptyReplayLoadsAndEndsAtTheNextStep) {
    std::string empty = BuildReplayFile({});
    // Just the header: record size and a count of zero.
    EXPECT_EQ(empty.size(), 8u);
    ASSERT_TRUE(player().LoadFromMemory(empty.data(), empty.size()));
    player().Start();
    EXPECT_TRUE(player().IsPlaying());
    // The clock has not moved since Start(), so an empty list ends playing without any time
    // passing.
    player().Step(gui);
    EXPECT_FALSE(player().IsPlaying());
}

TEST_F(Replay, RecorderRoundTripsThroughTheFile) {
    recorder().RecordMouseDown(CPoint(1, 2), 0, 0);  // not recording: dropped
    // Recorded times count from this call at 1000, so the events made at 1010 and 1020 are stored
    // as 10 and 20.
    recorder().Start();
    g_Now = 1010;
    recorder().RecordMouseMove(CPoint(-10, 700), 0x13);  // modifiers keep their low four bits
    g_Now = 1020;
    recorder().RecordKeyDown(81, 2, 0xDEADBEEF);
    recorder().RecordWheel(CPoint(3, 4), -1, 0);
    recorder().Stop();
    // Dropped like the first call, because recording has stopped; three events remain.
    recorder().RecordChar('x', 0, 0);
    ASSERT_EQ(recorder().GetEvents().size(), 3u);
    std::u16string path = TempPath("replay_roundtrip");
    ASSERT_TRUE(recorder().Save(path.c_str()));
    ASSERT_TRUE(player().Load(path.c_str()));
    const std::vector<InputEventRecord>& e = player().GetEvents();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].time, 10);
    EXPECT_EQ(e[0].Kind(), 2);
    EXPECT_EQ(e[0].Modifiers(), 3);
    EXPECT_EQ(e[0].x, -10);
    EXPECT_EQ(e[0].y, 700);
    EXPECT_EQ(e[1].time, 20);
    EXPECT_EQ(e[1].value, 81);
    EXPECT_EQ(e[1].extra, 0xDEADBEEFu);
    EXPECT_EQ(e[2].value, -1);
    std::string bytes = BuildReplayFile(e);
    EXPECT_EQ(bytes.size(), 8u + 3u * 16u);
    // Skips the 8-byte header, the first 16-byte record and the second record's 4-byte time. The
    // byte there is 0x25: KeyDown (5) with modifiers 2.
    EXPECT_EQ(bytes[8 + 16 + 4], 5 | (2 << 4)) << "kind and modifiers share byte 4";
}

}  // namespace
