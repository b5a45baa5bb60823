// The application object with its system integration on SDL's offscreen
// driver: start-up and shutdown order, activation, replay toggle, message
// records and close requests, driven through the window layer's messages.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "core/Application.h"
#include "core/InputReplay.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "core/TimeManager.h"
#include "platform/Clock.h"
#include "platform/Window.h"

using namespace kw::core;
using namespace kw::platform;

namespace {

// Game time moves only when a case calls Advance, which lets the cases compare spans to the exact
// millisecond.
CSteppedClock g_Clock(10000.0);
// Its counters keep growing from case to case, so a case compares with a value it read earlier.
// Its manager pointer moves on with each application created.
kwtest::RecordingGuiLayer g_Layer;

std::string g_Root;

// A missing file gives an empty string, so a search in the result fails the check instead of
// stopping the case.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces an existing file. Binary mode keeps the bytes of a replay file as they are, and the
// stream is closed on return, so the application can read the whole file at once.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class CountingService : public IFrameService {
public:
    int updates = 0, pauses = 0, resumes = 0;
    bool onDemand = false;
    void SetAllOnDemand(bool value) override { onDemand = value; }
    void Update() override { ++updates; }
    void PauseAll(bool pause) override { pause ? ++pauses : ++resumes; }
};

// Records the number of every message before it is handled. 0x8001 and 0x8002 are answered here
// for the nesting case; the others go on to the base class. OnQuit just counts, without calling
// the base.
class TestApplication : public CApplication {
public:
    int quits = 0;
    std::vector<uint32_t> seen;
    kw::platform::LRESULT innerResult = 0;
    void OnQuit() override { ++quits; }
    void OnMessage() override {
        SMessageRecord& r = GetSystemIntegration()->CurrentMessage();
        seen.push_back(r.message);
        if (r.message == 0x8001) {
            // Set before the nested send on purpose: if the inner message shared this record, its
            // 7 would replace the 42 and the outer sender would see it.
            r.result = 42;
            innerResult = GetStandaloneWindows()->SendMessage(0x8002, 0, 0);
            // The nested message must not have replaced the outer record.
            EXPECT_EQ(GetSystemIntegration()->CurrentMessage().message, 0x8001u);
            return;
        }
        if (r.message == 0x8002) {
            r.result = 7;
            return;
        }
        CApplication::OnMessage();
    }
};

// A renderer with a scripted display-mode list that records the modes it is given.
struct ModeCall {
    bool fullscreen, is32;
    int width, height;
};
// The renderer copies this list in EnumDisplayModes, so a change here has no effect until that is
// called again.
std::vector<SRendererDisplayMode> g_Modes;
std::vector<ModeCall> g_ModeCalls;
// While set, SetScreenMode still records the request but returns false and keeps the old mode.
// SetUp clears it again.
bool g_FailScreenMode = false;

class FakeRenderer : public IRenderer {
public:
    void EnumDisplayModes() override { m_Modes = g_Modes; }
    const std::vector<SRendererDisplayMode>& GetDisplayModes() const override { return m_Modes; }
    void SetKeepAspect(bool) override {}
    void SetSourceSize(int w, int h) override { m_Source = CPoint(w, h); }
    CPoint GetSourceSize() const override { return m_Source; }
    int GetWidth() const override { return m_Mode.width; }
    int GetHeight() const override { return m_Mode.height; }
    bool Is32Bit() const override { return m_Mode.is32; }
    bool IsFullscreen() const override { return m_Mode.fullscreen; }
    bool SetScreenMode(bool fullscreen, bool is32, int w, int h) override {
        // Recorded before the failure check, so refused requests are counted too.
        g_ModeCalls.push_back({fullscreen, is32, w, h});
        if (g_FailScreenMode) return false;
        m_Mode = {fullscreen, is32, w, h};
        return true;
    }
    void PrepareWindowedSwitch(int, int) override { ++windowedSwitches; }
    void RequestModeReapply(bool is32) override { reapplies.push_back(is32); }
    void ProcessPendingModeSwitch() override {}
    void ReleaseDeviceResources(bool) override {}
    bool BeginFrame() override { return true; }
    void EndFrame() override {}
    CRectF GetViewportRect() const override { return CRectF(0.0f, 0.0f, 1024.0f, 768.0f); }
    // One entry for each request, holding the colour depth it asked for: true for 32 bits.
    std::vector<bool> reapplies;
    CVector2 GetAspectK() const override { return CVector2(1, 1); }
    CVector2 GetAspectOffset() const override { return CVector2(0, 0); }
    void FillQuad(const CVector2*, uint32_t) override {}
    // Static, so a case can read it without the renderer at hand. It is not reset between cases;
    // compare with a value read beforehand.
    static int windowedSwitches;

private:
    std::vector<SRendererDisplayMode> m_Modes;
    CPoint m_Source{1024, 768};
    // Starts as a 0 x 0 window, a size no case asks for, so the first real request differs from
    // it.
    ModeCall m_Mode{false, true, 0, 0};
};
int FakeRenderer::windowedSwitches = 0;
std::unique_ptr<IRenderer> MakeFakeRenderer() { return std::make_unique<FakeRenderer>(); }

// Gives each case a fresh application in a private folder tree shared by the process. The folder,
// the environment and game.xml must be in place before the first application is built, because its
// constructor already reads the settings.
class Application : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const char* base = std::getenv("KW_TEST_TMP");
        // One folder per process: ctest runs the cases side by side.
        g_Root = std::string(base ? base : "/tmp") + "/application_test_" + std::to_string(getpid());
        // Removes what an earlier process with the same id may have left. The quotes keep a base
        // path with spaces in one piece.
        std::string cmd = "rm -rf '" + g_Root + "' && mkdir -p '" + g_Root + "/cwd' '" + g_Root + "/data' '" + g_Root + "/run'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // The XDG rules want the runtime folder open to its owner alone.
        chmod((g_Root + "/run").c_str(), 0700);
        // The user folder is built below this one from company and product, here
        // data/TestCo/TavoAppTest, which is where LogText looks.
        setenv("XDG_DATA_HOME", (g_Root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (g_Root + "/run").c_str(), 1);
        WriteFile(g_Root + "/cwd/game.xml",
                  "<?xml version=\"1.0\"?>\n<settings debug=\"3\" company=\"TestCo\" product=\"TavoAppTest\" "
                  "version=\"105\" full_version=\"1.0.3\" all_on_demand=\"false\"/>\n");
        // The application looks for game.xml and the replay file in the working directory, so this
        // has to come before any application is created.
        ASSERT_EQ(chdir((g_Root + "/cwd").c_str()), 0);
        SetMessageBoxesSuppressed(true);
        // No renderer factory is given here, yet the application has a renderer: SetUp uses it
        // right after construction. ScreenModes puts its own factory in this place.
        SetApplicationLayers(&g_Layer, nullptr);
    }

    static void TearDownTestSuite() {
        // The working directory lies inside the tree, so the process leaves it first; if that
        // fails, the tree is left alone. A failed removal does not fail the suite.
        if (chdir("/") == 0) {
            std::string cmd = "rm -rf '" + g_Root + "'";
            if (std::system(cmd.c_str()) != 0) {
            }
        }
    }

    void SetUp() override {
        // Messages left waiting by the case before must not reach the new application.
        ClearWindowMessages();
        g_ModeCalls.clear();
        g_FailScreenMode = false;
        app = std::make_unique<TestApplication>();
        // The constructor has made its GUI manager by now. A case that builds another application
        // has to fetch this pointer again.
        gui = g_Layer.manager;
        app->SetSystemIntegration(std::make_unique<CStandaloneApplicationWindows>(false));
        app->GetRenderer()->SetKeepAspect(true);
        app->GetRenderer()->SetSourceSize(1024, 768);
        app->AddFrameService(&service);
    }
    void TearDown() override {
        // Must come before the fixture's own destruction: members go in reverse order, so service
        // would be gone while the application still points to it.
        app.reset();
        // The player is shared by the process; a replay still running would send its input into
        // the next case.
        CInputPlayer::Instance().Stop();
        CInputPlayer::Instance().Clear();
    }

    CStandaloneApplicationWindows& windows() { return *app->GetStandaloneWindows(); }
    std::string LogText() {
        // Log lines may still be buffered; without the flush the file could lack the newest ones.
        // This works after app.reset() too.
        CLog::Instance().Flush();
        return ReadFile(g_Root + "/data/TestCo/TavoAppTest/log.kwlog");
    }

    // Hands the event straight to the translation, past SDL's own queue. The window must exist,
    // since its id goes into the event. The resulting messages wait for PumpAll.
    void PushWindowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        e.window.windowID = windows().GetPlatformWindow().GetId();
        TranslateEvent(e);
    }
    // The event carries no modifier state, so the shortcut cases push Ctrl and Alt as keys of
    // their own first.
    void PushKey(bool down, SDL_Keycode key, SDL_Scancode scan) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = scan;
        TranslateEvent(e);
    }
    // Ends when the queue is empty, so messages that a handler posts while it runs are delivered
    // as well.
    void PumpAll() {
        while (windows().PumpOneMessage()) {
        }
    }
    // A failed ASSERT leaves just this function, not the case that called it. That is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    void StartWithWindow() {
        ASSERT_TRUE(app->Init());
        app->ChangeScreenMode(false, true, 1024, 768);
        ASSERT_NE(windows().GetWindowHandle(), nullptr);
        PumpAll();  // the new window's own events
        // With the list empty, index 0 is the first call the case itself caused.
        gui->calls.clear();
    }

    std::unique_ptr<TestApplication> app;
    kwtest::RecordingGuiManager* gui = nullptr;
    CountingService service;
};

TEST_F(Application, ReadsGameXmlAndLogsStartAndShutdownInOrderOnce) {
    EXPECT_EQ(TheApplication, app.get());
    EXPECT_EQ(app->GetDebugLevel(), 3u);
    EXPECT_EQ(WideToUtf8(app->GetProduct()), "TavoAppTest");
    EXPECT_EQ(WideToUtf8(app->GetWindowTitle()), "TavoAppTest 1.0.3");
    EXPECT_EQ(WideToUtf8(app->GetUserFolder()), g_Root + "/data/TestCo/TavoAppTest");
    const int registrationsBefore = g_Layer.registrations;  // the layer is shared by every case of the process
    EXPECT_STREQ(windows().GetWindowClassName(), "");
    ASSERT_TRUE(app->Init());
    EXPECT_STREQ(windows().GetWindowClassName(), "KWMainWindow") << "Init registers the window class";
    EXPECT_EQ(windows().GetWindowStyle(true), 0x90080000u);
    EXPECT_EQ(windows().GetWindowStyle(false), 0x90CA0000u);
    EXPECT_EQ(g_Layer.registrations, registrationsBefore + 1);
    EXPECT_FALSE(service.onDemand) << "all_on_demand=\"false\" reaches the services";
    app->ChangeScreenMode(false, true, 1024, 768);
    int w = 0, h = 0;
    windows().GetPlatformWindow().GetClientSize(w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_STREQ(SDL_GetWindowTitle(windows().GetPlatformWindow().GetSdlWindow()), "TavoAppTest 1.0.3");
    app->Shutdown();
    // Called twice on purpose: the second call must do nothing, which the GUI counter and the log
    // search at the end both check.
    app->Shutdown();
    EXPECT_EQ(gui->shutdowns, 1);
    EXPECT_EQ(windows().GetWindowHandle(), nullptr) << "the shutdown destroys the window";
    app.reset();
    EXPECT_EQ(TheApplication, nullptr) << "the pointer must not outlive the application";
    // Read after the application is gone, because its destructor writes the last of the expected
    // lines.
    std::string log = LogText();
    const char* order[] = {"app created", "app init...", "app init complete...", "shutdown...",
                           "shutdown complete...", "app destroyed"};
    size_t at = 0;
    for (const char* line : order) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order in:\n" << log;
        // The next search starts behind this hit, so a line that stands too early in the log
        // counts as missing.
        at = found + 1;
    }
    // Looks for a second hit one character after the first. The loop has already shown that the
    // first exists, so the + 1 cannot wrap npos round to 0.
    EXPECT_EQ(log.find("shutdown...", log.find("shutdown...") + 1), std::string::npos) << "second shutdown ran";
}

TEST_F(Application, DefaultWindowTitleFromProductAndVersion) {
    // A full version is taken as it is. Without one the number is split at the hundreds and the
    // rest is not padded: 105 gives 1 and 5, so "1.5", and 110 gives "1.10".
    struct Case {
        const char16_t* fullVersion;
        unsigned version;
        const char* title;
    } cases[] = {{u"1.0.3", 105, "P 1.0.3"}, {u"", 105, "P 1.5"}, {u"", 110, "P 1.10"}, {u"", 0, "P 0.0"}};
    for (const Case& c : cases)
        EXPECT_EQ(WideToUtf8(CApplication::MakeDefaultWindowTitle(u"P", c.fullVersion, c.version)), c.title);
}

TEST_F(Application, LosingActivityPausesGameTimeAndTheSpanIsNotCounted) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    CTimeManager& time = CTimeManager::Instance();
    time.Update();
    g_Clock.Advance(100);
    time.Update();
    // Both times are noted after an update, so they include the 100 ms just advanced and serve as
    // the base for the sums below.
    int32_t before = time.GetTime();
    int32_t rootBefore = time.GetRootTime();

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PumpAll();
    EXPECT_FALSE(app->IsActive());
    EXPECT_TRUE(time.IsPaused());
    EXPECT_EQ(service.pauses, 1);
    EXPECT_GE(gui->captureReleases, 1);
    // These 5000 ms fall into the pause. After the resume 40 ms more must give before + 40; before
    // + 5040 would mean the pause was counted.
    g_Clock.Advance(5000);
    app->Update();  // in the background: no frame, no time update
    EXPECT_EQ(service.updates, 0);
    EXPECT_EQ(time.GetTime(), before);

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PumpAll();
    EXPECT_TRUE(app->IsActive());
    EXPECT_FALSE(time.IsPaused());
    EXPECT_EQ(service.resumes, 1);
    g_Clock.Advance(40);
    time.Update();
    EXPECT_EQ(time.GetTime(), before + 40) << "the paused span was counted";
    EXPECT_EQ(time.GetRootTime(), rootBefore + 40);

    // Minimising pauses too; restoring resumes.
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PumpAll();
    EXPECT_TRUE(app->IsMinimised());
    EXPECT_TRUE(time.IsPaused());
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PumpAll();
    EXPECT_FALSE(time.IsPaused());
    // One pause for the lost focus and one for the minimise, each matched by one resume; an
    // unmatched pause would leave the game standing.
    EXPECT_EQ(service.pauses, 2);
    EXPECT_EQ(service.resumes, 2);
}

TEST_F(Application, SessionLockPausesAndUnlockResumes) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    // Sent and not queued, so the effect can be checked as soon as the call returns, without
    // pumping.
    windows().SendMessage(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
    EXPECT_TRUE(CTimeManager::Instance().IsPaused());
    EXPECT_TRUE(app->IsActive()) << "the lock is not part of IsActive";
    windows().SendMessage(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    EXPECT_FALSE(CTimeManager::Instance().IsPaused());
}

TEST_F(Application, CtrlAltPTogglesTheReplayAndIsNotPassedToTheGui) {
    std::vector<InputEventRecord> events(2);
    // This record keeps its default time of 0, so it is due from the start of the replay; the key
    // below follows at 30 ms.
    events[0].kindAndModifiers = static_cast<uint8_t>(InputEventKind::MouseDown);
    events[0].x = 10;
    events[0].y = 20;
    events[1].time = 30;
    events[1].kindAndModifiers = static_cast<uint8_t>(InputEventKind::KeyDown);
    events[1].value = 81;
    // The toggle key plays the file named replay in the working directory.
    WriteFile(g_Root + "/cwd/replay", BuildReplayFile(events));
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    CTimeManager::Instance().Update();

    PushKey(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    PushKey(true, SDLK_LALT, SDL_SCANCODE_LALT);
    PushKey(true, SDLK_p, SDL_SCANCODE_P);
    PumpAll();
    EXPECT_TRUE(CInputPlayer::Instance().IsPlaying());
    // The Ctrl and Alt presses may well have reached the GUI, so the list is searched for the P
    // key instead of being expected empty.
    for (const kwtest::GuiCall& c : gui->calls)
        EXPECT_FALSE(c.what == "message" && c.a == static_cast<int>(WM_KEYDOWN) && c.extra == 'P')
            << "the toggle key reached the GUI";
    gui->calls.clear();

    // A frame's replay step sees the time of the frame before. Clock advances of 20, 40 and 60 ms
    // are therefore 0, 20 and 40 ms of replay, and the key due at 30 comes in the third frame.
    g_Clock.Advance(20);
    app->Update();  // replay steps before the time manager: elapsed 0
    g_Clock.Advance(20);
    app->Update();  // elapsed 20: the press at 0
    ASSERT_EQ(gui->calls.size(), 1u);
    EXPECT_EQ(gui->calls[0].what, "down");
    EXPECT_EQ(gui->calls[0].x, 10);
    g_Clock.Advance(20);
    app->Update();  // elapsed 40: the key at 30, then the replay ends
    ASSERT_EQ(gui->calls.size(), 2u);
    EXPECT_EQ(gui->calls[1].what, "keydown");
    EXPECT_EQ(gui->calls[1].a, 81);
    EXPECT_FALSE(CInputPlayer::Instance().IsPlaying());
    // The folder is shared with the later cases of this process, which must not find this replay.
    unlink((g_Root + "/cwd/replay").c_str());
}

TEST_F(Application, BothReplayKeysStartAndStopTheReplay) {
    std::vector<InputEventRecord> events(1);
    events[0].time = 100000;  // far away: the replay stays on until stopped
    events[0].kindAndModifiers = static_cast<uint8_t>(InputEventKind::MouseDown);
    WriteFile(g_Root + "/cwd/replay", BuildReplayFile(events));
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    struct Key {
        SDL_Keycode key;
        SDL_Scancode scan;
        WPARAM vk;
    } keys[] = {{SDLK_p, SDL_SCANCODE_P, 'P'}, {SDLK_F1, SDL_SCANCODE_F1, VK_F1}};
    // Both modifiers stay down through the whole loop; just the toggle key itself is pressed and
    // released.
    PushKey(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    PushKey(true, SDLK_LALT, SDL_SCANCODE_LALT);
    PumpAll();
    for (const Key& k : keys) {
        // The same key is pressed twice: the first press must start the replay, the second must
        // stop it. That leaves it off for the next key.
        for (bool playing : {true, false}) {
            PushKey(true, k.key, k.scan);
            PushKey(false, k.key, k.scan);
            PumpAll();
            EXPECT_EQ(CInputPlayer::Instance().IsPlaying(), playing) << "key " << k.vk;
        }
    }
    for (const kwtest::GuiCall& c : gui->calls)
        EXPECT_FALSE(c.what == "message" && c.a == static_cast<int>(WM_KEYDOWN) && (c.extra == 'P' || c.extra == VK_F1))
            << "the toggle key reached the GUI";
    PushKey(false, SDLK_LALT, SDL_SCANCODE_LALT);
    PushKey(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    PumpAll();
    unlink((g_Root + "/cwd/replay").c_str());
}

TEST_F(Application, AltPressedAndReleasedAloneOpensNoMenu) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    // StartWithWindow empties the GUI's list but not this one, which still holds the start-up
    // messages.
    app->seen.clear();
    PushKey(true, SDLK_LALT, SDL_SCANCODE_LALT);
    PushKey(false, SDLK_LALT, SDL_SCANCODE_LALT);
    PumpAll();
    // Alt alone is a system key; its release asks for the window menu.
    ASSERT_GE(app->seen.size(), 3u);
    EXPECT_EQ(app->seen[0], WM_SYSKEYDOWN);
    EXPECT_EQ(app->seen[1], WM_SYSKEYUP);
    EXPECT_EQ(app->seen[2], WM_SYSCOMMAND);
    // For a recorded window message, a is the message number, so this finds a menu command that
    // was passed on.
    for (const kwtest::GuiCall& c : gui->calls)
        EXPECT_NE(c.a, static_cast<int>(WM_SYSCOMMAND)) << "the menu command went on past the application";
    EXPECT_FALSE(windows().GetPlatformWindow().IsMinimised());
    // Alt with another key is a shortcut, not the menu.
    app->seen.clear();
    PushKey(true, SDLK_LALT, SDL_SCANCODE_LALT);
    PushKey(true, SDLK_x, SDL_SCANCODE_X);
    PushKey(false, SDLK_x, SDL_SCANCODE_X);
    PushKey(false, SDLK_LALT, SDL_SCANCODE_LALT);
    PumpAll();
    for (uint32_t m : app->seen) EXPECT_NE(m, WM_SYSCOMMAND);
}

TEST_F(Application, WhileMinimisedTheLoopSleepsAndRendersNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PumpAll();
    ASSERT_TRUE(app->IsMinimised());
    // Start-up may already have caused some of these, and the layer is shared by the cases, so the
    // checks compare with the counts from here.
    const int updates = gui->updates, renders = gui->renders, draws = g_Layer.draws;
    // Real time, not g_Clock: the sleep is a real one. The limit is a lower bound only, so a busy
    // machine that sleeps longer still passes.
    auto start = std::chrono::steady_clock::now();
    app->Update();
    app->Render();
    auto slept = std::chrono::steady_clock::now() - start;
    EXPECT_GE(slept, std::chrono::milliseconds(45)) << "a minimised loop must not spin";
    EXPECT_EQ(gui->updates, updates);
    EXPECT_EQ(gui->renders, renders);
    EXPECT_EQ(service.updates, 0);
    EXPECT_EQ(g_Layer.draws, draws) << "the cursor was drawn while minimised";
    // The game time is process-wide: restored, the window gives back the
    // pause the minimise took, so the cases after this one start running.
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PumpAll();
    EXPECT_FALSE(CTimeManager::Instance().IsPaused());
}

TEST_F(Application, EmptyOrOverlongProductFallsBackToTheDefaultAndKeepsTheInstanceLock) {
    // The first case has no name at all; the second has 300 bytes, more than the 255 that common
    // Linux file systems allow for one name. Both must end up with the same default.
    struct Case {
        std::string product;
        const char* logged;
    } cases[] = {{"", "game.xml: no \"product\"; \"KWGame\" is used"},
                 {std::string(300, 'p'), "game.xml: \"product\" is too long for a folder name (300 bytes)"}};
    // Kept so the normal settings can be put back for the cases that follow.
    const std::string xml = ReadFile(g_Root + "/cwd/game.xml");
    for (const Case& c : cases) {
        // The old application goes before the new one is built, so two are not alive at the same
        // time.
        app.reset();
        WriteFile(g_Root + "/cwd/game.xml",
                  "<?xml version=\"1.0\"?>\n<settings company=\"TestCo\" product=\"" + c.product + "\"/>\n");
        CLog::Instance().Close();  // as at the start of a process
        app = std::make_unique<TestApplication>();
        // The constructor has read the test settings by now, so the normal file can return at
        // once, before a failing check could get in the way.
        WriteFile(g_Root + "/cwd/game.xml", xml);
        // The new application has its own GUI manager; the old pointer belongs to the one just
        // destroyed.
        gui = g_Layer.manager;
        EXPECT_EQ(WideToUtf8(app->GetProduct()), "KWGame") << c.product.size();
        EXPECT_EQ(WideToUtf8(app->GetUserFolder()), g_Root + "/data/TestCo/KWGame") << "the log went into the data folder";
        app->SetSystemIntegration(std::make_unique<CStandaloneApplicationWindows>(false));
        EXPECT_TRUE(app->Init());
        CLog::Instance().Flush();
        EXPECT_NE(ReadFile(g_Root + "/data/TestCo/KWGame/log.kwlog").find(c.logged), std::string::npos)
            << "not reported: " << c.logged << "\n" << ReadFile(g_Root + "/data/TestCo/KWGame/log.kwlog");
        // Init has taken the lock under the default name, so a second integration object must be
        // refused, even in the same process.
        CStandaloneApplicationWindows second(false);
        EXPECT_FALSE(second.CheckSingleInstance()) << "without a product the single-instance lock was off";
    }
}

TEST_F(Application, InstanceLockIsHeldUntilAfterTheLastLogLine) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    app->Shutdown();
    // The lock turns away a second holder inside one process too, so no child process is needed to
    // test it. The shutdown alone must not free it; destroying the application must.
    CSingleInstance other;
    EXPECT_FALSE(other.Acquire("TavoAppTest")) << "a new instance could truncate the log still being written";
    app.reset();
    EXPECT_NE(LogText().find("app destroyed"), std::string::npos);
    EXPECT_TRUE(other.Acquire("TavoAppTest")) << "the lock outlived the application";
    // Given back so that the next case can start as the first instance.
    other.Release();
}

TEST_F(Application, RequestedQuitEndsRun) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    // Asked for before the loop starts, so Run must notice the waiting request, shut down and
    // return.
    app->RequestQuit();
    alarm(60);  // a loop that never ends kills the case instead of hanging it
    app->Run();
    alarm(0);
    EXPECT_TRUE(app->IsShutDown());
    EXPECT_EQ(windows().GetWindowHandle(), nullptr);
}

TEST_F(Application, SessionEndIsAQuit) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    app->seen.clear();
    SDL_Event e{};
    // This event belongs to no window, so it is built here and not through PushWindowEvent, which
    // fills in a window id.
    e.type = SDL_APP_TERMINATING;
    TranslateEvent(e);
    PumpAll();
    ASSERT_FALSE(app->seen.empty());
    EXPECT_EQ(app->seen[0], WM_ENDSESSION);
    EXPECT_EQ(app->quits, 1);
    EXPECT_TRUE(windows().IsClosing());
}

TEST_F(Application, MaximiseIsUndoneAndTheMenuCommandIsSwallowed) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    windows().SendMessage(WM_SIZE, SIZE_MAXIMIZED, MakeLParam(1100, 800));
    SMessage next;
    // The queue is looked at instead of pumped, to see the restore request itself and not just its
    // effect.
    ASSERT_TRUE(PeekWindowMessage(next));
    EXPECT_EQ(next.message, WM_SYSCOMMAND);
    EXPECT_EQ(next.wParam, SC_RESTORE);
    EXPECT_TRUE(gui->calls.empty()) << "the maximise reached the GUI";
    windows().SendMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
    EXPECT_TRUE(gui->calls.empty());
    // The counter-check: an ordinary mouse move does arrive, so the empty list above means the two
    // messages were held back, not that the GUI was cut off.
    windows().SendMessage(WM_MOUSEMOVE, 0, MakeLParam(5, 5));
    ASSERT_EQ(gui->calls.size(), 1u) << "input of an active application goes to the GUI";
}

TEST_F(Application, NestedMessageGetsItsOwnRecordAndKeepsTheOuterResult) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    // The outer message sends 0x8002 from inside its handler. The sender must still get 42, the
    // inner send 7, and the depth must be back at 0 afterwards.
    EXPECT_EQ(windows().SendMessage(0x8001, 0, 0), 42);
    EXPECT_EQ(app->innerResult, 7);
    EXPECT_EQ(windows().GetMessageDepth(), 0);
}

TEST_F(Application, CloseButtonOnlyAsksToQuitAndTheShutdownDestroysTheWindow) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PumpAll();
    EXPECT_EQ(app->quits, 1);
    EXPECT_TRUE(windows().IsClosing());
    // The close request leaves the window standing; destroying it is the shutdown's work.
    EXPECT_NE(windows().GetWindowHandle(), nullptr);
    app->Run();  // the loop ends at once
    // Allowed even if Run has already shut the application down, since a repeated shutdown does
    // nothing.
    app->Shutdown();
    EXPECT_EQ(windows().GetWindowHandle(), nullptr);
}

TEST_F(Application, TerminateHangUpAndQuitSignalsAreCloseRequests) {
    // A closing terminal (SIGHUP) or SIGQUIT must not end the program
    // without its shutdown; the default action would end this case.
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
        // Assigning in SetUp would build the new application before freeing the old one, so the
        // old one is dropped first. The new object also starts with quits at 0.
        app.reset();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWithWindow());
        // raise returns after the handler has run, but the quit is checked only after the pump,
        // which delivers the close request.
        ASSERT_EQ(raise(sig), 0);
        PumpAll();
        EXPECT_EQ(app->quits, 1) << sig;
        EXPECT_TRUE(windows().IsClosing()) << sig;
    }
}

TEST_F(Application, BrokenPipeIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    // The default action for SIGPIPE ends the process, so reaching the next line already shows
    // that it was changed.
    ASSERT_EQ(raise(SIGPIPE), 0) << "SIGPIPE ends the program";
    PumpAll();
    EXPECT_EQ(app->quits, 0) << "a broken pipe is no close request";
}

TEST_F(Application, SecondInstanceOfTheProductIsRefused) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    // Another holder of the same product's lock in this process.
    CSingleInstance other;
    EXPECT_FALSE(other.Acquire("TavoAppTest"));
    EXPECT_TRUE(other.NotifyFirstInstance());
    // The notice is still waiting at this point; clearing now drops older entries and the pump
    // below brings it in. Other messages may arrive before it, hence the check of the last entry.
    app->seen.clear();
    PumpAll();
    ASSERT_FALSE(app->seen.empty());
    EXPECT_EQ(app->seen.back(), windows().GetNotifyMessage()) << "the first instance was not told";
}

TEST_F(Application, FrameRunsTheServicesAndRendersOnlyWhenActive) {
    ASSERT_NO_FATAL_FAILURE(StartWithWindow());
    app->Update();
    app->Render();
    EXPECT_EQ(service.updates, 1);
    EXPECT_EQ(gui->updates, 1);
    EXPECT_EQ(gui->renders, 1);
    // A wParam of 0 says that the application lost activation, 1 that it gained it.
    windows().SendMessage(WM_ACTIVATEAPP, 0, 0);
    app->Render();
    EXPECT_EQ(gui->renders, 1) << "rendered in the background";
    app->RequestQuit();
    // Active again first, so the update that follows is an ordinary foreground one.
    windows().SendMessage(WM_ACTIVATEAPP, 1, 0);
    app->Update();
    EXPECT_TRUE(app->IsShutDown()) << "a requested quit ends the next update with a shutdown";
}

// A display of 120 dots per inch.
class Windows120Dpi : public CStandaloneApplicationWindows {
public:
    Windows120Dpi() : CStandaloneApplicationWindows(false) {}
    // Scale 1 stands for 96 dots per inch, so 120 / 96 = 1.25.
    void GetDpiScale(float& x, float& y) override { x = y = 1.25f; }
};

TEST_F(Application, DisplayDpiGrowsTheWindowedClientArea) {
    float x = 0, y = 0;
    windows().GetDpiScale(x, y);
    EXPECT_GE(x, 1.0f) << "a display under 96 DPI must not shrink the window";
    EXPECT_GE(y, 1.0f);
    // Replaces the integration from SetUp. This has to happen before Init, which registers the
    // window class with the integration in use.
    app->SetSystemIntegration(std::make_unique<Windows120Dpi>());
    ASSERT_TRUE(app->Init());
    // 400 * 1.25 = 500 and 300 * 1.25 = 375. The same size must come back below as the client area
    // of the real window.
    CPoint size = app->ComputeWindowSize(400, 300);
    EXPECT_EQ(size.X, 500) << "the display's DPI was not applied";
    EXPECT_EQ(size.Y, 375);
    app->ChangeScreenMode(false, true, 400, 300);
    int w = 0, h = 0;
    windows().GetPlatformWindow().GetClientSize(w, h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 375);
}

TEST_F(Application, WindowThatDoesNotFitTheWorkAreaShrinksToTheDesignAspect) {
    ASSERT_TRUE(app->Init());
    CRect area;
    windows().GetWorkArea(area);
    ASSERT_GT(area.Width, 0);
    // Half the work area fits, so the size must come back unchanged.
    CPoint fits = app->ComputeWindowSize(area.Width / 2, area.Height / 2);
    EXPECT_EQ(fits.X, area.Width / 2);
    EXPECT_EQ(fits.Y, area.Height / 2);
    // Twice the work area cannot fit. The result must stay at least 15 pixels below it both ways
    // and have the 1024 x 768 shape that SetUp gave as source size. Whole pixels keep the ratio
    // from being exact, hence the tolerance.
    CPoint big = app->ComputeWindowSize(area.Width * 2, area.Height * 2);
    EXPECT_LE(big.X, area.Width - 15);
    EXPECT_LE(big.Y, area.Height - 15);
    EXPECT_NEAR(static_cast<double>(big.X) / big.Y, 1024.0 / 768.0, 0.01);
    // 100 * 1.25 = 125, and 75 * 1.25 = 93.75, which is cut to 93 and not rounded up.
    CPoint scaled = app->ComputeWindowSize(100, 75, 1.25f, 1.25f);
    EXPECT_EQ(scaled.X, 125);
    EXPECT_EQ(scaled.Y, 93);
}

}  // namespace

namespace {

// Runs the application with FakeRenderer, so the cases can script the display modes and see which
// mode was requested.
class ScreenModes : public Application {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which creates the application and uses its renderer at
        // once.
        SetApplicationLayers(&g_Layer, &MakeFakeRenderer);
        Application::SetUp();
        ASSERT_TRUE(app->Init());
        windows().GetDesktopSize(desktopW, desktopH);
        ASSERT_GT(desktopW, 0);
    }
    void TearDown() override {
        // The application goes first, then the factory is taken out again, so later cases of the
        // plain fixture do not get the fake renderer.
        Application::TearDown();
        SetApplicationLayers(&g_Layer, nullptr);
    }
    // Makes the renderer read the new list, then forgets earlier mode requests so that a case
    // counts just its own.
    void Modes(std::vector<SRendererDisplayMode> modes) {
        g_Modes = std::move(modes);
        app->GetRenderer()->EnumDisplayModes();
        g_ModeCalls.clear();
    }
    int desktopW = 0, desktopH = 0;
};

TEST_F(ScreenModes, FullScreenRequestsFindTheirDisplayMode) {
    struct Case {
        const char* name;
        std::vector<SRendererDisplayMode> modes;
        bool is32;
        int width, height;  // 0 x 0: the desktop size
        ModeCall want;      // 0 in want.width: the desktop size
    } cases[] = {
        {"desktop size listed", {{0, 0, true}}, true, 0, 0, {true, true, 0, 0}},
        {"only the swapped size listed", {{-1, -1, true}}, true, 0, 0, {true, true, 0, 0}},
        {"no mode of that size: the first mode", {{800, 600, true}, {640, 480, false}}, true, 1111, 999, {true, true, 800, 600}},
        {"first mode taken whole, its depth too", {{640, 480, false}}, true, 1111, 999, {true, false, 640, 480}},
        {"size only with the other depth", {{1280, 1024, false}}, true, 1280, 1024, {true, false, 1280, 1024}},
        {"exact depth wins over an earlier other depth", {{1280, 1024, false}, {1280, 1024, true}}, true, 1280, 1024, {true, true, 1280, 1024}},
        {"no mode list: the size asked for", {}, true, 1280, 1024, {true, true, 1280, 1024}},
    };
    // Taken by copy, because the placeholders in the modes and in the wanted result are filled in
    // below.
    for (Case c : cases) {
        for (SRendererDisplayMode& m : c.modes) {
            // The desktop size is known only at run time, so the table writes 0 for it and -1 for
            // width and height swapped. With just the swapped size listed, the desktop size as it
            // stands is still what must be requested.
            if (m.width == 0) { m.width = desktopW; m.height = desktopH; }
            if (m.width == -1) { m.width = desktopH; m.height = desktopW; }
        }
        if (c.want.width == 0) { c.want.width = desktopW; c.want.height = desktopH; }
        Modes(c.modes);
        app->ChangeScreenMode(true, c.is32, c.width, c.height);
        // Exactly one request: the mode is picked from the list beforehand, not found by trying.
        // For 1111 x 999 with 800 x 600 and 640 x 480 listed, nothing matches and the single
        // request is for 800 x 600.
        ASSERT_EQ(g_ModeCalls.size(), 1u) << c.name;
        EXPECT_TRUE(g_ModeCalls[0].fullscreen) << c.name;
        EXPECT_EQ(g_ModeCalls[0].is32, c.want.is32) << c.name;
        EXPECT_EQ(g_ModeCalls[0].width, c.want.width) << c.name;
        EXPECT_EQ(g_ModeCalls[0].height, c.want.height) << c.name;
        EXPECT_FALSE(CTimeManager::Instance().IsPaused()) << c.name << ": the change must resume game time";
    }
}

TEST_F(ScreenModes, BackToAWindowResetsTheDeviceFirstAndAFailedModeReportsNoChange) {
    Modes({{desktopW, desktopH, true}});
    EXPECT_TRUE(app->ChangeScreenMode(true, true, 0, 0));
    // The counter is shared by all fake renderers, so the check below is for one more than now.
    int before = FakeRenderer::windowedSwitches;
    EXPECT_TRUE(app->ChangeScreenMode(false, true, 640, 480));
    EXPECT_EQ(FakeRenderer::windowedSwitches, before + 1);
    // One request for full screen and one for the window; the second must be the windowed one.
    ASSERT_EQ(g_ModeCalls.size(), 2u);
    EXPECT_FALSE(g_ModeCalls[1].fullscreen);
    int w = 0, h = 0;
    app->GetRequestedWindowSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_FALSE(app->ChangeScreenMode(false, true, 640, 480)) << "the same mode again is no change";
    // The renderer now refuses the mode. The change must report false, and game time must still be
    // running afterwards, just as after a success.
    g_FailScreenMode = true;
    EXPECT_FALSE(app->ChangeScreenMode(false, true, 800, 600));
    EXPECT_FALSE(CTimeManager::Instance().IsPaused());
    EXPECT_NE(LogText().find("change screen mode complete"), std::string::npos);
}

TEST_F(ScreenModes, DisplayChangeReappliesOnlyForAnotherMode) {
    Modes({});
    app->ChangeScreenMode(false, true, 640, 480);
    // The cast holds because this fixture's factory makes nothing but FakeRenderer.
    auto& renderer = static_cast<FakeRenderer&>(*app->GetRenderer());
    const int w = renderer.GetWidth(), h = renderer.GetHeight();
    struct Case {
        const char* name;
        WPARAM bits;
        int width, height;
        // Running totals, as the list is not cleared between messages: 0, 1, 2 and again 2. The
        // fake renderer notes a request without changing its mode, so all four messages are
        // compared with the same w and h.
        int reapplies;  // in all, after the message
    } cases[] = {
        {"same mode does nothing", 32, w, h, 0},
        {"another size re-applies", 32, w + 16, h, 1},
        {"another depth re-applies with it", 16, w, h, 2},
        {"same mode again does nothing", 32, w, h, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windows().SendMessage(WM_DISPLAYCHANGE, c.bits, MakeLParam(c.width, c.height)), 1) << c.name;
        // An ASSERT, because the two entries read after the loop must exist.
        ASSERT_EQ(static_cast<int>(renderer.reapplies.size()), c.reapplies) << c.name;
    }
    EXPECT_TRUE(renderer.reapplies[0]);
    EXPECT_FALSE(renderer.reapplies[1]) << "the new depth is passed on";
    int dw = 0, dh = 0;
    windows().GetDesktopSize(dw, dh);
    // The messages named another width, w + 16 in one case, yet the desktop size must still be the
    // one read in SetUp.
    EXPECT_EQ(dw, desktopW) << "the desktop mode is re-read from the display";
}

}  // namespace

namespace {
// A window that counts its references; a modal child is held by its parent.
struct CountedWindow : kw::core::IGuiWindow {
    // Starts at 0, so the first handle that takes the window is its first owner. The last Release
    // deletes it; such a window must therefore be made with new and not deleted by hand.
    int refs = 0;
    int* destroyed = nullptr;
    // Holds a reference, so destroying a parent also lets go of its child, and so on down the
    // chain.
    kw::core::GuiWindowHandle child;
    void AddRef() override { ++refs; }
    void Release() override {
        if (--refs == 0) {
            if (destroyed) ++*destroyed;
            delete this;
        }
    }
    kw::core::IGuiWindow* GetChildWindow() const override { return child.get(); }
};
}  // namespace

TEST_F(Application, ActiveWindowSwitchesAtTheGuiUpdateAndAReplacedPendingWindowIsReleased) {
    int destroyed = 0;
    auto* first = new CountedWindow;
    first->destroyed = &destroyed;
    app->SetActiveWindow(first);
    EXPECT_FALSE(app->GetActiveWindow()) << "the switch waits for the GUI manager's update";
    auto* second = new CountedWindow;
    second->destroyed = &destroyed;
    app->SetActiveWindow(second);
    // The pending slot held the sole reference to first, so replacing it before any update brings
    // its count to 0.
    EXPECT_EQ(destroyed, 1) << "the replaced pending window nobody else holds is released";
    gui->Update();
    EXPECT_EQ(app->GetActiveWindow().get(), second);

    kw::core::GuiWindowHandle top;
    app->GetTopWindow(top);
    EXPECT_EQ(top.get(), second);
    // These two get no destroyed counter, so the total at the end counts the two root windows
    // alone.
    auto* modal = new CountedWindow;
    auto* inner = new CountedWindow;
    second->child = modal;
    modal->child = inner;
    app->GetTopWindow(top);
    EXPECT_EQ(top.get(), inner) << "the top window is the innermost modal child";
    // Gives up the reference to inner, so the whole chain can go when the root window is switched.
    top.reset();
    // A null window is pending like any other: second remains current until the update, then loses
    // its last reference and is the second one destroyed.
    app->SetActiveWindow(nullptr);
    gui->Update();
    app->GetTopWindow(top);
    EXPECT_FALSE(top) << "no root window, no top window";
    EXPECT_EQ(destroyed, 2);
}
