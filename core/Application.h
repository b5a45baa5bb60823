#pragma once
// The application object: one per process, derived by the game. It reads
// "game.xml", owns the settings document, the renderer, the GUI manager, the
// frame timer and counter and the system integration handed to it, runs one
// frame per pass of the message loop (update, then render), turns window
// messages into activation, pause, quit and screen-mode decisions, and
// forwards input to the GUI manager. Main thread only.
//
// The renderer and the GUI live in layers above the core: they reach the
// application through core/ApplicationInterfaces.h, and the game hands them
// over (SetApplicationLayers) before constructing the application.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationInterfaces.h"
#include "core/FrameTimer.h"
#include "core/Geometry.h"
#include "core/Settings.h"
#include "core/SystemIntegration.h"

namespace kw::core {

class CTimeManager;

class CApplication : public IApplicationHost {
public:
    enum State : int32_t { StateCreated = 0, StateLoading = 1, StateLoadingHeld = 2, StateLoaded = 3, StateShutDown = 4 };

    // Reads "game.xml" (group "settings"), creates the per-user folder and
    // opens "log.kwlog" there. A missing, empty or overlong company or
    // product (no folder name can hold it) is logged and a fixed default
    // name is used instead.
    CApplication();
    // Shuts down when that has not happened, logs "app destroyed", flushes.
    virtual ~CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // False: a second instance (brought the first to the front) or no
    // window system; the caller must not run the loop.
    virtual bool Init();
    // Runs once; later calls do nothing.
    virtual void Shutdown();
    virtual void OnQuit() {}
    virtual void OnSpareHook() {}
    // Handles the system integration's current message record.
    void OnMessage() override;
    virtual void OnScreenModeChanged(bool fullscreen, bool is32Bit, int width, int height) {}
    virtual void OnScreenModeChanging(bool fullscreen, bool is32Bit, int width, int height) {}
    virtual void OnActivate(bool active) {}
    // Draws the GUI.
    virtual void OnRender(IRenderer& renderer);
    virtual void OnUpdate() {}
    virtual void DoLoad();

    // Takes ownership. Before Init.
    void SetSystemIntegration(std::unique_ptr<CSystemIntegration> integration);
    // Starts the frame timer at that rate; 0 stops it.
    void SetFrameRate(unsigned framesPerSecond) { m_FrameTimer.Start(framesPerSecond); }
    void Run();
    // OnQuit, then the loop is asked to end after its current pass.
    void Quit() override;
    // The next update ends with a shutdown.
    void RequestQuit() { m_QuitRequested = true; }
    void Load();
    // After the next frame is shown, the pages that loading touched once
    // leave the resident set (platform::TrimWorkingSet). Asked for once
    // the start-up is done and again after each load of a level.
    void TrimMemoryAfterNextFrame() { m_TrimAfterFrame = true; }

    // One frame, called by the message loop.
    void Update() override;
    void Render() override;

    // Stores the requested size and applies the mode; true when the mode in
    // use changed. (true, true, 0, 0) is full screen at the desktop size.
    bool ChangeScreenMode(bool fullscreen, bool is32Bit, int width, int height);
    void GetRequestedWindowSize(int& width, int& height) const;
    // The client size a windowed request gets: grown by the DPI scale,
    // shrunk (keeping the design aspect) when the framed window would not
    // fit the work area.
    CPoint ComputeWindowSize(int width, int height);
    CPoint ComputeWindowSize(int width, int height, float dpiScaleX, float dpiScaleY);
    void SetCursorClip(bool on, const CRect& designRect);
    void ClipCursorToView();
    void UpdateActivation() override;
    // Not minimised and the active application (the session lock aside).
    bool IsActive() const { return !m_Minimised && m_ApplicationActive; }
    void ConfigureInputKind(int kind, bool flag) override;
    bool QueryInputKind(int kind);
    void DrawLetterbox(IRenderer& renderer);

    // Per-frame managers of the layers above (audio, textures, movies):
    // told the on-demand flag in Init, updated after the time manager,
    // paused and resumed with the application's activity. Not owned.
    void AddFrameService(IFrameService* service);
    void RemoveFrameService(IFrameService* service);

    // The GUI manager's root window: pending until its next update.
    void SetActiveWindow(const GuiWindowHandle& window) { m_GuiManager->SetActiveWindow(window); }
    GuiWindowHandle GetActiveWindow() const { return m_GuiManager->GetActiveWindow(); }
    // The root window followed down its modal child windows; empty when
    // there is no root window.
    void GetTopWindow(GuiWindowHandle& out) const {
        out = GetActiveWindow();
        while (out && out->GetChildWindow()) out = out->GetChildWindow();
    }

    IRenderer* GetRenderer() const override { return m_Renderer.get(); }
    IGuiManager* GetGuiManager() const { return m_GuiManager.get(); }
    CSettings& GetSettings() { return m_Settings; }
    CSystemIntegration* GetSystemIntegration() const { return m_SystemIntegration.get(); }
    // Null when the system integration is another kind.
    CStandaloneApplicationWindows* GetStandaloneWindows() const;
    unsigned GetDebugLevel() const { return m_DebugLevel; }
    const std::u16string& GetUserFolder() const { return m_UserFolder; }
    const std::u16string& GetCompany() const { return m_Company; }
    const std::u16string& GetProduct() const override { return m_Product; }
    unsigned GetVersion() const { return m_Version; }
    const std::u16string& GetFullVersion() const { return m_FullVersion; }
    const std::u16string& GetWindowTitle() const override { return m_WindowTitle; }
    bool IsShutDown() const { return m_ShutDown; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    bool IsMinimised() const override { return m_Minimised; }
    bool IsApplicationActive() const override { return m_ApplicationActive; }
    bool IsSessionLocked() const { return m_SessionLocked; }
    bool IsMediaPaused() const { return m_MediaPaused; }
    bool GetActiveFlag() const { return m_Active; }
    int32_t GetState() const { return m_State; }
    CTimeManager& GetTimeManager() const;
    CFrameTimer& GetFrameTimer() { return m_FrameTimer; }
    CFpsCounter& GetFpsCounter() { return m_FpsCounter; }

    // Flags set by a system integration that learns of activity by other
    // means (CSystemIntegration::SetApplicationActive, SetMinimised).
    void StoreApplicationActive(bool active) override { m_ApplicationActive = active; }
    void StoreMinimised(bool minimised) override { m_Minimised = minimised; }

    // The window title when "window_title" is empty: product, a blank, then
    // the full version or version / 100 "." version % 100.
    static std::u16string MakeDefaultWindowTitle(const std::u16string& product, const std::u16string& fullVersion,
                                                 unsigned version);

private:
    void ReadSettings();
    void CreateUserFolder();
    void PauseMedia(bool pause);
    void ReleaseCursorClip();

    void TrimMemory();

    int32_t m_State = StateCreated;
    bool m_TrimAfterFrame = false;
    std::u16string m_Company;
    std::u16string m_Product;
    unsigned m_Version = 0;
    std::u16string m_FullVersion;
    std::u16string m_WindowTitle;
    CSettings m_Settings;
    std::unique_ptr<CSystemIntegration> m_SystemIntegration;
    std::unique_ptr<IRenderer> m_Renderer;
    std::unique_ptr<IGuiManager> m_GuiManager;
    IGuiLayer* m_GuiLayer = nullptr;
    bool m_Minimised = false;
    bool m_ApplicationActive = true;
    bool m_SessionLocked = false;
    bool m_Active = true;
    bool m_MediaPaused = false;
    unsigned m_DebugLevel = 0;
    CRect m_CursorClip;
    bool m_CursorClipOn = false;
    bool m_ShutDown = false;
    bool m_QuitRequested = false;
    std::u16string m_UserFolder;
    CFpsCounter m_FpsCounter;
    CFrameTimer m_FrameTimer;
    int m_RequestedWidth = 1024;
    int m_RequestedHeight = 768;
    std::vector<IFrameService*> m_FrameServices;
};

// The one application; null before it is constructed and after it is gone.
extern CApplication* TheApplication;

}  // namespace kw::core
