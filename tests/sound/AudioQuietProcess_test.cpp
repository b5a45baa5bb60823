// The game program on a machine without a sound card: the audio warning is
// shown once, and the retries of the device watch write nothing to stderr
// while the game runs on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/core/ProcessTestSupport.h"

namespace {

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

size_t Lines(const std::string& path) { return CountOf(kwtest::ReadText(path), "\n"); }

// Sets (or, with null, removes) a variable until the end of the scope.
struct ScopedEnv {
    std::string name, saved;
    bool had;
    ScopedEnv(const char* n, const char* value) : name(n) {
        const char* old = std::getenv(n);
        had = old != nullptr;
        if (had) saved = old;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv() {
        if (had)
            setenv(name.c_str(), saved.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

struct GameRun {
    std::string folder, log, output;
    pid_t pid = -1;
};

GameRun StartWithoutSoundCard(const char* name, const char* logLevel) {
    GameRun run;
    run.folder = kwtest::MakeProcessFolder(name);
    run.log = run.folder + "/data/Orvane/TavoDemo/log.kwlog";
    run.output = run.folder + "/stderr.txt";
    // OpenAL's ALSA back end only: without a card every open fails, and
    // ALSA's own error handler writes each failed lookup to stderr.
    ScopedEnv drivers("ALSOFT_DRIVERS", "alsa");
    ScopedEnv level("ALSOFT_LOGLEVEL", logLevel);
    run.pid = kwtest::StartGame(run.folder, {}, run.output);
    return run;
}

TEST(AudioWithoutSoundCard, RetriesAreQuietOnStderrAndTheUsersOpenALLogLevelIsKept) {
    if (access(kwtest::GameProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "bin/game not built";
    GameRun quiet = StartWithoutSoundCard("audio_quiet", nullptr);
    kwtest::GameProcessGuard quietGuard{quiet.pid};
    GameRun verbose = StartWithoutSoundCard("audio_verbose", "1");
    kwtest::GameProcessGuard verboseGuard{verbose.pid};
    for (const GameRun* run : {&quiet, &verbose})
        ASSERT_TRUE(kwtest::WaitForText(run->log, "change screen mode complete", run->pid))
            << kwtest::ReadText(run->log);
    // The watch retries without a device from the first second on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (kwtest::ReadText(quiet.log).find("Cannot initialize audio subsystem.") == std::string::npos)
        GTEST_SKIP() << "this machine has a sound card";
    const size_t early = Lines(quiet.output);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const std::string text = kwtest::ReadText(quiet.output);
    EXPECT_EQ(Lines(quiet.output), early) << text;
    EXPECT_LE(early, 12u) << "the first open's lines and the warning only:\n" << text;
    EXPECT_EQ(CountOf(text, "Cannot initialize audio subsystem."), 1u) << text;
    EXPECT_EQ(CountOf(text, "AL lib:"), 0u) << "OpenAL's log is off unless asked for:\n" << text;

    const std::string verboseText = kwtest::ReadText(verbose.output);
    EXPECT_GE(CountOf(verboseText, "AL lib: (EE)"), 1u) << "ALSOFT_LOGLEVEL given by the user:\n" << verboseText;

    for (const GameRun* run : {&quiet, &verbose}) {
        kill(run->pid, SIGTERM);
        EXPECT_EQ(kwtest::WaitExit(run->pid), 0);
    }
}

}  // namespace
