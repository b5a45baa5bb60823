#pragma once
// The worker pool: one worker per processor takes tasks from a queue of at
// most 10 and runs them. The main thread enqueues, cancels and waits; tasks
// run on workers and must synchronise anything they share.
//
// A task id counts as queued or running from Enqueue until its last Run
// has returned (or it was cancelled while queued): taking a task and
// marking it running happen under the queue lock, as do finishing it and
// queueing it again, so GetTaskStatus never sees a live task as finished.

#include <atomic>
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/Thread.h"

namespace kw::mt {

class CThreadPool {
public:
    static constexpr int kMaxQueued = 10;
    static constexpr uint32_t kWakeTimeoutMs = 50;

    enum TaskStatus { kNotFound = 0, kRunning = 1, kQueued = 2, kLockFailed = 3 };

    // Handed to every task the worker runs.
    struct WorkerState {
        std::atomic<bool> stop{false};
        std::atomic<bool> cancel{false};  // for the task now running
        std::atomic<int32_t> runningId{-1};
        int index = 0;
    };

    class CTask {
    public:
        virtual ~CTask() = default;
        // One piece of work on a worker; poll ShouldStop and return early
        // when it is true. True asks to run again under the same id.
        virtual bool Run(WorkerState& state) = 0;
    };

    // The process-wide pool: Create makes it (not started), Destroy stops
    // and deletes it; Instance is null before Create and after Destroy.
    static void Create();
    static void Destroy();
    static CThreadPool* Instance();

    // A pool of its own (tests, tools); GetProcessorCount workers by default.
    CThreadPool();
    explicit CThreadPool(int threadCount);
    ~CThreadPool();
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    // False when already started or a thread fails to start (those already
    // running keep running).
    bool Start();
    // Stops and joins every worker and forgets the queue; false when not
    // started or a join fails.
    bool StopAll();
    bool IsStarted() const { return m_Started; }
    int GetThreadCount() const { return m_ThreadCount; }
    bool AddThreads(int count);
    // Stopped workers end by themselves; they are not waited for.
    bool RemoveThreads(int count);

    // The task's id, or -1 when the task is null or the queue is full (a
    // refused task still uses up an id). The caller keeps the task alive
    // until Wait answers, or Cancel removed it from the queue.
    int Enqueue(CTask* task);
    // Removes a queued task, or asks a running one to stop (it sees
    // ShouldStop and is not run again). True also for an unknown id; false
    // only when a lock fails.
    bool Cancel(int id);
    int GetTaskStatus(int id);
    // Until the task is neither queued nor running: true. False when a lock
    // fails, or when the task is queued in a pool that is not started.
    bool Wait(int id);

    static bool ShouldStop(const WorkerState& state) { return state.stop || state.cancel; }

    // Test seam: called on the worker right after it took a task and let go
    // of the queue lock, before anything else (the task must already count
    // as running there), then Run.
    using TaskTakenHook = void (*)(int id, void* context);
    void SetTaskTakenHook(TaskTakenHook hook, void* context);

private:
    struct WorkerArgs;

    int PushTask(CTask* task, int id);
    bool StartWorker(int index);
    static void WorkerMain(void* argument);
    void RunWorker(const std::shared_ptr<WorkerState>& state);
    bool IsRunningLocked(int id);

    std::vector<std::shared_ptr<WorkerState>> m_States;
    std::list<std::pair<CTask*, int>> m_Queue;
    std::set<int> m_QueuedIds;
    std::vector<std::unique_ptr<Thread>> m_Threads;
    std::vector<std::shared_ptr<WorkerState>> m_RetiredStates;  // removed, not yet joined
    std::vector<std::unique_ptr<Thread>> m_RetiredThreads;
    CriticalSection m_QueueLock;   // queue, queued ids, running ids' changes
    CriticalSection m_WorkerLock;  // worker vectors; taken inside the queue lock only
    Event m_WakeEvent;
    std::atomic<int32_t> m_LastId{-1};
    int m_ThreadCount;
    std::atomic<bool> m_Started{false};
    std::atomic<TaskTakenHook> m_TakenHook{nullptr};
    std::atomic<void*> m_TakenHookContext{nullptr};
};

}  // namespace kw::mt
