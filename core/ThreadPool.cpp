/*
 * Runs tasks on a set of worker threads fed from one bounded queue. Enqueue gives a task an id,
 * appends it under the queue lock and signals the wake event; a worker takes the front entry, runs
 * it outside the locks, and either appends it again or lets it go. The id moves between the queued
 * set and a worker's running id under the queue lock, and status, cancel and wait read it from
 * there. Where both locks are needed, the queue lock is taken first.
 */
#include "core/ThreadPool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace kw::mt {

namespace {
CThreadPool* g_Pool = nullptr;
}

// Carries the pool and the worker's state through the thread's single void pointer.
struct CThreadPool::WorkerArgs {
    CThreadPool* pool;
    std::shared_ptr<WorkerState> state;
};

void CThreadPool::Create() {
    if (!g_Pool) g_Pool = new CThreadPool();
}

void CThreadPool::Destroy() {
    delete g_Pool;
    g_Pool = nullptr;
}

CThreadPool* CThreadPool::Instance() { return g_Pool; }

CThreadPool::CThreadPool() : CThreadPool(GetProcessorCount()) {}

CThreadPool::CThreadPool(int threadCount) : m_ThreadCount(threadCount < 1 ? 1 : threadCount) {}

CThreadPool::~CThreadPool() {
    StopAll();
    for (auto& thread : m_RetiredThreads) thread->Join();
    m_RetiredThreads.clear();
    m_RetiredStates.clear();
}

bool CThreadPool::StartWorker(int index) {
    auto state = std::make_shared<WorkerState>();
    state->index = index;
    // State and thread are pushed together, so the same position in both vectors belongs to one
    // worker. RemoveThreads relies on this when it pops both ends.
    m_States.push_back(state);
    m_Threads.push_back(std::make_unique<Thread>());
    // Once the thread runs, WorkerMain owns the arguments; if it never started, they are freed
    // here.
    auto* args = new WorkerArgs{this, state};
    if (!m_Threads.back()->Start(&CThreadPool::WorkerMain, args)) {
        delete args;
        return false;
    }
    return true;
}

bool CThreadPool::Start() {
    if (m_Started) return false;
    CriticalSectionLock lock(m_WorkerLock);
    if (!lock.IsHeld()) return false;
    for (int i = 0; i < m_ThreadCount; ++i) {
        if (!StartWorker(i)) return false;
    }
    m_Started = true;
    return true;
}

bool CThreadPool::StopAll() {
    if (!m_Started) return false;
    {
        CriticalSectionLock lock(m_WorkerLock);
        // All flags go up before the first join, so the workers wind down side by side. An idle
        // worker notices at the latest when its wake wait times out, after 50 ms.
        for (auto& state : m_States) state->stop = true;
    }
    // Workers take the queue lock, and status scans hold it while they wait
    // for the worker lock: join with neither held.
    bool joined = true;
    for (auto& thread : m_Threads) {
        if (!thread->Join()) joined = false;
    }
    for (auto& thread : m_RetiredThreads) thread->Join();
    {
        // Same order as in GetTaskStatus and Cancel; the reverse order could deadlock against
        // them.
        CriticalSectionLock queueLock(m_QueueLock);
        CriticalSectionLock workerLock(m_WorkerLock);
        // Tasks still queued are dropped without being run or deleted, as the queue holds plain
        // pointers that the caller owns. A later Wait for their ids finds nothing and answers
        // true.
        m_Queue.clear();
        m_QueuedIds.clear();
        m_Threads.clear();
        m_States.clear();
        m_RetiredThreads.clear();
        m_RetiredStates.clear();
        m_Started = false;
    }
    return joined;
}

bool CThreadPool::AddThreads(int count) {
    if (count <= 0) return false;
    if (!m_Started) {
        // Before Start there are no workers to add; the new count is what Start will create.
        m_ThreadCount += count;
        return true;
    }
    CriticalSectionLock lock(m_WorkerLock);
    if (!lock.IsHeld()) return false;
    for (int i = 0; i < count; ++i) {
        if (!StartWorker(static_cast<int>(m_States.size()))) return false;
        ++m_ThreadCount;
    }
    return true;
}

bool CThreadPool::RemoveThreads(int count) {
    // At least one worker must remain: of 4, 3 can be removed but not 4.
    if (count <= 0 || count >= m_ThreadCount) return false;
    if (!m_Started) {
        m_ThreadCount -= count;
        return true;
    }
    CriticalSectionLock lock(m_WorkerLock);
    if (!lock.IsHeld()) return false;
    // Retired workers still use the pool until they notice the flag, and
    // may still run a task: they stay visible to status scans and are
    // joined when the pool stops.
    for (int i = 0; i < count && !m_States.empty(); ++i) {
        m_States.back()->stop = true;
        m_RetiredStates.push_back(std::move(m_States.back()));
        m_RetiredThreads.push_back(std::move(m_Threads.back()));
        m_States.pop_back();
        m_Threads.pop_back();
    }
    m_ThreadCount -= count;
    return true;
}

int CThreadPool::Enqueue(CTask* task) {
    if (!task) {
        std::printf("error can't enqueue empty task\n");
        return -1;
    }
    // The counter starts at -1, so the first id is 0, and -1 stays free to mean failure or no
    // task.
    int id = AtomicIncrement(&m_LastId);
    return PushTask(task, id);
}

int CThreadPool::PushTask(CTask* task, int id) {
    {
        CriticalSectionLock lock(m_QueueLock);
        if (!lock.IsHeld()) return -1;
        // Tested under the same lock as the insertion, so simultaneous callers cannot push the
        // queue past the limit together.
        if (static_cast<int>(m_Queue.size()) >= kMaxQueued) return -1;
        m_Queue.emplace_back(task, id);
        // Mirrors the ids in m_Queue for a quick status lookup; whatever changes the one must
        // change the other under the same lock.
        m_QueuedIds.insert(id);
    }
    // The task is queued even if the signal were lost: workers poll.
    m_WakeEvent.Set();
    return id;
}

// The caller holds both locks: the worker lock keeps the vectors still, the queue lock keeps the
// running ids from changing during the scan.
bool CThreadPool::IsRunningLocked(int id) {
    auto runs = [id](const std::shared_ptr<WorkerState>& s) { return s->runningId == id; };
    return std::any_of(m_States.begin(), m_States.end(), runs) ||
           std::any_of(m_RetiredStates.begin(), m_RetiredStates.end(), runs);
}

int CThreadPool::GetTaskStatus(int id) {
    CriticalSectionLock queueLock(m_QueueLock);
    if (!queueLock.IsHeld()) return kLockFailed;
    // The queue lock stays held for the running check below. Released in between, a worker could
    // take the task after one check or finish a rerun before the other, and a live task would look
    // finished.
    if (m_QueuedIds.count(id)) return kQueued;
    CriticalSectionLock workerLock(m_WorkerLock);
    if (!workerLock.IsHeld()) return kLockFailed;
    return IsRunningLocked(id) ? kRunning : kNotFound;
}

bool CThreadPool::Cancel(int id) {
    CriticalSectionLock queueLock(m_QueueLock);
    if (!queueLock.IsHeld()) return false;
    auto it = std::find_if(m_Queue.begin(), m_Queue.end(), [id](const auto& entry) { return entry.second == id; });
    if (it != m_Queue.end()) {
        m_Queue.erase(it);
        m_QueuedIds.erase(id);
        return true;
    }
    CriticalSectionLock workerLock(m_WorkerLock);
    if (!workerLock.IsHeld()) return false;
    auto mark = [id](std::vector<std::shared_ptr<WorkerState>>& states) {
        for (auto& state : states) {
            if (state->runningId == id) {
                // Only a request: the task goes on until its Run returns. The queue lock held here
                // keeps the worker from moving to another task, so the flag cannot hit the wrong
                // one.
                state->cancel = true;
                return true;
            }
        }
        return false;
    };
    if (!mark(m_States)) mark(m_RetiredStates);
    return true;
}

// Polls once a millisecond and holds no lock while it sleeps. A task must not wait for its own id,
// which counts as running until its Run returns.
bool CThreadPool::Wait(int id) {
    for (;;) {
        int status = GetTaskStatus(id);
        if (status == kLockFailed) return false;
        if (status == kNotFound) return true;
        if (status == kQueued && !m_Started) return false;  // nobody would run it
        Sleep(1);
    }
}

void CThreadPool::SetTaskTakenHook(TaskTakenHook hook, void* context) {
    // The context goes in first, so a worker that sees the new hook also sees its context.
    m_TakenHookContext = context;
    m_TakenHook = hook;
}

void CThreadPool::WorkerMain(void* argument) {
    // Frees the arguments when the worker ends; until then they keep a reference to the state.
    std::unique_ptr<WorkerArgs> args(static_cast<WorkerArgs*>(argument));
    args->pool->RunWorker(args->state);
}

void CThreadPool::RunWorker(const std::shared_ptr<WorkerState>& state) {
    while (!state->stop) {
        CTask* task = nullptr;
        int id = -1;
        while (!task && !state->stop) {
            if (!m_QueueLock.Enter()) std::abort();
            if (!m_Queue.empty()) {
                std::tie(task, id) = m_Queue.front();
                m_Queue.pop_front();
                m_QueuedIds.erase(id);
                // Drops a cancel meant for the previous task. It must happen before the unlock,
                // since from then on Cancel can find the new id and its flag has to survive.
                state->cancel = false;
                state->runningId = id;
            }
            if (!m_QueueLock.Leave()) std::abort();
            if (task) {
                if (TaskTakenHook hook = m_TakenHook) hook(id, m_TakenHookContext);
            } else if (m_WakeEvent.Wait(kWakeTimeoutMs) == 0) {
                std::abort();
            }
        }
        // No task means that stop was raised. A task already taken is still run once, even if stop
        // was raised meanwhile.
        if (!task) break;

        bool again = task->Run(*state);

        // Finishing and queueing again are one step under the queue lock. A
        // task that runs again was admitted already: it goes to the end of
        // the queue even when the queue is full.
        bool requeued = false;
        if (!m_QueueLock.Enter()) std::abort();
        if (again && !state->cancel && !state->stop) {
            m_Queue.emplace_back(task, id);
            m_QueuedIds.insert(id);
            requeued = true;
        }
        // Once the lock is released, Wait may answer and the caller may delete the task, so the
        // task is not touched after this.
        state->runningId = -1;
        if (!m_QueueLock.Leave()) std::abort();
        if (requeued) m_WakeEvent.Set();
    }
}

}  // namespace kw::mt
