#pragma once
// The game program on an X server of its own (Xvfb, the x11 video driver):
// the server, the program's window found by its process, mouse and keys sent
// to it with xdotool at points of the 1024 x 768 design space (placed in the
// window as the renderer keeps the aspect), and the design area grabbed to a
// picture with ffmpeg.
//
// The offscreen video driver takes no input from outside, hence the X server.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace kwtest {

inline bool HasTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string RunTool(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

// An X server on a free display; stopped with the object.
struct XServer {
    pid_t pid = -1;
    std::string display;
    std::string logPath;
    bool Start(const std::string& log, const char* screen = "1366x768x24") {
        logPath = log;
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) dup2(out, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(91);
        }
        close(fds[1]);
        char buffer[32] = {};
        ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (n <= 0) return false;
        display = ":" + std::string(buffer, static_cast<size_t>(n));
        while (!display.empty() && (display.back() == '\n' || display.back() == ' ')) display.pop_back();
        // Up when it answers a client.
        std::string probe = "DISPLAY=" + display + " xdotool getdisplaygeometry >/dev/null 2>&1";
        for (int waited = 0; waited < 20000; waited += 100) {
            if (std::system(probe.c_str()) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The program's window: input at design-space points, and pictures of the
// design area.
class XGameWindow {
public:
    // Finds the window of the process and its placement; false when it has
    // none within the limit.
    bool Attach(const std::string& display, pid_t pid, int limitMs = 30000) {
        m_Env = "DISPLAY=" + display + " ";
        m_Display = display;
        for (int waited = 0; waited < limitMs; waited += 200) {
            std::string id = RunTool(m_Env + "xdotool search --pid " + std::to_string(pid) + " 2>/dev/null | head -1");
            id.erase(id.find_last_not_of("\n ") + 1);
            if (!id.empty() && Measure(id)) {
                m_Window = id;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
    const std::string& Id() const { return m_Window; }

    // The pointer to a design point (the game sees a move).
    void Move(int x, int y) const { Do("mousemove --window " + m_Window + " " + Place(x, y)); }
    // A press and release of the left button there, as a hand makes it.
    void Click(int x, int y) const {
        Do("mousemove --window " + m_Window + " " + Place(x, y) + " sleep 0.05 mousedown 1 sleep 0.08 mouseup 1");
    }
    void Type(const std::string& text) const { Do("type --delay 80 '" + text + "'"); }

    // The design area as a picture (PNG, or JPEG for a ".jpg" path).
    bool Grab(const std::string& path) const {
        std::string quality = path.size() > 4 && path.substr(path.size() - 4) == ".jpg" ? " -q:v 3" : "";
        std::string command = "ffmpeg -loglevel error -y -f x11grab -video_size " + std::to_string(m_DesignW) + "x" +
                              std::to_string(m_DesignH) + " -i " + m_Display + "+" + std::to_string(m_X + m_OffsetX) +
                              "," + std::to_string(m_Y + m_OffsetY) + " -frames:v 1" + quality + " '" + path +
                              "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

private:
    bool Measure(const std::string& id) {
        std::string shell = RunTool(m_Env + "xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
        auto value = [&](const char* key) {
            size_t at = shell.find(std::string(key) + "=");
            return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + std::string(key).size() + 1);
        };
        m_X = value("X");
        m_Y = value("Y");
        int w = value("WIDTH"), h = value("HEIGHT");
        if (w <= 0 || h <= 0) return false;
        // The design space kept at 4:3, centred.
        double k = std::min(w / 1024.0, h / 768.0);
        m_Scale = k;
        m_DesignW = int(1024 * k + 0.5);
        m_DesignH = int(768 * k + 0.5);
        m_OffsetX = (w - m_DesignW) / 2;
        m_OffsetY = (h - m_DesignH) / 2;
        return true;
    }
    std::string Place(int x, int y) const {
        return std::to_string(m_OffsetX + int(x * m_Scale)) + " " + std::to_string(m_OffsetY + int(y * m_Scale));
    }
    void Do(const std::string& args) const { RunTool(m_Env + "xdotool " + args + " 2>/dev/null"); }

    std::string m_Env, m_Display, m_Window;
    int m_X = 0, m_Y = 0, m_OffsetX = 0, m_OffsetY = 0, m_DesignW = 1024, m_DesignH = 768;
    double m_Scale = 1.0;
};

}  // namespace kwtest
