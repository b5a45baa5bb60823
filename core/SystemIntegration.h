#pragma once
// The operating-system side of the application: the main window, the
// message loop that drives the frames, message records, single instance,
// cursor and screen geometry. CStandaloneApplicationWindows is the one
// implementation, on the SDL window layer of platform/. Main thread only.

#include <cstdint>
#include <string>

#include "core/FixedString.h"
#include "core/Geometry.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

namespace kw::core {

// A system cursor: an id (IDC_*) and an optional name; the name wins when set.
struct CSystemCursorRef {
    uint32_t id = platform::IDC_ARROW;
    CFixedWString<28> name;
};

// One message being handled.
struct SMessageRecord {
    void* window = nullptr;
    uint32_t message = 0;
    platform::WPARAM wParam = 0;
    platform::LPARAM lParam = 0;
    platform::LRESULT result = 0;
};

class CSystemIntegration {
public:
    virtual ~CSystemIntegration() = default;

    virtual bool Init() = 0;
    virtual void Run() = 0;
    virtual void RequestClose() = 0;
    virtual void Shutdown() = 0;
    virtual bool CheckSingleInstance() = 0;
    virtual void RunNestedLoop() = 0;
    virtual void ExitNestedLoop() = 0;
    virtual bool CreateOrAdjustWindow(bool fullscreen, bool is32Bit, int width, int height) = 0;
    virtual bool GetDesktopSize(int& width, int& height) = 0;
    virtual SMessageRecord& CurrentMessage() = 0;
    virtual void DefaultProcessing() = 0;
    virtual void GetClientRect(CRect& rect) = 0;
    virtual void AddWindowFrame(CRect& rect) = 0;
    virtual void GetWorkArea(CRect& rect) = 0;
    // Window sizes grow by the display's dots per inch over 96; 1 by default.
    virtual void GetDpiScale(float& x, float& y) { x = y = 1.0f; }
    virtual void ScreenToClient(CPoint& point) = 0;
    virtual void ClientToScreen(CPoint& point) = 0;
    virtual void ConfigureInputKind(int kind, bool flag) {}
    virtual bool QueryInputKind(int kind) { return true; }
    virtual void SetCursorPosition(const CPoint& screenPoint) = 0;
    virtual void GetCursorPosition(CPoint& screenPoint) = 0;
    virtual void SetCursorDescriptor(CSystemCursorRef descriptor, bool show) = 0;
    virtual CSystemCursorRef GetCursorDescriptor() = 0;
    virtual void ShowSystemCursor(bool show) = 0;
    virtual bool IsSystemCursorShown() = 0;

    // For an implementation that learns of activity by other means: store
    // the application's flag and re-evaluate activation when it changed.
    void SetApplicationActive(bool active);
    void SetMinimised(bool minimised);
};

// The taskbar's iconic thumbnail has no counterpart here: the interface
// stays and does nothing.
class CIconicThumbnailSetter {
public:
    void Attach(void* instance, void* window, const char16_t* iconName) {}
    bool IsAvailable() const { return false; }
    void SetIconic(bool iconic) {}
    void Send(int width, int height) {}
    void* Build(int width, int height) { return nullptr; }
};

class CStandaloneApplicationWindows : public CSystemIntegration {
public:
    static constexpr int kMaxMessageDepth = 256;

    explicit CStandaloneApplicationWindows(bool resizable);
    ~CStandaloneApplicationWindows() override;

    bool Init() override;
    void Run() override { MessageLoop(); }
    void RequestClose() override { m_Closing = true; }
    void Shutdown() override;
    bool CheckSingleInstance() override;
    void RunNestedLoop() override { MessageLoop(); }
    void ExitNestedLoop() override { m_LeaveNestedLoop = true; }
    bool CreateOrAdjustWindow(bool fullscreen, bool is32Bit, int width, int height) override;
    bool GetDesktopSize(int& width, int& height) override;
    SMessageRecord& CurrentMessage() override;
    void DefaultProcessing() override;
    void GetClientRect(CRect& rect) override;
    void AddWindowFrame(CRect& rect) override;
    void GetWorkArea(CRect& rect) override;
    // The primary display's DPI / 96 per axis, never below 1 (a display that
    // reports less than 96 keeps the requested size).
    void GetDpiScale(float& x, float& y) override;
    void ScreenToClient(CPoint& point) override;
    void ClientToScreen(CPoint& point) override;
    void SetCursorPosition(const CPoint& screenPoint) override;
    void GetCursorPosition(CPoint& screenPoint) override;
    void SetCursorDescriptor(CSystemCursorRef descriptor, bool show) override;
    CSystemCursorRef GetCursorDescriptor() override { return m_CursorDescriptor; }
    void ShowSystemCursor(bool show) override;
    bool IsSystemCursorShown() override { return m_CursorShown; }

    // Takes at most one waiting message per pass, then updates and renders
    // the application; ends when closing is set (or the nested loop is left).
    void MessageLoop();
    // One pass of the loop without the frame (tests): takes and dispatches
    // at most one message; false when none waited.
    bool PumpOneMessage();
    // The window procedure; returns the message's result. A message handled
    // while another is being handled gets its own record.
    platform::LRESULT WindowProc(void* window, uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);
    // Handles a message for the main window at once (nested when called
    // from a handler) and answers its result.
    platform::LRESULT SendMessage(uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);
    // Queues a message for the main window.
    void PostMessage(uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);

    // The main window's handle: null until the window exists.
    void* GetWindowHandle() { return m_Window.Exists() ? &m_Window : nullptr; }
    platform::CWindow& GetPlatformWindow() { return m_Window; }
    void* GetInstance() const { return nullptr; }
    uint32_t GetLastMessageTime() const { return m_LastMessageTime; }
    // Time stamp of the message being dispatched (the last one taken).
    uint32_t GetCurrentMessageTime() const { return m_LastMessageTime; }
    uint32_t GetNotifyMessage() const { return m_NotifyMessage; }
    bool IsClosing() const { return m_Closing; }
    int GetMessageDepth() const { return m_Depth; }
    void ReadDisplayMode();
    // The main window's style (WS_*) for full screen or windowed.
    uint32_t GetWindowStyle(bool fullscreen) const { return platform::MainWindowStyle(fullscreen, m_Resizable); }
    // Records the main window's class; Init calls it. False without video.
    bool RegisterWindowClass();
    // "KWMainWindow" once registered, "" before.
    const char* GetWindowClassName() const { return m_ClassRegistered ? "KWMainWindow" : ""; }
    // The mouse keeps reporting to the main window while set.
    void SetMouseCapture(bool capture) { m_Window.SetMouseCapture(capture); }
    void ClipCursor(const CRect* clientRect);

    // The process-wide window object (the last one constructed).
    static CStandaloneApplicationWindows* GetInstanceObject() { return s_Instance; }

private:
    platform::LRESULT HandleMainWindowMessage(SMessageRecord& record);
    void BringToFront();

    platform::CWindow m_Window;
    bool m_Closing = false;
    bool m_LeaveNestedLoop = false;
    uint32_t m_NotifyMessage = 0;
    platform::CSingleInstance m_SingleInstance;
    platform::SDisplayMode m_DisplayMode;
    CSystemCursorRef m_CursorDescriptor;
    bool m_CursorShown = true;
    bool m_Resizable = false;
    bool m_VideoOk = false;
    bool m_ClassRegistered = false;
    bool m_AltAlone = false;
    SMessageRecord m_Records[kMaxMessageDepth];
    SMessageRecord m_Overflow;
    int m_Depth = 0;
    uint32_t m_LastMessageTime = 0;
    CIconicThumbnailSetter m_Thumbnail;

    static CStandaloneApplicationWindows* s_Instance;
};

// Registered message ids ("Notify<product>" and the like): one id per name
// for the process, numbered from WM_REGISTERED_FIRST.
uint32_t RegisterWindowMessage(const std::u16string& name);

// Clipboard text of the main window (UTF-16).
bool GetClipboardText(std::u16string& text);
bool SetClipboardText(const std::u16string& text);

}  // namespace kw::core
