/*
 * Turns SDL events into Win32-style messages and wraps SDL's window, display, cursor and clipboard
 * calls. PeekWindowMessage drains SDL's events through TranslateEvent, whose helpers append to
 * g_Queue, and then hands out one message per call; PostWindowMessage feeds the same queue. Key
 * and button states are updated during translation and supply the flags of the messages. InitVideo
 * has to succeed before displays, cursors or the clipboard can be used; until then those functions
 * fail, do nothing or give defaults. All this state is file-wide and has no locking.
 */
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace kw::platform {

namespace {

// Failed is remembered, so InitVideo doesn't try again until QuitVideo has put the state back to
// NotStarted.
enum class VideoState { NotStarted, Running, Failed };
constexpr const char* kSoftwareRasterThreads = "2";
VideoState g_Video = VideoState::NotStarted;

std::deque<SMessage> g_Queue;
// Held keys, indexed by virtual key code; the side keys of Shift, Ctrl and Alt share the generic
// entries.
bool g_Keys[256] = {};
// Left, right and middle, the order that TranslateButton and MouseFlags both rely on.
bool g_Buttons[3] = {};
// Indexed by SDL_SystemCursor, filled on first use by SetSystemCursorShape and freed by QuitVideo.
SDL_Cursor* g_Cursors[16] = {};
// The desktop mode last reported, to notice when it changes.
SDL_DisplayMode g_DesktopMode{};
// False until a mode has been read, so that the first reading serves as the baseline and isn't
// reported as a change.
bool g_HasDesktopMode = false;
uint32_t g_LastDesktopPoll = 0;
// The window under the pointer (0: none of ours) and the pointer's point in it.
struct SPointer {
    uint32_t windowId;
    int x, y;
};
SPointer g_Pointer{0, 0, 0};
// In milliseconds, as SDL_GetTicks counts.
constexpr uint32_t kDesktopPollInterval = 1000;

void Push(uint32_t message, WPARAM wParam, LPARAM lParam, uint32_t time) {
    g_Queue.push_back(SMessage{message, wParam, lParam, time});
}

// With Ctrl held as well, typed text stays ordinary characters instead of becoming WM_SYSCHAR.
bool AltOnly() { return g_Keys[VK_MENU] && !g_Keys[VK_CONTROL]; }

WPARAM MouseFlags() {
    WPARAM flags = 0;
    if (g_Buttons[0]) flags |= MK_LBUTTON;
    if (g_Buttons[1]) flags |= MK_RBUTTON;
    if (g_Buttons[2]) flags |= MK_MBUTTON;
    if (g_Keys[VK_SHIFT]) flags |= MK_SHIFT;
    if (g_Keys[VK_CONTROL]) flags |= MK_CONTROL;
    return flags;
}

// SDL counts only the used bits of a format, so a 32-bit pixel without alpha gives 24. Both 24 and
// 32 are reported as 32, while 16 stays 16.
int DesktopBits(const SDL_DisplayMode& mode) {
    int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    return bits >= 24 ? 32 : bits;
}

// Reports a change of the primary display's desktop mode as the display
// change message (bits per pixel, width and height).
void CheckDesktopModeChange(uint32_t time) {
    SDL_DisplayMode mode;
    if (g_Video != VideoState::Running || SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
    // The refresh rate isn't compared: going from 60 to 75 Hz at the same size and depth queues
    // nothing.
    bool same = g_HasDesktopMode && mode.w == g_DesktopMode.w && mode.h == g_DesktopMode.h &&
                DesktopBits(mode) == DesktopBits(g_DesktopMode);
    bool first = !g_HasDesktopMode;
    // Stored before the return below, so the next look compares with the latest mode and one
    // change is reported once.
    g_DesktopMode = mode;
    g_HasDesktopMode = true;
    if (same || first) return;
    Push(WM_DISPLAYCHANGE, static_cast<WPARAM>(DesktopBits(mode)), MakeLParam(mode.w, mode.h), time);
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
    SDL_Window* window = SDL_GetWindowFromID(e.windowID);
    int w = 0, h = 0;
    // The window may already be gone when its event is translated; the size then stays 0 x 0.
    if (window) SDL_GetWindowSize(window, &w, &h);
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: Push(WM_ACTIVATEAPP, 1, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Push(WM_ACTIVATEAPP, 0, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_MINIMIZED: Push(WM_SIZE, SIZE_MINIMIZED, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_MAXIMIZED: Push(WM_SIZE, SIZE_MAXIMIZED, MakeLParam(w, h), e.timestamp); break;
    case SDL_WINDOWEVENT_RESTORED:
    // SIZE_CHANGED covers sizes set by the program as well as by the user. SDL sends it ahead of
    // its RESIZED event, which falls to the default case so that one resize isn't reported twice.
    case SDL_WINDOWEVENT_SIZE_CHANGED: Push(WM_SIZE, SIZE_RESTORED, MakeLParam(w, h), e.timestamp); break;
    case SDL_WINDOWEVENT_MOVED: Push(WM_MOVE, 0, MakeLParam(e.data1, e.data2), e.timestamp); break;
    case SDL_WINDOWEVENT_CLOSE: Push(WM_CLOSE, 0, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_EXPOSED:
        // At most one paint request from SDL is added while another waits, so a burst of exposures
        // costs one repaint.
        if (std::none_of(g_Queue.begin(), g_Queue.end(), [](const SMessage& m) { return m.message == WM_PAINT; }))
            Push(WM_PAINT, 0, 0, e.timestamp);
        break;
    // Follows the Win32 layout: 1 is the hit-test code of the client area and WM_MOUSEMOVE the
    // message that caused it.
    case SDL_WINDOWEVENT_ENTER: Push(WM_SETCURSOR, 0, MakeLParam(1, static_cast<int>(WM_MOUSEMOVE)), e.timestamp); break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: CheckDesktopModeChange(e.timestamp); break;
    default: break;
    }
}

// Updates g_Keys first and then builds the message from the new state, which is why the old state
// is saved in wasDown. A press of Enter, Backspace, Tab or Escape without Ctrl or Alt also queues
// a WM_CHAR, since SDL sends no text event for those keys.
void TranslateKey(const SDL_KeyboardEvent& e, bool down) {
    uint32_t vk = SdlKeyToVirtualKey(e.keysym.sym, e.keysym.scancode);
    bool wasDown = vk != 0 && g_Keys[vk];
    // Code 0 stands for a key without a virtual code; it must not mark g_Keys[0] as held.
    if (vk != 0) g_Keys[vk] = down;
    // The side keys also count as the generic ones.
    if (e.keysym.sym == SDLK_LALT || e.keysym.sym == SDLK_RALT) g_Keys[VK_MENU] = down;
    if (e.keysym.sym == SDLK_LCTRL || e.keysym.sym == SDLK_RCTRL) g_Keys[VK_CONTROL] = down;
    if (e.keysym.sym == SDLK_LSHIFT || e.keysym.sym == SDLK_RSHIFT) g_Keys[VK_SHIFT] = down;
    if (vk == 0) return;
    // When Alt itself is released, its entry has just been cleared. The second half still counts
    // it, so tapping Alt gives WM_SYSKEYDOWN followed by WM_SYSKEYUP.
    bool alt = g_Keys[VK_MENU] || (!down && vk == VK_MENU);
    // F10 is a system key even without Alt, as in Win32, whereas Ctrl+Alt combinations stay
    // ordinary keys.
    bool system = (alt && !g_Keys[VK_CONTROL]) || vk == VK_F10;
    // Marks the keys that Win32 tells apart from a twin by the extended bit. Right Ctrl, right Alt
    // and keypad Enter are recognised by their SDL code, because their virtual code is the same as
    // that of the other key.
    bool extended = vk == VK_RIGHT || vk == VK_LEFT || vk == VK_UP || vk == VK_DOWN || vk == VK_HOME ||
                    vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_INSERT || vk == VK_DELETE ||
                    e.keysym.sym == SDLK_RCTRL || e.keysym.sym == SDLK_RALT || e.keysym.sym == SDLK_KP_ENTER;
    // A release reports the key as down before; a press does so only when it was already held or
    // SDL marks it as a repeat.
    LPARAM lParam = MakeKeyLParam(static_cast<uint32_t>(e.keysym.scancode), extended, alt,
                                  down ? (wasDown || e.repeat != 0) : true, !down);
    uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Push(message, vk, lParam, e.timestamp);
    // Control characters that the character translation gives for these keys.
    if (down && !g_Keys[VK_CONTROL] && !g_Keys[VK_MENU] &&
        (vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE))
        Push(WM_CHAR, vk, lParam, e.timestamp);
}

// Decodes SDL's UTF-8 text and queues one message per UTF-16 unit, each with a repeat count of 1
// in lParam.
void TranslateText(const SDL_TextInputEvent& e) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text);
    // Bounds the scan to the event's array, whether or not a zero byte is found in it.
    size_t n = strnlen(e.text, sizeof(e.text));
    uint32_t message = AltOnly() ? WM_SYSCHAR : WM_CHAR;
    for (size_t i = 0; i < n;) {
        uint32_t c = s[i];
        // The top bits of the lead byte give the length: 0xE2 >> 4 is 14, so three bytes follow as
        // one character. A continuation byte in lead position gives 0.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) break;  // malformed: drop the rest
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 and
        // then to 0x20AC, the euro sign.
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        i += len;
        if (cp >= 0x10000) {
            // Characters beyond 16 bits become a surrogate pair. U+1F600 leaves 0xF600, whose
            // upper part 0x3D gives 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            Push(message, 0xD800 + (cp >> 10), 1, e.timestamp);
            Push(message, 0xDC00 + (cp & 0x3FF), 1, e.timestamp);
        } else {
            Push(message, cp, 1, e.timestamp);
        }
    }
}

void TranslateButton(const SDL_MouseButtonEvent& e, bool down) {
    int index = e.button == SDL_BUTTON_LEFT ? 0 : e.button == SDL_BUTTON_RIGHT ? 1 : e.button == SDL_BUTTON_MIDDLE ? 2 : -1;
    // Other buttons, such as the side ones, produce no message.
    if (index < 0) return;
    // Set before MouseFlags is read, so a press carries its own button's flag and a release no
    // longer does.
    g_Buttons[index] = down;
    static constexpr uint32_t kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr uint32_t kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr uint32_t kDouble[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    // Every second press of a series is a double click; the third is a press again.
    uint32_t message = !down ? kUp[index] : (e.clicks >= 2 && e.clicks % 2 == 0) ? kDouble[index] : kDown[index];
    Push(message, MouseFlags(), MakeLParam(e.x, e.y), e.timestamp);
}

// Unknown identifiers fall back to the arrow.
SDL_SystemCursor CursorFor(uint32_t id) {
    switch (id) {
    case IDC_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case IDC_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case IDC_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case IDC_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_SIZEALL: return SDL_SYSTEM_CURSOR_SIZEALL;
    case IDC_NO: return SDL_SYSTEM_CURSOR_NO;
    case IDC_HAND: return SDL_SYSTEM_CURSOR_HAND;
    case IDC_APPSTARTING: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

}  // namespace

// Repeated calls are cheap and give the first result. The hints are set before SDL starts, because
// the signal one is read while its event system initialises.
bool InitVideo() {
    if (g_Video == VideoState::Running) return true;
    if (g_Video == VideoState::Failed) return false;
    // Terminate and interrupt signals are ours (platform/Signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The game draws at 1024 x 768 design units: a screen saver must not
    // interfere, and the window stays when focus leaves it in full screen.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The click that brings the window to the front is also delivered as a mouse event instead of
    // being swallowed.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Mesa's software rasteriser starts a thread per processor; a 1024 x 768
    // frame of sprites keeps two busy at most, and every further thread
    // only adds waking and waiting to each frame. A value the user set stays.
    setenv("LP_NUM_THREADS", kSoftwareRasterThreads, 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        g_Video = VideoState::Failed;
        return false;
    }
    g_Video = VideoState::Running;
    g_HasDesktopMode = false;
    // Records the baseline mode and queues nothing. It has to follow the change to Running,
    // without which CheckDesktopModeChange returns at once.
    CheckDesktopModeChange(0);
    g_LastDesktopPoll = SDL_GetTicks();
    return true;
}

bool IsVideoInitialised() { return g_Video == VideoState::Running; }

// Windows have to be destroyed before this call, since SDL's video shutdown destroys any that are
// left and a CWindow would keep a dead pointer.
void QuitVideo() {
    if (g_Video != VideoState::Running) {
        // Clears a remembered failure, so that the next InitVideo tries again.
        g_Video = VideoState::NotStarted;
        return;
    }
    for (SDL_Cursor*& c : g_Cursors)
        if (c) {
            // Cursors belong to the video subsystem and must go before it is shut down; the null
            // makes a later start create them anew.
            SDL_FreeCursor(c);
            c = nullptr;
        }
    ClearWindowMessages();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_Video = VideoState::NotStarted;
}

std::string GetVideoDriverName() {
    if (g_Video != VideoState::Running) return {};
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

bool IsHeadlessVideo() {
    std::string name = GetVideoDriverName();
    // The name is empty when video isn't running, so that state counts as headless too.
    return name.empty() || name == "offscreen" || name == "dummy" || name == "evdev";
}

// Shows a box where a display is usable and otherwise writes the text to stderr. The result is 1
// in every case, so a caller can't tell which of the two happened.
int ShowSystemMessageBox(const char* caption, const char* text) {
    if (!caption) caption = "";
    if (!text) text = "";
    // SDL allows a simple message box before initialisation. After a failed InitVideo the other
    // branch runs instead, where the empty driver name leads to stderr.
    if (g_Video == VideoState::NotStarted) {
        // A box before the window exists (the version banner): try the display.
        const char* driver = SDL_getenv("SDL_VIDEODRIVER");
        bool headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        // Without an X11 or Wayland display in the environment SDL isn't even asked.
        if (!headless && (SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY")) &&
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr) == 0)
            return 1;
    } else if (!IsHeadlessVideo() &&
               SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr) == 0) {
        return 1;
    }
    std::fprintf(stderr, "%s\n%s\n", caption, text);
    std::fflush(stderr);
    return 1;
}

bool GetDesktopMode(SDisplayMode& mode) {
    SDL_DisplayMode m;
    if (g_Video != VideoState::Running || SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    // Reports depth by the same rule as DesktopBits, so 24-bit formats appear as 32.
    mode = SDisplayMode{m.w, m.h, SDL_BITSPERPIXEL(m.format) >= 24 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(m.format)),
                        m.refresh_rate};
    return true;
}

std::vector<SDisplayMode> GetDisplayModes() {
    std::vector<SDisplayMode> modes;
    if (g_Video != VideoState::Running) return modes;
    // Negative on failure, in which case the loop doesn't run and the list stays empty. A size can
    // appear several times with different refresh rates or formats.
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        modes.push_back(SDisplayMode{m.w, m.h,
                                     SDL_BITSPERPIXEL(m.format) >= 24 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(m.format)),
                                     m.refresh_rate});
    }
    return modes;
}

// The bounds of the first display without the parts that the desktop reserves, such as panels. On
// failure the outputs keep their old values.
bool GetWorkArea(int& x, int& y, int& width, int& height) {
    SDL_Rect r;
    if (g_Video != VideoState::Running || SDL_GetDisplayUsableBounds(0, &r) != 0) return false;
    x = r.x;
    y = r.y;
    width = r.w;
    height = r.h;
    return true;
}

// Keeps 96 for both axes unless SDL gives a positive value for each, so a caller can divide by the
// result.
void GetDisplayDpi(float& horizontal, float& vertical) {
    horizontal = vertical = 96.0f;
    float d = 0, h = 0, v = 0;
    if (g_Video == VideoState::Running && SDL_GetDisplayDPI(0, &d, &h, &v) == 0 && h > 0 && v > 0) {
        horizontal = h;
        vertical = v;
    }
}

CWindow::~CWindow() { Destroy(); }

// A full-screen style has neither caption nor sizing frame, whatever resizable says.
// SdlWindowFlagsForStyle depends on this, because it recognises full screen by the missing
// caption.
uint32_t MainWindowStyle(bool fullscreen, bool resizable) {
    uint32_t style = WS_POPUP | WS_VISIBLE | WS_SYSMENU;
    if (!fullscreen) {
        style |= WS_CAPTION | WS_MINIMIZEBOX;
        if (resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    }
    return style;
}

uint32_t SdlWindowFlagsForStyle(uint32_t style) {
    uint32_t flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (style & WS_VISIBLE) flags |= SDL_WINDOW_SHOWN;
    // WS_CAPTION consists of two bits in Win32, so the whole mask is compared; a border bit alone
    // doesn't make a window windowed.
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    return flags;
}

bool CWindow::Create(const char* title, int x, int y, int width, int height, bool fullscreen, bool resizable) {
    return Create(title, x, y, width, height, MainWindowStyle(fullscreen, resizable));
}

bool CWindow::Create(const char* title, int x, int y, int width, int height, uint32_t style) {
    // An object holds one window: a second Create fails and leaves the first untouched. Video is
    // started here on demand.
    if (m_Window || !InitVideo()) return false;
    uint32_t flags = SdlWindowFlagsForStyle(style);
    // SDL needs to know about OpenGL when the window is created, so m_OpenGL has to be set before
    // this call.
    if (m_OpenGL) flags |= SDL_WINDOW_OPENGL;
    // Sizes of zero or less are raised to 1.
    m_Window = SDL_CreateWindow(title ? title : "", x, y, std::max(1, width), std::max(1, height), flags);
    if (!m_Window) return false;
    m_Id = SDL_GetWindowID(m_Window);
    m_Fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    return true;
}

// Switches between full screen and windowed only when the mode differs. Position and size apply to
// a windowed result only, as desktop full screen takes the size of the display.
bool CWindow::Adjust(bool fullscreen, int x, int y, int width, int height, bool move) {
    if (!m_Window) return false;
    if (fullscreen != m_Fullscreen) {
        // On failure m_Fullscreen keeps the old mode, so a later call tries the switch again.
        if (SDL_SetWindowFullscreen(m_Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
        m_Fullscreen = fullscreen;
    }
    if (!fullscreen) {
        // Comes after leaving full screen, so that the size goes to the windowed state.
        SDL_SetWindowSize(m_Window, std::max(1, width), std::max(1, height));
        if (move) SDL_SetWindowPosition(m_Window, x, y);
    }
    return true;
}

// The setting applies to the whole program, not to this window, so it works without one.
void CWindow::SetKeepDisplayOn(bool on) {
    if (g_Video != VideoState::Running) return;
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void CWindow::Destroy() {
    if (!m_Window) return;
    // The pointer is freed from its clip rectangle and from capture while the window still exists.
    SDL_SetWindowMouseRect(m_Window, nullptr);
    SDL_CaptureMouse(SDL_FALSE);
    SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
    m_Id = 0;
    m_Fullscreen = false;
}

void CWindow::SetTitle(const char* title) {
    if (m_Window) SDL_SetWindowTitle(m_Window, title ? title : "");
}

void CWindow::Restore() {
    if (m_Window) SDL_RestoreWindow(m_Window);
}

void CWindow::Minimise() {
    if (m_Window) SDL_MinimizeWindow(m_Window);
}

void CWindow::Raise() {
    if (m_Window) {
        // Raising doesn't make a hidden window visible, hence the show first.
        SDL_ShowWindow(m_Window);
        SDL_RaiseWindow(m_Window);
    }
}

bool CWindow::IsMinimised() const {
    return m_Window && (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_MINIMIZED) != 0;
}

// The size is in SDL's window units. On a scaled display the drawable can be larger, for example
// 2048 pixels wide for a width of 1024.
void CWindow::GetClientSize(int& width, int& height) const {
    width = height = 0;
    if (m_Window) SDL_GetWindowSize(m_Window, &width, &height);
}

void CWindow::GetClientOrigin(int& x, int& y) const {
    x = y = 0;
    if (m_Window) SDL_GetWindowPosition(m_Window, &x, &y);
}

void CWindow::GetFrameBorders(int& left, int& top, int& right, int& bottom) const {
    left = top = right = bottom = 0;
    // SDL's order is top, left, bottom, right, unlike this method's. When SDL can't tell, all four
    // are set back to 0.
    if (m_Window && SDL_GetWindowBordersSize(m_Window, &top, &left, &bottom, &right) != 0)
        left = top = right = bottom = 0;
}

void CWindow::SetMouseCapture(bool capture) {
    // While captured, mouse events keep coming when the pointer leaves the window, as a drag
    // needs.
    if (m_Window) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void CWindow::SetCursorClip(const int* rect) {
    if (!m_Window) return;
    if (!rect) {
        SDL_SetWindowMouseRect(m_Window, nullptr);
        return;
    }
    // The four numbers are x, y, width and height within the window, not left, top, right and
    // bottom.
    SDL_Rect r{rect[0], rect[1], rect[2], rect[3]};
    SDL_SetWindowMouseRect(m_Window, &r);
}

void CWindow::ClearSoftware(uint8_t r, uint8_t g, uint8_t b) {
    // SDL's window surface can't be combined with OpenGL on the same window, so nothing is drawn
    // when the current context belongs to this one.
    if (!m_Window || SDL_GL_GetCurrentWindow() == m_Window) return;
    SDL_Surface* surface = SDL_GetWindowSurface(m_Window);
    if (!surface) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, r, g, b));
    SDL_UpdateWindowSurface(m_Window);
}

void TranslateEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        // Only the window recorded in g_Pointer can clear it; a late leave of another window
        // mustn't discard the newer position.
        if (event.window.event == SDL_WINDOWEVENT_LEAVE && event.window.windowID == g_Pointer.windowId)
            g_Pointer.windowId = 0;
        TranslateWindowEvent(event.window);
        break;
    case SDL_KEYDOWN: TranslateKey(event.key, true); break;
    case SDL_KEYUP: TranslateKey(event.key, false); break;
    case SDL_TEXTINPUT: TranslateText(event.text); break;
    case SDL_MOUSEMOTION: {
        g_Pointer = {event.motion.windowID, event.motion.x, event.motion.y};
        LPARAM point = MakeLParam(event.motion.x, event.motion.y);
        // Only the last message is looked at, so moves never pass a click: move, move, press, move
        // becomes move, press, move, with the first two merged.
        if (!g_Queue.empty() && g_Queue.back().message == WM_MOUSEMOVE) {
            // Moves are merged: only the latest position waits.
            g_Queue.back().lParam = point;
            g_Queue.back().wParam = MouseFlags();
            g_Queue.back().time = event.motion.timestamp;
        } else {
            Push(WM_MOUSEMOVE, MouseFlags(), point, event.motion.timestamp);
        }
        break;
    }
    // Display added, removed or turned: the desktop mode may have changed.
    case SDL_DISPLAYEVENT: CheckDesktopModeChange(event.display.timestamp); break;
    // The system ends the program (the session ends).
    case SDL_APP_TERMINATING: Push(WM_ENDSESSION, 1, 0, event.common.timestamp); break;
    // There is no session lock or unlock notification here: the session
    // change message is never produced by this layer.
    case SDL_MOUSEBUTTONDOWN: TranslateButton(event.button, true); break;
    case SDL_MOUSEBUTTONUP: TranslateButton(event.button, false); break;
    case SDL_MOUSEWHEEL: {
        float steps = event.wheel.preciseY;
        // Falls back to whole steps when the precise value is zero.
        if (steps == 0.0f) steps = static_cast<float>(event.wheel.y);
        // Undoes the reversed direction of "natural" scrolling, so the sign means the same on
        // every system.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        // With Win32's 120 units per notch, a quarter step gives 30; amounts that round to 0 are
        // dropped below.
        int delta = static_cast<int>(std::lround(steps * WHEEL_DELTA));
        if (delta == 0) break;
        int sx = 0, sy = 0;
        // The wheel message carries screen coordinates, as in Win32, while the other mouse
        // messages carry window coordinates.
        GetGlobalCursorPosition(sx, sy);
        Push(WM_MOUSEWHEEL, MakeWParam(static_cast<int>(MouseFlags()), delta), MakeLParam(sx, sy),
             event.wheel.timestamp);
        break;
    }
    default: break;
    }
}

// Takes in all waiting SDL events before returning the oldest message, so callers loop until it
// gives false. Posted messages are delivered even when video isn't running.
bool PeekWindowMessage(SMessage& message) {
    if (g_Video == VideoState::Running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) TranslateEvent(event);
        // Not every desktop mode change comes with an event: look now and then.
        uint32_t now = SDL_GetTicks();
        // The unsigned difference stays right when the tick counter wraps: 100 - 0xFFFFFF00 gives
        // 356.
        if (now - g_LastDesktopPoll >= kDesktopPollInterval) {
            g_LastDesktopPoll = now;
            CheckDesktopModeChange(now);
        }
    }
    if (g_Queue.empty()) return false;
    message = g_Queue.front();
    g_Queue.pop_front();
    return true;
}

void PostWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
    Push(message, wParam, lParam, g_Video == VideoState::Running ? SDL_GetTicks() : 0);
}

// Forgets held keys and buttons as well, so none stays down when its release was among the events
// discarded.
void ClearWindowMessages() {
    g_Queue.clear();
    std::fill(std::begin(g_Keys), std::end(g_Keys), false);
    std::fill(std::begin(g_Buttons), std::end(g_Buttons), false);
}

// Reflects the events translated so far, which can be ahead of the message being handled, because
// PeekWindowMessage drains SDL before it returns one.
bool IsKeyDown(uint32_t virtualKey) { return virtualKey < 256 && g_Keys[virtualKey]; }

WPARAM GetMouseKeyFlags() { return MouseFlags(); }

// Tries the layout's key code first and the physical position last. Both sides of Shift, Ctrl and
// Alt give the generic code, and 0 means no match.
uint32_t SdlKeyToVirtualKey(int32_t keycode, int32_t scancode) {
    // SDL's letter codes are the lower-case characters, while virtual codes are the upper-case
    // ones.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<uint32_t>('A' + (keycode - SDLK_a));
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return static_cast<uint32_t>('0' + (keycode - SDLK_0));
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return VK_F1 + static_cast<uint32_t>(keycode - SDLK_F1);
    switch (keycode) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    // Handled apart because SDL numbers the keypad from 1 to 9 and puts 0 after them. Keypad 3
    // below is 2 past keypad 1, so it gives VK_NUMPAD0 + 3.
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_1: case SDLK_KP_2: case SDLK_KP_3: case SDLK_KP_4: case SDLK_KP_5:
    case SDLK_KP_6: case SDLK_KP_7: case SDLK_KP_8: case SDLK_KP_9:
        return VK_NUMPAD0 + 1 + static_cast<uint32_t>(keycode - SDLK_KP_1);
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    // Punctuation is matched by character and given the code that key has on a US keyboard.
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: case SDLK_PLUS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: break;
    }
    // Layouts whose letters are not Latin: the key's position decides.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<uint32_t>('A' + (scancode - SDL_SCANCODE_A));
    // Also serves layouts whose digit row types symbols unshifted: on a French keyboard the key
    // that gives "&" still counts as 1. The 0 key comes after 9 in SDL's numbering and is tested
    // separately.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<uint32_t>('1' + (scancode - SDL_SCANCODE_1));
    if (scancode == SDL_SCANCODE_0) return '0';
    return 0;
}

bool GetGlobalCursorPosition(int& x, int& y) {
    x = y = 0;
    if (g_Video != VideoState::Running) return false;
    // Over one of our windows: the point of its last mouse event. The
    // desktop-wide query can lag behind the events (some X servers only
    // refresh it on raw input, which a warped pointer does not make).
    if (g_Pointer.windowId != 0)
        if (SDL_Window* window = SDL_GetWindowFromID(g_Pointer.windowId)) {
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(window, &wx, &wy);
            // A window at 100, 50 with the pointer at 20, 30 in it gives 120, 80.
            x = wx + g_Pointer.x;
            y = wy + g_Pointer.y;
            return true;
        }
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

void SetGlobalCursorPosition(int x, int y) {
    if (g_Video == VideoState::Running) SDL_WarpMouseGlobal(x, y);
}

void SetSystemCursorShape(uint32_t cursorId) {
    if (g_Video != VideoState::Running) return;
    SDL_SystemCursor which = CursorFor(cursorId);
    int index = static_cast<int>(which);
    // Keeps a shape number outside g_Cursors from indexing past the array.
    if (index < 0 || index >= 16) return;
    if (!g_Cursors[index]) g_Cursors[index] = SDL_CreateSystemCursor(which);
    if (g_Cursors[index]) SDL_SetCursor(g_Cursors[index]);
}

void ShowSystemCursor(bool show) {
    if (g_Video == VideoState::Running) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool GetClipboardText(std::string& text) {
    // Emptied first, so a failed call never leaves old text behind.
    text.clear();
    if (g_Video != VideoState::Running || !SDL_HasClipboardText()) return false;
    char* s = SDL_GetClipboardText();
    if (!s) return false;
    text = s;
    // SDL allocates the returned string, so it has to go back through SDL_free once copied.
    SDL_free(s);
    return true;
}

bool SetClipboardText(const std::string& text) {
    return g_Video == VideoState::Running && SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace kw::platform
