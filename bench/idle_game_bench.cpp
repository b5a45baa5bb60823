// The whole game as a process, idle: the program started headless (offscreen
// video, no sound device, software OpenGL) on its first screen, left to
// settle, then its CPU share (user + system time of all its threads over
// wall time, in % of one core) and its resident memory measured from /proc.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Forks the game as a child with data folders of its own, samples its CPU ticks before and after a
// fixed wait, reads its memory once and then ends it. BM_IdleGameProcess drives StartGame,
// CpuTicks, ResidentKb and StopGame in that order, and the pid is all that links them. The
// readings must come before StopGame, because it reaps the child and the /proc entry goes with it.
const std::string kGame = KW_GAME_EXE;
constexpr double kSettleSeconds = 6.0;
constexpr double kMeasureSeconds = 10.0;

// User + system clock ticks of the process (all threads); -1 when gone.
long long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return -1;
    const size_t close = text.rfind(')');  // the name may hold blanks
    if (close == std::string::npos) return -1;
    // The text after ") " begins with field 3, the state, so the count starts at 3. In "42 (my
    // game) S 1 ..." the S is field 3, and the loop stops once field 15 is read.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) {
            stime = std::atoll(field.c_str());
            return utime + stime;
        }
    }
    return -1;
}

// VmRSS in kB; -1 when gone.
long long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return -1;
}

pid_t StartGame(const std::string& home) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The last argument 0 keeps a value the caller has already set. The two XDG folders pass 1, so
    // they replace the user's own.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(kGame.c_str(), kGame.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and the stdio buffers that fork
    // copied from the parent.
    _exit(127);
}

void StopGame(pid_t pid) {
    kill(pid, SIGTERM);
    // 50 polls 100 ms apart give the game about 5 s to end by itself before SIGKILL, which it
    // cannot catch.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void BM_IdleGameProcess(benchmark::State& state) {
    const std::string home = "/tmp/kw_idle_game_bench_" + std::to_string(getpid());
    mkdir(home.c_str(), 0700);
    mkdir((home + "/data").c_str(), 0700);
    mkdir((home + "/run").c_str(), 0700);
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (auto _ : state) {
        const pid_t pid = StartGame(home);
        if (pid < 0) {
            state.SkipWithError("cannot start the game");
            return;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
        const long long before = CpuTicks(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
        const long long after = CpuTicks(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long long rssKb = ResidentKb(pid);
        StopGame(pid);
        // A child that has exited but is not yet waited for keeps its stat file, so the ticks
        // alone would not show its end. Its status has no VmRSS line, which makes rssKb -1.
        if (before < 0 || after < 0 || rssKb < 0) {
            state.SkipWithError("the game ended before the measurement");
            return;
        }
        // At 100 ticks per second, 50 ticks in 10 s give 50 / 100 / 10 * 100 = 5 %. Several busy
        // threads can bring it above 100.
        const double share = double(after - before) / tick / wall * 100.0;
        const double mb = double(rssKb) / 1024.0;
        state.counters["cpu_percent_of_core"] = share;
        state.counters["resident_MB"] = mb;
        std::printf("idle game process: CPU %.1f %% of a core (over %.0f s, after %.0f s), resident memory %.1f MB\n",
                    share, wall, kSettleSeconds, mb);
        std::fflush(stdout);
    }
}
BENCHMARK(BM_IdleGameProcess)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
