// Tasks per second through the worker pool: batches of small tasks
// enqueued up to the queue bound, then waited for.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "core/ThreadPool.h"

using kw::mt::CThreadPool;

namespace {

struct SpinTask : CThreadPool::CTask {
    // Must be set before the task is queued, as Run() uses it without a check.
    std::atomic<int>* done = nullptr;
    int work = 0;
    bool Run(CThreadPool::WorkerState&) override {
        // Volatile, so that the compiler can't drop the loop and the work stays proportional to
        // its count.
        volatile int sink = 0;
        for (int i = 0; i < work; ++i) sink = sink + i;
        done->fetch_add(1, std::memory_order_relaxed);
        return false;
    }
};

void BM_PoolBatches(benchmark::State& state) {
    CThreadPool pool(static_cast<int>(state.range(0)));
    pool.Start();
    std::atomic<int> done{0};
    std::vector<SpinTask> tasks(CThreadPool::kMaxQueued);
    for (auto& t : tasks) {
        t.done = &done;
        t.work = static_cast<int>(state.range(1));
    }
    int64_t ran = 0;
    for (auto _ : state) {
        int ids[CThreadPool::kMaxQueued];
        int count = 0;
        for (auto& t : tasks) {
            int id = pool.Enqueue(&t);
            // A negative id means the task was not queued; it is neither waited for nor counted.
            if (id >= 0) ids[count++] = id;
        }
        // The next iteration queues the same task objects again, so each must have finished first.
        for (int i = 0; i < count; ++i) pool.Wait(ids[i]);
        ran += count;
    }
    pool.StopAll();
    state.SetItemsProcessed(ran);
}
// The arguments are worker count and loop length. Real time is used because the work runs on other
// threads than the measuring one.
BENCHMARK(BM_PoolBatches)->Args({1, 100})->Args({4, 100})->Args({4, 10000})->UseRealTime();

void BM_EnqueueCancel(benchmark::State& state) {
    CThreadPool pool(1);  // not started: measures the queue alone
    std::atomic<int> done{0};
    SpinTask task;
    task.done = &done;
    for (auto _ : state) {
        int id = pool.Enqueue(&task);
        benchmark::DoNotOptimize(pool.GetTaskStatus(id));
        // With no worker to take the task, cancelling is what ends it before the same object is
        // queued again.
        pool.Cancel(id);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnqueueCancel);

}  // namespace

BENCHMARK_MAIN();
