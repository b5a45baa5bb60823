// The SDL window layer on the offscreen driver: events become the window
// messages the code above switches on.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Window.h"

using namespace kw::platform;

namespace {

// Feeds hand-made SDL events to TranslateEvent and reads the resulting messages back from the
// queue. Nothing here pumps SDL's own events, so each test decides exactly what arrives and in
// which order. Key and button states are tracked along the way, which makes the order of the
// events matter.
class WindowLayer : public ::testing::Test {
protected:
    // Video is started once for all the tests of the suite. The driver must be chosen first, since
    // SDL reads the variable while it initialises video.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_TRUE(InitVideo()) << SDL_GetError();
    }
    // Empties the queue so that messages left by an earlier test in the same process don't upset
    // the counts.
    void SetUp() override { ClearWindowMessages(); }

    // The event is zeroed first, so fields not set here, such as the window number, are 0. Both
    // the key code and the scan code are given because the translation uses the two together.
    static SDL_Event Key(bool down, SDL_Keycode key, SDL_Scancode scan, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = scan;
        e.key.repeat = repeat ? 1 : 0;
        e.key.timestamp = 77;
        return e;
    }
    static SDL_Event Button(bool down, uint8_t button, uint8_t clicks, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // Takes messages until the queue is empty, so a second call returns only what was queued since
    // the first.
    static std::vector<SMessage> Drain() {
        std::vector<SMessage> out;
        SMessage m;
        while (PeekWindowMessage(m)) out.push_back(m);
        return out;
    }
};

// Alt held alone turns X into a system key. Once Ctrl joins it, the Ctrl press itself and the P
// after it are plain key messages again, as in Win32, where Ctrl with Alt acts as AltGr.
TEST_F(WindowLayer, AltKeysBecomeSystemKeysButCtrlAltStaysKeyDown) {
    TranslateEvent(Key(true, SDLK_LALT, SDL_SCANCODE_LALT));
    TranslateEvent(Key(true, SDLK_x, SDL_SCANCODE_X));
    TranslateEvent(Key(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL));
    TranslateEvent(Key(true, SDLK_p, SDL_SCANCODE_P));
    TranslateEvent(Key(false, SDLK_p, SDL_SCANCODE_P));
    std::vector<SMessage> m = Drain();
    // Five events give exactly five messages, so none of these presses adds a WM_CHAR of its own.
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(m[0].wParam, VK_MENU);
    EXPECT_EQ(m[1].message, WM_SYSKEYDOWN);
    EXPECT_EQ(m[1].wParam, static_cast<WPARAM>('X'));
    EXPECT_NE(static_cast<uint32_t>(m[1].lParam) & (1u << 29), 0u) << "context bit marks Alt";
    EXPECT_EQ(m[2].message, WM_KEYDOWN) << "Ctrl with Alt is not a system key";
    EXPECT_EQ(m[3].message, WM_KEYDOWN);
    EXPECT_EQ(m[3].wParam, static_cast<WPARAM>('P'));
    // Neither Alt nor Ctrl was released above, so both still count as down. The state comes from
    // the translated events, as no real keyboard is involved.
    EXPECT_TRUE(IsKeyDown(VK_MENU));
    EXPECT_TRUE(IsKeyDown(VK_CONTROL));
    EXPECT_EQ(m[4].message, WM_KEYUP);
    EXPECT_NE(static_cast<uint32_t>(m[4].lParam) & (1u << 31), 0u) << "transition bit of a release";
}

TEST_F(WindowLayer, KeyRepeatSetsPreviousStateAndControlKeysGiveCharacters) {
    TranslateEvent(Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN));
    TranslateEvent(Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, true));
    std::vector<SMessage> m = Drain();
    // Each press gives two messages, WM_KEYDOWN and then WM_CHAR, and the automatic repeat gives
    // the pair again. So m[0] and m[2] are the key messages.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].message, WM_KEYDOWN);
    // Bit 30 of lParam says the key was already down before this message: clear for the first
    // press, set for the repeat.
    EXPECT_EQ(static_cast<uint32_t>(m[0].lParam) & (1u << 30), 0u);
    EXPECT_EQ(m[1].message, WM_CHAR);
    // Return reaches the text side as character 13, the carriage return, without any SDL text
    // event.
    EXPECT_EQ(m[1].wParam, 13u);
    EXPECT_NE(static_cast<uint32_t>(m[2].lParam) & (1u << 30), 0u);
}

TEST_F(WindowLayer, VirtualKeyTable) {
    // Letters and digits use their ASCII capital or digit as the virtual key. Where the key code
    // names no key of the table, as with the Cyrillic letter, the position given by the scan code
    // decides. A key unknown on both sides gives 0.
    struct Case {
        SDL_Keycode key;
        SDL_Scancode scan;
        uint32_t vk;
    } cases[] = {
        {SDLK_q, SDL_SCANCODE_Q, 'Q'},          {SDLK_7, SDL_SCANCODE_7, '7'},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT}, {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
        {SDLK_F12, SDL_SCANCODE_F12, VK_F12},   {SDLK_SLASH, SDL_SCANCODE_SLASH, VK_OEM_2},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, VK_OEM_MINUS}, {SDLK_EQUALS, SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5}, {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
        // A Cyrillic layout's key in the place of Q is still 'Q'.
        {0x0439, SDL_SCANCODE_Q, 'Q'},          {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SdlKeyToVirtualKey(c.key, c.scan), c.vk) << c.key;
}

// SDL counts the presses of a series 1, 2, 3, while Win32 knows only single and double. An even
// count becomes a double click and the third press is a plain press again; releases look the same
// either way.
TEST_F(WindowLayer, EverySecondPressIsADoubleClickAsTheSystemReportsIt) {
    TranslateEvent(Button(true, SDL_BUTTON_LEFT, 1, 10, 20));
    TranslateEvent(Button(false, SDL_BUTTON_LEFT, 1, 10, 20));
    TranslateEvent(Button(true, SDL_BUTTON_LEFT, 2, 10, 20));
    TranslateEvent(Button(false, SDL_BUTTON_LEFT, 2, 10, 20));
    TranslateEvent(Button(true, SDL_BUTTON_LEFT, 3, 10, 20));
    // A different button with its own count of 2 is a double click at once; no earlier right press
    // has to be seen.
    TranslateEvent(Button(true, SDL_BUTTON_RIGHT, 2, -5, 7));
    std::vector<SMessage> m = Drain();
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(m[0].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(m[1].message, WM_LBUTTONUP);
    EXPECT_EQ(m[2].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(m[3].message, WM_LBUTTONUP);
    EXPECT_EQ(m[4].message, WM_LBUTTONDOWN) << "a third press starts over";
    EXPECT_EQ(m[5].message, WM_RBUTTONDBLCLK);
    // The low half of lParam holds -5 as 0xFFFB. Read without a sign it would be 65531.
    EXPECT_EQ(GetXParam(m[5].lParam), -5) << "points are signed halves";
    EXPECT_EQ(GetYParam(m[5].lParam), 7);
}

// A move that follows another move still waiting in the queue replaces its position, so (1,1),
// (2,2), (3,4) leave one message at (3,4). The press in between stops the merging: the move to
// (5,6) becomes a message of its own, and the press keeps its place in the order.
TEST_F(WindowLayer, ConsecutiveMovesMergeIntoOneMessage) {
    TranslateEvent(Motion(1, 1));
    TranslateEvent(Motion(2, 2));
    TranslateEvent(Motion(3, 4));
    TranslateEvent(Button(true, SDL_BUTTON_LEFT, 1, 3, 4));
    TranslateEvent(Motion(5, 6));
    std::vector<SMessage> m = Drain();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(GetXParam(m[0].lParam), 3);
    EXPECT_EQ(GetYParam(m[0].lParam), 4);
    EXPECT_EQ(m[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(m[2].message, WM_MOUSEMOVE);
    EXPECT_EQ(m[2].wParam & MK_LBUTTON, MK_LBUTTON) << "held button in the move's flags";
}

TEST_F(WindowLayer, WheelStepsAre120UnitsWithTheirSign) {
    // The third row has a whole step count of 0 and still expects 60, so the delta must come from
    // the precise value: 0.5 times 120. The flipped direction turns the sign round.
    struct Case {
        float precise;
        int y;
        uint32_t direction;
        int delta;
    } cases[] = {
        {1.0f, 1, SDL_MOUSEWHEEL_NORMAL, 120},
        {-1.0f, -1, SDL_MOUSEWHEEL_NORMAL, -120},
        {0.5f, 0, SDL_MOUSEWHEEL_NORMAL, 60},
        {1.0f, 1, SDL_MOUSEWHEEL_FLIPPED, -120},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseY = c.precise;
        e.wheel.y = c.y;
        e.wheel.direction = c.direction;
        TranslateEvent(e);
        std::vector<SMessage> m = Drain();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].message, WM_MOUSEWHEEL);
        EXPECT_EQ(GetWheelDelta(m[0].wParam), c.delta);
    }
}

// The UTF-8 text gives one WM_CHAR for each UTF-16 unit. U+1F600 needs two: less 0x10000 it is
// 0xF600, whose upper ten bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00. With
// 'a' and U+0436 that makes four messages.
TEST_F(WindowLayer, TextBecomesUtf16UnitsIncludingSurrogatePairs) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // "a", "ж", U+1F600
    std::strcpy(e.text.text, "a\xD0\xB6\xF0\x9F\x98\x80");
    TranslateEvent(e);
    std::vector<SMessage> m = Drain();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(m[1].wParam, 0x0436u);
    EXPECT_EQ(m[2].wParam, 0xD83Du);
    EXPECT_EQ(m[3].wParam, 0xDE00u);
    for (const SMessage& s : m) EXPECT_EQ(s.message, WM_CHAR);
}

TEST_F(WindowLayer, TruncatedUtf8TextIsDroppedNotReadPastItsEnd) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The byte E2 announces two more bytes but only one comes before the terminating zero. The
    // decoder has to stop at that zero, drop the broken character and keep the 'b' before it.
    std::strcpy(e.text.text, "b\xE2\x82");  // a three-byte sequence cut short
    TranslateEvent(e);
    std::vector<SMessage> m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].wParam, static_cast<WPARAM>('b'));
}

TEST_F(WindowLayer, WindowEventsBecomeActivationSizeAndClose) {
    CWindow window;
    ASSERT_TRUE(window.Create("Tavo Demo", 10, 10, 1024, 768, false, false)) << SDL_GetError();
    int w = 0, h = 0;
    window.GetClientSize(w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetSdlWindow()), "Tavo Demo");
    // Creating a window may queue messages of its own; they are thrown away so that each case
    // below can expect exactly one.
    Drain();
    // For activation wParam is 1 on gaining focus and 0 on losing it; for the size events it tells
    // which kind of size change took place.
    struct Case {
        SDL_WindowEventID event;
        uint32_t message;
        WPARAM wParam;
    } cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, WM_ACTIVATEAPP, 0},   {SDL_WINDOWEVENT_FOCUS_GAINED, WM_ACTIVATEAPP, 1},
        {SDL_WINDOWEVENT_MINIMIZED, WM_SIZE, SIZE_MINIMIZED}, {SDL_WINDOWEVENT_RESTORED, WM_SIZE, SIZE_RESTORED},
        {SDL_WINDOWEVENT_MAXIMIZED, WM_SIZE, SIZE_MAXIMIZED}, {SDL_WINDOWEVENT_CLOSE, WM_CLOSE, 0},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = c.event;
        // Ties the event to the window made above by its SDL number.
        e.window.windowID = window.GetId();
        TranslateEvent(e);
        std::vector<SMessage> m = Drain();
        ASSERT_EQ(m.size(), 1u) << int(c.event);
        EXPECT_EQ(m[0].message, c.message);
        EXPECT_EQ(m[0].wParam, c.wParam);
    }
    // Translating the close event only queues WM_CLOSE. The window lives on until Destroy is
    // called, so the code that receives the message may still decide what to do.
    EXPECT_TRUE(window.Exists()) << "a close message leaves the window to the shutdown";
    window.Destroy();
    EXPECT_FALSE(window.Exists());
}

TEST_F(WindowLayer, PostedMessagesComeBackInOrder) {
    // Posted messages take the same queue as translated events and come out first in, first out,
    // with their number and wParam unchanged.
    PostWindowMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    PostWindowMessage(0xC000, 0, 0);
    std::vector<SMessage> m = Drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].wParam, SC_RESTORE);
    EXPECT_EQ(m[1].message, 0xC000u);
}

TEST_F(WindowLayer, ClipboardTextRoundTrips) {
    // The bytes D0 96 are a single Cyrillic letter in UTF-8. Comparing the whole string shows that
    // the text crosses the clipboard as UTF-8 and is neither cut nor recoded.
    ASSERT_TRUE(SetClipboardText("Tavo \xD0\x96"));
    std::string text;
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, "Tavo \xD0\x96");
}

TEST_F(WindowLayer, SessionEndAndUnchangedDisplaysTranslate) {
    SDL_Event e{};
    e.type = SDL_APP_TERMINATING;
    TranslateEvent(e);
    // Zeroed again so that the second event carries nothing over from the first.
    e = SDL_Event{};
    e.type = SDL_DISPLAYEVENT;  // the desktop mode stayed the same: no display change
    TranslateEvent(e);
    std::vector<SMessage> m = Drain();
    // The one message belongs to the terminating event; the display event adds none.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, WM_ENDSESSION);
}

TEST_F(WindowLayer, AltAloneIsASystemKeyBothWays) {
    // The release is the harder half: Alt is no longer held afterwards, yet its own release has to
    // be WM_SYSKEYUP, because no other key or Ctrl came between.
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = SDLK_LALT;
        e.key.keysym.scancode = SDL_SCANCODE_LALT;
        TranslateEvent(e);
    }
    std::vector<SMessage> m = Drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(m[1].message, WM_SYSKEYUP);
    EXPECT_EQ(m[1].wParam, VK_MENU);
}

TEST_F(WindowLayer, PointerPositionOverTheWindowIsItsLastMouseEventOnTheDesktop) {
    CWindow window;
    ASSERT_TRUE(window.Create("pointer", 120, 80, 400, 300, false, false));
    int ox = 0, oy = 0;
    window.GetClientOrigin(ox, oy);
    // With the client area at (0, 0), window and desktop coordinates would be equal and the checks
    // below could not tell whether the origin is added.
    ASSERT_NE(ox + oy, 0) << "the test needs a window away from the desktop's corner";
    SDL_Event move = Motion(100, 50);
    // The motion is in client coordinates, so the window number is needed to find the origin to
    // add: the point (100, 50) lies at (ox + 100, oy + 50) on the desktop.
    move.motion.windowID = window.GetId();
    TranslateEvent(move);
    int x = 0, y = 0;
    ASSERT_TRUE(GetGlobalCursorPosition(x, y));
    EXPECT_EQ(x, ox + 100);
    EXPECT_EQ(y, oy + 50);
    // Leaving the window ends the use of the remembered point; the position is then asked from the
    // desktop, where the hand-made motion never moved the real pointer.
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    leave.window.windowID = window.GetId();
    TranslateEvent(leave);
    ASSERT_TRUE(GetGlobalCursorPosition(x, y));
    EXPECT_FALSE(x == ox + 100 && y == oy + 50) << "outside the window the desktop's pointer counts";
    window.Destroy();
    Drain();
}

// Fullscreen wins over resizable: both fullscreen rows give the same style and flags. In a window,
// resizing adds 0x00050000 to the style, and that difference has to come back as
// SDL_WINDOW_RESIZABLE when the style is turned into flags.
TEST(WindowStyles, MainWindowStylesMapToTheirWindowFlags) {
    struct Case {
        bool fullscreen, resizable;
        uint32_t style;
        uint32_t sdlFlags;
    } cases[] = {
        {true, false, 0x90080000u, SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN_DESKTOP},
        {true, true, 0x90080000u, SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN_DESKTOP},
        {false, false, 0x90CA0000u, SDL_WINDOW_SHOWN},
        {false, true, 0x90CF0000u, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE},
    };
    for (const Case& c : cases) {
        uint32_t style = MainWindowStyle(c.fullscreen, c.resizable);
        EXPECT_EQ(style, c.style) << c.fullscreen << c.resizable;
        // The high-DPI flag is masked out, so the test holds whether or not the mapping adds it.
        EXPECT_EQ(SdlWindowFlagsForStyle(style) & ~static_cast<uint32_t>(SDL_WINDOW_ALLOW_HIGHDPI), c.sdlFlags)
            << c.fullscreen << c.resizable;
    }
}

// Both points sit at the edge of 16 bits: -1 is stored as 0xFFFF and -32768 as 0x8000, and
// unsigned reading would return 65535 and 32768. The wheel delta is the signed upper half of
// wParam, where -240 is 0xFF10.
TEST(WindowMessages, PackingKeepsSignedHalves) {
    LPARAM l = MakeLParam(-1, -32768);
    EXPECT_EQ(GetXParam(l), -1);
    EXPECT_EQ(GetYParam(l), -32768);
    EXPECT_EQ(GetWheelDelta(MakeWParam(0, -240)), -240);
}

}  // namespace
