/*
 * Compares the sound outputs with the last ones seen and runs the stored callback when they
 * differ, the open device is gone or a retry is due. ThreadProc calls Poll after each wait of a
 * second; Poll reads through helpers that hold m_SourceLock, while m_WaitLock covers the stop
 * request. Remember belongs before StartThread, because it writes the same unlocked fields as
 * Poll.
 */
#include "sound/DeviceChangeNotifier.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/AudioDevice.h"

namespace kw::sound {

DeviceChangeNotifier& DeviceChangeNotifier::Instance() {
    // Held by pointer and not deleted, so no destructor runs at exit; the exit handler ends the
    // thread instead.
    static DeviceChangeNotifier* notifier = [] {
        auto* n = new DeviceChangeNotifier();
        // The thread must not outlive the audio library at exit.
        std::atexit([] { Instance().StopThread(); });
        return n;
    }();
    return *notifier;
}

void DeviceChangeNotifier::SetCallback(Callback callback) { m_Callback.store(callback); }

void DeviceChangeNotifier::SetSources(NameSource names, ConnectedSource connected, OpenSource open,
                                      ListSource list) {
    std::lock_guard lock(m_SourceLock);
    m_Names = std::move(names);
    m_Connected = std::move(connected);
    m_Open = std::move(open);
    m_List = std::move(list);
}

// The device layer is asked when either source is missing, and a source that is set then
// overwrites its half. Sources run under the lock, so they must not call SetSources.
void DeviceChangeNotifier::ReadOutputs(std::string& name, std::vector<std::string>& list) {
    std::lock_guard lock(m_SourceLock);
    if (!m_Names || !m_List) {
        platform::AudioOutputs outputs = platform::GetAudioOutputs();
        name = std::move(outputs.defaultName);
        list = std::move(outputs.devices);
    }
    if (m_Names) name = m_Names();
    if (m_List) list = m_List();
}

bool DeviceChangeNotifier::ReadConnected() {
    std::lock_guard lock(m_SourceLock);
    return m_Connected ? m_Connected() : platform::IsAudioDeviceConnected();
}

bool DeviceChangeNotifier::ReadOpen() {
    std::lock_guard lock(m_SourceLock);
    return m_Open ? m_Open() : platform::HasAudioContext();
}

void DeviceChangeNotifier::Remember() {
    ReadOutputs(m_Last, m_LastList);
    m_RetryWait = 1;
    m_SinceRetry = 0;
}

bool DeviceChangeNotifier::Poll() {
    std::string name;
    std::vector<std::string> list;
    ReadOutputs(name, list);
    const bool changed = name != m_Last || list != m_LastList;
    if (changed) {
        m_Last = std::move(name);
        m_LastList = std::move(list);
    }
    // A retry is a reopen under the same outputs while no device is open.
    bool retry = false;
    // With a wait of 4, three polls return early and the fourth retries. The wait grows 1, 2, 4,
    // 8, 16, 30.
    if (!changed) {
        if (ReadOpen()) {
            if (ReadConnected()) {
                m_RetryWait = 1;
                m_SinceRetry = 0;
                return false;
            }
        } else if (++m_SinceRetry < m_RetryWait) {
            return false;  // not due yet
        } else {
            retry = true;
        }
    }
    Callback callback = m_Callback.load();
    if (!callback) return false;
    callback();
    m_SinceRetry = 0;
    if (ReadOpen())
        m_RetryWait = 1;
    else
        m_RetryWait = retry ? std::min(m_RetryWait * 2, kMaxRetryWait) : 1;
    return true;
}

void DeviceChangeNotifier::StartThread() {
    if (m_Thread.joinable()) return;
    {
        std::lock_guard lock(m_WaitLock);
        // An earlier stop leaves the flag set, and the new thread would end at its first wait.
        m_StopRequested = false;
    }
    m_Thread = std::thread([this] { ThreadProc(); });
}

void DeviceChangeNotifier::StopThread() {
    if (!m_Thread.joinable()) return;
    {
        std::lock_guard lock(m_WaitLock);
        m_StopRequested = true;
    }
    m_Wake.notify_all();
    // A thread cannot join itself, as when the callback stops the watch. Detached, it leaves its
    // loop after Poll returns.
    if (m_Thread.get_id() == std::this_thread::get_id()) {
        m_Thread.detach();
        return;
    }
    m_Thread.join();
}

void DeviceChangeNotifier::ThreadProc() {
    std::unique_lock lock(m_WaitLock);
    for (;;) {
        if (m_Wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_StopRequested; })) return;
        // A callback that calls StopThread locks this same mutex.
        lock.unlock();
        Poll();
        lock.lock();
    }
}

}  // namespace kw::sound
