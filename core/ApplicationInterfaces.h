#pragma once
// What the application object needs of the layers above the core: the
// renderer, the GUI (its manager, cursors and widget kinds) and the
// per-frame media services (textures, sounds, movies). Those layers
// implement these interfaces and the game hands them over before the
// application is constructed (SetApplicationLayers), so the core never
// includes them. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/Geometry.h"
#include "platform/WindowMessages.h"

namespace kw::core {

struct SRendererDisplayMode {
    int width = 0;
    int height = 0;
    bool is32Bit = true;
};

// The renderer as the application drives it: screen modes, the design
// space and the frame.
class IRenderer {
public:
    virtual ~IRenderer() = default;

    // The main window is created for an OpenGL context when this says so.
    virtual bool NeedsOpenGLWindow() const { return false; }

    // Fills the display-mode list (first use of the graphics device layer).
    virtual void EnumDisplayModes() = 0;
    virtual const std::vector<SRendererDisplayMode>& GetDisplayModes() const = 0;

    virtual void SetKeepAspect(bool keep) = 0;
    virtual void SetSourceSize(int width, int height) = 0;
    virtual CPoint GetSourceSize() const = 0;

    // The mode now in use.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual bool Is32Bit() const = 0;
    virtual bool IsFullscreen() const = 0;

    // Applies a mode on the main window (created and sized by the system
    // integration just before); false when the device cannot follow.
    virtual bool SetScreenMode(bool fullscreen, bool is32Bit, int width, int height) = 0;
    // Before a window switch out of full screen: drop what a reset loses and
    // reset the device windowed at width x height.
    virtual void PrepareWindowedSwitch(int width, int height) = 0;
    // The display changed: apply the current mode again (with this colour
    // depth) at the next pending-switch point.
    virtual void RequestModeReapply(bool is32Bit) = 0;
    // Applies a full-screen/window switch asked for meanwhile.
    virtual void ProcessPendingModeSwitch() = 0;
    // resetOnly: only what a device reset loses; false: everything.
    virtual void ReleaseDeviceResources(bool resetOnly) = 0;

    // False: the frame is skipped (lost device).
    virtual bool BeginFrame() = 0;
    virtual void EndFrame() = 0;

    // Window pixels = design point x aspect + offset; the viewport is the
    // part of the client area that shows the design space.
    virtual CRectF GetViewportRect() const = 0;
    virtual CVector2 GetAspectK() const = 0;
    virtual CVector2 GetAspectOffset() const = 0;

    // A quad in design coordinates, one packed 0xAARRGGBB colour.
    virtual void FillQuad(const CVector2 corners[4], uint32_t argb) = 0;
};

// A GUI window as the application sees it: reference counted, with the
// chain of modal child windows that GetTopWindow follows. The GUI's window
// base implements it.
class IGuiWindow {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // The modal child window, or null.
    virtual IGuiWindow* GetChildWindow() const = 0;

protected:
    virtual ~IGuiWindow() = default;
};
inline void intrusive_ptr_add_ref(IGuiWindow* window) { window->AddRef(); }
inline void intrusive_ptr_release(IGuiWindow* window) { window->Release(); }
using GuiWindowHandle = boost::intrusive_ptr<IGuiWindow>;

// The pending and current root window: a window handed over becomes
// current at the next Switch; a later hand-over before that replaces (and
// releases) the pending one.
class CRootWindowSlot {
public:
    void SetPending(const GuiWindowHandle& window) {
        m_Pending = window;
        m_HasPending = true;
    }
    // True when the root changed.
    bool Switch() {
        if (!m_HasPending) return false;
        m_Current = std::move(m_Pending);
        m_Pending.reset();
        m_HasPending = false;
        return true;
    }
    const GuiWindowHandle& GetCurrent() const { return m_Current; }
    void Clear() {
        m_Pending.reset();
        m_Current.reset();
        m_HasPending = false;
    }

private:
    GuiWindowHandle m_Pending;
    GuiWindowHandle m_Current;
    bool m_HasPending = false;
};

// The GUI manager: the current root window and the input routing.
class IGuiManager {
public:
    virtual ~IGuiManager() = default;

    virtual void Update() = 0;
    virtual void Render(IRenderer& renderer) = 0;
    // The root window: pending until the next Update; empty when none.
    virtual void SetActiveWindow(const GuiWindowHandle& window) = 0;
    virtual GuiWindowHandle GetActiveWindow() const = 0;
    virtual void Shutdown() = 0;
    // Mouse, key and character messages of an active application; window
    // pixels in, design space out (through the renderer's viewport).
    virtual void HandleMessage(void* window, uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) = 0;
    virtual void ReleaseMouseCapture() = 0;

    // Entry points of the input replay: points already in the design space.
    virtual void OnMouseDown(const CPoint& point, int button, int modifiers, uint32_t extra) = 0;
    virtual void OnMouseUp(const CPoint& point, int button, int modifiers, uint32_t extra) = 0;
    virtual void OnMouseMove(const CPoint& point, int modifiers, uint32_t extra) = 0;
    virtual void OnMouseDoubleClick(const CPoint& point, int modifiers) = 0;
    virtual void OnMouseWheel(const CPoint& point, int steps, int modifiers) = 0;
    virtual void OnKeyDown(int key, int modifiers, uint32_t extra) = 0;
    virtual void OnKeyUp(int key, int modifiers, uint32_t extra) = 0;
    virtual void OnChar(char16_t character, int modifiers, uint32_t extra) = 0;
};

// The GUI subsystem's entry points that the application calls.
class IGuiLayer {
public:
    virtual ~IGuiLayer() = default;
    virtual std::unique_ptr<IGuiManager> CreateGuiManager() = 0;
    virtual void RegisterStandardWidgets() = 0;
    // The cursor manager: set-cursor message, once per frame inside the
    // client area, and the drawn cursor.
    virtual void OnSetCursor() = 0;
    virtual void ApplyCursor() = 0;
    virtual void DrawCursor(IRenderer& renderer) = 0;
};

// A manager that the frame loop drives after the time manager (the audio
// manager, the texture manager's queued loading, the movie host).
class IFrameService {
public:
    virtual ~IFrameService() = default;
    virtual void SetAllOnDemand(bool onDemand) {}
    virtual void Update() {}
    // Pauses (true) or resumes (false) everything it plays.
    virtual void PauseAll(bool pause) {}
};

using RendererFactory = std::unique_ptr<IRenderer> (*)();

// Set before the application is constructed; null parts get stand-ins that
// draw and route nothing (the window then shows a plain black client area).
void SetApplicationLayers(IGuiLayer* gui, RendererFactory renderer);
IGuiLayer* GetApplicationGuiLayer();
RendererFactory GetApplicationRendererFactory();

// What the system integration asks of the application it serves: the
// activity flags, the names, the renderer and the frame. CApplication
// implements it.
class IApplicationHost {
public:
    virtual bool IsApplicationActive() const = 0;
    virtual bool IsMinimised() const = 0;
    virtual void StoreApplicationActive(bool active) = 0;
    virtual void StoreMinimised(bool minimised) = 0;
    virtual void UpdateActivation() = 0;
    virtual void ConfigureInputKind(int kind, bool flag) = 0;
    virtual const std::u16string& GetProduct() const = 0;
    virtual const std::u16string& GetWindowTitle() const = 0;
    virtual IRenderer* GetRenderer() const = 0;
    virtual void Quit() = 0;
    // One frame.
    virtual void Update() = 0;
    virtual void Render() = 0;
    // Handles the system integration's current message record.
    virtual void OnMessage() = 0;

protected:
    ~IApplicationHost() = default;
};

// The running application; null before it is constructed and after it is gone.
IApplicationHost* GetApplicationHost();

}  // namespace kw::core
