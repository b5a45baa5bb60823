#pragma once
// One running instance per product and user. The lock is a file in the
// user's runtime folder held with flock ("<product>MutexKW"); the first
// instance listens on a local socket ("Notify<product>") on which a later
// instance asks it to come to the front. Main thread only; no threads.

#include <string>

namespace kw::platform {

class CSingleInstance {
public:
    CSingleInstance() = default;
    ~CSingleInstance() { Release(); }
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Takes the lock for the product. True: this is the first instance (it
    // listens for notifications from now on). False: another one holds it,
    // or the runtime folder is unusable (see IsUndecided).
    bool Acquire(const std::string& product);
    // True when the last Acquire could not decide (no runtime folder, lock
    // file not creatable): the caller should run rather than refuse.
    bool IsUndecided() const { return m_Undecided; }
    // Tells the first instance to come to the front; false when it cannot be
    // reached (a socket not there or not listening yet is tried for 2 s).
    bool NotifyFirstInstance() const;
    // Accepts waiting notifications without blocking; true when at least
    // one arrived since the last call.
    bool PollNotification();
    // Closes the socket (removing its file) and the lock.
    void Release();
    bool IsHeld() const { return m_LockFd >= 0; }

    // True when another holder has the product's lock right now (the lock
    // is tried and released again; nothing is kept).
    static bool IsHeldElsewhere(const std::string& product);

    // Names used in the runtime folder; the product is reduced to a safe
    // file name (separators and control characters become "_").
    static std::string LockFileName(const std::string& product);
    static std::string SocketFileName(const std::string& product);

private:
    int m_LockFd = -1;
    int m_ListenFd = -1;
    bool m_Undecided = false;
    std::string m_LockPath;
    std::string m_SocketPath;
};

}  // namespace kw::platform
