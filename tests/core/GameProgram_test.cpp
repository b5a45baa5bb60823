// The game program end to end on the offscreen driver: the version banner,
// start-up and shutdown order in "log.kwlog", a terminate or interrupt
// signal handled like the close button.
#include <gtest/gtest.h>

#include "ProcessTestSupport.h"

namespace {

TEST(GameProgram, VersionShowsTheBannerAndStartsNothing) {
    if (access(kwtest::GameProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "bin/game not built";
    std::string folder = kwtest::MakeProcessFolder("game_version");
    // The second argument has the switch buried in other text, so the loop pins that a substring
    // is enough and no exact match is needed.
    for (const char* arg : {"--version", "x--version-y"}) {
        pid_t pid = kwtest::StartGame(folder, {arg}, folder + "/stderr.txt");
        kwtest::GameProcessGuard guard{pid};
        EXPECT_EQ(kwtest::WaitExit(pid), 0) << arg;
        std::string out = kwtest::ReadText(folder + "/stderr.txt");
        EXPECT_NE(out.find("Version\nOrvane TAVO Engine 1.0\nVeldrin Framework Quest Engine 2.1.2:14090 (stable, branches)"),
                  std::string::npos)
            << out;
    }
    EXPECT_NE(access((folder + "/data/Orvane").c_str(), F_OK), 0) << "no per-user folder, no log";
}

TEST(GameProgram, SignalsCloseLikeTheCloseButtonAndShutdownIsLoggedInOrder) {
    if (access(kwtest::GameProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "bin/game not built";
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        std::string folder = kwtest::MakeProcessFolder("game_signal");
        std::string log = folder + "/data/Orvane/TavoDemo/log.kwlog";
        pid_t pid = kwtest::StartGame(folder);
        kwtest::GameProcessGuard guard{pid};
        // The signal waits for this log line, so it reaches a game that has finished starting and
        // the full shutdown sequence can follow.
        ASSERT_TRUE(kwtest::WaitForText(log, "change screen mode complete", pid)) << kwtest::ReadText(log);
        kill(pid, sig);
        // Left to their default action, these signals end a process on the spot, so a normal exit
        // status needs the game to handle each one.
        EXPECT_EQ(kwtest::WaitExit(pid), 0) << "signal " << sig;
        std::string text = kwtest::ReadText(log);
        size_t at = 0;
        for (const char* line : {"app created", "app init...", "app init complete...", "shutdown...",
                                 "shutdown complete...", "app destroyed"}) {
            size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << " missing or out of order:\n" << text;
            // The next search starts one character past this match, so each message must begin
            // after the previous one. Other log lines may stand between them.
            at = found + 1;
        }
    }
}

TEST(GameProgram, WithoutAnAudioDeviceTheWarningIsShownAndTheGameRunsSilent) {
    if (access(kwtest::GameProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "bin/game not built";
    std::string folder = kwtest::MakeProcessFolder("game_no_audio");
    std::string log = folder + "/data/Orvane/TavoDemo/log.kwlog";
    std::string output = folder + "/stderr.txt";
    // No OpenAL back end can open: the driver list names none that exists.
    const char* old = getenv("ALSOFT_DRIVERS");
    // The text is copied because the pointer from getenv may no longer be valid once setenv
    // changes the same variable. Afterwards old only tells whether the variable was set at all.
    std::string saved = old ? old : "";
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    pid_t pid = kwtest::StartGame(folder, {}, output);
    // The child received its environment when it was started, so putting the old value back here
    // does not reach it, while later tests in this process get their own setting again. A variable
    // that was unset is removed, not left empty.
    if (old) setenv("ALSOFT_DRIVERS", saved.c_str(), 1);
    else unsetenv("ALSOFT_DRIVERS");
    kwtest::GameProcessGuard guard{pid};
    ASSERT_TRUE(kwtest::WaitForText(log, "change screen mode complete", pid)) << kwtest::ReadText(log);
    kill(pid, SIGTERM);
    EXPECT_EQ(kwtest::WaitExit(pid), 0);
    std::string text = kwtest::ReadText(log);
    EXPECT_NE(text.find("caption: Warning\nmessage: Cannot initialize audio subsystem."), std::string::npos) << text;
    EXPECT_NE(text.find("shutdown complete..."), std::string::npos) << "the game ran on, silent:\n" << text;
    // The one forced box reaches the screen (stderr without a display).
    EXPECT_NE(kwtest::ReadText(output).find("Cannot initialize audio subsystem."), std::string::npos);
}

}  // namespace
