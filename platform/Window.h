#pragma once
// The main window, the message queue and input on SDL2. SDL events become
// window messages (platform/WindowMessages.h): one queue for the main thread,
// consecutive mouse moves merged into one, as the system we mirror does.
// Everything here belongs to the main thread. Texts are UTF-8.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DisplayMode.h"
#include "platform/WindowMessages.h"

union SDL_Event;
struct SDL_Window;

namespace kw::platform {

struct SMessage {
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;  // milliseconds of the platform clock
};


// Starts SDL's video and event subsystems once (later calls answer the first
// result). False when no video driver works (no display and no offscreen).
bool InitVideo();
bool IsVideoInitialised();
// Stops video; windows must be gone. Tests use it to start over.
void QuitVideo();
// The running video driver's name ("x11", "offscreen" ...), "" without video.
std::string GetVideoDriverName();
// True for drivers that show nothing on a screen (offscreen, dummy).
bool IsHeadlessVideo();

// A message box with one OK button. Goes to stderr when there is no screen
// to show it on (no video, a headless driver, or SDL refuses). Returns 1.
int ShowSystemMessageBox(const char* caption, const char* text);

// Display facts of the primary display; false without video.
bool GetDesktopMode(SDisplayMode& mode);
// Every mode of the primary display, largest first; empty without video.
std::vector<SDisplayMode> GetDisplayModes();
// The usable part of the desktop (without panels), in screen pixels.
bool GetWorkArea(int& x, int& y, int& width, int& height);
// Dots per inch of the primary display; 96 when unknown.
void GetDisplayDpi(float& horizontal, float& vertical);

// SDL window flags for a main window style (WS_*): no caption is the
// desktop full screen, a thick frame is resizable, visible is shown.
uint32_t SdlWindowFlagsForStyle(uint32_t style);
// The style of a main window in full screen or windowed (resizable or not).
uint32_t MainWindowStyle(bool fullscreen, bool resizable);

class CWindow {
public:
    CWindow() = default;
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Asks for an OpenGL-capable window at the next Create (the renderer's
    // GL context needs one). Off by default.
    void SetOpenGL(bool openGL) { m_OpenGL = openGL; }
    bool IsOpenGL() const { return m_OpenGL; }
    // Keeps the display awake (full screen) or lets it sleep (windowed).
    static void SetKeepDisplayOn(bool on);

    // Creates and shows the window with a client area of width x height at
    // (x, y) on the screen; full screen is the desktop full screen.
    bool Create(const char* title, int x, int y, int width, int height, bool fullscreen, bool resizable);
    bool Create(const char* title, int x, int y, int width, int height, uint32_t style);
    // Restyles and resizes an existing window; moves it only when asked.
    bool Adjust(bool fullscreen, int x, int y, int width, int height, bool move);
    void Destroy();
    bool Exists() const { return m_Window != nullptr; }

    void SetTitle(const char* title);
    void Restore();
    void Minimise();
    void Raise();
    bool IsMinimised() const;
    bool IsFullscreen() const { return m_Fullscreen; }

    // Client size in pixels (0 x 0 without a window).
    void GetClientSize(int& width, int& height) const;
    // Screen position of the client area's top-left corner.
    void GetClientOrigin(int& x, int& y) const;
    // Frame thickness around the client area (0 where the system draws it
    // outside our knowledge, as on the offscreen driver).
    void GetFrameBorders(int& left, int& top, int& right, int& bottom) const;

    // The mouse keeps reporting to this window while a button is held.
    void SetMouseCapture(bool capture);
    // Confines the pointer to a client rectangle; null releases it.
    void SetCursorClip(const int* rect /* x, y, width, height */);

    // Fills the client area with one colour and shows it (a window without
    // a renderer on it). Does nothing once a GL context owns the window.
    void ClearSoftware(uint8_t r, uint8_t g, uint8_t b);

    SDL_Window* GetSdlWindow() const { return m_Window; }
    uint32_t GetId() const { return m_Id; }

private:
    SDL_Window* m_Window = nullptr;
    uint32_t m_Id = 0;
    bool m_Fullscreen = false;
    bool m_OpenGL = false;
};

// Message queue. Pumps SDL, translates, and hands out one message; false
// when none waits.
bool PeekWindowMessage(SMessage& message);
// Appends a message to the queue (time = now).
void PostWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam);
// Drops every waiting message and forgets key and button state (tests).
void ClearWindowMessages();
// Translates one SDL event into the queue (used by the pump; tests feed it).
void TranslateEvent(const SDL_Event& event);

// Key state as the translated messages left it (the asynchronous key state
// of the system we mirror): VK_SHIFT, VK_CONTROL, VK_MENU, letters ...
bool IsKeyDown(uint32_t virtualKey);
// MK_* flags of held buttons and of shift and control.
WPARAM GetMouseKeyFlags();
// SDL key to virtual-key code; 0 for keys without one.
uint32_t SdlKeyToVirtualKey(int32_t keycode, int32_t scancode);

// Pointer in screen pixels.
bool GetGlobalCursorPosition(int& x, int& y);
void SetGlobalCursorPosition(int x, int y);
// System cursor shape by id (IDC_*); false ids fall back to the arrow.
void SetSystemCursorShape(uint32_t cursorId);
void ShowSystemCursor(bool show);

// Clipboard text; false when there is none or no video.
bool GetClipboardText(std::string& text);
bool SetClipboardText(const std::string& text);

}  // namespace kw::platform
