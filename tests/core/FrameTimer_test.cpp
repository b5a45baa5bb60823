// The frame timer's period rule and the frame counter's history.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "core/FrameTimer.h"

using kw::core::CFpsCounter;
using kw::core::CFrameTimer;

namespace {

TEST(FrameTimer, PeriodIsWholeMillisecondsAndZeroStopsAndJoins) {
    // The period is 1000 / fps in whole milliseconds: 60 gives 16 and 30 gives 33, while 2000
    // gives 0, which stops the timer just as 0 frames do. One timer runs through all cases, so the
    // 0 case stops a running thread and the last case starts it again.
    struct Case {
        unsigned fps;
        uint32_t period;
        bool running;
    } cases[] = {{60, 16, true}, {1000, 1, true}, {0, 0, false}, {2000, 0, false}, {30, 33, true}};
    CFrameTimer timer;
    for (const Case& c : cases) {
        timer.Start(c.fps);
        EXPECT_EQ(timer.GetPeriod(), c.period) << c.fps;
        EXPECT_EQ(timer.IsRunning(), c.running) << c.fps;
    }
}

TEST(FrameTimer, WaitReturnsAtOnceWhenNeverStartedAndTicksWhenRunning) {
    CFrameTimer idle;
    idle.WaitTick();  // must not block
    CFrameTimer timer;
    timer.Start(500);
    timer.WaitTick();
    timer.WaitTick();
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    timer.WaitTick();  // stopped: no event, no wait
    timer.Start(500);
    EXPECT_TRUE(timer.IsRunning()) << "a stopped timer starts again";
    timer.WaitTick();
}

TEST(FrameTimer, ThreadThatCannotStartLeavesTheLoopUnthrottled) {
    CFrameTimer timer;
    timer.SetThreadStarter([](kw::mt::Thread&, kw::mt::Thread::Function, void*) { return false; });
    timer.Start(60);
    EXPECT_FALSE(timer.IsRunning());
    // The waits run on another thread so that a WaitTick that blocks shows up as a failure after
    // 20 seconds instead of hanging the run.
    auto wait = std::async(std::launch::async, [&timer] {
        for (int i = 0; i < 3; ++i) timer.WaitTick();
    });
    const bool returned = wait.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "WaitTick waits on an event nobody sets";
    timer.SetThreadStarter(nullptr);
    // The destructor of a future from std::async waits for its task, so returning with the waiter
    // still blocked would hang here.
    if (!returned) {
        timer.Start(500);  // a working thread releases the waiter
        wait.wait();
        return;
    }
    timer.Start(500);
    EXPECT_TRUE(timer.IsRunning()) << "a later start with a working thread runs";
    timer.WaitTick();
}

TEST(FpsCounter, MeasuresOncePerSecondOfGameTimeAndKeepsRatesOfThreeOrMore) {
    CFpsCounter counter;
    int32_t t = 5000;
    counter.Tick(t);  // first tick starts the measurement
    // The last of these ticks is at 59 * 16 = 944 ms. The tick at 1000 ms closes the measurement,
    // and 1 + 59 + 1 ticks make the rate of 61.
    for (int i = 1; i < 60; ++i) counter.Tick(t + i * 16);
    EXPECT_EQ(counter.GetRate(), 0) << "under a second: nothing measured";
    counter.Tick(t + 1000);
    EXPECT_EQ(counter.GetRate(), 61);
    EXPECT_EQ(counter.GetHistory()[0], 61);
    // Two frames over the next second: a rate of 2 is measured but not kept.
    counter.Tick(t + 1500);
    counter.Tick(t + 2000);
    EXPECT_EQ(counter.GetRate(), 2);
    EXPECT_EQ(counter.GetHistory()[0], 61);
    EXPECT_EQ(counter.GetHistory()[1], 0);
    // Newest first.
    for (int i = 1; i <= 4; ++i) counter.Tick(t + 2000 + i * 250);
    // Four ticks 250 ms apart fill the next second. The 4 goes to the front and moves 61 to second
    // place.
    EXPECT_EQ(counter.GetRate(), 4);
    EXPECT_EQ(counter.GetHistory()[0], 4);
    EXPECT_EQ(counter.GetHistory()[1], 61);
}

}  // namespace
