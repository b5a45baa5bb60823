#pragma once
// Watches the system's default audio output: about once a second a thread
// of its own asks the device layer for the output list and the default
// device name and compares them with what it last saw, and asks whether
// the open device was lost; any of these calls the callback (the pool's
// reopen) at once. The outputs at start are remembered, so the first poll
// reopens nothing. While no device is open the reopen is retried under an
// unchanged list and name too, further apart after every failed try (1, 2,
// 4 ... polls, at most 30), so that a device that comes back under the
// same name is taken up. Tests replace the sources and poll by hand.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    // The output devices there are now.
    using ListSource = std::function<std::vector<std::string>()>;
    // Polls between retries without a device: doubled after each failed
    // one up to this.
    static constexpr int kMaxRetryWait = 30;

    // Created on first use, lives until the process ends.
    static DeviceChangeNotifier& Instance();

    void SetCallback(Callback callback);
    // Empty functions restore the device layer's sources.
    void SetSources(NameSource names, ConnectedSource connected, OpenSource open = nullptr, ListSource list = nullptr);
    // Takes the current default as the known one (no callback).
    void Remember();
    const std::string& GetLastDefault() const { return m_Last; }

    // Polls until the next retry while no device is open.
    int GetRetryWait() const { return m_RetryWait; }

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
    void ReadOutputs(std::string& name, std::vector<std::string>& list);
    bool ReadConnected();
    bool ReadOpen();

    std::mutex m_SourceLock;  // guards the sources and the callback
    NameSource m_Names;
    ConnectedSource m_Connected;
    OpenSource m_Open;
    ListSource m_List;
    std::atomic<Callback> m_Callback{nullptr};
    // Watch thread only once it runs.
    std::string m_Last;
    std::vector<std::string> m_LastList;
    int m_RetryWait = 1;
    int m_SinceRetry = 0;

    std::thread m_Thread;
    std::mutex m_WaitLock;
    std::condition_variable m_Wake;
    bool m_StopRequested = false;
};

}  // namespace kw::sound
