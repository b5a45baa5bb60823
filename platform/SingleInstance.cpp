/*
 * Keeps one instance per product by an flock on a file in the runtime folder and lets later
 * instances signal the first over a Unix socket. Acquire takes the lock and then binds the socket;
 * a loser calls NotifyFirstInstance, which uses the socket path that Acquire stored even though it
 * failed. The holder calls PollNotification now and then, and Release undoes both.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Paths.h"

namespace kw::platform {

namespace {

// For example "a/b" becomes "a_b"; bytes from 0x80 up pass unchanged, so UTF-8 names survive.
std::string SafeName(const std::string& product) {
    std::string out;
    for (unsigned char c : product) out += (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) ? '_' : static_cast<char>(c);
    if (out == "." || out == "..") out = "_";
    return out;
}

constexpr int kConnectAttempts = 100;
constexpr useconds_t kConnectRetryMicroseconds = 20000;  // 2 s in all

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // A path as long as the array is refused too, because the zero byte behind it must fit.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

}  // namespace

std::string CSingleInstance::LockFileName(const std::string& product) { return SafeName(product) + "MutexKW"; }

std::string CSingleInstance::SocketFileName(const std::string& product) { return "Notify" + SafeName(product); }

bool CSingleInstance::Acquire(const std::string& product) {
    Release();
    m_Undecided = false;
    std::string folder = GetRuntimeFolder();
    if (folder.empty()) {
        m_Undecided = true;
        return false;
    }
    m_LockPath = folder + "/" + LockFileName(product);
    m_SocketPath = folder + "/" + SocketFileName(product);
    // O_NOFOLLOW refuses a symbolic link in place of the lock file, and O_CLOEXEC keeps child
    // programs from inheriting the lock.
    int fd = ::open(m_LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_Undecided = true;
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (errno != EWOULDBLOCK) m_Undecided = true;
        return false;
    }
    m_LockFd = fd;
    // We hold the lock: a socket file left by a dead instance is stale.
    sockaddr_un address;
    if (FillAddress(m_SocketPath, address)) {
        ::unlink(m_SocketPath.c_str());
        int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(s, 4) == 0) {
            m_ListenFd = s;
        } else if (s >= 0) {
            ::close(s);
        }
    }
    // The lock alone decides: without a listening socket this is still the first instance, and
    // PollNotification just reports false.
    return true;
}

bool CSingleInstance::IsHeldElsewhere(const std::string& product) {
    std::string folder = GetRuntimeFolder();
    if (folder.empty()) return false;
    std::string path = folder + "/" + LockFileName(product);
    // Without O_CREAT a missing file simply means that nobody holds the lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also drops the lock if we got it
    return held;
}

bool CSingleInstance::NotifyFirstInstance() const {
    sockaddr_un address;
    if (!FillAddress(m_SocketPath, address)) return false;
    int s = -1;
    bool ok = false;
    // The first instance takes the lock before it binds the socket: one
    // started at the same moment may not listen yet, so a missing or
    // refusing socket is tried again for a short while.
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (attempt > 0) ::usleep(kConnectRetryMicroseconds);
        // Each attempt takes a new socket, since one whose connect failed can't be relied on for
        // another.
        s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) return false;
        ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (ok || (errno != ECONNREFUSED && errno != ENOENT)) break;
        ::close(s);
        s = -1;
    }
    if (s < 0) return false;
    if (ok) {
        const char byte = 1;
        ok = ::send(s, &byte, 1, MSG_NOSIGNAL) == 1;
    }
    ::close(s);
    return ok;
}

bool CSingleInstance::PollNotification() {
    if (m_ListenFd < 0) return false;
    bool any = false;
    for (;;) {
        // The listening socket is non-blocking, so accept4 fails once no connection waits, and
        // several waiting ones give a single true.
        int c = ::accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) break;
        // A connection is the notification; its bytes do not matter.
        any = true;
        ::close(c);
    }
    return any;
}

// The socket file goes while the lock is still held; after unlocking, the unlink could remove the
// socket of a new first instance. The lock file stays on disk.
void CSingleInstance::Release() {
    if (m_ListenFd >= 0) {
        ::close(m_ListenFd);
        m_ListenFd = -1;
        ::unlink(m_SocketPath.c_str());
    }
    if (m_LockFd >= 0) {
        ::flock(m_LockFd, LOCK_UN);
        ::close(m_LockFd);
        m_LockFd = -1;
    }
}

}  // namespace kw::platform
