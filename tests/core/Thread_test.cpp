/*
 * Checks the event, lock, thread and atomic primitives. An event wait answers 1 when signalled, -1
 * on a timeout and 0 when the event is closed, and Wait(0) only polls, so the simple cases need no
 * second thread. Threads take a plain function and a void pointer, so the argument has to stay
 * alive on the test's stack until Join.
 */
#include "core/Thread.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kw::mt;

TEST(Event, AutoResetReleasesOneWaitThenIsClearAgain) {
    Event event;
    EXPECT_EQ(event.Wait(0), -1) << "starts non-signalled";
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Set()) << "a second Set does not stack";
    EXPECT_EQ(event.Wait(0), 1);
    EXPECT_EQ(event.Wait(0), -1) << "the wait took the signal";
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
    Event event(true);
    EXPECT_EQ(event.Wait(0), -1);
    event.Set();
    EXPECT_EQ(event.Wait(0), 1);
    EXPECT_EQ(event.Wait(0), 1);
    EXPECT_TRUE(event.WaitInfinite());
    EXPECT_TRUE(event.Reset());
    EXPECT_EQ(event.Wait(0), -1);
}

TEST(Event, TimedWaitTimesOutWithoutSignal) { EXPECT_EQ(Event().Wait(5), -1); }

TEST(Event, ClosedEventAnswersNotValid) {
    Event event;
    // Set before Close, so the answer 0 shows that a closed event ignores its pending signal.
    event.Set();
    event.Close();
    EXPECT_FALSE(event.IsValid());
    EXPECT_EQ(event.Wait(0), 0);
    EXPECT_FALSE(event.WaitInfinite());
    EXPECT_FALSE(event.Set());
}

TEST(Event, ManualResetReleasesEveryWaiterAcrossThreads) {
    Event gate(true);
    // One event per thread, so a waiter that never got through is noticed by itself.
    Event done[3];
    Thread threads[3];
    struct Arg { Event* gate; Event* done; } args[3];
    for (int i = 0; i < 3; ++i) {
        args[i] = {&gate, &done[i]};
        ASSERT_TRUE(threads[i].Start([](void* p) {
            auto* a = static_cast<Arg*>(p);
            if (a->gate->WaitInfinite()) a->done->Set();
        }, &args[i]));
    }
    gate.Set();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(done[i].WaitInfinite());
        EXPECT_TRUE(threads[i].Join());
    }
}

namespace {
struct LockProbe {
    CriticalSection* section;
    bool gotIt = false;
};
// Runs TryEnter on a second thread, since the owner's own TryEnter succeeds and would prove
// nothing. The probe leaves again if it got in, so the section is as before. The result is read
// only after Join.
bool TryFromOtherThread(CriticalSection& section) {
    LockProbe probe{&section};
    Thread thread;
    thread.Start([](void* p) {
        auto* probe = static_cast<LockProbe*>(p);
        probe->gotIt = probe->section->TryEnter();
        if (probe->gotIt) probe->section->Leave();
    }, &probe);
    thread.Join();
    return probe.gotIt;
}
}  // namespace

TEST(CriticalSection, RecursiveEntryHoldsUntilLastLeave) {
    CriticalSection section;
    ASSERT_TRUE(section.Enter());
    ASSERT_TRUE(section.Enter()) << "the owner enters again without deadlock";
    EXPECT_TRUE(section.TryEnter()) << "TryEnter by the owner succeeds";
    // Three entries and two leaves keep the section held, so the other thread must fail.
    section.Leave();
    section.Leave();
    EXPECT_FALSE(TryFromOtherThread(section)) << "still held once";
    section.Leave();
    EXPECT_TRUE(TryFromOtherThread(section));
}

TEST(CriticalSection, DeletedSectionRefusesEverything) {
    CriticalSection section;
    section.Delete();
    EXPECT_FALSE(section.IsValid());
    EXPECT_FALSE(section.Enter());
    EXPECT_FALSE(section.TryEnter());
    EXPECT_FALSE(section.Leave());
}

TEST(Thread, StartsOnceRunsFunctionAndJoins) {
    int value = 0;
    Thread thread;
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_FALSE(thread.Join()) << "nothing to join before the start";
    ASSERT_TRUE(thread.Start([](void* p) { *static_cast<int*>(p) = 42; }, &value));
    EXPECT_TRUE(thread.IsStarted());
    EXPECT_FALSE(thread.Start([](void*) {}, nullptr)) << "a second start is refused";
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(thread.Join());
}

TEST(Atomic, ConcurrentIncrementsNeverLoseOrRepeatAValue) {
    constexpr int kThreads = 4, kEach = 10000;
    struct Shared {
        // Starting at -1 makes the first increment return 0, so 4 times 10000 increments return 0
        // to 39999, each once, and the counter ends at 39999.
        std::atomic<int32_t> counter{-1};
        // One list per thread, so push_back needs no lock.
        std::vector<std::vector<int32_t>> seen = std::vector<std::vector<int32_t>>(kThreads);
    } shared;
    struct Arg { Shared* shared; int index; } args[kThreads];
    Thread threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        args[i] = {&shared, i};
        threads[i].Start([](void* p) {
            auto* a = static_cast<Arg*>(p);
            for (int n = 0; n < kEach; ++n) a->shared->seen[a->index].push_back(AtomicIncrement(&a->shared->counter));
        }, &args[i]);
    }
    for (auto& t : threads) t.Join();
    std::vector<bool> hit(kThreads * kEach, false);
    for (auto& list : shared.seen)
        for (int32_t v : list) {
            ASSERT_GE(v, 0);
            ASSERT_LT(v, kThreads * kEach);
            EXPECT_FALSE(hit[v]) << v;
            hit[v] = true;
        }
    EXPECT_EQ(shared.counter.load(), kThreads * kEach - 1);

    int32_t plain = 5;
    EXPECT_EQ(AtomicIncrement(&plain), 6);
    EXPECT_EQ(AtomicDecrement(&plain), 5);
    std::atomic<int32_t> a{3};
    // The new value comes before the expected one: 9 replaces 3. The old value is returned either
    // way, so a result equal to the expected value means that the swap was made.
    EXPECT_EQ(AtomicCompareExchange(&a, 9, 3), 3);
    EXPECT_EQ(a.load(), 9);
    EXPECT_EQ(AtomicCompareExchange(&a, 1, 3), 9) << "no swap when the value differs";
    EXPECT_EQ(AtomicExchange(&a, 2), 9);
    // Returns the new value, 2 + 5, unlike AtomicExchange, which returns the old one.
    EXPECT_EQ(AtomicAdd(&a, 5), 7);
}
