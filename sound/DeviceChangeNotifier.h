#pragma once
// Watches the system's default audio output: about once a second a thread
// of its own compares the default device name with the one it last saw
// and asks the device layer whether the open device was lost; either calls
// the callback (the pool's reopen). The default at start is remembered, so
// the first poll reopens nothing. While no device is open every poll calls
// back too, so a device that comes back under the same name is taken up.
// Tests replace the sources and poll by hand.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kw::sound {

class DeviceChangeNotifier {
public:
    using Callback = void (*)();
    // The default output's name, empty when there is none.
    using NameSource = std::function<std::string()>;
    // False once the open device is lost.
    using ConnectedSource = std::function<bool()>;
    // True while a device with a context is open.
    using OpenSource = std::function<bool()>;

    // Created on first use, lives until the process ends.
    static DeviceChangeNotifier& Instance();

    void SetCallback(Callback callback);
    // Empty functions restore the device layer's sources.
    void SetSources(NameSource names, ConnectedSource connected, OpenSource open = nullptr);
    // Takes the current default as the known one (no callback).
    void Remember();
    const std::string& GetLastDefault() const { return m_Last; }

    // One check; true when the callback ran. Called by the watch thread,
    // or by tests when the thread does not run. Takes no pool lock.
    bool Poll();

    // Starts the watch thread (once); StopThread ends and joins it.
    void StartThread();
    void StopThread();
    bool IsThreadRunning() const { return m_Thread.joinable(); }

private:
    DeviceChangeNotifier() = default;
    ~DeviceChangeNotifier() { StopThread(); }
    void ThreadProc();
    std::string ReadName();
    bool ReadConnected();
    bool ReadOpen();

    std::mutex m_SourceLock;  // guards the sources and the callback
    NameSource m_Names;
    ConnectedSource m_Connected;
    OpenSource m_Open;
    std::atomic<Callback> m_Callback{nullptr};
    std::string m_Last;  // watch thread only once it runs

    std::thread m_Thread;
    std::mutex m_WaitLock;
    std::condition_variable m_Wake;
    bool m_StopRequested = false;
};

}  // namespace kw::sound
