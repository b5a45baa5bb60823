// The named lock and the notify socket of the single-instance check.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <string>

#include "platform/Paths.h"
#include "platform/SingleInstance.h"

using kw::platform::CSingleInstance;

namespace {

// Points XDG_RUNTIME_DIR at a private folder for the length of one test and puts the old value
// back afterwards. The tests build lock and socket paths from m_Folder, so they rely on the class
// under test resolving its files through that variable.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        // CTest runs every test in a process of its own and many at once:
        // each process gets its own runtime folder, so no two share a lock
        // or a socket. The name stays short for the socket path limit.
        const char* base = std::getenv("KW_TEST_TMP");
        m_Folder = std::string(base ? base : "/tmp") + "/si-" + std::to_string(getpid());
        // Process numbers are reused, so a folder of the same name may remain from an earlier run
        // with its lock and socket files still inside.
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        // The mode create_directories gives depends on the umask; this makes the folder the
        // owner's alone whatever the umask is.
        chmod(m_Folder.c_str(), 0700);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Copied before setenv below, because the pointer from getenv may no longer hold the old
        // value once the variable changes.
        m_Old = old ? old : "";
        // An unset variable and an empty one both leave m_Old empty; this flag lets TearDown unset
        // the first and restore the second.
        m_HadOld = old != nullptr;
        setenv("XDG_RUNTIME_DIR", m_Folder.c_str(), 1);
    }
    void TearDown() override {
        if (m_HadOld)
            setenv("XDG_RUNTIME_DIR", m_Old.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    std::string m_Folder, m_Old;
    bool m_HadOld = false;
};

TEST_F(SingleInstance, SecondHolderIsRefusedAndItsNotificationReachesTheFirst) {
    CSingleInstance first, second;
    ASSERT_TRUE(first.Acquire("TavoTest"));
    // Polling with nothing waiting must return false at once, or this single-threaded test would
    // hang here.
    EXPECT_FALSE(first.PollNotification());
    EXPECT_FALSE(second.Acquire("TavoTest"));
    EXPECT_FALSE(second.IsUndecided()) << "a held lock is a decision, not a failure";
    // The refused Acquire has still told the second object which product it is for, so it knows
    // where to send the notification.
    EXPECT_TRUE(second.NotifyFirstInstance());
    EXPECT_TRUE(first.PollNotification());
    EXPECT_FALSE(first.PollNotification()) << "one notification is reported once";
}

TEST_F(SingleInstance, NotificationWaitsForAFirstInstanceThatListensLate) {
    // Started at the same moment: the first holds the lock but binds its
    // socket only after the second has asked.
    const std::string lock = m_Folder + "/" + CSingleInstance::LockFileName("TavoLate");
    const std::string socketPath = m_Folder + "/" + CSingleInstance::SocketFileName("TavoLate");
    // The test plays the first instance by hand: it takes the lock file with flock but creates no
    // socket yet, which a real CSingleInstance would not let it hold back.
    int lockFd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(flock(lockFd, LOCK_EX | LOCK_NB), 0);
    CSingleInstance second;
    // An flock lock belongs to the open file, not to the process, so a second open of the same
    // path is refused even inside one process.
    ASSERT_FALSE(second.Acquire("TavoLate"));
    int listener = -1;
    // Binds and listens about 300 ms after the start, while the main thread is already inside
    // NotifyFirstInstance. That call therefore passes only if it keeps trying for at least that
    // long.
    std::thread first([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(s, 4) == 0)
            listener = s;
    });
    const bool told = second.NotifyFirstInstance();
    // The join must come before listener is read: it orders the thread's write ahead of the checks
    // below.
    first.join();
    ASSERT_GE(listener, 0);
    EXPECT_TRUE(told) << "the notification was lost: the first instance was not listening yet";
    // Without a connection waiting, accept would block for ever, so it is called only when the
    // notification was reported as sent.
    if (told) {
        int connection = accept(listener, nullptr, nullptr);
        EXPECT_GE(connection, 0);
        if (connection >= 0) close(connection);
    }
    close(listener);
    close(lockFd);
}

TEST_F(SingleInstance, ReleasedLockCanBeTakenAgainAndStaleSocketIsReplaced) {
    {
        // The end of this block destroys the holder without a call to Release, so the destructor
        // alone has to give the lock back. The next holder then has to listen under the same
        // socket name.
        CSingleInstance first;
        ASSERT_TRUE(first.Acquire("TavoTest"));
    }
    CSingleInstance again, late;
    ASSERT_TRUE(again.Acquire("TavoTest"));
    EXPECT_FALSE(late.Acquire("TavoTest"));
    EXPECT_TRUE(late.NotifyFirstInstance());
    EXPECT_TRUE(again.PollNotification());
}

TEST_F(SingleInstance, HeldElsewhereIsAskedWithoutTakingTheLock) {
    // Asked three times: before anybody holds the lock, while it is held, and after its release.
    // The last Acquire would fail if any of these questions had left the lock taken.
    EXPECT_FALSE(CSingleInstance::IsHeldElsewhere("TavoPeek"));
    CSingleInstance first;
    ASSERT_TRUE(first.Acquire("TavoPeek"));
    EXPECT_TRUE(CSingleInstance::IsHeldElsewhere("TavoPeek"));
    first.Release();
    EXPECT_FALSE(CSingleInstance::IsHeldElsewhere("TavoPeek"));
    CSingleInstance second;
    EXPECT_TRUE(second.Acquire("TavoPeek")) << "asking must not have kept the lock";
}

TEST_F(SingleInstance, OtherProductsDoNotConflict) {
    CSingleInstance a, b;
    EXPECT_TRUE(a.Acquire("TavoA"));
    EXPECT_TRUE(b.Acquire("TavoB"));
}

TEST_F(SingleInstance, NotifyWithoutFirstInstanceFails) {
    CSingleInstance lone;
    ASSERT_TRUE(lone.Acquire("TavoLone"));
    lone.Release();
    // This object has never called Acquire, so it has no product name to build a socket path from,
    // and the call must fail instead of waiting.
    CSingleInstance other;
    EXPECT_FALSE(other.NotifyFirstInstance()) << "no path known before Acquire";
}

TEST(SingleInstanceNames, ProductBecomesASafeFileName) {
    EXPECT_EQ(CSingleInstance::LockFileName("TavoDemo"), "TavoDemoMutexKW");
    EXPECT_EQ(CSingleInstance::SocketFileName("TavoDemo"), "NotifyTavoDemo");
    // Each slash becomes an underscore while the dots stay: "../x/y" gives ".._x_y" plus the
    // suffix. The result is a single path component, so it can't lead out of the runtime folder.
    EXPECT_EQ(CSingleInstance::LockFileName("../x/y"), ".._x_yMutexKW");
    // A control character is replaced in the same way: the newline between a and b becomes an
    // underscore.
    EXPECT_EQ(CSingleInstance::SocketFileName(std::string("a\nb")), "Notifya_b");
}

}  // namespace
