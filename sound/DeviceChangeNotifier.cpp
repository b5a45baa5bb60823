#include "sound/DeviceChangeNotifier.h"

#include <chrono>
#include <cstdlib>

#include "platform/AudioDevice.h"

namespace kw::sound {

DeviceChangeNotifier& DeviceChangeNotifier::Instance() {
    static DeviceChangeNotifier* notifier = [] {
        auto* n = new DeviceChangeNotifier();
        // The thread must not outlive the audio library at exit.
        std::atexit([] { Instance().StopThread(); });
        return n;
    }();
    return *notifier;
}

void DeviceChangeNotifier::SetCallback(Callback callback) { m_Callback.store(callback); }

void DeviceChangeNotifier::SetSources(NameSource names, ConnectedSource connected, OpenSource open) {
    std::lock_guard lock(m_SourceLock);
    m_Names = std::move(names);
    m_Connected = std::move(connected);
    m_Open = std::move(open);
}

std::string DeviceChangeNotifier::ReadName() {
    std::lock_guard lock(m_SourceLock);
    return m_Names ? m_Names() : platform::GetDefaultAudioDeviceName();
}

bool DeviceChangeNotifier::ReadConnected() {
    std::lock_guard lock(m_SourceLock);
    return m_Connected ? m_Connected() : platform::IsAudioDeviceConnected();
}

bool DeviceChangeNotifier::ReadOpen() {
    std::lock_guard lock(m_SourceLock);
    return m_Open ? m_Open() : platform::HasAudioContext();
}

void DeviceChangeNotifier::Remember() { m_Last = ReadName(); }

bool DeviceChangeNotifier::Poll() {
    std::string name = ReadName();
    bool changed = name != m_Last;
    if (changed) m_Last = name;
    // Without a device the reopen is tried again on every poll.
    if (!changed && ReadOpen() && ReadConnected()) return false;
    if (Callback callback = m_Callback.load()) {
        callback();
        return true;
    }
    return false;
}

void DeviceChangeNotifier::StartThread() {
    if (m_Thread.joinable()) return;
    {
        std::lock_guard lock(m_WaitLock);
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
        lock.unlock();
        Poll();
        lock.lock();
    }
}

}  // namespace kw::sound
