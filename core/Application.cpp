/*
 * Runs the life of one application object, from reading game.xml to the shutdown. The constructor
 * takes the layers registered beforehand, reads the settings, makes the per-user folder and only
 * then may open the log in it. After Init the message loop enters through OnMessage, Update and
 * Render. Window messages change the minimised, application-active and session-lock flags, and
 * UpdateActivation folds these into one active state that drives the clock, the media, the cursor
 * clip and the loading state. Update or the destructor leads to Shutdown, which does its work
 * once.
 */
#include "core/Application.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "core/FileHelpers.h"
#include "core/InputReplay.h"
#include "core/Log.h"
#include "core/NullGuiManager.h"
#include "core/NullRenderer.h"
#include "core/StringTable.h"
#include "core/TextConvert.h"
#include "core/Thread.h"
#include "core/ThreadPool.h"
#include "core/TimeManager.h"
#include "platform/CrashHandler.h"
#include "platform/Paths.h"
#include "platform/WorkingSet.h"

namespace kw::core {

using namespace kw::platform;

CApplication* TheApplication = nullptr;
IApplicationHost* GetApplicationHost() { return TheApplication; }

namespace {

// Not owned. Both values are read in the constructor, so setting them later does not change an
// application that already exists.
IGuiLayer* g_GuiLayer = nullptr;
RendererFactory g_RendererFactory = nullptr;

// Without a usable "company" or "product" (no game.xml, a broken one, an
// empty or overlong name) these are used: the per-user folder, the log and
// the single-instance lock always have a name of their own.
constexpr char16_t kDefaultCompany[] = u"KW";
constexpr char16_t kDefaultProduct[] = u"KWGame";
// Longest file name component (bytes).
constexpr size_t kMaxFolderNameBytes = 255;

// Company and product become folder names: no separators, no "." or "..".
std::u16string FolderComponent(const std::u16string& name) {
    // Characters are replaced one for one: "a/b" becomes "a_b" and ".." becomes "_". An empty name
    // stays empty, which is why ReadSettings puts in the fallbacks before the folder is made.
    std::u16string out = name;
    for (char16_t& c : out)
        if (c == u'/' || c == u'\\' || c < 0x20) c = u'_';
    if (out == u"." || out == u"..") out.assign(1, u'_');
    return out;
}

}  // namespace

void SetApplicationLayers(IGuiLayer* gui, RendererFactory renderer) {
    g_GuiLayer = gui;
    g_RendererFactory = renderer;
}
IGuiLayer* GetApplicationGuiLayer() { return g_GuiLayer; }
RendererFactory GetApplicationRendererFactory() { return g_RendererFactory; }

CApplication::CApplication() {
    MarkMainThread();  // boxes asked for on other threads are only logged
    m_GuiLayer = g_GuiLayer;
    // No factory, or one that returns null, ends in the null renderer below. After the constructor
    // m_Renderer is never null, and the other methods use it unchecked.
    m_Renderer = g_RendererFactory ? g_RendererFactory() : nullptr;
    if (!m_Renderer) {
        CNullRenderer::Hooks hooks;
        // The window is looked up at each call, because neither TheApplication nor the system
        // integration is set yet when the hook is made. Until both are, the hook returns null.
        hooks.window = [] {
            CStandaloneApplicationWindows* w = TheApplication ? TheApplication->GetStandaloneWindows() : nullptr;
            return w ? &w->GetPlatformWindow() : nullptr;
        };
        m_Renderer = std::make_unique<CNullRenderer>(std::move(hooks));
    }
    m_GuiManager = m_GuiLayer ? m_GuiLayer->CreateGuiManager() : nullptr;
    // Gives m_GuiManager the same guarantee as the renderer: Update, OnRender and Shutdown call it
    // without a null check.
    if (!m_GuiManager) m_GuiManager = std::make_unique<CNullGuiManager>();
    // High-DPI awareness is the window's (SDL_WINDOW_ALLOW_HIGHDPI); the
    // display's DPI scales window sizes in ComputeWindowSize.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Set once the renderer and the GUI manager exist, so code that reaches the application
    // through this pointer finds both.
    TheApplication = this;
    // Has to come before ReadSettings, which expands the company, the product and the window title
    // through this table.
    StringTable::Instance().Load();
    m_Settings.LoadXml("game.xml");
    ReadSettings();
    CreateUserFolder();
    // A second instance is refused in Init; it must not truncate the log of
    // the instance that runs. The lines made so far are held until the log
    // opens and then written first.
    if (!CSingleInstance::IsHeldElsewhere(WideToUtf8(m_Product)))
        CLog::Instance().Open(JoinPath(m_UserFolder, u"log.kwlog").c_str());
    CLog::Instance().Print("app", kLogInfo, "app created");
}

CApplication::~CApplication() {
    // Inside a destructor the call resolves to this class's Shutdown, not to an override. A
    // derived class with shutdown work of its own needs Shutdown called before its destruction
    // begins.
    Shutdown();
    CLog::Instance().Print("app", kLogInfo, "app destroyed");
    CLog::Instance().Flush();
    SetCrashDumpFolder(nullptr);
    // Destroyed while TheApplication is still set, so code running in its destructor can still
    // reach the application. The remaining members go in reverse order of declaration, the GUI
    // manager before the renderer.
    m_SystemIntegration.reset();
    if (TheApplication == this) TheApplication = nullptr;
}

void CApplication::ReadSettings() {
    CSettingsGroup* group = m_Settings.GetChild(CFixedString("settings"));
    StringTable& strings = StringTable::Instance();
    // Each number has its own try block, so a malformed "debug" does not keep the company, the
    // product or the version from being read.
    try {
        group->QueryUInt(CFixedString("debug"), m_DebugLevel);
    } catch (const SettingsConversionError&) {
        CLog::Instance().Print("app", kLogError, "game.xml: \"debug\" is not a number; 0 is used");
    }
    m_Company = strings.ExpandNarrow(group->GetAttribute(CFixedString("company")));
    m_Product = strings.ExpandNarrow(group->GetAttribute(CFixedString("product")));
    try {
        group->QueryUInt(CFixedString("version"), m_Version);
    } catch (const SettingsConversionError&) {
        CLog::Instance().Print("app", kLogError, "game.xml: \"version\" is not a number; 0 is used");
    }
    group->QueryWString(CFixedString("full_version"), m_FullVersion);
    m_WindowTitle = strings.ExpandNarrow(group->GetAttribute(CFixedString("window_title")));
    if (m_WindowTitle.empty()) m_WindowTitle = MakeDefaultWindowTitle(m_Product, m_FullVersion, m_Version);
    // The limit applies to the UTF-8 bytes of the folder form, not to characters: 127 Cyrillic
    // letters take 254 bytes and pass, 128 take 256 and are replaced. The stored name keeps its
    // separators; CreateUserFolder cleans it again for the path.
    auto settle = [](std::u16string& name, const char* key, const char16_t* fallback) {
        if (name.empty()) {
            CLog::Instance().Print("app", kLogWarning, "game.xml: no \"%s\"; \"%s\" is used", key, WideToUtf8(fallback).c_str());
            name = fallback;
        } else if (WideToUtf8(FolderComponent(name)).size() > kMaxFolderNameBytes) {
            CLog::Instance().Print("app", kLogError, "game.xml: \"%s\" is too long for a folder name (%zu bytes); \"%s\" is used",
                                   key, WideToUtf8(name).size(), WideToUtf8(fallback).c_str());
            name = fallback;
        }
    };
    settle(m_Company, "company", kDefaultCompany);
    settle(m_Product, "product", kDefaultProduct);
}

std::u16string CApplication::MakeDefaultWindowTitle(const std::u16string& product, const std::u16string& fullVersion,
                                                    unsigned version) {
    // The part after the dot is not padded: version 105 gives "1.5" and version 150 gives "1.50".
    std::u16string title = product + u" ";
    if (!fullVersion.empty())
        title += fullVersion;
    else
        title += Utf8ToWide(std::to_string(static_cast<int>(version / 100)) + "." +
                            std::to_string(static_cast<int>(version % 100)));
    return title;
}

void CApplication::CreateUserFolder() {
    m_UserFolder = Utf8ToWide(GetUserDataFolder());
    m_UserFolder = JoinPath(m_UserFolder, FolderComponent(m_Company));
    m_UserFolder = JoinPath(m_UserFolder, FolderComponent(m_Product));
    // Mode 0700 admits the owner only. A failure is logged and the start goes on, with
    // m_UserFolder still naming the path.
    if (!PathExists(m_UserFolder) && !CreateDirectories(m_UserFolder.c_str(), 0700))
        CLog::Instance().Print("app", kLogError, "cannot create the per-user folder %s", WideToUtf8(m_UserFolder).c_str());
    SetCrashDumpFolder(WideToUtf8(m_UserFolder).c_str());
}

void CApplication::SetSystemIntegration(std::unique_ptr<CSystemIntegration> integration) {
    m_SystemIntegration = std::move(integration);
}

CStandaloneApplicationWindows* CApplication::GetStandaloneWindows() const {
    // A null integration and one of another kind both give null here, so callers need just one
    // check.
    return dynamic_cast<CStandaloneApplicationWindows*>(m_SystemIntegration.get());
}

CTimeManager& CApplication::GetTimeManager() const { return CTimeManager::Instance(); }

bool CApplication::Init() {
    CLog::Instance().Print("app", kLogInfo, "app init...");
    m_Renderer->EnumDisplayModes();
    if (m_GuiLayer) m_GuiLayer->RegisterStandardWidgets();
    CSettingsGroup* group = m_Settings.GetChild(CFixedString("settings"));
    // An absent attribute means true; GetBool is asked only when the attribute is there.
    bool allOnDemand = group->HasAttribute(CFixedString("all_on_demand")) ? group->GetBool(CFixedString("all_on_demand")) : true;
    // Comes before the integration's own Init, so a second instance leaves before that runs. With
    // no integration at all this test is passed over and the next one returns false.
    if (m_SystemIntegration && !m_SystemIntegration->CheckSingleInstance()) return false;
    if (!m_SystemIntegration || !m_SystemIntegration->Init()) {
        CLog::Instance().Print("app", kLogError, "error in m_SystemIntegration->Init");
        return false;
    }
    // Reaches the services registered so far; AddFrameService does not hand the flag to one added
    // later.
    for (IFrameService* service : m_FrameServices) service->SetAllOnDemand(allOnDemand);
    // Created after the last early return, so a failed Init does not start the pool.
    kw::mt::CThreadPool::Create();
    TrimMemoryAfterNextFrame();
    CLog::Instance().Print("app", kLogInfo, "app init complete...");
    return true;
}

void CApplication::Run() {
    if (m_SystemIntegration) m_SystemIntegration->Run();
}

void CApplication::Quit() {
    OnQuit();
    if (m_SystemIntegration) m_SystemIntegration->RequestClose();
}

void CApplication::Load() {
    CLog::Instance().Print("app", kLogInfo, "loading...");
    m_State = StateLoading;
    DoLoad();
    // DoLoad may lead to a shutdown, and that state must survive. A load that was held meanwhile
    // also ends as loaded.
    if (m_State != StateShutDown) m_State = StateLoaded;
    CLog::Instance().Print("app", kLogInfo, "loading complete");
}

void CApplication::DoLoad() {
    CLog::Instance().Print("app", kLogDetail, "CApplication::DoLoad() start");
    CLog::Instance().Print("app", kLogDetail, "CApplication::DoLoad() end");
}

void CApplication::Shutdown() {
    if (m_ShutDown) return;
    CLog::Instance().Print("app", kLogDetail, "shutdown...");
    // Set ahead of the teardown, so Load sees the shutdown when it returns from DoLoad and does
    // not mark the application loaded.
    m_State = StateShutDown;
    // The GUI goes first, while the renderer still has its device resources.
    m_GuiManager->Shutdown();
    m_Renderer->ReleaseDeviceResources(false);
    // The integration is only shut down here and stays owned until the destructor, so the cursor
    // clip can still be released through it on the next line.
    if (m_SystemIntegration) m_SystemIntegration->Shutdown();
    ReleaseCursorClip();
    m_FrameTimer.Stop();
    kw::mt::CThreadPool::Destroy();
    m_ShutDown = true;
    CLog::Instance().Print("app", kLogInfo, "shutdown complete...");
}

void CApplication::AddFrameService(IFrameService* service) {
    // Null and duplicates are ignored, so a service is updated once per frame, in order of
    // registration. Update and PauseMedia iterate over this vector, so a service must not be added
    // or removed from within those calls.
    if (service && std::find(m_FrameServices.begin(), m_FrameServices.end(), service) == m_FrameServices.end())
        m_FrameServices.push_back(service);
}

void CApplication::RemoveFrameService(IFrameService* service) {
    m_FrameServices.erase(std::remove(m_FrameServices.begin(), m_FrameServices.end(), service), m_FrameServices.end());
}

void CApplication::PauseMedia(bool pause) {
    for (IFrameService* service : m_FrameServices) service->PauseAll(pause);
}

void CApplication::ReleaseCursorClip() {
    // Leaves m_CursorClipOn and the rectangle as they are, so ClipCursorToView can restore the
    // clip on the next activation.
    if (CStandaloneApplicationWindows* w = GetStandaloneWindows()) w->ClipCursor(nullptr);
}

void CApplication::Update() {
    if (!IsActive()) {
        // Keeps an inactive application to about 20 passes a second. While loading, held or not,
        // the frame still goes on after the sleep.
        kw::mt::Sleep(50);
        if (m_State != StateLoading && m_State != StateLoadingHeld) return;
    }
    m_FrameTimer.WaitTick();
    CTimeManager& time = CTimeManager::Instance();
    // Runs ahead of the GUI manager's Update, so what the player feeds in can take effect in the
    // same frame.
    CInputPlayer::Instance().Step(*m_GuiManager, m_Renderer.get(), m_SystemIntegration.get());
    m_FpsCounter.Tick(time.GetTime());
    m_GuiManager->Update();
    time.Update();
    // Services come after the time manager and so work with this frame's time; OnUpdate then sees
    // services that are up to date.
    for (IFrameService* service : m_FrameServices) service->Update();
    OnUpdate();
    if (m_SystemIntegration && m_GuiLayer) {
        CPoint p;
        m_SystemIntegration->GetCursorPosition(p);
        m_SystemIntegration->ScreenToClient(p);
        CRect client;
        m_SystemIntegration->GetClientRect(client);
        // Right and bottom edges are exclusive: in a client area 800 wide, x from 0 to 799 counts
        // as inside. Elsewhere the cursor is left alone.
        if (p.X >= 0 && p.X < client.Width && p.Y >= 0 && p.Y < client.Height) m_GuiLayer->ApplyCursor();
    }
    // Last, so the rest of the pass works on live objects. A Render that follows sees m_ShutDown
    // and draws nothing.
    if (m_QuitRequested) Shutdown();
}

void CApplication::Render() {
    // Stands before the activity test, so a pending switch is carried out even while another
    // application is active; only minimising holds it back.
    if (!m_Minimised) m_Renderer->ProcessPendingModeSwitch();
    if (m_ShutDown || m_Minimised || !m_ApplicationActive) return;
    // Without a begun frame there is nothing to end. A pending memory trim then waits for a later
    // frame.
    if (!m_Renderer->BeginFrame()) return;
    // The order is the stacking order: GUI, replay and recorder markers, cursor, and last the
    // bars, which cover whatever was drawn beyond the design area.
    OnRender(*m_Renderer);
    CInputPlayer::Instance().DrawMarker(*m_Renderer);
    CInputRecorder::Instance().DrawMarker(*m_Renderer);
    if (IsActive() && m_GuiLayer) m_GuiLayer->DrawCursor(*m_Renderer);
    DrawLetterbox(*m_Renderer);
    m_Renderer->EndFrame();
    if (m_TrimAfterFrame) TrimMemory();
}

void CApplication::TrimMemory() {
    // Cleared first, so one request gives one trim.
    m_TrimAfterFrame = false;
    const kw::platform::TrimmedMemory trimmed = kw::platform::TrimWorkingSet();
    CLog::Instance().Print("app", kLogDetail, "resident set trimmed: %.1f MB of file pages%s",
                           double(trimmed.fileBytes) / (1024.0 * 1024.0), trimmed.heapTrimmed ? ", heap trimmed" : "");
}

void CApplication::OnRender(IRenderer& renderer) { m_GuiManager->Render(renderer); }

void CApplication::DrawLetterbox(IRenderer& renderer) {
    CRectF view = renderer.GetViewportRect();
    CPoint source = renderer.GetSourceSize();
    CVector2 k = renderer.GetAspectK();
    float w = static_cast<float>(source.X), h = static_cast<float>(source.Y);
    auto fill = [&](float x, float y, float qw, float qh) {
        const CVector2 corners[4] = {CVector2(x, y), CVector2(x + qw, y), CVector2(x + qw, y + qh), CVector2(x, y + qh)};
        renderer.FillQuad(corners, 0xFF000000u);
    };
    if (view.X > 0 && k.X != 0) {
        // Pixels become design units. A 1024x768 design in a 1920x1080 window has k = 1.40625 and
        // view.X = 240, so each bar is about 170.7 units wide: one ends at x = 0, the other starts
        // at 1024. The zero test on k guards the division.
        float bar = view.X / k.X;
        fill(-bar, 0, bar, h);
        fill(w, 0, bar, h);
    } else if (view.Y > 0 && k.Y != 0) {
        float bar = view.Y / k.Y;
        fill(0, -bar, w, bar);
        fill(0, h, w, bar);
    }
}

void CApplication::UpdateActivation() {
    bool active = m_ApplicationActive && !m_Minimised && !m_SessionLocked;
    // Everything below runs only on a change. The Store setters merely record a flag, so this
    // method must be called after them for it to take effect.
    if (active == m_Active) return;
    m_Active = active;
    // Losing activity during a load leaves the clock running. The state is tested here before the
    // branch below can turn it into StateLoadingHeld.
    if (!(m_State == StateLoading && !active)) CTimeManager::Instance().SetPaused(!active);
    if (active) {
        if (m_State == StateLoadingHeld) m_State = StateLoading;
        ClipCursorToView();
        // m_MediaPaused is shared with the WM_SIZE handling: minimising has already paused the
        // media there, and this flag prevents a second pause call.
        if (m_MediaPaused) {
            PauseMedia(false);
            m_MediaPaused = false;
        }
    } else {
        // Only a full-screen load is held; a windowed one stays in StateLoading. Activation turns
        // the held state back.
        if (m_State == StateLoading && m_Renderer->IsFullscreen()) m_State = StateLoadingHeld;
        m_GuiManager->ReleaseMouseCapture();
        ReleaseCursorClip();
        if (m_SystemIntegration) m_SystemIntegration->ShowSystemCursor(true);
        if (!m_MediaPaused) {
            PauseMedia(true);
            m_MediaPaused = true;
        }
    }
    OnActivate(active);
}

void CApplication::OnMessage() {
    if (!m_SystemIntegration) return;
    SMessageRecord& r = m_SystemIntegration->CurrentMessage();
    // After the shutdown no message reaches the GUI manager or changes a flag; the system's
    // default handling is all that is left.
    if (m_ShutDown) {
        m_SystemIntegration->DefaultProcessing();
        return;
    }
    // Copies: a nested message may reuse deeper records, never this one.
    void* window = r.window;
    uint32_t message = r.message;
    WPARAM wParam = r.wParam;
    LPARAM lParam = r.lParam;
    switch (message) {
    case WM_MOVE:
        // The clip is given in client coordinates, so it has to be applied again once the window
        // has moved.
        if (!m_Renderer->IsFullscreen()) ClipCursorToView();
        break;
    case WM_SIZE:
        if (wParam == SIZE_MAXIMIZED) {
            // Maximising is answered with a posted restore request. The return skips the GUI
            // manager and the default processing for this message.
            if (CStandaloneApplicationWindows* w = GetStandaloneWindows()) w->PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
            return;
        } else {
            bool minimised = wParam == SIZE_MINIMIZED;
            // Further size messages that leave the minimised state as it was do not touch the
            // media.
            if (minimised != m_Minimised) {
                m_Minimised = minimised;
                if (minimised && !m_MediaPaused) {
                    PauseMedia(true);
                    m_MediaPaused = true;
                } else if (!minimised && m_MediaPaused) {
                    PauseMedia(false);
                    m_MediaPaused = false;
                }
            }
            UpdateActivation();
        }
        break;
    case WM_CLOSE:
    case WM_QUIT:
    case WM_ENDSESSION: Quit(); break;
    case WM_ACTIVATEAPP:
        m_ApplicationActive = wParam != 0;
        UpdateActivation();
        m_SystemIntegration->CurrentMessage().result = 0;
        return;
    case WM_SETCURSOR:
        if (m_GuiLayer) m_GuiLayer->OnSetCursor();
        break;
    case WM_KEYDOWN:
        // Ctrl+Alt+P or Ctrl+Alt+F1 toggles the replay: it stops a running one, otherwise it loads
        // "replay" and starts it. The key press is not passed on to the GUI.
        if (IsKeyDown(VK_MENU) && IsKeyDown(VK_CONTROL) && (wParam == 'P' || wParam == VK_F1)) {
            CInputPlayer& player = CInputPlayer::Instance();
            if (player.IsPlaying()) {
                player.Stop();
            } else {
                player.Load(u"replay");
                player.Start();
            }
            m_SystemIntegration->CurrentMessage().result = 1;
            return;
        }
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off before
        // comparing. Returning here keeps the Alt key from opening the window menu and stalling
        // the loop.
        if ((wParam & 0xFFF0) == SC_KEYMENU) return;
        break;
    case WM_WTSSESSION_CHANGE:
        // Only a lock sets the flag; each other session notification clears it.
        m_SessionLocked = wParam == WTS_SESSION_LOCK;
        UpdateActivation();
        m_SystemIntegration->CurrentMessage().result = 0;
        return;
    default: break;
    }
    if (IsActive()) m_GuiManager->HandleMessage(window, message, wParam, lParam);
    m_SystemIntegration->DefaultProcessing();
}

bool CApplication::ChangeScreenMode(bool fullscreen, bool is32Bit, int width, int height) {
    // Stored before any adjustment, so GetRequestedWindowSize returns what was asked for, 0 by 0
    // included, and not the size in use.
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    OnScreenModeChanging(fullscreen, is32Bit, width, height);
    int oldWidth = m_Renderer->GetWidth(), oldHeight = m_Renderer->GetHeight();
    bool old32 = m_Renderer->Is32Bit(), oldFullscreen = m_Renderer->IsFullscreen();
    if (width == 0 || height == 0) {
        if (m_SystemIntegration) m_SystemIntegration->GetDesktopSize(width, height);
        is32Bit = true;
        fullscreen = true;
    }
    if (fullscreen) {
        const std::vector<SRendererDisplayMode>& modes = m_Renderer->GetDisplayModes();
        bool anyMatch = false, exact = false;
        for (const SRendererDisplayMode& m : modes) {
            // A mode with the sides swapped matches too, so 1080x1920 serves a request for
            // 1920x1080 on a rotated display.
            bool match = (m.width == width && m.height == height) || (m.width == height && m.height == width);
            if (!match) continue;
            anyMatch = true;
            if (m.is32Bit == is32Bit) {
                exact = true;
                break;
            }
        }
        // The size exists, but only at the other colour depth, so the depth gives way: 800x600 at
        // 32 bits becomes 16 bits when that is all the list holds. With no matching size the first
        // listed mode is taken whole.
        if (anyMatch && !exact) {
            is32Bit = !is32Bit;
        } else if (!anyMatch && !modes.empty()) {
            width = modes.front().width;
            height = modes.front().height;
            is32Bit = modes.front().is32Bit;
        }
        // No mode list at all: the desktop full screen takes the size asked for.
    }
    CTimeManager::Instance().SetPaused(true);
    if (!fullscreen && m_Renderer->IsFullscreen()) {
        // Gets the size before DPI scaling and fitting, which follow below.
        m_Renderer->PrepareWindowedSwitch(width, height);
    }
    if (!fullscreen) {
        CPoint size = ComputeWindowSize(width, height);
        width = size.X;
        height = size.Y;
    }
    CLog::Instance().Print("app", kLogInfo, "change screen mode...");
    bool changed = false;
    // The window is adjusted first, and the renderer is asked only if that worked.
    if (m_SystemIntegration && m_SystemIntegration->CreateOrAdjustWindow(fullscreen, is32Bit, width, height) &&
        m_Renderer->SetScreenMode(fullscreen, is32Bit, width, height)) {
        // Compares the mode in use with the one saved on entry. Applying the same mode again
        // succeeds yet returns false, so false does not by itself mean failure.
        changed = m_Renderer->GetWidth() != oldWidth || m_Renderer->GetHeight() != oldHeight ||
                  m_Renderer->Is32Bit() != old32 || m_Renderer->IsFullscreen() != oldFullscreen;
        CLog::Instance().Print("app", kLogInfo, "screen mode changed");
        if (changed)
            OnScreenModeChanged(m_Renderer->IsFullscreen(), m_Renderer->Is32Bit(), m_Renderer->GetWidth(),
                                m_Renderer->GetHeight());
    }
    CTimeManager::Instance().SetPaused(false);
    m_Minimised = false;
    UpdateActivation();
    ClipCursorToView();
    CLog::Instance().Print("app", kLogInfo, "change screen mode complete");
    return changed;
}

void CApplication::GetRequestedWindowSize(int& width, int& height) const {
    width = m_RequestedWidth;
    height = m_RequestedHeight;
}

CPoint CApplication::ComputeWindowSize(int width, int height) {
    float scaleX = 1.0f, scaleY = 1.0f;
    if (m_SystemIntegration) m_SystemIntegration->GetDpiScale(scaleX, scaleY);
    return ComputeWindowSize(width, height, scaleX, scaleY);
}

CPoint CApplication::ComputeWindowSize(int width, int height, float dpiScaleX, float dpiScaleY) {
    CRect frame(0, 0, width, height);
    if (m_SystemIntegration) m_SystemIntegration->AddWindowFrame(frame);
    int frameW = static_cast<int>(static_cast<float>(frame.Width) * dpiScaleX);
    int frameH = static_cast<int>(static_cast<float>(frame.Height) * dpiScaleY);
    width = static_cast<int>(static_cast<float>(width) * dpiScaleX);
    height = static_cast<int>(static_cast<float>(height) * dpiScaleY);
    CRect area;
    if (m_SystemIntegration) m_SystemIntegration->GetWorkArea(area);
    // An empty work area, as when there is no integration, leaves the scaled size alone.
    if (area.Width > 0 && area.Height > 0 && (frameW > area.Width || frameH > area.Height)) {
        // Example: 1280x720 at scale 1.5, framed as 1296x759, work area 1920x1040. The client is
        // 1920x1080 and the frame 1944x1138, which is too high. Subtracting the frame borders and
        // a margin of 22.5 leaves 1873x959.
        width = static_cast<int>(static_cast<float>(area.Width - (frameW - width)) - 15.0f * dpiScaleX);
        height = static_cast<int>(static_cast<float>(area.Height - (frameH - height)) - 15.0f * dpiScaleY);
        CPoint source = m_Renderer->GetSourceSize();
        if (source.X > 0 && source.Y > 0 && width > 0 && height > 0) {
            float a = static_cast<float>(source.X) / static_cast<float>(source.Y);
            // The side that is too long for the design aspect is cut, so the result still fits.
            // With a 16:9 design, 1873x959 becomes 1704x959.
            if (static_cast<float>(width) / static_cast<float>(height) > a)
                width = static_cast<int>(static_cast<float>(height) * a);
            else
                height = static_cast<int>(static_cast<float>(width) / a);
        }
    }
    return CPoint(width, height);
}

void CApplication::SetCursorClip(bool on, const CRect& designRect) {
    m_CursorClipOn = on;
    m_CursorClip = designRect;
    if (on)
        ClipCursorToView();
    else
        ReleaseCursorClip();
}

void CApplication::ClipCursorToView() {
    if (!m_CursorClipOn) return;
    CStandaloneApplicationWindows* w = GetStandaloneWindows();
    if (!w) return;
    CVector2 k = m_Renderer->GetAspectK(), offset = m_Renderer->GetAspectOffset();
    // Both edges are converted and then subtracted, so each lands where a point at that position
    // would. With k = 1.5 and no offset, X = 1 and Width = 1 give edges 1 and 3, a width of 2;
    // scaling the width alone would give 1.
    int x0 = static_cast<int>(static_cast<float>(m_CursorClip.X) * k.X + offset.X);
    int y0 = static_cast<int>(static_cast<float>(m_CursorClip.Y) * k.Y + offset.Y);
    int x1 = static_cast<int>(static_cast<float>(m_CursorClip.X + m_CursorClip.Width) * k.X + offset.X);
    int y1 = static_cast<int>(static_cast<float>(m_CursorClip.Y + m_CursorClip.Height) * k.Y + offset.Y);
    // The window layer clips in client coordinates.
    CRect clip(x0, y0, x1 - x0, y1 - y0);
    w->ClipCursor(&clip);
}

void CApplication::ConfigureInputKind(int kind, bool flag) {
    if (m_SystemIntegration) m_SystemIntegration->ConfigureInputKind(kind, flag);
}

bool CApplication::QueryInputKind(int kind) {
    if (m_SystemIntegration) m_SystemIntegration->QueryInputKind(kind);
    return true;
}

}  // namespace kw::core
