// Crash reports: a program that faults on purpose leaves a readable report
// in the per-user folder and still dies of its signal.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/CrashHandler.h"

namespace {

// Builds an empty work folder for one case and returns its path, or an empty string if the shell
// command fails. Old contents are deleted first, so dumps of an earlier run cannot be counted.
// With KW_TEST_TMP unset, "segv" gives /tmp/crash_segv, holding "data" for the per-user files and
// "cwd" as the working directory.
std::string Folder(const std::string& name) {
    const char* base = std::getenv("KW_TEST_TMP");
    std::string folder = std::string(base ? base : "/tmp") + "/crash_" + name;
    std::string cmd = "rm -rf '" + folder + "' && mkdir -p '" + folder + "/data' '" + folder + "/cwd'";
    if (std::system(cmd.c_str()) != 0) return {};
    return folder;
}

// Without a game.xml the application uses its default company and product.
std::string UserFolder(const std::string& folder) { return folder + "/data/KW/KWGame"; }

// Returns bare file names, not paths, in the order readdir gives them. A folder that cannot be
// opened yields an empty list, which is how the tests see that no report was written.
std::vector<std::string> Dumps(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // rfind with position 0 can match only at the start, which makes it a prefix test. The
            // size check keeps the substr offset from going below zero.
            if (n.rfind("crashdump-", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".dmp") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// Runs the crash program with its own per-user folder; returns the wait status.
int RunCrashProgram(const std::string& folder, const char* mode) {
    std::string program = std::string(KW_BIN_DIR) + "/../tests/crash_program";
    pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so only the child sees the new data folder and the test process
        // keeps its own environment.
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        // The sanitizer's own per-thread signal stacks would hide a thread
        // that has none of ours.
        const char* inherited = getenv("ASAN_OPTIONS");
        // Inherited options are kept and two settings are added behind them. Leak detection is off
        // because a leak report would change the exit status, and the clean run must exit with 0.
        setenv("ASAN_OPTIONS", (std::string(inherited ? inherited : "") + ":detect_leaks=0:use_sigaltstack=0").c_str(), 1);
        // Exit codes 90 and 91 mark a failed chdir and a failed exec. Both are normal exits, so
        // tests that expect a signal or status 0 fail on them. _exit keeps the forked copy from
        // running the test program's exit handlers.
        if (chdir((folder + "/cwd").c_str()) != 0) _exit(90);
        execl(program.c_str(), program.c_str(), mode, static_cast<char*>(nullptr));
        _exit(91);
    }
    // A crash handler that deadlocks must fail the case, not hang it: the
    // program gets a minute, then it is killed (a status no case expects).
    int status = 0;
    for (int waited = 0; waited < 60000; waited += 10) {
        // WNOHANG returns 0 while the child still runs, so this polls every 10 ms, up to 6000
        // times.
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so no zombie is left and status holds the SIGKILL.
    waitpid(pid, &status, 0);
    ADD_FAILURE() << mode << ": the crash program did not end within a minute";
    return status;
}

// A file that cannot be opened reads as an empty string; the searches in the callers then fail
// with their own message.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ExpectReadableReport(const std::string& path, const char* name, const char* mode) {
    std::string report = Read(path);
    EXPECT_NE(report.find(std::string("Exception '") + name + "'"), std::string::npos) << mode << ":\n" << report;
    size_t stack = report.find("Call stack:\n");
    // ASSERT leaves only this helper, not the calling test, so the caller goes on to its next
    // case.
    ASSERT_NE(stack, std::string::npos) << mode << ":\n" << report;
    // The heading "Call stack:\n" is 12 characters long, so more than 8 further characters must
    // follow it.
    EXPECT_GT(report.size(), stack + 20) << mode << ": no back-trace lines:\n" << report;
}

TEST(CrashReport, FaultsLeaveAReadableReportAndStillEndTheProcess) {
    if (access((std::string(KW_BIN_DIR) + "/../tests/crash_program").c_str(), X_OK) != 0)
        GTEST_SKIP() << "crash_program not built";
    // The mode is the argument for the crash program, the signal is what must end the process, and
    // the name is what the report must quote.
    struct Case {
        const char* mode;
        int signal;
        const char* name;
    } cases[] = {{"segv", SIGSEGV, "SIGSEGV"},
                 {"abort", SIGABRT, "SIGABRT"},
                 {"fpe", SIGFPE, "SIGFPE"},
                 {"bus", SIGBUS, "SIGBUS"},
                 {"ill", SIGILL, "SIGILL"},
                 {"thread", SIGSEGV, "SIGSEGV"},
                 // Without an alternate stack a stack overflow kills the
                 // process before the handler can write anything.
                 {"overflow", SIGSEGV, "SIGSEGV"},
                 {"thread_overflow", SIGSEGV, "SIGSEGV"}};
    for (const Case& c : cases) {
        std::string folder = Folder(c.mode);
        int status = RunCrashProgram(folder, c.mode);
        // WTERMSIG has a meaning only if a signal ended the process, so this check comes first. It
        // also catches a handler that writes its report and then exits normally.
        ASSERT_TRUE(WIFSIGNALED(status)) << c.mode << ": status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.mode;
        // The log's buffer is written out before the report: its last
        // lines (below level 3) are not lost with the process.
        EXPECT_NE(Read(UserFolder(folder) + "/log.kwlog").find("[app][1]: app created\n"), std::string::npos)
            << c.mode << ": the log lost its last lines:\n" << Read(UserFolder(folder) + "/log.kwlog");
        std::vector<std::string> dumps = Dumps(UserFolder(folder));
        // Must be an ASSERT, since dumps[0] is read next.
        ASSERT_EQ(dumps.size(), 1u) << c.mode;
        ExpectReadableReport(UserFolder(folder) + "/" + dumps[0], c.name, c.mode);
    }
}

TEST(CrashReport, SecondCrashInTheSameMinuteReplacesTheReport) {
    if (access((std::string(KW_BIN_DIR) + "/../tests/crash_program").c_str(), X_OK) != 0)
        GTEST_SKIP() << "crash_program not built";
    std::string folder = Folder("twice");
    // Two runs may straddle a minute; then the pair is tried once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The pattern stands outside the quotes so that the shell expands it. With -f, rm also
        // succeeds when nothing matches, as on the first attempt, when the folder may not exist
        // yet.
        std::string cmd = "rm -f '" + UserFolder(folder) + "/'crashdump-*";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        RunCrashProgram(folder, "segv");
        RunCrashProgram(folder, "abort");
        std::vector<std::string> dumps = Dumps(UserFolder(folder));
        // The file name goes down to the minute only. Crashes at 17:05:59 and 17:06:00 leave two
        // files, which is accepted once; on the second attempt the ASSERT below decides.
        if (dumps.size() == 2 && attempt == 0) continue;
        ASSERT_EQ(dumps.size(), 1u);
        std::string report = Read(UserFolder(folder) + "/" + dumps[0]);
        ExpectReadableReport(UserFolder(folder) + "/" + dumps[0], "SIGABRT", "abort after segv");
        EXPECT_EQ(report.find("SIGSEGV"), std::string::npos) << "the first report was appended to, not replaced";
        return;
    }
}

TEST(CrashReport, NoApplicationNoReport) {
    if (access((std::string(KW_BIN_DIR) + "/../tests/crash_program").c_str(), X_OK) != 0)
        GTEST_SKIP() << "crash_program not built";
    std::string folder = Folder("before");
    // This run has to die of a signal and still leave no dump, unlike the cases in the table
    // above.
    int status = RunCrashProgram(folder, "before");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(Dumps(UserFolder(folder)).empty());
    status = RunCrashProgram(folder, "none");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Dumps(UserFolder(folder)).empty()) << "a clean run writes no report";
}

// The crash program's clean run is a minimal application start: the
// reports made before the log opens (pack, game.xml) must reach the log.
TEST(StartUpLog, RefusedPackAndMalformedGameXmlAreInTheLog) {
    if (access((std::string(KW_BIN_DIR) + "/../tests/crash_program").c_str(), X_OK) != 0)
        GTEST_SKIP() << "crash_program not built";
    std::string folder = Folder("startup_log");
    // The temporary stream is closed at the end of the statement, so the two bytes are on disk
    // before the program starts.
    std::ofstream(folder + "/cwd/game.pack") << "KW";  // truncated
    // The XML is well formed, but "5px" and "x1" are not numbers. The company and product are
    // valid and move the log to data/TestCo/StartLog.
    std::ofstream(folder + "/cwd/game.xml")
        << "<?xml version=\"1.0\"?>\n<settings debug=\"5px\" company=\"TestCo\" product=\"StartLog\" version=\"x1\"/>\n";
    int status = RunCrashProgram(folder, "none");
    ASSERT_TRUE(WIFEXITED(status));
    std::string log = Read(folder + "/data/TestCo/StartLog/log.kwlog");
    size_t at = 0;
    for (const char* line : {"game.pack: file too short for the header", "game.pack is invalid",
                             "game.xml: \"debug\" is not a number; 0 is used",
                             "game.xml: \"version\" is not a number; 0 is used", "[log][1]: log created",
                             "[app][1]: app created"}) {
        // Each search begins after the start of the previous match, so the lines must appear in
        // this order, not merely be present.
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing or out of order:\n" << log;
        at = found + 1;
    }
}

TEST(StartUpLog, MissingGameXmlUsesTheDefaultNamesForTheFolderAndTheLog) {
    if (access((std::string(KW_BIN_DIR) + "/../tests/crash_program").c_str(), X_OK) != 0)
        GTEST_SKIP() << "crash_program not built";
    std::string folder = Folder("startup_default");
    int status = RunCrashProgram(folder, "none");
    ASSERT_TRUE(WIFEXITED(status));
    // A nonzero result from access means that the file is absent, which is what is wanted here.
    EXPECT_NE(access((folder + "/data/log.kwlog").c_str(), F_OK), 0) << "the log went straight into the data folder";
    std::string log = Read(UserFolder(folder) + "/log.kwlog");
    EXPECT_NE(log.find("CSettings::LoadXml failed on file game.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("game.xml: no \"product\"; \"KWGame\" is used"), std::string::npos) << log;
}

// The offset in seconds is added to the UTC time before formatting. 1615309500 is 17:05 on 9 March
// 2021; 3600 gives 18:05, and minus 18 hours gives 23:05 on the day before. The last row falls on
// a leap day.
TEST(CrashReport, FileNameFromLocalTime) {
    struct Case {
        time_t now;
        long offset;
        const char* name;
    } cases[] = {
        {0, 0, "crashdump-1970-01-01-00-00.dmp"},
        {1615309500, 0, "crashdump-2021-03-09-17-05.dmp"},
        {1615309500, 3600, "crashdump-2021-03-09-18-05.dmp"},
        {1615309500, -18 * 3600, "crashdump-2021-03-08-23-05.dmp"},
        {951782400, 0, "crashdump-2000-02-29-00-00.dmp"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        ASSERT_GT(kw::platform::FormatCrashDumpName(buffer, sizeof(buffer), c.now, c.offset), 0u);
        EXPECT_STREQ(buffer, c.name);
    }
    // A full name takes 30 characters and a terminator, so 8 bytes cannot hold it and the function
    // must return 0.
    char tiny[8];
    EXPECT_EQ(kw::platform::FormatCrashDumpName(tiny, sizeof(tiny), 0, 0), 0u) << "must not overflow its buffer";
}

}  // namespace
