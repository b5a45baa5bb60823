// Timer holders against address reuse: a holder whose timer went with its
// group must leave alone the new timer that the allocator put at the same
// address. The sanitizer's quarantine would delay that reuse, so this
// program runs without it.
#include <gtest/gtest.h>

#include <vector>

#include "core/TimeManager.h"

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

using namespace kw::core;

namespace {

// A new timer in the root group at that address, or null. The blocks freed
// with the group may be handed out to the manager's set nodes first, so k
// blocks of the timer's size are taken before the timer, for k = 0, 1, ...;
// a miss is undone in reverse order, which restores the allocator's stack.
CTimer* NewTimerAt(CTimeManager& manager, const void* address) {
    for (int k = 0; k <= 32; ++k) {
        std::vector<void*> blocks;
        for (int i = 0; i < k; ++i) blocks.push_back(::operator new(sizeof(CTimer)));
        CTimer* timer = manager.CreateTimer();
        const bool hit = timer == address;
        if (!hit) manager.DestroyTimer(timer);
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) ::operator delete(*it);
        if (hit) return timer;
    }
    return nullptr;
}

TEST(TimerHolder, StaleHolderLeavesTheNewTimerAtItsOldAddressAlone) {
    CTimeManager& manager = CTimeManager::Instance();
    CTimeGroup* scene = manager.CreateGroup("scene");
    TimerHolder stale(scene->CreateTimer());
    const void* address = stale.GetPointer();
    manager.DestroyGroup(scene);

    CTimer* fresh = NewTimerAt(manager, address);
    ASSERT_NE(fresh, nullptr) << "the allocator never reused the address";
    TimerHolder owner(fresh);
    fresh->SetTime(77);
    const int count = manager.GetTimerCount();

    TimerHolder copy(stale);
    EXPECT_FALSE(copy.IsPointerSet()) << "a copy of the stale holder cloned someone else's timer";
    EXPECT_EQ(manager.GetTimerCount(), count);
    stale.Reset();
    EXPECT_TRUE(manager.IsKnownTimer(fresh)) << "the stale holder destroyed the new timer";
    EXPECT_EQ(manager.GetTimerCount(), count);
    EXPECT_EQ(owner->GetTime(), 77);
    owner.Reset();
    EXPECT_FALSE(manager.IsKnownTimer(fresh));
    EXPECT_EQ(manager.GetTimerCount(), count - 1);
}

}  // namespace
