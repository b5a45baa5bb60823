#pragma once
// Starting the built game program with its own per-user and runtime folders.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kwtest {

inline std::string GameProgram() { return std::string(KW_BIN_DIR) + "/game"; }

// A fresh folder with "data" (XDG_DATA_HOME) and "run" (XDG_RUNTIME_DIR).
inline std::string MakeProcessFolder(const std::string& name) {
    const char* base = std::getenv("KW_TEST_TMP");
    std::string folder = std::string(base ? base : "/tmp") + "/" + name;
    std::string cmd = "rm -rf '" + folder + "' && mkdir -p '" + folder + "/data' '" + folder + "/run'";
    if (std::system(cmd.c_str()) != 0) return {};
    chmod((folder + "/run").c_str(), 0700);
    return folder;
}

inline pid_t StartGame(const std::string& folder, const std::vector<std::string>& args = {},
                       const std::string& outputFile = "") {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
        if (!outputFile.empty()) {
            if (!freopen(outputFile.c_str(), "w", stderr)) _exit(92);
        }
        std::vector<char*> argv;
        std::string program = GameProgram();
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(91);
    }
    return pid;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls until the file holds the text or the process has ended; false on
// neither within the limit (a hung program, not a slow one).
inline bool WaitForText(const std::string& path, const std::string& text, pid_t pid, int limitMs = 30000) {
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (ReadText(path).find(text) != std::string::npos) return true;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) return ReadText(path).find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits for the end; the exit status, or -1 when it had to be killed.
inline int WaitExit(pid_t pid, int limitMs = 30000) {
    for (int waited = 0; waited < limitMs; waited += 20) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Kills the program when a test leaves early.
struct GameProcessGuard {
    pid_t pid;
    ~GameProcessGuard() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace kwtest
