#pragma once
// A saving process killed at random moments: each round forks a child that
// saves in a loop (autosave never returns), kills it with SIGKILL after a
// random delay and asks loads whether the saved game, or its backup, still
// loads. Used by the saved game's test (a few dozen rounds) and its
// benchmark (a thousand).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace kw::test {

struct KillRounds {
    int kills = 0;
    int loaded = 0;
    // Empty when every round was killed and loaded afterwards.
    std::string failure;
};

inline KillRounds KillWhileSaving(int rounds, uint32_t seed, const std::function<void()>& autosave,
                                  const std::function<bool()>& loads, int minMicros = 2000, int maxMicros = 40000) {
    KillRounds result;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(minMicros, maxMicros);
    for (int round = 0; round < rounds; ++round) {
        pid_t pid = fork();
        if (pid < 0) {
            result.failure = "fork failed in round " + std::to_string(round);
            break;
        }
        if (pid == 0) {
            autosave();
            _exit(3);
        }
        usleep(useconds_t(delay(random)));
        kill(pid, SIGKILL);
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) {
            result.failure = "waitpid failed in round " + std::to_string(round);
            break;
        }
        if (!WIFSIGNALED(status)) {
            result.failure = "the writer stopped by itself in round " + std::to_string(round);
            break;
        }
        ++result.kills;
        if (!loads()) {
            result.failure = "nothing loads after round " + std::to_string(round);
            break;
        }
        ++result.loaded;
    }
    return result;
}

}  // namespace kw::test
