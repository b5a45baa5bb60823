#pragma once
// The process-wide holder of the render device. The back end is chosen at
// start-up (SetBackEnd); without a choice the first use takes the OpenGL
// device. Main thread only.

#include "platform/RenderDevice.h"

#include <memory>

namespace kw::graphics {

class CD3DDevice {
public:
    static CD3DDevice& Instance();

    // Replaces the back end (releasing the previous one and its device).
    void SetBackEnd(std::unique_ptr<kw::platform::IRenderDevice> backEnd);
    // The back end, never null after the first call.
    kw::platform::IRenderDevice* GetBackEnd();
    // The back end when its device exists, else null.
    kw::platform::IRenderDevice* GetDevice();

    // Creates the device or resets the existing one for the window
    // (an SDL_Window*); failures are logged at level 3 under "graphics".
    bool CreateOrReset(void* window, int width, int height, bool fullscreen);
    // keepDevice false: the device goes (the back end object stays chosen).
    void Release(bool keepDevice);

private:
    CD3DDevice() = default;
    std::unique_ptr<kw::platform::IRenderDevice> m_BackEnd;
};

// Logs "<what> failed, result: <hex>" under "graphics" at the level when the
// result is a failure; true when it is one.
bool CheckD3DResult(kw::platform::DeviceResult result, const char* what, int level);

}  // namespace kw::graphics
