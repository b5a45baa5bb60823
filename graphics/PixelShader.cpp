/*
 * Compiles pixel shaders and keeps the device objects in a registry outside the CPixelShader that
 * asked for them. The shader object owns its source text, whose address is the registry key.
 * ReleaseAllPixelShaders can therefore drop the device objects, and RecreateAllPixelShaders can
 * rebuild them from the same text once a device exists again.
 */
#include "graphics/PixelShader.h"

#include "core/GamePack.h"
#include "core/Log.h"
#include "graphics/D3DDevice.h"

#include <map>

namespace kw::graphics {

using namespace kw::platform;

namespace {

// The map is allocated once and not destroyed, so shader objects with static lifetime can still
// unregister while the program exits.
std::map<const std::string*, std::unique_ptr<IDevicePixelShader>>& Registry() {
    static auto* registry = new std::map<const std::string*, std::unique_ptr<IDevicePixelShader>>();
    return *registry;
}

}  // namespace

CPixelShader::CPixelShader() = default;

CPixelShader::~CPixelShader() { Release(); }

bool CPixelShader::Load(const char* path, const char* entryPoint, const char* profile) {
    Release();
    if (!CD3DDevice::Instance().GetDevice()) return false;
    uint32_t size = 0;
    const uint8_t* data = kw::core::CGamePack::Instance().LoadFile(path, &size);
    if (!data) return false;
    // The copy lets the file buffer go back to the pack before compiling.
    std::string source(reinterpret_cast<const char*>(data), size);
    kw::core::CGamePack::Instance().FreeFile(data);
    return LoadFromSource(source.data(), source.size(), entryPoint, profile);
}

bool CPixelShader::LoadFromSource(const char* source, size_t length, const char* /*entryPoint*/,
                                  const char* /*profile*/) {
    Release();
    IRenderDevice* device = CD3DDevice::Instance().GetDevice();
    if (!device) return false;
    std::string errors;
    auto shader = device->CreatePixelShader(source, length, errors);
    if (!shader) {
        if (!errors.empty())
            kw::core::CLog::Instance().Print("graphics", kw::core::kLogError, "LoadShader failed: %s", errors.c_str());
        else
            kw::core::CLog::Instance().Print("graphics", kw::core::kLogError, "CreatePixelShader failed");
        return false;
    }
    // A fresh string per load gives a unique key even when two shaders have identical source.
    m_Code = std::make_unique<std::string>(source, length);
    Registry()[m_Code.get()] = std::move(shader);
    return true;
}

void CPixelShader::Release() {
    // The entry goes before the string, because the key is the string's address and a later
    // allocation could reuse it.
    if (m_Code) Registry().erase(m_Code.get());
    m_Code.reset();
}

IDevicePixelShader* CPixelShader::GetD3DShader(const CPixelShader* shader) {
    if (!shader || !shader->m_Code) return nullptr;
    auto it = Registry().find(shader->m_Code.get());
    // Also null while an entry is empty, between releasing and recreating the shaders.
    return it == Registry().end() ? nullptr : it->second.get();
}

void ReleaseAllPixelShaders() {
    for (auto& [code, shader] : Registry()) shader.reset();
}

void RecreateAllPixelShaders() {
    IRenderDevice* device = CD3DDevice::Instance().GetDevice();
    for (auto& [code, shader] : Registry()) {
        std::string errors;
        // Without a device the entry becomes null and is logged as failed, but it stays registered
        // for the next call.
        shader = device ? device->CreatePixelShader(code->data(), code->size(), errors) : nullptr;
        if (!shader) kw::core::CLog::Instance().Print("graphics", kw::core::kLogError, "CreatePixelShader failed");
    }
}

}  // namespace kw::graphics

