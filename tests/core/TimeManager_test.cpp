/*
 * Checks a tree of time groups and timers against a clock that moves only when told to. Frame
 * advances the clock and calls Update, which works out the whole-millisecond frame delta and
 * passes it down from the root, where groups scale or stop it and timers add it up. Game time
 * starts 20 ms behind the clock, so many tests begin with Frame(20) to bring it to 0. The holder
 * tests use the process-wide manager, so they compare timer counts with the one at their start.
 */
#include "core/TimeManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/Clock.h"

using namespace kw::core;
using kw::platform::CSteppedClock;

namespace {

class TimeTest : public ::testing::Test {
protected:
    // Declared before the manager, so it exists when the manager is built and outlives it.
    CSteppedClock clock{1000.0};
    CTimeManager time;

    // One frame of `ms` clock milliseconds.
    void Frame(double ms) {
        clock.Advance(ms);
        time.Update();
    }
};

}  // namespace

TEST_F(TimeTest, FirstUpdateWithinTheStartOffsetStepsBackwardsThenFramesCountWhole) {
    // 5 ms on the clock minus the 20 ms offset gives -15, and 16 more give 1.
    Frame(5);
    EXPECT_EQ(time.GetFrameDelta(), -15) << "game time starts 20 ms behind the clock";
    EXPECT_EQ(time.GetTime(), -15);
    Frame(16);
    EXPECT_EQ(time.GetFrameDelta(), 16);
    EXPECT_EQ(time.GetTime(), 1);
    EXPECT_EQ(g_FrameGameTime, 1);
}

TEST_F(TimeTest, FractionalFramesAddUpToGameTimeWithoutDrift) {
    Frame(20);
    int32_t start = time.GetTime(), rootStart = time.GetRootTime();
    int64_t sum = 0;
    // One round of the three is 50.5 ms, so 3000 frames make 1000 rounds and 50500 ms. Rounding
    // each frame by itself would lose or gain time; the fractions have to carry over into later
    // frames.
    const double steps[] = {16.25, 16.75, 17.5};  // exact in binary
    for (int i = 0; i < 3000; ++i) {
        Frame(steps[i % 3]);
        ASSERT_GE(time.GetFrameDelta(), 16);
        ASSERT_LE(time.GetFrameDelta(), 18);
        sum += time.GetFrameDelta();
    }
    EXPECT_EQ(sum, 50500) << "fractions of a millisecond were lost";
    EXPECT_EQ(time.GetTime() - start, 50500);
    EXPECT_EQ(time.GetRootTime() - rootStart, 50500);
}

TEST_F(TimeTest, SpeedsMultiplyDownTheTreeAndTimersRunBackwards) {
    Frame(20);
    CTimeGroup* outer = time.CreateGroup("outer");
    CTimeGroup* inner = outer->CreateGroup("inner");
    CTimer* timer = inner->CreateTimer();
    CTimer* rootTimer = time.CreateTimer();
    // 2.7 is cut to 2, so the 10 ms frame becomes 20 in outer, 60 in inner and -60 in the timer,
    // which goes from 1000 to 940.
    outer->SetSpeed(2.7f);
    inner->SetSpeed(3.0f);
    timer->SetSpeed(-1.0f);
    timer->SetTime(1000);
    Frame(10);
    EXPECT_EQ(outer->GetDelta(), 20);
    EXPECT_EQ(inner->GetDelta(), 60);
    EXPECT_EQ(timer->GetDelta(), -60);
    EXPECT_EQ(timer->GetTime(), 940);
    EXPECT_EQ(rootTimer->GetTime(), 10);
    EXPECT_EQ(rootTimer->GetGroup(), time.GetRootGroup());
}

TEST_F(TimeTest, SpeedIsAWholeNumberInASignedByte) {
    // Fractions are cut toward zero, so -1.5 gives -1 and 0.9 stops time. Values outside -128 to
    // 127 are held at the ends, and NaN gives 0.
    struct Case { float in; float out; } cases[] = {
        {1.0f, 1.0f}, {0.9f, 0.0f}, {0.5f, 0.0f}, {2.7f, 2.0f}, {-1.5f, -1.0f},
        {300.0f, 127.0f}, {-300.0f, -128.0f}, {NAN, 0.0f},
    };
    CTimer* timer = time.CreateTimer();
    CTimeGroup* group = time.CreateGroup("speeds");
    for (const auto& c : cases) {
        timer->SetSpeed(c.in);
        group->SetSpeed(c.in);
        EXPECT_EQ(timer->GetSpeed(), c.out) << c.in;
        EXPECT_EQ(group->GetSpeed(), c.out) << c.in;
    }
}

TEST_F(TimeTest, NestedPausesNeedEveryResumeAndExtraResumesDoNothing) {
    Frame(20);
    CTimeGroup* group = time.CreateGroup("g");
    CTimeGroup* child = group->CreateGroup("c");
    CTimer* timer = child->CreateTimer();
    timer->SetPaused(false);
    EXPECT_EQ(timer->GetPauseCount(), 0) << "resuming a running timer";
    group->SetPaused(true);
    group->SetPaused(true);
    child->SetPaused(true);
    // Depth counts the pauses of the group and of its ancestors, here 1 + 2.
    EXPECT_EQ(child->GetPauseDepth(), 3);
    group->SetPaused(false);
    Frame(10);
    EXPECT_TRUE(group->IsPaused());
    EXPECT_EQ(child->GetDelta(), 0) << "a paused group stops its subtree";
    EXPECT_EQ(timer->GetTime(), 0);
    group->SetPaused(false);
    Frame(10);
    EXPECT_EQ(child->GetDelta(), 0) << "the child is still paused itself";
    child->SetPaused(false);
    // The extra resume leaves the count at 0, so the next frame runs as usual.
    child->SetPaused(false);
    Frame(10);
    EXPECT_EQ(timer->GetTime(), 10);
    timer->SetPaused(true);
    Frame(10);
    EXPECT_EQ(timer->GetDelta(), 0);
    EXPECT_EQ(timer->GetTime(), 10);
}

TEST_F(TimeTest, PauseCountSaturatesInsteadOfWrappingToRunning) {
    CTimer* timer = time.CreateTimer();
    CTimeGroup* group = time.CreateGroup("deep");
    // An 8-bit count would be back at 0 after 256 steps. It stops at 255 instead, so 255 resumes
    // are enough to undo 256 pauses.
    for (int i = 0; i < 256; ++i) {
        timer->SetPaused(true);
        group->SetPaused(true);
    }
    EXPECT_TRUE(timer->IsPaused()) << "256 pauses wrapped the 8-bit count to 0";
    EXPECT_TRUE(group->IsPaused());
    EXPECT_EQ(timer->GetPauseCount(), 255);
    for (int i = 0; i < 255; ++i) {
        timer->SetPaused(false);
        group->SetPaused(false);
    }
    EXPECT_FALSE(timer->IsPaused());
    EXPECT_FALSE(group->IsPaused());
}

TEST_F(TimeTest, RootPauseStopsFramesAndThePausedSpanIsNotCounted) {
    Frame(20);
    Frame(16);
    CTimer* timer = time.CreateTimer();
    int32_t before = time.GetTime(), rootBefore = time.GetRootTime();
    time.SetPaused(true);
    EXPECT_EQ(time.GetFrameDelta(), 0) << "0 as soon as paused";
    time.SetPaused(true);
    clock.Advance(5000);  // no frames while inactive
    time.SetPaused(false);
    EXPECT_TRUE(time.IsPaused());
    // The update while paused takes in the 5000 ms and its own 16, which moves game time by 5016,
    // but the delta and root time stay still.
    Frame(16);
    EXPECT_EQ(time.GetFrameDelta(), 0) << "still paused once";
    EXPECT_EQ(time.GetRootTime(), rootBefore);
    EXPECT_EQ(timer->GetTime(), 0);
    int32_t beforeResume = time.GetTime();
    EXPECT_EQ(beforeResume, before + 5016) << "updates while paused move game time on";
    // No update runs in these 7000 ms. The last resume takes up from the last update, so the span
    // is dropped and the next frame is 16, not 7016.
    clock.Advance(7000);
    time.SetPaused(false);
    EXPECT_EQ(time.GetTime(), beforeResume) << "the last resume continues from the last update";
    Frame(16);
    EXPECT_EQ(time.GetFrameDelta(), 16) << "the 7 s without frames leaked into game time";
    EXPECT_EQ(time.GetTime(), beforeResume + 16);
    EXPECT_EQ(time.GetRootTime(), rootBefore + 16);
    EXPECT_EQ(timer->GetTime(), 16);
}

TEST_F(TimeTest, WholeMillisecondFramesStayExactAfterAHundredHours) {
    Frame(20);
    // 360,000,000 ms fits in 32 bits, but a float has steps of 32 at that size, so a time kept as
    // float could not show a 16 ms frame.
    constexpr double kHundredHours = 100.0 * 3600.0 * 1000.0;
    for (int hour = 0; hour < 100; ++hour) Frame(kHundredHours / 100.0);
    CTimer* timer = time.CreateTimer();
    int32_t start = time.GetTime();
    for (int i = 1; i <= 600; ++i) {
        Frame(i % 3 == 0 ? 16.5 : 16.25);
        ASSERT_TRUE(time.GetFrameDelta() == 16 || time.GetFrameDelta() == 17) << "frame " << i << ": " << time.GetFrameDelta();
    }
    // 200 frames of 16.5 and 400 of 16.25 make 9800 ms.
    EXPECT_EQ(time.GetTime() - start, 200 * 16.5 + 400 * 16.25);
    EXPECT_EQ(timer->GetTime(), time.GetTime() - start);
    // A pause this late in the run is compensated to the millisecond too.
    time.SetPaused(true);
    clock.Advance(1234.75);
    time.SetPaused(false);
    int32_t resumed = time.GetTime();
    Frame(16);
    EXPECT_EQ(time.GetFrameDelta(), 16);
    EXPECT_EQ(time.GetTime(), resumed + 16);
}

TEST_F(TimeTest, DestroyingAGroupTakesItsTimersAndChildrenAndUnknownPointersAreIgnored) {
    int timers = time.GetTimerCount(), groups = time.GetGroupCount();
    CTimeGroup* group = time.CreateGroup("level");
    CTimeGroup* child = time.CreateGroup("scene", group);
    group->CreateTimer();
    child->CreateTimer();
    CTimer* kept = time.CreateTimer();
    EXPECT_EQ(group->FindGroup("scene"), child);
    EXPECT_EQ(group->FindGroup(""), nullptr);
    EXPECT_EQ(time.GetGroupCount(), groups + 2);
    group->Destroy();
    EXPECT_EQ(time.GetGroupCount(), groups);
    EXPECT_EQ(time.GetTimerCount(), timers + 1);
    EXPECT_FALSE(time.IsKnownGroup(child));
    EXPECT_TRUE(time.IsKnownTimer(kept));
    EXPECT_EQ(time.GetRootGroup()->GetChildren().count(group), 0u);
    // This pointer and the next lead to no live group or timer, so they have to be looked up among
    // the known ones before being used.
    time.DestroyGroup(group);  // already gone: nothing happens
    time.DestroyTimer(reinterpret_cast<CTimer*>(&timers));
    time.DestroyGroup(time.GetRootGroup());
    EXPECT_TRUE(time.IsKnownGroup(time.GetRootGroup())) << "the root stays";
    // An update after the destruction shows that nothing still reaches the removed objects.
    Frame(20);
}

TEST_F(TimeTest, ClonesCopyStateAndWholeSubtrees) {
    CTimeGroup* group = time.CreateGroup("src");
    CTimeGroup* child = group->CreateGroup("sub");
    CTimer* timer = child->CreateTimer();
    timer->SetTime(77);
    timer->SetSpeed(3);
    timer->SetPaused(true);
    group->SetSpeed(2);
    CTimer* timerCopy = timer->Clone();
    EXPECT_EQ(timerCopy->GetGroup(), child);
    EXPECT_EQ(timerCopy->GetTime(), 77);
    EXPECT_EQ(timerCopy->GetSpeed(), 3.0f);
    EXPECT_EQ(timerCopy->GetPauseCount(), 1);
    CTimeGroup* groupCopy = group->Clone();
    EXPECT_TRUE(groupCopy->GetName().IsEmpty());
    EXPECT_EQ(groupCopy->GetParent(), time.GetRootGroup());
    EXPECT_EQ(groupCopy->GetSpeed(), 2.0f);
    ASSERT_EQ(groupCopy->GetChildren().size(), 1u);
    CTimeGroup* subCopy = *groupCopy->GetChildren().begin();
    EXPECT_NE(subCopy, child);
    // The copied group holds two timers, because the clone of the timer made above was put into
    // child.
    EXPECT_EQ(subCopy->GetTimers().size(), 2u);
    // The copy becomes a child of the group being copied, so the copying must not walk into it, or
    // it would never end.
    CTimeGroup* self = group->Clone(group);  // into itself: terminates
    EXPECT_EQ(self->GetParent(), group);
    size_t childChildren = child->GetChildren().size();
    CTimeGroup* below = group->Clone(child);  // into its own subtree: terminates
    EXPECT_EQ(below->GetParent(), child);
    EXPECT_EQ(child->GetChildren().size(), childChildren + 1);
    EXPECT_FALSE(group->SetParent(child)) << "a parent below the group would make a cycle";
    EXPECT_FALSE(group->SetParent(group));
    EXPECT_EQ(group->GetParent(), time.GetRootGroup());
}

// Holders own timers of the process-wide manager.
TEST(TimerHolder, CopiesCloneAndSelfAssignmentKeepsTheTimer) {
    CTimeManager& manager = CTimeManager::Instance();
    int base = manager.GetTimerCount();
    {
        TimerHolder holder(manager.CreateTimer());
        holder->SetTime(500);
        holder->SetSpeed(2);
        // A copy gets its own clone, so each timer has one holder and is destroyed once.
        TimerHolder copy(holder);
        ASSERT_TRUE(copy.IsPointerSet());
        EXPECT_NE(copy.GetPointer(), holder.GetPointer());
        EXPECT_EQ(copy->GetTime(), 500);
        EXPECT_EQ(copy->GetSpeed(), 2.0f);
        EXPECT_EQ(manager.GetTimerCount(), base + 2);

        CTimer* own = holder.GetPointer();
        TimerHolder& alias = holder;
        holder = alias;
        EXPECT_EQ(holder.GetPointer(), own) << "self-assignment destroyed the timer";
        EXPECT_TRUE(manager.IsKnownTimer(own));
        EXPECT_EQ(holder->GetTime(), 500);

        TimerHolder empty;
        // The assigned-to holder destroys its timer, so one of the two is left.
        copy = empty;
        EXPECT_FALSE(copy.IsPointerSet());
        EXPECT_EQ(manager.GetTimerCount(), base + 1);
        // A move hands over the timer itself, without a clone, and leaves the source empty.
        TimerHolder moved(std::move(holder));
        EXPECT_EQ(moved.GetPointer(), own);
        EXPECT_FALSE(holder.IsPointerSet());
    }
    EXPECT_EQ(manager.GetTimerCount(), base) << "holders destroy their timers";
}

TEST(TimerHolder, HolderWhoseGroupWasDestroyedCopiesAndResetsSafely) {
    CTimeManager& manager = CTimeManager::Instance();
    int base = manager.GetTimerCount();
    CTimeGroup* group = manager.CreateGroup("doomed");
    TimerHolder holder(group->CreateTimer());
    // After this the timer no longer exists, so the copy comes out empty and Reset has nothing to
    // destroy.
    manager.DestroyGroup(group);
    TimerHolder copy(holder);
    EXPECT_FALSE(copy.IsPointerSet()) << "the timer is gone with its group";
    holder.Reset();
    EXPECT_EQ(manager.GetTimerCount(), base);
}

TEST(TimeText, TextRoundTripsAndShortDateIsWritten) {
    int64_t now = 0;
    GetCurrentTimeValue(now);
    std::string text;
    TimeToText(now, text);
    ASSERT_EQ(text.size(), 19u) << text;
    int64_t back = 0;
    ASSERT_TRUE(TextToTime(back, text.c_str()));
    // An hour that occurs twice when clocks go back has one text for two times.
    EXPECT_LE(std::llabs(back - now), 3600) << "equal up to the daylight-saving hour";
    EXPECT_FALSE(TextToTime(back, "not a time"));
    std::string date;
    EXPECT_TRUE(TimeToShortDate(0, date));
    EXPECT_EQ(date, "01/01/70");
}
