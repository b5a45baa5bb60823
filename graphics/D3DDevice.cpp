/*
 * Keeps the one render back end of the process and creates, resets or releases its device. The
 * back end object and its device live separately: GetBackEnd makes the object on demand,
 * CreateOrReset gives it a device, and GetDevice returns null until that has worked.
 */
#include "graphics/D3DDevice.h"

#include "core/Log.h"
#include "platform/GlRenderDevice.h"

namespace kw::graphics {

using kw::platform::DeviceResult;

CD3DDevice& CD3DDevice::Instance() {
    // Allocated once and not deleted, so no destructor frees the device at exit; Release has to be
    // called for that.
    static CD3DDevice* instance = new CD3DDevice();
    return *instance;
}

void CD3DDevice::SetBackEnd(std::unique_ptr<kw::platform::IRenderDevice> backEnd) {
    if (m_BackEnd) m_BackEnd->ReleaseDevice();
    m_BackEnd = std::move(backEnd);
}

kw::platform::IRenderDevice* CD3DDevice::GetBackEnd() {
    if (!m_BackEnd) m_BackEnd = std::make_unique<kw::platform::CGlRenderDevice>();
    return m_BackEnd.get();
}

kw::platform::IRenderDevice* CD3DDevice::GetDevice() {
    return m_BackEnd && m_BackEnd->HasDevice() ? m_BackEnd.get() : nullptr;
}

bool CD3DDevice::CreateOrReset(void* window, int width, int height, bool fullscreen) {
    auto* backEnd = GetBackEnd();
    // Read before the call, which may itself create the device; it picks the wording of the log
    // line.
    bool existed = backEnd->HasDevice();
    DeviceResult r = backEnd->CreateOrReset(window, width, height, fullscreen);
    if (CheckD3DResult(r, existed ? "Reset D3D device" : "Create D3D device", kw::core::kLogError)) {
        std::string detail = backEnd->GetErrorText();
        if (!detail.empty()) kw::core::CLog::Instance().Print("graphics", kw::core::kLogError, "%s", detail.c_str());
        return false;
    }
    return true;
}

void CD3DDevice::Release(bool keepDevice) {
    if (!keepDevice && m_BackEnd) m_BackEnd->ReleaseDevice();
}

bool CheckD3DResult(DeviceResult result, const char* what, int level) {
    // Negative results are failures; the cast prints them as unsigned hex, so -1 appears as
    // ffffffff.
    if (result >= 0) return false;
    kw::core::CLog::Instance().Print("graphics", level, "%s failed, result: %x", what, unsigned(result));
    return true;
}

}  // namespace kw::graphics
