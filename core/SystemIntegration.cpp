/*
 * Runs the main window and its messages on top of the platform layer, keeping the shape of a
 * Windows message loop. MessageLoop pumps at most one queued message, then lets the application
 * update and render. Each message goes through WindowProc, which opens a record for its nesting
 * level; the application's OnMessage or DefaultProcessing then works on that record through
 * CurrentMessage. The constructor starts video, and Init reports whether that worked. Closing only
 * sets a flag that the loops test, while Shutdown destroys the window and the destructor releases
 * the instance lock.
 */
#include "core/SystemIntegration.h"

#include <algorithm>
#include <map>

#include "core/ApplicationInterfaces.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "platform/Signals.h"

namespace kw::core {

using namespace kw::platform;

CStandaloneApplicationWindows* CStandaloneApplicationWindows::s_Instance = nullptr;

// Leaves early when nothing changes, so UpdateActivation runs once per real change. The new flag
// is stored first, so that the re-evaluation finds it in place.
void CSystemIntegration::SetApplicationActive(bool active) {
    IApplicationHost* app = GetApplicationHost();
    if (!app || app->IsApplicationActive() == active) return;
    app->StoreApplicationActive(active);
    app->UpdateActivation();
}

void CSystemIntegration::SetMinimised(bool minimised) {
    IApplicationHost* app = GetApplicationHost();
    if (!app || app->IsMinimised() == minimised) return;
    app->StoreMinimised(minimised);
    app->UpdateActivation();
}

// An id is the first registered number plus the count of names so far: the first name gets
// WM_REGISTERED_FIRST, the second that plus 1. Entries are never removed, since a smaller map
// would hand out a number already in use.
uint32_t RegisterWindowMessage(const std::u16string& name) {
    static std::map<std::u16string, uint32_t> ids;
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    uint32_t id = WM_REGISTERED_FIRST + static_cast<uint32_t>(ids.size());
    ids.emplace(name, id);
    return id;
}

// Video comes up before the display mode is read, because the desktop query depends on it. A video
// failure is only remembered here; Init turns it into false through RegisterWindowClass.
CStandaloneApplicationWindows::CStandaloneApplicationWindows(bool resizable) : m_Resizable(resizable) {
    s_Instance = this;
    m_VideoOk = InitVideo();
    SetMessageBoxPresenter(&ShowSystemMessageBox);
    InstallCloseSignalHandlers();
    ReadDisplayMode();
}

// The lock goes last, after the window is gone. s_Instance is cleared only if it still points
// here, as a later object may have replaced it.
CStandaloneApplicationWindows::~CStandaloneApplicationWindows() {
    Shutdown();
    m_SingleInstance.Release();
    if (s_Instance == this) s_Instance = nullptr;
}

// A failed query keeps the mode read before.
void CStandaloneApplicationWindows::ReadDisplayMode() {
    SDisplayMode mode;
    if (GetDesktopMode(mode)) m_DisplayMode = mode;
}

bool CStandaloneApplicationWindows::RegisterWindowClass() {
    // The class of the system we mirror: here, a working video driver.
    m_ClassRegistered = m_VideoOk;
    return m_ClassRegistered;
}

bool CStandaloneApplicationWindows::Init() {
    if (!RegisterWindowClass()) return false;
    for (int kind = 1; kind <= 7; ++kind)
        if (IApplicationHost* app = GetApplicationHost()) app->ConfigureInputKind(kind, false);
    return true;
}

// Can run again after an explicit call, as the destructor does: the window part is skipped once
// the window no longer exists.
void CStandaloneApplicationWindows::Shutdown() {
    // Every running loop ends, whoever asked for the shutdown.
    m_Closing = true;
    if (m_Window.Exists()) {
        m_Window.Destroy();
        CWindow::SetKeepDisplayOn(false);
        m_ClassRegistered = false;
    }
    // The instance lock is kept until this object goes, after the
    // application's last log line: a new instance must not truncate the log
    // while this one still writes it.
}

// True means this process may go on. Without a host or a product name there is nothing to lock on,
// and an undecided lock also lets the program start. Only a lock known to be held elsewhere gives
// false, after the first instance has been notified.
bool CStandaloneApplicationWindows::CheckSingleInstance() {
    IApplicationHost* app = GetApplicationHost();
    if (!app || app->GetProduct().empty()) return true;
    const std::u16string& product = app->GetProduct();
    m_NotifyMessage = RegisterWindowMessage(u"Notify" + product);
    std::string name = WideToUtf8(product);
    if (m_SingleInstance.Acquire(name)) return true;
    if (m_SingleInstance.IsUndecided()) {
        CLog::Instance().Print("app", kLogWarning, "single instance check unavailable; running anyway");
        return true;
    }
    m_SingleInstance.NotifyFirstInstance();
    return false;
}

bool CStandaloneApplicationWindows::CreateOrAdjustWindow(bool fullscreen, bool is32Bit, int width, int height) {
    int x = 0, y = 0;
    if (!fullscreen) {
        // Centre the framed window in the work area; the client sits inside.
        CRect frame(0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        AddWindowFrame(frame);
        int areaX = 0, areaY = 0, areaW = m_DisplayMode.width, areaH = m_DisplayMode.height;
        platform::GetWorkArea(areaX, areaY, areaW, areaH);
        int left = 0, top = 0, right = 0, bottom = 0;
        m_Window.GetFrameBorders(left, top, right, bottom);
        // Halves the free space, then adds the border, because x and y place the client area and
        // not the frame. With a 1920 wide area at 0, a client of 800 and side borders of 8, the
        // frame is 816 and x = 960 - 408 + 8 = 560.
        x = areaW / 2 + areaX - frame.Width / 2 + left;
        y = areaH / 2 + areaY - frame.Height / 2 + top;
    }
    bool ok;
    const uint32_t style = GetWindowStyle(fullscreen);
    IApplicationHost* app = GetApplicationHost();
    IRenderer* renderer = app ? app->GetRenderer() : nullptr;
    if (m_Window.Exists()) {
        // True only on the way from full screen to windowed, so this must run while the renderer
        // still reports the old mode.
        bool move = renderer && renderer->IsFullscreen() && !fullscreen;
        ok = m_Window.Adjust(fullscreen, x, y, width, height, move);
    } else {
        std::string title = app ? WideToUtf8(app->GetWindowTitle()) : std::string();
        // Must precede Create: SDL fixes OpenGL support when the window is made.
        if (renderer && renderer->NeedsOpenGLWindow()) m_Window.SetOpenGL(true);
        ok = m_Window.Create(title.c_str(), x, y, width, height, style);
        if (ok) m_Thumbnail.Attach(nullptr, &m_Window, u"IDI_MAIN_ICON");
    }
    if (!ok) return false;
    m_Thumbnail.SetIconic(fullscreen);
    CWindow::SetKeepDisplayOn(fullscreen);
    return true;
}

// 144 dots per inch give 144 / 96 = 1.5; 72 would give 0.75 and is raised to 1. The starting
// values of 96 stand for a scale of 1.
void CStandaloneApplicationWindows::GetDpiScale(float& x, float& y) {
    float horizontal = 96.0f, vertical = 96.0f;
    GetDisplayDpi(horizontal, vertical);
    x = std::max(1.0f, horizontal / 96.0f);
    y = std::max(1.0f, vertical / 96.0f);
}

// Answers from the mode last stored by ReadDisplayMode, without asking the system again.
bool CStandaloneApplicationWindows::GetDesktopSize(int& width, int& height) {
    width = m_DisplayMode.width;
    height = m_DisplayMode.height;
    return true;
}

// Depth 1 uses m_Records[0] and depth 256 uses m_Records[255]; deeper levels share m_Overflow.
// With no message in progress the first record is returned, so the reference is valid at any
// depth.
SMessageRecord& CStandaloneApplicationWindows::CurrentMessage() {
    if (m_Depth <= 0) return m_Records[0];
    if (m_Depth > kMaxMessageDepth) return m_Overflow;
    return m_Records[m_Depth - 1];
}

// Clears the result first, so a handler that wants another answer must set it after this call.
// Messages for no window, or for one other than the main window, end there with 0.
void CStandaloneApplicationWindows::DefaultProcessing() {
    SMessageRecord& r = CurrentMessage();
    r.result = 0;
    if (r.window != GetWindowHandle() || !r.window) return;
    switch (r.message) {
    // Alt pressed and released alone asks for the window menu, as the system
    // we mirror does; the application swallows that command.
    case WM_SYSKEYDOWN:
    // Any other key pressed while Alt is down clears the flag, so Alt, F4, Alt released does not
    // ask for the menu.
    case WM_KEYDOWN: m_AltAlone = r.wParam == VK_MENU; break;
    case WM_SYSKEYUP:
        if (r.wParam == VK_MENU && m_AltAlone) PostMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
        m_AltAlone = false;
        break;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system, so they are masked
        // off: 0xF063 still matches SC_CLOSE, 0xF060.
        switch (r.wParam & 0xFFF0) {
        case SC_RESTORE: m_Window.Restore(); break;
        case SC_MINIMIZE: m_Window.Minimise(); break;
        case SC_CLOSE: PostMessage(WM_CLOSE, 0, 0); break;
        default: break;
        }
        break;
    // A close only asks to quit; the shutdown destroys the window.
    case WM_CLOSE: break;
    default: break;
    }
}

void CStandaloneApplicationWindows::GetClientRect(CRect& rect) {
    int w = 0, h = 0;
    m_Window.GetClientSize(w, h);
    rect = CRect(0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

// Only the size grows; the position is reset to 0, so callers must place the rectangle themselves.
void CStandaloneApplicationWindows::AddWindowFrame(CRect& rect) {
    int left = 0, top = 0, right = 0, bottom = 0;
    m_Window.GetFrameBorders(left, top, right, bottom);
    rect.X = 0;
    rect.Y = 0;
    rect.Width += left + right;
    rect.Height += top + bottom;
}

// Gives the size of the work area only: its origin on the desktop is dropped. The desktop size is
// the starting value for the query.
void CStandaloneApplicationWindows::GetWorkArea(CRect& rect) {
    int x = 0, y = 0, w = m_DisplayMode.width, h = m_DisplayMode.height;
    platform::GetWorkArea(x, y, w, h);
    rect = CRect(0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

// With the client area at (100, 50), the screen point (130, 70) becomes (30, 20). ClientToScreen
// is the exact inverse.
void CStandaloneApplicationWindows::ScreenToClient(CPoint& point) {
    int x = 0, y = 0;
    m_Window.GetClientOrigin(x, y);
    point.X -= x;
    point.Y -= y;
}

void CStandaloneApplicationWindows::ClientToScreen(CPoint& point) {
    int x = 0, y = 0;
    m_Window.GetClientOrigin(x, y);
    point.X += x;
    point.Y += y;
}

void CStandaloneApplicationWindows::SetCursorPosition(const CPoint& p) { SetGlobalCursorPosition(p.X, p.Y); }

void CStandaloneApplicationWindows::GetCursorPosition(CPoint& p) {
    int x = 0, y = 0;
    GetGlobalCursorPosition(x, y);
    p = CPoint(x, y);
}

// With show false the descriptor is only stored: a visible cursor is not hidden, and the new shape
// is applied by the next ShowSystemCursor(true).
void CStandaloneApplicationWindows::SetCursorDescriptor(CSystemCursorRef descriptor, bool show) {
    m_CursorDescriptor = descriptor;
    if (show) ShowSystemCursor(true);
}

void CStandaloneApplicationWindows::ShowSystemCursor(bool show) {
    m_CursorShown = show;
    if (show) {
        // Named cursors of the system we mirror have no counterpart: the id decides.
        SetSystemCursorShape(m_CursorDescriptor.id);
        // The qualifier is needed: without it the member function would call itself without end.
        platform::ShowSystemCursor(true);
    } else {
        platform::ShowSystemCursor(false);
    }
}

// Null lifts the clip. The four numbers are x, y, width and height, not the right and bottom
// edges.
void CStandaloneApplicationWindows::ClipCursor(const CRect* clientRect) {
    if (!clientRect) {
        m_Window.SetCursorClip(nullptr);
        return;
    }
    int r[4] = {clientRect->X, clientRect->Y, clientRect->Width, clientRect->Height};
    m_Window.SetCursorClip(r);
}

// Signals and notices from other instances become posted messages, so they take the same path as
// window input. Without a window a WM_CLOSE would be ignored by DefaultProcessing, so the
// application is told to quit directly.
bool CStandaloneApplicationWindows::PumpOneMessage() {
    if (TakeCloseSignal()) {
        // A terminate or interrupt signal is the close button.
        if (m_Window.Exists())
            PostMessage(WM_CLOSE, 0, 0);
        else if (IApplicationHost* app = GetApplicationHost())
            app->Quit();
    }
    if (m_NotifyMessage != 0 && m_SingleInstance.PollNotification()) PostMessage(m_NotifyMessage, 0, 0);
    SMessage message;
    if (!PeekWindowMessage(message)) return false;
    m_LastMessageTime = message.time;
    WindowProc(GetWindowHandle(), message.message, message.wParam, message.lParam);
    return true;
}

// Serves both the main loop and nested ones. m_Closing is tested again after the pump, so a
// message that closes the program is not followed by another frame. It stays set and ends the
// outer loops too.
void CStandaloneApplicationWindows::MessageLoop() {
    while (!m_LeaveNestedLoop) {
        if (!m_Closing) PumpOneMessage();
        if (m_Closing) break;
        if (IApplicationHost* app = GetApplicationHost()) {
            app->Update();
            app->Render();
        }
    }
    // Reset on the way out, so one ExitNestedLoop ends only the innermost loop and the one around
    // it continues.
    m_LeaveNestedLoop = false;
}

LRESULT CStandaloneApplicationWindows::SendMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(GetWindowHandle(), message, wParam, lParam);
}

void CStandaloneApplicationWindows::PostMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
    PostWindowMessage(message, wParam, lParam);
}

// The depth must rise before CurrentMessage picks the slot and fall after the handler returns, so
// the outer message finds its own record again. The slot is overwritten in full, as it may hold an
// earlier message's result.
LRESULT CStandaloneApplicationWindows::WindowProc(void* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    ++m_Depth;
    if (m_Depth > kMaxMessageDepth)
        CLog::Instance().Print("app", kLogError, "messages nested deeper than %d", kMaxMessageDepth);
    SMessageRecord& record = CurrentMessage();
    record = SMessageRecord{window, message, wParam, lParam, 0};
    if (!window || window != GetWindowHandle())
        DefaultProcessing();
    else
        record.result = HandleMainWindowMessage(record);
    LRESULT result = record.result;
    --m_Depth;
    return result;
}

// A minimised window is restored before it is raised.
void CStandaloneApplicationWindows::BringToFront() {
    CLog::Instance().Print("app", kLogInfo, "another instance asked to come to the front");
    CLog::Instance().Flush();
    if (m_Window.IsMinimised()) m_Window.Restore();
    m_Window.Raise();
}

// A direct return answers the message without the application seeing it. Cases that break go on to
// OnMessage, and the answer is then whatever was left in record.result.
LRESULT CStandaloneApplicationWindows::HandleMainWindowMessage(SMessageRecord& record) {
    IApplicationHost* app = GetApplicationHost();
    IRenderer* renderer = app ? app->GetRenderer() : nullptr;
    switch (record.message) {
    case WM_PAINT:
        if (app) app->Render();
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETMINMAXINFO: return 1;  // maximising keeps the current size
    case WM_DISPLAYCHANGE: {
        // The mask keeps each size within 0 to 65535, where a signed 16-bit coordinate could come
        // out negative.
        int w = GetXParam(record.lParam) & 0xFFFF, h = GetYParam(record.lParam) & 0xFFFF;
        bool is32 = record.wParam == 32;
        // The mode is reapplied only if size or colour depth differs from the renderer's, so a
        // change that already matches it causes no further reset.
        if (renderer && !(w == renderer->GetWidth() && h == renderer->GetHeight() && is32 == renderer->Is32Bit())) {
            ReadDisplayMode();
            renderer->RequestModeReapply(is32);
        }
        return 1;
    }
    case WM_SETTINGCHANGE:
    case WM_DWMCOMPOSITIONCHANGED:
        if (renderer && !renderer->IsFullscreen()) {
            renderer->RequestModeReapply(renderer->Is32Bit());
            return 1;
        }
        break;
    case WM_DWMSENDICONICTHUMBNAIL:
        m_Thumbnail.Send(HiWord(static_cast<uintptr_t>(record.lParam)), LoWord(static_cast<uintptr_t>(record.lParam)));
        break;
    default: break;
    }
    // Common handling.
    if (m_NotifyMessage != 0 && record.message == m_NotifyMessage) BringToFront();
    if (app)
        app->OnMessage();
    else
        DefaultProcessing();
    return record.result;
}

// The text is emptied first, so a failed read leaves an empty string and not the caller's old
// content.
bool GetClipboardText(std::u16string& text) {
    text.clear();
    std::string utf8;
    if (!platform::GetClipboardText(utf8)) return false;
    text = Utf8ToWide(utf8);
    return true;
}

bool SetClipboardText(const std::u16string& text) { return platform::SetClipboardText(WideToUtf8(text)); }

}  // namespace kw::core
