/*
 * Checks task ids, queueing, cancelling and shutdown of a worker pool. Tasks are passed by
 * pointer, so each must outlive its time in the pool, and Run returns true to be queued again.
 * CountTask merely counts its runs; GateTask signals that it has started and then blocks until the
 * test opens it, which lets a test change the pool at a known point without sleeping. With one
 * worker, a blocked task keeps everything behind it in the queue.
 */
#include "core/ThreadPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kw::mt;

namespace {

struct CountTask : CThreadPool::CTask {
    std::atomic<int>* shared = nullptr;
    std::atomic<int> runs{0};
    bool Run(CThreadPool::WorkerState&) override {
        ++runs;
        if (shared) ++*shared;
        return false;
    }
};

// Signals `started` at every run; the first run waits for `go`. Runs again
// while it has run at most `againTimes` times.
struct GateTask : CThreadPool::CTask {
    Event started;
    Event go;
    int againTimes = 0;
    std::atomic<int> runs{0};
    std::atomic<bool> sawStop{false};
    std::atomic<int>* observed = nullptr;  // read at the second run
    int observedAtSecondRun = -1;
    bool Run(CThreadPool::WorkerState& state) override {
        int n = ++runs;
        // The count is taken at the very start of the second run, so it tells how many of the
        // other tasks ran between the two.
        if (n == 2 && observed) observedAtSecondRun = observed->load();
        started.Set();
        if (n == 1) go.WaitInfinite();
        // Asked after the gate, so a cancel made while the first run was blocked is seen.
        if (CThreadPool::ShouldStop(state)) sawStop = true;
        // With againTimes 1 the first run returns true (1 <= 1) and the second false, two runs in
        // all.
        return n <= againTimes;
    }
};

}  // namespace

TEST(ThreadPool, IdsCountFromZeroAndARefusedTaskStillUsesAnId) {
    // The pool is never started, so tasks stay queued and the ids can be predicted: 0 to 9 fill
    // the queue, the refused task uses up 10, and cancelling 3 makes room for 11.
    CThreadPool pool(1);
    EXPECT_EQ(pool.Enqueue(nullptr), -1) << "an empty task is refused before an id is taken";
    CountTask tasks[12];
    for (int i = 0; i < CThreadPool::kMaxQueued; ++i) EXPECT_EQ(pool.Enqueue(&tasks[i]), i);
    EXPECT_EQ(pool.GetTaskStatus(0), CThreadPool::kQueued);
    EXPECT_EQ(pool.Enqueue(&tasks[10]), -1) << "the eleventh task in a full queue";
    EXPECT_TRUE(pool.Cancel(3));
    EXPECT_EQ(pool.GetTaskStatus(3), CThreadPool::kNotFound) << "a cancelled queued task is gone";
    EXPECT_EQ(pool.Enqueue(&tasks[11]), 11) << "id 10 went to the refused task";
    EXPECT_TRUE(pool.Cancel(12345)) << "an unknown id";
    EXPECT_FALSE(pool.Wait(0)) << "nobody runs a queued task in a pool that is not started";
}

TEST(ThreadPool, StartsOnceStopsOnceAndRunsEveryTaskBeforeWaitAnswers) {
    CThreadPool pool(3);
    EXPECT_FALSE(pool.StopAll()) << "not started";
    ASSERT_TRUE(pool.Start());
    EXPECT_FALSE(pool.Start()) << "already started";
    std::atomic<int> total{0};
    std::vector<std::unique_ptr<CountTask>> tasks;
    for (int round = 0; round < 20; ++round) {
        std::vector<int> ids;
        for (int i = 0; i < CThreadPool::kMaxQueued; ++i) {
            // Held by pointer, because the pool is given the task's address and the vector moves
            // its elements as it grows.
            tasks.push_back(std::make_unique<CountTask>());
            tasks.back()->shared = &total;
            int id = pool.Enqueue(tasks.back().get());
            if (id >= 0) ids.push_back(id);
        }
        for (int id : ids) ASSERT_TRUE(pool.Wait(id));
        for (size_t i = tasks.size() - CThreadPool::kMaxQueued; i < tasks.size(); ++i) EXPECT_LE(tasks[i]->runs, 1);
    }
    EXPECT_TRUE(pool.StopAll());
    int ran = 0;
    for (auto& t : tasks) ran += t->runs;
    EXPECT_EQ(ran, total.load());
    EXPECT_GT(ran, 0);
}

// A worker that has taken a task but not yet called Run must not let Wait
// answer "finished".
TEST(ThreadPool, TakenTaskCountsAsRunningBeforeItsRunStarts) {
    struct Hold {
        Event taken;
        Event release;
    } hold;
    CThreadPool pool(1);
    // The hook is called after a worker has taken the task and before Run. It blocks there, which
    // holds open a gap too short to hit by chance. hold is declared before the pool, so it still
    // exists while the pool is destroyed.
    pool.SetTaskTakenHook([](int, void* context) {
        auto* h = static_cast<Hold*>(context);
        h->taken.Set();
        h->release.WaitInfinite();
    }, &hold);
    ASSERT_TRUE(pool.Start());
    CountTask task;
    int id = pool.Enqueue(&task);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(hold.taken.WaitInfinite());
    EXPECT_EQ(pool.GetTaskStatus(id), CThreadPool::kRunning);
    EXPECT_EQ(task.runs.load(), 0);
    hold.release.Set();
    ASSERT_TRUE(pool.Wait(id));
    EXPECT_EQ(task.runs.load(), 1) << "Wait answered before the run";
    pool.SetTaskTakenHook(nullptr, nullptr);
}

TEST(ThreadPool, TaskAskingToRunAgainKeepsItsIdAndIsNotDroppedByAFullQueue) {
    CThreadPool pool(1);
    ASSERT_TRUE(pool.Start());
    std::atomic<int> fillersRun{0};
    GateTask again;
    again.againTimes = 1;
    again.observed = &fillersRun;
    // The gate keeps the only worker busy while ten fillers take every place in the queue. The
    // task then asks to run again with no place free; it must be queued behind them all the same,
    // so its second run sees ten finished fillers.
    int id = pool.Enqueue(&again);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(again.started.WaitInfinite());
    EXPECT_EQ(pool.GetTaskStatus(id), CThreadPool::kRunning);

    CountTask fillers[CThreadPool::kMaxQueued + 1];
    std::vector<int> fillerIds;
    for (int i = 0; i < CThreadPool::kMaxQueued; ++i) {
        fillers[i].shared = &fillersRun;
        fillerIds.push_back(pool.Enqueue(&fillers[i]));
        ASSERT_GE(fillerIds.back(), 0);
    }
    EXPECT_EQ(pool.Enqueue(&fillers[CThreadPool::kMaxQueued]), -1) << "the queue is full";

    again.go.Set();  // the run returns true while the queue is full
    ASSERT_TRUE(pool.Wait(id));
    EXPECT_EQ(again.runs.load(), 2) << "the task asking to run again was dropped";
    EXPECT_EQ(again.observedAtSecondRun, CThreadPool::kMaxQueued) << "it goes to the end of the queue";
    for (int fid : fillerIds) EXPECT_TRUE(pool.Wait(fid));
}

TEST(ThreadPool, CancellingARunningTaskStopsItAndItIsNotRunAgain) {
    CThreadPool pool(1);
    ASSERT_TRUE(pool.Start());
    GateTask task;
    task.againTimes = 100;
    int id = pool.Enqueue(&task);
    ASSERT_TRUE(task.started.WaitInfinite());
    // The cancel comes before the gate opens, so the run that is under way sees it. That run
    // returns true (1 <= 100), and a single run shows that the cancel outweighs the request.
    EXPECT_TRUE(pool.Cancel(id));
    task.go.Set();
    ASSERT_TRUE(pool.Wait(id));
    EXPECT_TRUE(task.sawStop.load()) << "ShouldStop did not see the cancel";
    EXPECT_EQ(task.runs.load(), 1);

    // The cancel flag belongs to that run only: the next task starts clear.
    GateTask next;
    int nextId = pool.Enqueue(&next);
    // The signal stays set until a wait takes it, so it does not matter whether the task has
    // started yet.
    next.go.Set();
    ASSERT_TRUE(pool.Wait(nextId));
    EXPECT_FALSE(next.sawStop.load());
}

TEST(ThreadPool, StopAllEndsARunningTaskThroughShouldStopAndForgetsTheQueue) {
    // Runs until told to stop, then asks to run again.
    struct SpinTask : CThreadPool::CTask {
        Event started;
        std::atomic<int> runs{0};
        bool Run(CThreadPool::WorkerState& state) override {
            ++runs;
            started.Set();
            while (!CThreadPool::ShouldStop(state)) YieldThread();
            return true;
        }
    } running;
    CThreadPool pool(1);
    ASSERT_TRUE(pool.Start());
    CountTask queued;
    int runningId = pool.Enqueue(&running);
    ASSERT_TRUE(running.started.WaitInfinite());
    int queuedId = pool.Enqueue(&queued);
    ASSERT_GE(queuedId, 0);
    EXPECT_TRUE(pool.StopAll());
    EXPECT_FALSE(pool.IsStarted());
    EXPECT_EQ(pool.GetTaskStatus(runningId), CThreadPool::kNotFound);
    EXPECT_EQ(pool.GetTaskStatus(queuedId), CThreadPool::kNotFound);
    EXPECT_EQ(queued.runs.load(), 0);
    EXPECT_EQ(running.runs.load(), 1) << "a stopping worker does not run a task again";
}

TEST(ThreadPool, ProcessWidePoolExistsBetweenCreateAndDestroy) {
    EXPECT_EQ(CThreadPool::Instance(), nullptr);
    CThreadPool::Create();
    CThreadPool* pool = CThreadPool::Instance();
    ASSERT_NE(pool, nullptr);
    CThreadPool::Create();
    EXPECT_EQ(CThreadPool::Instance(), pool);
    EXPECT_EQ(pool->GetThreadCount(), GetProcessorCount());
    EXPECT_TRUE(pool->Start());
    CThreadPool::Destroy();
    EXPECT_EQ(CThreadPool::Instance(), nullptr);
}

TEST(ThreadPool, ThreadCountChangesBeforeAndAfterTheStart) {
    CThreadPool pool(2);
    EXPECT_FALSE(pool.AddThreads(0));
    // The count goes 2, 4, then 3 after one removal, as taking 4 of 4 is refused. After the start
    // it goes to 4 and then 2.
    EXPECT_TRUE(pool.AddThreads(2));
    EXPECT_FALSE(pool.RemoveThreads(4)) << "at least one worker stays";
    EXPECT_TRUE(pool.RemoveThreads(1));
    EXPECT_EQ(pool.GetThreadCount(), 3);
    ASSERT_TRUE(pool.Start());
    EXPECT_TRUE(pool.AddThreads(1));
    EXPECT_TRUE(pool.RemoveThreads(2));
    EXPECT_EQ(pool.GetThreadCount(), 2);
    CountTask task;
    int id = pool.Enqueue(&task);
    ASSERT_TRUE(pool.Wait(id));
    EXPECT_EQ(task.runs.load(), 1);
    EXPECT_TRUE(pool.StopAll()) << "removed workers are joined too";
}
