// The autosave schedule: frame deltas, a busy script and a paused game
// against the updates that write.

#include "game/window/Autosave.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The paused flag is read by the test loop alone and never reaches the timer, while delta and busy
// are passed to every update.
struct Frame {
    int32_t delta;
    bool busy;
    bool paused;  // the options window holds the game: the update stops before the autosave
};

struct Schedule {
    const char* name;
    std::vector<Frame> frames;
    std::vector<int> writes;  // indexes of the frames that write
};

class AutosaveSchedule : public ::testing::TestWithParam<Schedule> {};

TEST_P(AutosaveSchedule, WritesOnTheExpectedFrames) {
    game::CAutosaveTimer timer;
    std::vector<int> writes;
    for (size_t i = 0; i < GetParam().frames.size(); ++i) {
        const Frame& f = GetParam().frames[i];
        // A paused frame keeps its index though the timer never sees it, so ten paused frames and
        // then fifteen of 1000 ms write at index 24, not 14.
        if (f.paused) continue;
        if (timer.Update(f.delta, f.busy).write) writes.push_back(int(i));
    }
    EXPECT_EQ(writes, GetParam().writes);
}

std::vector<Frame> Repeat(int n, Frame f) { return std::vector<Frame>(size_t(n), f); }
std::vector<Frame> Join(std::vector<Frame> a, const std::vector<Frame>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Frames of 1000 ms reach the 15000 ms interval at index 14 and again at index 29. Twenty busy
// frames pass that mark without a write, which then comes once, at index 20. The 40000 ms frame
// also writes once: the time beyond the interval brings no second write on the 1 ms frame after
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, AutosaveSchedule,
    ::testing::Values(
        Schedule{"EveryFifteenSeconds", Repeat(31, {1000, false, false}), {14, 29}},
        Schedule{"BusyScriptDefersToTheFirstIdleFrame",
                 Join(Repeat(20, {1000, true, false}), Repeat(2, {1000, false, false})), {20}},
        Schedule{"PausedFramesDoNotCount", Join(Repeat(10, {1000, false, true}), Repeat(15, {1000, false, false})), {24}},
        Schedule{"OneLongFrame", {{40000, false, false}, {1, false, false}}, {0}},
        Schedule{"NoTimeNoWrite", Repeat(100, {0, false, false}), {}}),
    [](const ::testing::TestParamInfo<Schedule>& info) { return std::string(info.param.name); });

// becameIdle marks the change, not the state: it is true for one update, and false on a timer that
// has never been busy.
TEST(Autosave, ReportsTheFirstIdleUpdateAfterABusyOne) {
    game::CAutosaveTimer timer;
    EXPECT_FALSE(timer.Update(16, false).becameIdle);
    EXPECT_FALSE(timer.Update(16, true).becameIdle);
    EXPECT_TRUE(timer.Update(16, false).becameIdle);
    EXPECT_FALSE(timer.Update(16, false).becameIdle);
}

}  // namespace
