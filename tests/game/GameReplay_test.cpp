// The game program as a black box: started on an X server of its own, it
// plays a recorded input "replay" (started the only way the program offers,
// Ctrl+Alt+P on its window) that creates a profile, changes the options and
// quits; the saves folder then holds the profile and "settings.xml" with
// those choices.
//
// The offscreen video driver takes no key presses from outside, so the run
// uses Xvfb with the x11 driver and xdotool for the one key press
// (GameOnX.h).

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "../core/ProcessTestSupport.h"
#include "GameOnX.h"
#include "core/InputReplay.h"

namespace fs = std::filesystem;
using kw::core::InputEventKind;
using kw::core::InputEventRecord;

namespace {

// The recording: times in ms from the start of the replay, points in the
// 1024 x 768 design space of the demo's layouts.
class Recording {
public:
    void Click(int32_t at, int x, int y) {
        Mouse(at - 60, InputEventKind::MouseMove, x, y);
        Mouse(at, InputEventKind::MouseDown, x, y);
        Mouse(at + 80, InputEventKind::MouseUp, x, y);
    }
    void Drag(int32_t at, int x0, int x1, int y) {
        Mouse(at - 60, InputEventKind::MouseMove, x0, y);
        Mouse(at, InputEventKind::MouseDown, x0, y);
        for (int i = 1; i <= 5; ++i) Mouse(at + 80 * i, InputEventKind::MouseMove, x0 + (x1 - x0) * i / 5, y);
        Mouse(at + 500, InputEventKind::MouseUp, x1, y);
    }
    void Type(int32_t at, const char* text) {
        for (; *text; ++text, at += 100) {
            InputEventRecord r;
            r.time = at;
            r.kindAndModifiers = static_cast<uint8_t>(InputEventKind::Char);
            r.value = static_cast<int16_t>(*text);
            m_Events.push_back(r);
        }
    }
    std::string File() const { return kw::core::BuildReplayFile(m_Events); }

private:
    void Mouse(int32_t at, InputEventKind kind, int x, int y) {
        InputEventRecord r;
        r.time = at;
        r.kindAndModifiers = static_cast<uint8_t>(kind);
        r.value = 0;  // the left button
        r.x = static_cast<int16_t>(x);
        r.y = static_cast<int16_t>(y);
        m_Events.push_back(r);
    }
    std::vector<InputEventRecord> m_Events;
};

std::string ProfileReplay() {
    Recording r;
    // Past the logo splash: one logo per press (a spare press lands beside
    // the new-profile window).
    for (int i = 0; i < 6; ++i) r.Click(300 + 400 * i, 20, 20);
    // The first run asks for a name: "Player" is selected in the edit box.
    r.Type(4000, "Tester");
    r.Click(5500, 512, 466);  // ok
    r.Click(7000, 512, 396);  // options
    r.Drag(8500, 629, 520, 240);  // the music slider's thumb to the left
    r.Click(10000, 328, 354);  // game cursors off
    r.Click(11000, 402, 570);  // ok
    r.Click(12500, 512, 512);  // quit
    r.Click(14000, 402, 446);  // yes
    return r.File();
}

// The program's folder: the program itself (a hard link, so that its own
// folder is this one) beside links to the built data, and the replay.
bool MakeProgramFolder(const fs::path& folder, const std::string& replay) {
    std::error_code error;
    fs::create_directories(folder, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(KW_BIN_DIR)) {
        fs::path target = folder / entry.path().filename();
        if (entry.path().filename() == "game") {
            fs::create_hard_link(entry.path(), target, error);
            if (error) fs::copy_file(entry.path(), target, error);
        } else {
            fs::create_symlink(entry.path(), target, error);
        }
        if (error) return false;
    }
    std::ofstream out(folder / "replay", std::ios::binary);
    out << replay;
    return static_cast<bool>(out);
}

std::string Attribute(const std::string& text, const std::string& name) {
    std::smatch m;
    std::regex pattern(" " + name + "=\"([^\"]*)\"");
    return std::regex_search(text, m, pattern) ? m[1].str() : std::string("<none>");
}

TEST(GameReplay, AReplayCreatesAProfileChangesTheOptionsAndQuits) {
    if (access(kwtest::GameProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "bin/game not built";
    if (!kwtest::HasTool("Xvfb") || !kwtest::HasTool("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool missing (tools/setup.sh installs them)";
    std::string folder = kwtest::MakeProcessFolder("game_replay");
    ASSERT_FALSE(folder.empty());
    fs::path program = fs::path(folder) / "program";
    ASSERT_TRUE(MakeProgramFolder(program, ProfileReplay()));

    kwtest::XServer x;
    ASSERT_TRUE(x.Start(folder + "/xvfb.txt")) << "Xvfb did not start: " << kwtest::ReadText(folder + "/xvfb.txt");
    std::string log = folder + "/data/Orvane/TavoDemo/log.kwlog";
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
        // The X libraries' own allocations are not this program's to check.
        setenv("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0", 1);
        if (!freopen((folder + "/stderr.txt").c_str(), "w", stderr)) _exit(92);
        std::string path = (program / "game").string();
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    }
    kwtest::GameProcessGuard guard{pid};
    ASSERT_TRUE(kwtest::WaitForText(log, "change screen mode complete", pid))
        << kwtest::ReadText(log) << kwtest::ReadText(folder + "/stderr.txt") << kwtest::ReadText(folder + "/xvfb.txt");

    // The one key press: Ctrl+Alt+P on the program's window.
    std::string env = "DISPLAY=" + x.display + " ";
    std::string window =
        kwtest::RunTool(env + "xdotool search --sync --pid " + std::to_string(pid) + " 2>/dev/null | head -1");
    ASSERT_FALSE(window.empty()) << "no window of the program on " << x.display;
    window.erase(window.find_last_not_of("\n ") + 1);
    // Control and Alt are held a moment around P, as a hand does: the
    // program reads the modifiers as they stand when it handles the P.
    kwtest::RunTool(env + "xdotool windowfocus --sync " + window + " mousemove --window " + window +
            " 683 384 keydown ctrl keydown alt sleep 0.3 key p sleep 0.3 keyup alt keyup ctrl");

    EXPECT_EQ(kwtest::WaitExit(pid, 90000), 0) << kwtest::ReadText(folder + "/stderr.txt") << kwtest::ReadText(log);

    fs::path saves = fs::path(folder) / "data/Orvane/TavoDemo/saves";
    std::vector<fs::path> profiles;
    for (const fs::directory_entry& entry : fs::directory_iterator(saves))
        if (entry.path().extension() == ".prf") profiles.push_back(entry.path());
    ASSERT_EQ(profiles.size(), 1u) << kwtest::ReadText(log);
    std::string profile = kwtest::ReadText(profiles[0].string());
    std::string uid = profiles[0].stem().string();
    EXPECT_EQ(Attribute(profile, "name"), "Tester") << profile;
    EXPECT_EQ(Attribute(profile, "uid"), uid);
    int music = std::atoi(Attribute(profile, "music_vol").c_str());
    EXPECT_LT(music, 40) << "the slider was dragged left: " << profile;
    EXPECT_EQ(Attribute(profile, "sound_vol"), "70");
    EXPECT_EQ(Attribute(profile, "custom_cursors"), "false") << profile;
    EXPECT_EQ(Attribute(profile, "start"), "false");

    std::string settings = kwtest::ReadText((saves / "settings.xml").string());
    EXPECT_EQ(Attribute(settings, "current_profile_uid"), uid) << settings;
    EXPECT_EQ(Attribute(settings, "screen_mode"), "1") << settings;
    EXPECT_EQ(fs::status(saves).permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
